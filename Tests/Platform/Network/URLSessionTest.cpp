/*
 * Runs a session against an HTTP server on the loopback and compares three views of each exchange:
 * the calls the delegate recorded, what the task reports, and the requests the server received. A
 * test registers its replies, starts a task and lets finish() wait for the completion and return
 * the delegate's log; load() does both steps where the task itself is not needed. The session is
 * built from `configuration` when first used, so settings have to be changed before that. Tests
 * about time install a manual clock first and move it themselves, and a Gate keeps a reply back
 * until the test opens it.
 */
#include "Tests/Platform/Network/URLSessionTestFixture.h"
#include "Tests/Support/LoopbackProxy.h"

namespace urlsessiontest {
namespace {

// MARK: - Exchanges

TEST_F(URLSessionTest, GetDeliversTheBodyInOrderThenCompletes) {
    // Large enough that it cannot come in one call: libcurl hands over at most 64 KiB at a time,
    // so 300,000 bytes need at least five.
    const std::string body = pattern(300'000, 0);
    server.reply("GET", "/big", Reply{.headers = {{"x-request-id", "42"}}, .body = body, .contentType = "text/plain"});

    auto task = session().dataTaskWithRequest(request("/big"));
    // A new task stays off the network until resume(), which the request count of 0 confirms.
    EXPECT_EQ(task->state(), URLSessionTaskState::Suspended);
    EXPECT_EQ(server.requestCount(), 0u);
    task->resume();
    auto log = finish(task);

    EXPECT_EQ(code(log), 0);
    EXPECT_EQ(log.body, body);
    EXPECT_GT(log.events.size(), 2u) << "the body should arrive in several pieces";
    EXPECT_EQ(log.events.back(), "complete");
    // Everything before the final "complete" must be "data", so no other call may slip in between.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "data"), long(log.events.size() - 1));
    EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(task->response());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 200);
    // The server sent the name as "x-request-id"; it is looked up here in its canonical
    // capitalisation.
    EXPECT_EQ(response->allHeaderFields().at("X-Request-Id"), "42");
    EXPECT_EQ(response->url().absoluteString(), server.baseURL() + "big");
    EXPECT_EQ(task->progress()->totalUnitCount(), 300'000);
    EXPECT_EQ(task->progress()->completedUnitCount(), 300'000);
}

// Neither task is resumed: the identifiers are given out on creation and do not depend on when a
// task runs.
TEST_F(URLSessionTest, TaskIdentifiersIncrease) {
    auto first = session().dataTaskWithRequest(request("/"));
    auto second = session().dataTaskWithRequest(request("/"));
    EXPECT_LT(first->taskIdentifier(), second->taskIdentifier());
}

TEST_F(URLSessionTest, MethodsBodiesAndHeadersReachTheServer) {
    // "x-token" differs from the request's "X-Token" in case alone, so the two must be treated as
    // one field, and the request's value wins. X-Client is set by the session alone and has to get
    // through unchanged.
    configuration.httpAdditionalHeaders = {{"x-token", "from session"}, {"X-Client", "kit"}};
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        SCOPED_TRACE(method);
        server.reply(method, "/items", Reply{.status = 201, .body = "made"});
        URLRequest sent = request("/items", method);
        sent.setHTTPBody(foundation::Data::fromString(std::string("{\"m\":\"") + method + "\"}"));
        sent.setValue("application/json", "Content-Type");
        sent.setValue("from request", "X-Token");
        auto task = start(sent);
        auto log = finish(task);

        EXPECT_EQ(code(log), 0);
        EXPECT_EQ(log.body, "made");
        EXPECT_EQ(status(*task), 201);
        // The server keeps the requests of the earlier rounds too, so the last one is this
        // round's.
        auto received = server.requests().back();
        EXPECT_EQ(received.method, method);
        EXPECT_EQ(received.body, std::string("{\"m\":\"") + method + "\"}");
        EXPECT_EQ(received.headers["Content-Type"], "application/json");
        EXPECT_EQ(received.headers["X-Token"], "from request");
        EXPECT_EQ(received.headers["X-Client"], "kit");
    }
}

// The session has to offer gzip by itself, as the request sets no Accept-Encoding, and the
// delegate must get the inflated bytes, not those on the wire.
TEST_F(URLSessionTest, GzipBodiesAreInflated) {
    const std::string body = pattern(50'000, 3);
    server.reply("GET", "/z", Reply{.body = body, .gzip = true});
    auto task = start(request("/z"));
    auto log = finish(task);
    EXPECT_EQ(code(log), 0);
    EXPECT_EQ(log.body, body);
    EXPECT_NE(server.requests().back().headers["Accept-Encoding"].find("gzip"), std::string::npos);
}

// No reply is registered for this path, so the server's own 404 comes back. It is delivered like
// any other response, with its body and with a null error.
TEST_F(URLSessionTest, HTTPErrorStatusIsNotATransportError) {
    auto task = start(request("/missing"));
    auto log = finish(task);
    EXPECT_EQ(log.error, nullptr);
    EXPECT_EQ(status(*task), 404);
    EXPECT_EQ(log.body, "no handler");
}

// MARK: - Redirects

TEST_F(URLSessionTest, RedirectIsFollowedWithTheDelegatesConsent) {
    // The redirect has a body of its own, so the single "data" event expected below also proves
    // that "moved" is not passed on. The relative Location must reach the delegate as an absolute
    // URL.
    server.reply("GET", "/old", Reply{.status = 301, .body = "moved", .redirectTo = "/new?x=1"});
    server.reply("GET", "/new", Reply{.body = "here"});
    auto task = start(request("/old"));
    auto log = finish(task);

    EXPECT_EQ(code(log), 0);
    EXPECT_EQ(log.body, "here");
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"redirect 301 " + server.baseURL() + "new?x=1", "data", "complete"}));
    EXPECT_EQ(status(*task), 200);
    // The original request keeps the URL the task was created with, while the current request and
    // the response move on to the URL that answered.
    EXPECT_EQ(task->originalRequest().url().absoluteString(), server.baseURL() + "old");
    EXPECT_EQ(task->currentRequest().url().absoluteString(), server.baseURL() + "new?x=1");
    EXPECT_EQ(task->response()->url().absoluteString(), server.baseURL() + "new?x=1");
    EXPECT_EQ(server.requests().back().query, "x=1");
}

// A delegate that returns no request stops the chain: the 302 becomes the task's response, no
// second request goes out, and the current request stays at the old URL because the hop was not
// taken.
TEST_F(URLSessionTest, RedirectRefusedByTheDelegateEndsWithTheRedirectResponse) {
    delegate->redirectAnswer = [](const URLRequest&) { return std::optional<URLRequest>(); };
    server.reply("GET", "/old", Reply{.status = 302, .body = "moved", .redirectTo = "/new"});
    auto task = start(request("/old"));
    auto log = finish(task);

    EXPECT_EQ(code(log), 0);
    EXPECT_EQ(log.body, "") << "a redirect's body is never read";
    EXPECT_EQ(status(*task), 302);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(task->currentRequest().url().absoluteString(), server.baseURL() + "old");
}

TEST_F(URLSessionTest, RedirectDecidesTheNextMethodAndBody) {
    struct Case {
        int status;
        const char* method;
        const char* expectedMethod;
        const char* expectedBody;
    };
    // 301 and 302 turn a POST into a GET without a body but leave other methods alone, as the PUT
    // with 302 shows. 303 switches the PUT to GET, and 307 and 308 keep both method and body.
    const Case cases[] = {
        {301, "POST", "GET", ""},         {302, "POST", "GET", ""},       {303, "PUT", "GET", ""},
        {307, "POST", "POST", "payload"}, {308, "PUT", "PUT", "payload"}, {302, "PUT", "PUT", "payload"},
    };
    // The target answers all three methods, so a wrong choice shows up in received.method and not
    // as a 404.
    for (const char* method : {"GET", "POST", "PUT"}) server.reply(method, "/target", Reply{.body = "arrived"});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
        server.reply(c.method, "/from", Reply{.status = c.status, .redirectTo = "/target"});
        URLRequest sent = request("/from", c.method);
        sent.setHTTPBody(foundation::Data::fromString("payload"));
        auto log = load(sent);
        EXPECT_EQ(log.body, "arrived");
        auto received = server.requests().back();
        EXPECT_EQ(received.path, "/target");
        EXPECT_EQ(received.method, c.expectedMethod);
        EXPECT_EQ(received.body, c.expectedBody);
    }
}

TEST_F(URLSessionTest, CredentialsFollowRedirectsOnlyToTheSameOrigin) {
    TestHTTPServer otherPort;
    // Both servers answer the landing page, so a redirect to either port can be followed to its
    // end.
    for (TestHTTPServer* landing : {&server, &otherPort}) landing->reply("GET", "/landing", Reply{.body = "ok"});
    const std::string port = std::to_string(server.port());
    struct Case {
        const char* what;
        std::string from; // empty: the loopback server's "/login", followed end to end
        std::string target;
        TestHTTPServer* landing; // the server at the target, for the cases followed end to end
        bool keepsCredentials;
    };
    // In the last row one URL spells out port 443 and the other leaves it to the scheme; the two
    // must still compare as the same origin. The row before it has equal ports, so the scheme
    // alone makes the difference.
    const Case cases[] = {
        {"same host and port", "", "http://127.0.0.1:" + port + "/landing", &server, true},
        {"another host", "", "http://localhost:" + port + "/landing", &server, false},
        {"another port", "", "http://127.0.0.1:" + std::to_string(otherPort.port()) + "/landing", &otherPort, false},
        // No TLS server on the loopback: these follow the rule the session
        // applies. Host and port stay, only the scheme changes.
        {"https to http", "https://edit.orvane.example:8443/login", "http://edit.orvane.example:8443/landing", nullptr,
         false},
        {"https to https", "https://edit.orvane.example/login", "https://edit.orvane.example:443/landing", nullptr,
         true},
    };
    const char* credentials[] = {"Authorization", "Cookie", "Proxy-Authorization"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        URLRequest sent = c.from.empty() ? request("/login") : URLRequest(*URL::fromString(c.from));
        sent.setValue("Bearer secret", "Authorization");
        // Set in lower case and looked up as "Cookie" below: a filter that compared names exactly
        // would let it through.
        sent.setValue("session=1", "cookie");
        sent.setValue("Basic cHJveHk6c2VjcmV0", "Proxy-Authorization");
        sent.setValue("kept", "X-Trace");

        // The rule is checked directly first, since the https rows have no server to follow it
        // with. 307 keeps the rest of the request, so a lost field can be put down to the change
        // of origin.
        URLRequest proposed = URLSession::proposedRedirectRequest(sent, *URL::fromString(c.target), 307);
        for (const char* field : credentials)
            EXPECT_EQ(proposed.valueForHTTPHeaderField(field).has_value(), c.keepsCredentials) << field;
        EXPECT_EQ(proposed.valueForHTTPHeaderField("X-Trace"), "kept");
        // Rows without a landing server end here.
        if (!c.landing) continue;

        server.reply("GET", "/login", Reply{.status = 307, .redirectTo = c.target});
        auto task = start(sent);
        auto log = finish(task);
        EXPECT_EQ(log.body, "ok");
        // Read from the server the row names, so for another port the request must have arrived at
        // otherPort and not at the first server.
        auto received = c.landing->requests().back();
        EXPECT_EQ(received.path, "/landing");
        for (const char* field : credentials) {
            EXPECT_EQ(received.headers.contains(field), c.keepsCredentials) << field;
            EXPECT_EQ(task->currentRequest().valueForHTTPHeaderField(field).has_value(), c.keepsCredentials) << field;
        }
        // An ordinary field has to survive even where the credentials are removed.
        EXPECT_EQ(received.headers["X-Trace"], "kept");
    }
}

// A body (often a password) sent to this machine is not carried on in the
// clear to another one by a 307 or 308; a redirect that drops the body is
// followed. The server stands in for the other machine as the HTTP proxy.
TEST_F(URLSessionTest, ARedirectNeverCarriesABodyIntoTheClear) {
    // With the proxy in place, the request for the remote name arrives at this test's own server,
    // so requestCount() covers both hops and a body that was carried on would be noticed.
    const testsupport::LoopbackProxy proxy(server.port());
    const std::string remote = "http://edit.orvane.example/landing";
    for (const char* method : {"GET", "POST"}) server.reply(method, "/landing", Reply{.body = "arrived"});
    struct Case {
        int status;
        bool followed;
    };
    // 303 turns the POST into a GET without a body, which leaves nothing to expose, so that
    // redirect may go on to the same plain http address.
    for (const Case c : {Case{307, false}, Case{308, false}, Case{303, true}}) {
        SCOPED_TRACE(c.status);
        server.reply("POST", "/login", Reply{.status = c.status, .redirectTo = remote});
        URLRequest sent = request("/login", "POST");
        sent.setHTTPBody(foundation::Data::fromString("password=secret"));
        const std::size_t before = server.requestCount();
        auto log = load(sent);
        // A refused redirect leaves just the login request; a followed one adds the landing
        // request. The count shows that the body was stopped before sending, and not merely
        // reported as an error afterwards.
        EXPECT_EQ(server.requestCount(), before + (c.followed ? 2u : 1u));
        if (c.followed) EXPECT_EQ(log.body, "arrived");
        else EXPECT_EQ(code(log), URLErrorAppTransportSecurityRequiresSecureConnection);
    }
}

// The first request and sixteen followed redirects make 17 requests. The redirect that answers the
// 17th ends the task without being offered to the delegate, hence 16 redirect events.
TEST_F(URLSessionTest, EndlessRedirectsFailAfterSixteen) {
    server.reply("GET", "/loop", Reply{.status = 302, .redirectTo = "/loop"});
    auto log = load(request("/loop"));
    EXPECT_EQ(code(log), URLErrorHTTPTooManyRedirects);
    EXPECT_EQ(server.requestCount(), 17u);
    EXPECT_EQ(std::count_if(log.events.begin(), log.events.end(), [](auto& e) { return e.starts_with("redirect"); }),
              16);
}

// MARK: - Cancelling and failures

TEST_F(URLSessionTest, CancelCompletesOnceWithCancelled) {
    enum class When { BeforeResume, RightAfterResume, WhileTheServerHoldsTheReply };
    for (When when : {When::WhileTheServerHoldsTheReply, When::BeforeResume, When::RightAfterResume}) {
        SCOPED_TRACE(static_cast<int>(when));
        auto gate = std::make_shared<Gate>();
        server.reply("GET", "/held", Reply{.body = "late", .holdUntil = gate});
        // The server counts across the rounds of this loop, so each round measures from its own
        // starting point.
        const auto requestsBefore = server.requestCount();
        auto task = session().dataTaskWithRequest(request("/held"));
        if (when != When::BeforeResume) task->resume();
        // Waits until the request has arrived, so that the cancel hits an exchange under way and
        // not one still connecting.
        if (when == When::WhileTheServerHoldsTheReply) server.waitForRequests(requestsBefore + 1);
        task->cancel();
        // A second cancel and a resume after it must change nothing; either could otherwise
        // complete the task twice or start the request after all.
        task->cancel();
        task->resume();
        auto log = finish(task);
        // Opened after the completion, so the late reply cannot race the cancel. It also lets go
        // of a handler that is still waiting.
        gate->open();

        EXPECT_EQ(code(log), URLErrorCancelled);
        EXPECT_EQ(task->state(), URLSessionTaskState::Completed);
        EXPECT_EQ(log.body, "");
        if (when == When::BeforeResume) {
            // A task cancelled before its first resume must complete without contacting the
            // server.
            EXPECT_EQ(server.requestCount(), requestsBefore);
        }
        // A later exchange on the same session shows no second completion.
        load(request("/other"));
        EXPECT_EQ(delegate->log(*task).completions, 1);
    }
}

TEST_F(URLSessionTest, TransportFailuresMapToURLErrors) {
    // The port is held but nobody listens on it, so a connection is refused and no other program
    // can take the port in the meantime.
    ReservedPort refused;
    server.reply("GET", "/drop", Reply{.dropConnection = true});
    struct Case {
        std::string url;
        long code;
    };
    // The ftp row points at a server that does accept connections, so its failure has to come from
    // the scheme and not from connecting.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(refused.port()) + "/", URLErrorCannotConnectToHost},
        {server.baseURL() + "drop", URLErrorNetworkConnectionLost},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/file", URLErrorUnsupportedURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto log = load(URLRequest(*URL::fromString(c.url)));
        EXPECT_EQ(code(log), c.code);
        ASSERT_TRUE(log.error);
        EXPECT_EQ(log.error->domain(), URLErrorDomain);
        // The error carries the URL exactly as it was requested, for whoever has to report it.
        EXPECT_EQ(log.error->stringForKey(URLErrorFailingURLStringKey), c.url);
    }
}

// The port refuses connections, so a challenge that is still recorded must have been put to the
// delegate before connecting. Cancelling it ends the task as cancelled; default handling lets the
// attempt go on, and it then fails at the port.
TEST_F(URLSessionTest, HTTPSOriginIsOfferedToTheDelegateOnce) {
    ReservedPort refused;
    const std::string url = "https://127.0.0.1:" + std::to_string(refused.port()) + "/secure";
    const std::string challenge = "challenge 127.0.0.1:" + std::to_string(refused.port());

    delegate->challengeAnswer = URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge;
    EXPECT_EQ(code(load(URLRequest(*URL::fromString(url)))), URLErrorCancelled);

    delegate->challengeAnswer = URLSessionAuthChallengeDisposition::PerformDefaultHandling;
    EXPECT_EQ(code(load(URLRequest(*URL::fromString(url)))), URLErrorCannotConnectToHost);
    // The third load finds the origin accepted and must not ask again. The earlier refusal was not
    // remembered, or the second load would not have asked: three loads, two challenges.
    EXPECT_EQ(code(load(URLRequest(*URL::fromString(url)))), URLErrorCannotConnectToHost);
    auto events = delegate->sessionEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), challenge), 2)
        << "asked for the refused and the accepted attempt, not again once trusted";
}

// MARK: - Time

TEST_F(URLSessionTest, TimeOutsAreMeasuredOnTheClock) {
    struct Case {
        const char* name;
        std::optional<double> requestTimeout;
        double sessionRequestTimeout;
        double resourceTimeout;
        double advance;
        bool timesOut;
    };
    // Each row passes one limit or stays just short of it. 61 s exceeds the 60 s without progress
    // and 59 s does not; the request's own 5 s takes precedence over the session's 60, so 6 s is
    // enough; 31 s exceeds the 30 s for the whole resource while the 60 s limit is still far off.
    const Case cases[] = {
        {"no progress for the session's time-out", std::nullopt, 60, 1000, 61, true},
        {"less than the time-out", std::nullopt, 60, 1000, 59, false},
        {"the request's own time-out", 5, 60, 1000, 6, true},
        {"the whole resource takes too long", std::nullopt, 60, 30, 31, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be installed before the session is made, because the session measures its time-outs
        // on it.
        ManualClock::Scope clock;
        configuration.timeoutIntervalForRequest = c.sessionRequestTimeout;
        configuration.timeoutIntervalForResource = c.resourceTimeout;
        session_ = nullptr; // a new session on this case's clock; task identifiers start again
        // A fresh recorder goes with the new session, so events of an earlier case cannot be
        // mistaken for this one's.
        delegate = std::make_shared<RecordingDelegate>();
        auto gate = std::make_shared<Gate>();
        server.reply("GET", "/slow", Reply{.body = "late", .holdUntil = gate});
        URLRequest sent = request("/slow");
        sent.setTimeoutInterval(c.requestTimeout);
        const auto requestsBefore = server.requestCount();
        auto task = start(sent);
        // The clock may move only once the server has the request; the time then passes while the
        // task waits for its answer.
        server.waitForRequests(requestsBefore + 1);
        clock->advance(c.advance);
        if (c.timesOut) {
            EXPECT_EQ(code(finish(task)), URLErrorTimedOut);
            // The reply is still held after a time-out, and the handler has to be released before
            // the next case.
            gate->open();
        } else {
            // The time-out has not been reached, so the task must still be waiting and then
            // complete normally once the reply is let through.
            EXPECT_EQ(task->state(), URLSessionTaskState::Running);
            gate->open();
            auto log = finish(task);
            EXPECT_EQ(code(log), 0);
            EXPECT_EQ(log.body, "late");
        }
        // The session is dropped while this case's clock is still in place, as the clock goes away
        // at the end of the round.
        session_ = nullptr;
    }
}

// The port starts out refusing, which puts the task into waiting. The test then begins to listen
// on the same port and plays the server by hand, so that the next attempt succeeds.
TEST_F(URLSessionTest, WaitingForConnectivityRetriesUntilTheHostAnswers) {
    ManualClock::Scope clock;
    configuration.waitsForConnectivity = true;
    configuration.timeoutIntervalForRequest = 1e6; // the loop below moves the clock fast
    ReservedPort port;
    auto task = start(URLRequest(*URL::fromString("http://127.0.0.1:" + std::to_string(port.port()) + "/")));
    // This event shows that the first attempt has failed; listening any earlier could let it
    // succeed and skip the wait.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->hasEvent(*task, "waiting"); }));

    // Answer the next attempt by hand.
    ASSERT_EQ(::listen(port.fd(), 1), 0);
    ::fcntl(port.fd(), F_SETFL, O_NONBLOCK);
    int connection = -1;
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        // Each turn moves the clock on by 2 s until a retry falls due, however long the delay is.
        // The listening socket does not block, so accept() returns -1 while nobody has connected
        // and the run loop keeps turning.
        clock->advance(2);
        connection = ::accept(port.fd(), nullptr, nullptr);
        return connection >= 0;
    }));
    std::string received;
    char buffer[4096];
    // A request may arrive in several pieces, so reading goes on to the blank line that ends its
    // head. A GET has no body to wait for after that.
    while (received.find("\r\n\r\n") == std::string::npos) {
        auto n = ::recv(connection, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        received.append(buffer, std::size_t(n));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    ASSERT_EQ(::send(connection, reply.data(), reply.size(), 0), ssize_t(reply.size()));
    auto log = finish(task);
    ::close(connection);

    EXPECT_EQ(code(log), 0);
    EXPECT_EQ(log.body, "ok");
    // The delegate hears of the wait once, however many attempts fail, and those failures leave no
    // trace in the result.
    EXPECT_EQ(log.events, (std::vector<std::string>{"waiting", "data", "complete"}));
}

// Nobody ever listens on this port, so the resource time-out is what ends the wait. The task
// reports that time-out and not the refused connection behind it.
TEST_F(URLSessionTest, ConnectivityWaitEndsWithTheResourceTimeOut) {
    ManualClock::Scope clock;
    configuration.waitsForConnectivity = true;
    configuration.timeoutIntervalForResource = 10;
    ReservedPort port;
    auto task = start(URLRequest(*URL::fromString("http://127.0.0.1:" + std::to_string(port.port()) + "/")));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->hasEvent(*task, "waiting"); }));
    // While it waits for connectivity the task counts as running, not as suspended or failed.
    EXPECT_EQ(task->state(), URLSessionTaskState::Running);
    // One second past the limit of 10 s for the whole resource.
    clock->advance(11);
    auto log = finish(task);
    EXPECT_EQ(code(log), URLErrorTimedOut);
    EXPECT_EQ(log.events, (std::vector<std::string>{"waiting", "complete"}));
}

// MARK: - Delivery

TEST_F(URLSessionTest, ParallelTasksEachGetTheirCallsInOrderOneAtATime) {
    constexpr int count = 6;
    delegate->holdFirstData = true;
    std::vector<std::string> bodies;
    std::vector<URLSessionDataTaskPtr> tasks;
    for (int i = 0; i < count; ++i) {
        // Each body starts its pattern at a different offset, so a piece delivered to the wrong
        // task breaks the comparison below. At 200,000 bytes each takes at least four calls, which
        // leaves room for tasks to overlap.
        bodies.push_back(pattern(200'000, char(i)));
        std::string path = "/part" + std::to_string(i);
        server.reply("GET", path, Reply{.body = bodies.back()});
        tasks.push_back(start(request(path)));
    }
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // Waits for the tasks in the order they were started, whatever order they end in; the
        // others go on in the meantime.
        auto log = finish(tasks[i]);
        EXPECT_EQ(log.body, bodies[i]);
        EXPECT_EQ(log.completions, 1);
        EXPECT_EQ(log.events.back(), "complete");
        EXPECT_FALSE(log.overlapped);
    }
}

// MARK: - Invalidation

TEST_F(URLSessionTest, InvalidateAndCancelEndsEveryTaskThenLetsTheDelegateGo) {
    // One task waits for the server and the other was never resumed. Both must end as cancelled,
    // although only the first has anything to stop.
    auto gate = std::make_shared<Gate>();
    server.reply("GET", "/held", Reply{.holdUntil = gate});
    auto running = start(request("/held"));
    auto suspended = session().dataTaskWithRequest(request("/held"));
    server.waitForRequests(1);

    session().invalidateAndCancel();
    // The session counts as invalidated at once, but the delegate calls are still to come, so the
    // run loop must turn until the delegate has been released.
    EXPECT_TRUE(session().isInvalidated());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !session().delegate(); }));
    gate->open();

    EXPECT_EQ(code(delegate->log(*running)), URLErrorCancelled);
    EXPECT_EQ(code(delegate->log(*suspended)), URLErrorCancelled);
    // Both completions come before "invalid", which is the last call the delegate gets.
    EXPECT_EQ(delegate->sessionEvents(), (std::vector<std::string>{"complete", "complete", "invalid"}));

    // A task made after the invalidation is completed by resume() itself. No delegate is left to
    // tell, so its state and error are read directly, without running the loop.
    auto late = session().dataTaskWithRequest(request("/held"));
    late->resume();
    EXPECT_EQ(late->state(), URLSessionTaskState::Completed);
    ASSERT_TRUE(late->error());
    EXPECT_EQ(late->error()->code(), URLErrorCancelled);
}

TEST_F(URLSessionTest, FinishTasksAndInvalidateWaitsForRunningTasks) {
    auto gate = std::make_shared<Gate>();
    server.reply("GET", "/held", Reply{.body = "done", .holdUntil = gate});
    auto task = start(request("/held"));
    // The request must be with the server first, so that the invalidation meets a task that is
    // really under way.
    server.waitForRequests(1);

    session().finishTasksAndInvalidate();
    EXPECT_TRUE(session().isInvalidated());
    // The delegate is kept while a task is running, since that task still has calls to deliver; it
    // is released only after the reply has come and "invalid" has been reported.
    EXPECT_TRUE(session().delegate());
    gate->open();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !session().delegate(); }));

    EXPECT_EQ(code(delegate->log(*task)), 0);
    EXPECT_EQ(delegate->log(*task).body, "done");
    EXPECT_EQ(delegate->sessionEvents(), (std::vector<std::string>{"complete", "invalid"}));
}

// MARK: - Cache

class URLSessionCacheTest : public URLSessionTest {
protected:
    // The age of cached answers is measured on this clock, so a test can make an entry stale
    // without waiting.
    ManualClock::Scope clock;
    testsupport::TemporaryDirectory directory;
    int fullAnswers = 0; // 200s sent by the server

    void SetUp() override {
        // Set here, before the first request creates the session.
        configuration.urlCache = std::make_shared<URLCache>(1 << 20, 1 << 20, directory.path());
        // Full answers are numbered: the first carries the tag "v1" and "body 1", the second "v2"
        // and "body 2", so the body tells which of them a task was given. A request that sends
        // "v1" back gets a 304, which has no body and is not counted.
        server.on("GET", "/doc", [this](const testsupport::RecordedRequest& request) {
            if (request.headers.contains("If-None-Match") && request.headers.at("If-None-Match") == "\"v1\"")
                return Reply{.status = 304, .headers = {{"Cache-Control", "max-age=60"}, {"ETag", "\"v1\""}}};
            ++fullAnswers;
            std::string tag = "\"v" + std::to_string(fullAnswers) + "\"";
            return Reply{.headers = {{"Cache-Control", "max-age=60"}, {"ETag", tag}},
                         .body = "body " + std::to_string(fullAnswers),
                         .contentType = "text/plain"};
        });
    }

    // The task is handed out through the pointer when the caller also wants to look at its
    // response.
    TaskLog loadDoc(URLRequestCachePolicy policy, URLSessionDataTaskPtr* task = nullptr) {
        URLRequest sent = request("/doc");
        sent.setCachePolicy(policy);
        auto started = start(sent);
        if (task) *task = started;
        return finish(started);
    }
};

TEST_F(URLSessionCacheTest, RequestsFollowTheirCachePolicy) {
    using P = URLRequestCachePolicy;
    struct Case {
        P policy;
        bool stale;              // the cached answer is older than its max-age
        const char* body;        // what the task delivers
        std::size_t requests;    // that reached the server, counting the priming one
        bool conditional;        // the last of them carried If-None-Match
        const char* cachedAfter; // the body the cache holds afterwards
    };
    // "body 2" means the server was made to answer in full again. With the protocol policy a fresh
    // entry needs no second request, while a stale one is confirmed by a 304 and still yields
    // "body 1". The two policies that return cached data accept the stale entry as it is, without
    // a conditional request.
    const Case cases[] = {
        {P::UseProtocolCachePolicy, false, "body 1", 1, false, "body 1"},
        {P::UseProtocolCachePolicy, true, "body 1", 2, true, "body 1"},
        {P::ReloadRevalidatingCacheData, false, "body 1", 2, true, "body 1"},
        {P::ReloadIgnoringLocalCacheData, false, "body 2", 2, false, "body 2"},
        {P::ReloadIgnoringLocalAndRemoteCacheData, false, "body 2", 2, false, "body 2"},
        {P::ReturnCacheDataElseLoad, true, "body 1", 1, false, "body 1"},
        {P::ReturnCacheDataDontLoad, true, "body 1", 1, false, "body 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned>(c.policy)) + (c.stale ? " stale" : " fresh"));
        // Emptying the cache and resetting the counter belong together: without the reset the
        // priming load would get a later tag, and the handler would no longer answer it with a
        // 304.
        configuration.urlCache->removeAllCachedResponses();
        fullAnswers = 0;
        const auto requestsBefore = server.requestCount();
        // The priming load fills the cache with "body 1" and accounts for one of the requests
        // counted in each row.
        EXPECT_EQ(loadDoc(P::UseProtocolCachePolicy).body, "body 1");
        // 120 s is past the max-age of 60, so the entry is now stale.
        if (c.stale) clock->advance(120);

        URLSessionDataTaskPtr task;
        auto log = loadDoc(c.policy, &task);
        EXPECT_EQ(code(log), 0);
        EXPECT_EQ(log.body, c.body);
        EXPECT_EQ(log.events.back(), "complete");
        // A revalidated answer is presented as the cached 200; the 304 stays between the session
        // and the server.
        EXPECT_EQ(status(*task), 200);
        EXPECT_EQ(server.requestCount() - requestsBefore, c.requests);
        // Where the cache answered alone, the last request is still the priming one, which carried
        // no condition.
        EXPECT_EQ(server.requests().back().headers.contains("If-None-Match"), c.conditional);
        auto cached = configuration.urlCache->cachedResponseForRequest(request("/doc"));
        ASSERT_TRUE(cached);
        EXPECT_EQ(cached->data.toString(), c.cachedAfter);
        if (c.conditional) {
            // The 304 refreshed the entry: it is fresh again now.
            EXPECT_TRUE(URLCache::isFresh(*cached, clock->now()));
        }
    }
}

// The cache is empty and this policy forbids the network, so the task fails without a request
// reaching the server.
TEST_F(URLSessionCacheTest, CacheOnlyRequestWithoutAnEntryFails) {
    auto log = loadDoc(URLRequestCachePolicy::ReturnCacheDataDontLoad);
    EXPECT_EQ(code(log), URLErrorResourceUnavailable);
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
} // namespace urlsessiontest
