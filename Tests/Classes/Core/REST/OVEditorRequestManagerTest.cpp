/*
 * Drives an OVEditorRequestManager against a local test server and checks what its callers, its
 * middleware chain and the server each see. The fixture makes a new manager on the server's base
 * URL for each test; a Received gives the send its completion, and the test turns the main run
 * loop until that has been called. Gates hold replies back, or a suspended queue holds operations,
 * so that merging and cancelling meet a request at a known moment. Probe and TakeOver join the
 * chain to record, refuse or take over requests. Most tests must let the run loop turn before they
 * look at results.
 */
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVJSONMiddleware.h"
#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Tests/Support/HoldUntil.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

// What one completion received.
struct Received {
    bool called = false;
    // Counted beside the flag because a second answer to the same caller would not show in
    // `called`; the test of unstarted requests expects exactly 1.
    int calls = 0;
    bool onMainThread = false;
    OVResponseObject object;
    net::URLResponsePtr response;
    foundation::ErrorPtr error;

    // The block writes through `this`, so a Received must stay where it is until its request has
    // been answered or can no longer answer. A later call overwrites what an earlier one stored.
    OVRequestCompletion completion() {
        return [this](const OVResponseObject& o, const net::URLResponsePtr& r, const foundation::ErrorPtr& e) {
            called = true;
            ++calls;
            onMainThread = RunLoop::isMainThread();
            object = o;
            response = r;
            error = e;
        };
    }
    // Gives 0 when there is no response, or one that is not HTTP, as after a cancel or a dropped
    // connection, so that a status check fails instead of reading through null.
    int status() const {
        auto http = std::dynamic_pointer_cast<const net::HTTPURLResponse>(response);
        return http ? http->statusCode() : 0;
    }
};

// A middleware that records its calls and may refuse.
class Probe : public OVBlockMiddleware {
public:
    // Both blocks refer to this probe and to the caller's vector, so the vector has to exist for
    // as long as requests run through the chain.
    Probe(std::string name, std::vector<std::string>& calls) : name_(std::move(name)) {
        // The call is recorded before the refusal, so a refused send still shows its "pre" entry.
        // An empty optional gives the send up; otherwise the changed request goes on to the next
        // middleware, with a header that lets the server show which probes it passed.
        setPreflight([this, &calls](net::URLRequest request) -> std::optional<net::URLRequest> {
            calls.push_back("pre " + name_);
            if (cancelSend) return std::nullopt;
            request.setValue(name_, "X-Probe-" + name_);
            return request;
        });
        // False ends the chain here: the later postflights are not run and the completion is not
        // called. The entry is written first, so the probe that stops the chain is still in the
        // list.
        setPostflight(
            [this, &calls](const net::URLRequest&, OVResponseObject&, net::URLResponsePtr&, foundation::ErrorPtr&) {
                calls.push_back("post " + name_);
                return !stopChain;
            });
    }
    std::string identifier() const override { return "Probe"; }
    bool cancelSend = false;
    // Atomic because the test sets it on its own thread while postflights run on another;
    // cancelSend is read inside the send itself, on the caller's thread.
    std::atomic<bool> stopChain = false;

private:
    std::string name_;
};

class RequestManager : public ::testing::Test {
protected:
    void SetUp() override { manager = OVEditorRequestManager::create(server.baseURL()); }

    std::optional<net::URLRequest> get(const std::string& path) { return manager->GET(path, nullptr); }
    // A fatal assertion leaves only the function it stands in, so after a time-out the failure is
    // recorded here but the test's next lines still run.
    void waitFor(const Received& received) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return received.called; }));
    }
    // Being answered is not the same as being idle: an operation can still be in the queue when
    // its completion runs. Tests that count requests, or start a new case on the same manager,
    // wait for this as well.
    void waitUntilIdle() {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !manager->isPerformingOperations(); }));
    }
    // The host's two ways to cancel the requests it sent, tagged "mine".
    struct HostCancel {
        const char* what;
        std::function<void()> cancel;
    };
    // Each pair names the cancel for the failure trace and runs it on this fixture's manager. The
    // second one finds only what the test has tagged, so both tests that use the list tag their
    // operations before they cancel.
    std::vector<HostCancel> hostCancels() {
        return {{"cancelAllOperations()", [this] { manager->cancelAllOperations(); }},
                {"cancelOperationsWithTag()", [this] { manager->cancelOperationsWithTag("mine"); }}};
    }

    // Members are destroyed in reverse order: the manager goes before the server it talks to, and
    // the container scope ends before the directory it points into.
    testsupport::TemporaryDirectory container;
    foundation::Container::Scope containerRoot{std::make_shared<foundation::Container>(container.path())};
    testsupport::TestHTTPServer server;
    OVEditorRequestManagerPtr manager;
};

TEST_F(RequestManager, DefaultChainAndBaseURL) {
    std::vector<std::string> identifiers;
    // Compared as an ordered list, since middlewares run in the order in which they stand: a
    // default chain with the right members in another order fails too.
    for (const auto& middleware : manager->middleware()) identifiers.push_back(middleware->identifier());
    EXPECT_EQ(identifiers, (std::vector<std::string>{"OVJSONMiddleware", "OVEditorErrorParserMiddleware",
                                                     "OVSuccessFilterMiddleware", "OVContentTypeFilterMiddleware",
                                                     "OVEmptyDataFilterMiddleware", "OVRequestRetryMiddleware"}));
    EXPECT_EQ(*manager->baseURL(), server.baseURL());
    // Request paths such as "api/maps" are joined straight onto the base URL, so it has to end in
    // a slash. One is added if it is missing and not doubled if it is there.
    manager->setBaseURL("https://edit.orvane.example");
    EXPECT_EQ(*manager->baseURL(), "https://edit.orvane.example/");
    manager->setBaseURL("https://edit.orvane.example/");
    EXPECT_EQ(*manager->baseURL(), "https://edit.orvane.example/");
    EXPECT_FALSE(OVEditorRequestManager::createWithReachability("http://x/", true)->waitsForConnectivity());
}

TEST_F(RequestManager, JSONAnswerReachesTheCompletionOnTheMainThread) {
    server.reply("GET", "/api/maps", Reply{.body = R"({"results": [1, 2], "next": null})"});
    Received received;
    auto operation = manager->sendRequest(get("api/maps"), received.completion());
    ASSERT_NE(operation, nullptr);
    waitFor(received);
    EXPECT_TRUE(received.onMainThread);
    EXPECT_EQ(received.status(), 200);
    EXPECT_EQ(received.error, nullptr);
    // The server sent "next" as null and the object has no such key: null entries of a dictionary
    // are dropped on the way, so a caller sees a null and a missing key alike.
    EXPECT_EQ(*received.object.json(), JSON::parse(R"({"results": [1, 2]})"));
    waitUntilIdle();
}

TEST_F(RequestManager, ADeepErrorBodyGivesAShortDescription) {
    // 500 opening brackets, a 1 and 500 closing ones make 1001 characters, nested 500 deep.
    // Written out with an indent for each level, that would grow far beyond the 1024 bytes allowed
    // for the description below.
    const std::string deep = std::string(500, '[') + "1" + std::string(500, ']');
    server.reply("GET", "/api/deep", Reply{.status = 400, .body = "{\"detail\": " + deep + "}"});
    Received received;
    manager->sendRequest(get("api/deep"), received.completion());
    waitFor(received);
    ASSERT_NE(received.error, nullptr);
    EXPECT_EQ(received.error->code(), 400);
    EXPECT_LE(received.error->localizedDescription().size(), 1024u);
    waitUntilIdle();
}

TEST_F(RequestManager, NoRequestFailsAtOnceWith5001) {
    Received received;
    // No run loop is turned in this test: the completion runs inside the send, on the caller's own
    // stack. The caller gets no operation back, so there is nothing to tag or cancel.
    EXPECT_EQ(manager->sendRequest(std::nullopt, received.completion()), nullptr);
    EXPECT_TRUE(received.called) << "called before the send returns";
    EXPECT_EQ(received.error->code(), 5001);
    EXPECT_EQ(received.error->localizedDescription(), "Incomplete data");
}

TEST_F(RequestManager, PreflightsRunInOrderAndOneCanCancelTheSend) {
    std::vector<std::string> calls;
    auto first = std::make_shared<Probe>("A", calls);
    auto second = std::make_shared<Probe>("B", calls);
    manager->addMiddleware(first);
    manager->addMiddleware(second);
    server.reply("GET", "/api/x", Reply{.body = "{}"});
    Received received;
    manager->sendRequest(get("api/x"), received.completion());
    waitFor(received);
    // The postflights run in the same order as the preflights, A before B, and not in reverse.
    EXPECT_EQ(calls, (std::vector<std::string>{"pre A", "pre B", "post A", "post B"}));
    // Both headers on one request show that B's preflight was given the request as A had changed
    // it, not the one first built.
    auto seen = server.requests().back();
    EXPECT_EQ(seen.headers.at("X-Probe-A"), "A");
    EXPECT_EQ(seen.headers.at("X-Probe-B"), "B");
    // The first send's operation leaves the queue just after its completion.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !manager->isPerformingOperations(); }));

    calls.clear();
    first->cancelSend = true;
    Received never;
    EXPECT_EQ(manager->sendRequest(get("api/x"), never.completion()), nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"pre A"}) << "later preflights are not called";
    EXPECT_FALSE(manager->isPerformingOperations()) << "nothing is under way that could call the completion later";
    // Gives a completion that was wrongly put on the main loop its chance to run before the check
    // that it was not called.
    RunLoop::main().runPendingTasks();
    EXPECT_FALSE(never.called);
    // The one request is that of the first send; the refused one did not reach the server.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(RequestManager, PostflightAnsweringNoStopsTheChainWithoutCompletion) {
    std::vector<std::string> calls;
    auto stopper = std::make_shared<Probe>("Stop", calls);
    stopper->stopChain = true;
    auto after = std::make_shared<Probe>("After", calls);
    manager->addMiddleware(stopper);
    manager->addMiddleware(after);
    server.reply("GET", "/api/x", Reply{.body = "{}"});
    Received received;
    manager->sendRequest(get("api/x"), received.completion());
    // No completion will come to wait for, so the test waits for the operation to leave the queue.
    // That also shows that a stopped chain does not leave its operation behind.
    waitUntilIdle();
    RunLoop::main().runPendingTasks();
    EXPECT_FALSE(received.called);
    EXPECT_EQ(calls, (std::vector<std::string>{"pre Stop", "pre After", "post Stop"}));
}

TEST_F(RequestManager, IdenticalGetsShareOneDownload) {
    // The gate keeps the first request unanswered while the others are sent. Without it the first
    // could be over by then, and there would be nothing left to join.
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/data", Reply{.body = R"({"v": 1})", .holdUntil = gate});
    Received first, second;
    // The two flags say whether the cache may be used and whether a duplicate of a request under
    // way may be made. Only with false for the second may a send join another; the short form
    // without the flags makes a request of its own.
    auto operation = manager->sendRequest(get("api/data"), true, false, first.completion());
    server.waitForRequests(1);
    EXPECT_EQ(manager->sendRequest(get("api/data"), true, false, second.completion()), operation);
    EXPECT_EQ(manager->sendRequest(get("api/data"), true, false, nullptr), operation);
    EXPECT_EQ(operation->completions().size(), 2u) << "a merged send without completion adds nothing";

    // Requests that differ from the one under way only in what another
    // caller may not decide for this one.
    struct Apart {
        const char* what;
        std::function<void(net::URLRequest&)> change;
        bool allowCache;
    };
    const Apart apart[] = {
        {"another caller's credentials", [](net::URLRequest& r) { r.setValue("Token other", "Authorization"); }, true},
        {"another cache policy", [](net::URLRequest&) {}, false},
    };
    // Made at full size before the first send, because each completion keeps the address of its
    // element and a growing vector would move them.
    std::vector<Received> others(std::size(apart));
    for (std::size_t i = 0; i < std::size(apart); ++i) {
        auto request = get("api/data");
        apart[i].change(*request);
        EXPECT_NE(manager->sendRequest(request, apart[i].allowCache, false, others[i].completion()), operation)
            << apart[i].what << " make another request";
    }
    gate->open();
    waitFor(first);
    waitFor(second);
    for (const auto& other : others) waitFor(other);
    EXPECT_EQ(*first.object.json(), *second.object.json());
    // Compares pointers: merged callers are handed the very same response object, not equal
    // copies.
    EXPECT_EQ(first.response, second.response);
    // 1 + 2 = 3: one request for the three merged sends, and one for each entry of `apart`.
    EXPECT_EQ(server.requestCount(), 1 + std::size(apart));
}

TEST_F(RequestManager, DuplicatesAllowedAndPostsAreNeverMerged) {
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/data", Reply{.body = "{}", .holdUntil = gate});
    server.reply("POST", "/api/data", Reply{.body = "{}", .holdUntil = gate});
    Received a, b, c, d;
    auto first = manager->sendRequest(get("api/data"), a.completion());
    EXPECT_NE(manager->sendRequest(get("api/data"), b.completion()), first);
    JSON body = {{"x", 1}};
    // Merging is asked for here, with false for duplicates, and still refused: each POST may
    // change something on the server, so two equal ones are two requests.
    auto post = manager->sendRequest(manager->POST("api/data", &body), true, false, c.completion());
    EXPECT_NE(manager->sendRequest(manager->POST("api/data", &body), true, false, d.completion()), post);
    // Waits until two GETs and two POSTs have arrived while the gate is still closed, so all four
    // were under way together and none could have been a repeat of a finished one.
    server.waitForRequests(4);
    gate->open();
    waitFor(a);
    waitFor(b);
    waitFor(c);
    waitFor(d);
}

// A caller that asks for the same page again as its answer comes (a reload)
// joins no operation that has already answered: it gets an answer of its
// own.
TEST_F(RequestManager, AskingAgainAsTheAnswerComesIsAnsweredToo) {
    server.reply("GET", "/api/data", Reply{.body = "{}"});
    Received again;
    bool askedAgain = false;
    manager->sendRequest(get("api/data"), true, false,
                         [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) {
                             askedAgain = true;
                             // Sent from inside the first completion, while the first operation
                             // may still be in the queue with the same URL and the same flags.
                             // Joining it would add a completion to a list that has already been
                             // gone through, and `again` would not be called.
                             manager->sendRequest(get("api/data"), true, false, again.completion());
                         });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return askedAgain; }, std::chrono::seconds(60)))
        << "the first answer did not come";
    waitFor(again);
    EXPECT_EQ(again.status(), 200);
}

TEST_F(RequestManager, CancellingGivesMergedCallersError8005OrNothing) {
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/slow", Reply{.body = "{}", .holdUntil = gate});
    Received first, merged;
    auto operation = manager->sendRequest(get("api/slow"), true, false, first.completion());
    manager->sendRequest(get("api/slow"), true, false, merged.completion());
    server.waitForRequests(1);
    // The tag sits on the shared operation, so a cancel by tag reaches every caller who joined it,
    // whoever set the tag.
    operation->setTag("map-load");
    manager->cancelOperationsWithTag("   ");
    EXPECT_FALSE(operation->isCancelled()) << "a blank tag cancels nothing";
    manager->cancelOperationsWithTag("map-load");
    // The cancel takes effect before it returns: the operation is already finished although the
    // server still holds its reply.
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_TRUE(operation->isFinished());
    gate->open();
    waitFor(first);
    waitFor(merged);
    waitUntilIdle();
    // Lets anything still waiting on the main loop run first: a late answer would overwrite the
    // recorded error and show in the checks below.
    RunLoop::main().runPendingTasks();
    for (const auto* received : {&first, &merged}) {
        EXPECT_EQ(received->error->code(), 8005) << "a cancelled request answers every caller with 8005";
        EXPECT_EQ(received->response, nullptr);
    }
}

// The host's cancel of requests not yet started: their callers did not ask
// for it, the one who sent each as little as one who joined it. Each hears
// 8005 at once, once, and nothing is sent.
TEST_F(RequestManager, TheHostsCancelOfRequestsNotYetStartedAnswersTheirSenders) {
    // Resumes the queue on each way out of the block, also when the ASSERT_EQ below leaves the
    // test early, so the manager is not left with operations that cannot run.
    struct Resumes {
        foundation::OperationQueuePtr queue;
        ~Resumes() { queue->setSuspended(false); }
    };
    const std::vector<HostCancel> cases = hostCancels();
    server.reply("GET", "/api/unstarted", Reply{.body = "{}"});
    server.reply("GET", "/api/unstarted-alone", Reply{.body = "{}"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Received alone, sender, joined;
        {
            const Resumes resumes{manager->operationQueue()};
            // Suspended before the first send, so that none of the operations can start before the
            // cancel.
            manager->operationQueue()->setSuspended(true);
            manager->sendRequest(get("api/unstarted-alone"), alone.completion())->setTag("mine");
            const auto shared = manager->sendRequest(get("api/unstarted"), true, false, sender.completion());
            shared->setTag("mine");
            ASSERT_EQ(manager->sendRequest(get("api/unstarted"), true, false, joined.completion()), shared);
            c.cancel();
            // The wait takes place with the queue still suspended, so the answers have to come
            // from the cancel itself and not from an operation that starts later and finds itself
            // cancelled.
            EXPECT_TRUE(RunLoop::main().runUntil([&] { return alone.called && sender.called && joined.called; },
                                                 std::chrono::seconds(60)))
                << "answered at the cancel: the sender alone " << alone.called << ", the sender of a shared one "
                << sender.called << ", the caller who joined it " << joined.called;
        }
        waitUntilIdle();
        for (const auto* received : {&alone, &sender, &joined}) {
            // Checked after the queue has resumed and emptied: an operation that answered its
            // callers once more on its way out would give 2 here.
            EXPECT_EQ(received->calls, 1);
            EXPECT_EQ(received->error ? received->error->code() : 0, 8005);
        }
    }
    // Covers both cancels together, as the server counts over the whole test.
    EXPECT_EQ(server.requestCount(), 0u);
}

// A middleware of the host's that takes every request over, to answer it
// later, as the retry middleware takes over one it sends again. It holds
// the hand-over of the request for `heldPath` until the test lets it go on,
// and tells the test when a request it took over is stopped by a cancel.
class TakeOver : public OVBlockMiddleware {
public:
    std::string identifier() const override { return "TakeOver"; }
    // Blocks the thread the chain runs on, not the main one, where the test is turning the run
    // loop. Returning false leaves the callers unanswered; nothing here answers them later, so in
    // these tests only a cancel does.
    bool runPostflight(const OVSessionOperationPtr& operation, const net::URLRequest& request, OVResponseObject&,
                       net::URLResponsePtr&, foundation::ErrorPtr&) override {
        // `reached` opens before the wait on `release`: the test waits for the one and then opens
        // the other, and the reverse order would leave both sides waiting.
        if (request.url().path() == heldPath) {
            reached->open();
            release->waitUntilOpen();
        }
        // The block runs when the operation is stopped. It holds the operation weakly, so that a
        // block waiting for a cancel which may not come does not keep the operation alive.
        operation->handOver([this, weak = std::weak_ptr<OVSessionOperation>(operation)] {
            if (const auto stoppedOperation = weak.lock(); stoppedOperation && stopped) stopped(stoppedOperation);
        });
        return false;
    }
    std::string heldPath;
    std::shared_ptr<testsupport::Gate> reached = std::make_shared<testsupport::Gate>();
    std::shared_ptr<testsupport::Gate> release = std::make_shared<testsupport::Gate>();
    std::function<void(const OVSessionOperationPtr&)> stopped;
};

// Cancelling all requests, or those with a tag, looks at the requests a
// middleware took over and at the queue: one handed over meanwhile, leaving
// the queue for the others, is cancelled all the same. The moment is forced
// here: the first request handed over is stopped first, and as it stops, the
// second, held as it was being handed over, goes on and leaves the queue.
// Each case reports its own failures.
TEST_F(RequestManager, ARequestHandedOverAsAllAreCancelledIsCancelledToo) {
    const auto takeOver = std::make_shared<TakeOver>();
    manager->addMiddleware(takeOver);
    const std::vector<HostCancel> cases = hostCancels();
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "/api/taken-" + std::to_string(index++);
        server.reply("GET", path + "-first", Reply{.body = "{}"});
        server.reply("GET", path + "-second", Reply{.body = "{}"});
        // One TakeOver serves both cases. The gates of the case before are already open and would
        // hold nothing, so each case gets new ones, and paths of its own.
        takeOver->heldPath = path + "-second";
        takeOver->reached = std::make_shared<testsupport::Gate>();
        takeOver->release = std::make_shared<testsupport::Gate>();
        Received first, second;
        const auto handedOver = manager->sendRequest(get(path.substr(1) + "-first"), first.completion());
        handedOver->setTag("mine");
        // Finished yet unanswered: the first request has left the queue and is known only as
        // handed over, so a cancel that looked through the queue alone would miss it.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return handedOver->isHandedOver() && handedOver->isFinished(); }))
            << "the first request was not handed over";
        const auto moving = manager->sendRequest(get(path.substr(1) + "-second"), second.completion());
        moving->setTag("mine");
        // At this point the second request is still in the queue, held inside its postflight, and
        // not yet handed over.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return takeOver->reached->isOpen(); }))
            << "the second request did not reach its hand-over";
        bool movedAsTheCancelRan = false;
        // Runs inside the cancel, as the first request is stopped, and holds the cancel up until
        // the second has left the queue or the wait runs out.
        takeOver->stopped = [&](const OVSessionOperationPtr& operation) {
            // The second request's own stop comes through here too. Without this line it would run
            // the steps again and overwrite what was noted for the first.
            if (operation != handedOver) return;
            takeOver->release->open();
            movedAsTheCancelRan = testsupport::holdUntil([&] { return moving->isFinished(); });
        };
        c.cancel();
        EXPECT_TRUE(movedAsTheCancelRan) << "the second request did not leave the queue as the cancel ran";
        EXPECT_TRUE(moving->isCancelled()) << "the request handed over as the cancel ran escaped it";
        // The block refers to locals of this turn of the loop, while the middleware outlives them.
        takeOver->stopped = nullptr;
        for (const auto* received : {&first, &second}) {
            const bool answered = RunLoop::main().runUntil([&] { return received->called; });
            EXPECT_TRUE(answered) << (received == &first ? "the first" : "the second") << " caller was not answered";
            if (answered) {
                EXPECT_EQ(received->error->code(), 8005);
            }
        }
    }
}

// The normal paths of the queue give no warning: the session's deliveries,
// which run on the manager's queue, are passed over while merging, and the
// task of a cancelled request, ending after its operation has left the
// queue, is expected.
TEST_F(RequestManager, DeliveriesAndCancelledTasksAreNoCauseForWarnings) {
    testsupport::LogCapture log;
    OVLog::setLogLevel(OVLogLevelDebug);
    auto delivering = std::make_shared<testsupport::Gate>();
    // An operation in the queue that is no request, as the session's deliveries are. It is kept
    // there until the second send has looked through the queue for a request to join, and has to
    // be skipped.
    manager->operationQueue()->addOperationWithBlock([delivering] { delivering->waitUntilOpen(); });
    auto held = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/slow", Reply{.body = "{}", .holdUntil = held});
    Received first, merged;
    auto operation = manager->sendRequest(get("api/slow"), true, false, first.completion());
    EXPECT_EQ(manager->sendRequest(get("api/slow"), true, false, merged.completion()), operation);
    delivering->open();
    server.waitForRequests(1);
    operation->cancel();
    held->open();
    waitFor(first);
    waitFor(merged);
    EXPECT_EQ(first.error->code(), 8005);
    // The callers are answered by the cancel, which says nothing about the task. The log line with
    // the path is the sign that the task's end has been delivered as well.
    const auto ended = [&] { return log.countContaining("/api/slow") > 0; };
    ASSERT_TRUE(RunLoop::main().runUntil(ended, std::chrono::seconds(60)))
        << "the cancelled request's task did not end";

    // Cancelled after its task has ended with the answer, before the session
    // delivered that end (held here by the suspended queue).
    auto answered = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/quick", Reply{.body = "{}", .holdUntil = answered});
    Received quick;
    auto late = manager->sendRequest(get("api/quick"), quick.completion());
    server.waitForRequests(2);
    // Suspended before the reply is let go: the task can then complete, but the delivery of its
    // end has to wait in the queue until after the cancel.
    manager->operationQueue()->setSuspended(true);
    answered->open();
    const bool taskEnded = RunLoop::main().runUntil(
        [&] { return late->task()->state() == net::URLSessionTaskState::Completed; }, std::chrono::seconds(60));
    late->cancel();
    // Resumed before the assertion on `taskEnded`, so a failure there does not leave the manager
    // with a queue that stands still.
    manager->operationQueue()->setSuspended(false);
    ASSERT_TRUE(taskEnded) << "the quick request's task did not end";
    waitFor(quick);
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return log.countContaining("/api/quick") > 0; }, std::chrono::seconds(60)))
        << "the session did not deliver the end of the quick request's task";
    waitUntilIdle();
    // Levels grow as messages matter less, so a value above Warn is information or debug output; a
    // warning or an error fails here.
    for (const auto& message : log.messages()) EXPECT_GT(message->level(), OVLogLevelWarn) << message->message();
    // One for "/api/slow", cancelled while its reply was held, and one for "/api/quick", cancelled
    // after its task had completed.
    EXPECT_EQ(log.countContaining("ended after its operation was cancelled"), 2u);
}

// A request's task may end while the request is being cancelled: once it
// is marked cancelled, before it has left the queue. That moment is held
// here by taking the first steps of its cancel by hand (the mark, then the
// task's own cancel, or its answer coming in their stead). The task's end
// runs no middleware chain and is logged as expected; the callers, the
// first and a merged one, hear 8005 once the cancel is through. Each case
// reports its own failures.
TEST_F(RequestManager, ATaskEndingAsItsRequestIsCancelledIsExpected) {
    struct Case {
        const char* what;
        bool cancelsTask;
    };
    // However a case ends, its request is cancelled and its answer let go,
    // so that the next case starts from an idle manager.
    struct CaseEnd {
        std::shared_ptr<testsupport::Gate> held = std::make_shared<testsupport::Gate>();
        OVSessionOperationPtr operation;
        // Runs on a failed assertion and on the normal way out alike. In the latter case the
        // operation is already cancelled and the gate open, so both calls are repeats.
        ~CaseEnd() {
            if (operation) operation->cancel();
            held->open();
        }
    };
    const auto runCase = [&](const Case& c) {
        testsupport::LogCapture log;
        OVLog::setLogLevel(OVLogLevelDebug);
        const std::string path = c.cancelsTask ? "/api/cancelled" : "/api/answered";
        CaseEnd end;
        const auto held = end.held;
        server.reply("GET", path, Reply{.body = "{}", .holdUntil = held});
        // The server counts over both cases, so the wait below is for one more than it has now: 1
        // in the first case, 2 in the second.
        const auto asked = server.requestCount();
        Received first, merged;
        auto operation = end.operation = manager->sendRequest(get(path.substr(1)), true, false, first.completion());
        ASSERT_EQ(manager->sendRequest(get(path.substr(1)), true, false, merged.completion()), operation);
        server.waitForRequests(asked + 1);
        // The qualified name calls the base class's cancel and not the session operation's own:
        // the operation counts as cancelled, but its task still runs and its callers have heard
        // nothing.
        operation->foundation::Operation::cancel();
        if (c.cancelsTask) operation->task()->cancel();
        else held->open();
        const auto ended = [&] { return log.countContaining(path + " ended after its operation was cancelled") > 0; };
        // Also ends when the first caller is answered, so a wrong answer is reported by the next
        // check at once and not after a minute's wait.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended() || first.called; }, std::chrono::seconds(60)))
            << "the task's end was not delivered";
        EXPECT_FALSE(first.called) << "the chain ran for the task of a cancelled request and answered its callers";
        ASSERT_TRUE(ended()) << "the task's end was not logged";

        // The whole cancel now meets an operation already marked as cancelled. It must not take
        // that for work already done, or the callers would stay unanswered.
        operation->cancel();
        held->open();
        waitFor(first);
        waitFor(merged);
        for (const auto* received : {&first, &merged}) EXPECT_EQ(received->error->code(), 8005);
        waitUntilIdle();
        for (const auto& message : log.messages()) EXPECT_GT(message->level(), OVLogLevelWarn) << message->message();
        EXPECT_EQ(log.countContaining("ended after its operation was cancelled"), 1u);
    };
    // A failed assertion in `runCase` leaves only that function, so the second case still runs,
    // and the wait after it gives that case an idle manager.
    for (const Case c : {Case{"its task cancelled", true}, Case{"its answer in", false}}) {
        SCOPED_TRACE(c.what);
        runCase(c);
        waitUntilIdle();
    }
}

TEST_F(RequestManager, CachePolicyFollowsBothSwitches) {
    // Fresh for 600 seconds, so the second send can be answered without asking the server at all.
    server.reply("GET", "/api/c", Reply{.headers = {{"Cache-Control", "max-age=600"}}, .body = R"({"n": 1})"});
    Received first;
    manager->sendRequest(get("api/c"), first.completion());
    waitFor(first);
    Received cached;
    manager->sendRequest(get("api/c"), cached.completion());
    waitFor(cached);
    EXPECT_EQ(server.requestCount(), 1u) << "a fresh cached answer is used";

    Received reload;
    // This form takes the cache flag alone; false makes this one send go to the server although a
    // fresh answer is stored.
    manager->sendRequest(get("api/c"), false, reload.completion());
    waitFor(reload);
    EXPECT_EQ(server.requestCount(), 2u) << "a send without cache reloads";

    // The send below passes true and is still not given the cached answer: the cache is used only
    // if both the manager's switch and the send's own flag allow it.
    manager->setAllowCache(false);
    Received switchedOff;
    auto operation = manager->sendRequest(get("api/c"), true, switchedOff.completion());
    EXPECT_EQ(operation->task()->originalRequest().cachePolicy(),
              net::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    waitFor(switchedOff);
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(RequestManager, TheCacheOverrideAnswersFromTheCache) {
    // "no-cache": stored, but asked again each time under the protocol's
    // policy.
    struct Case {
        const char* what;
        std::optional<bool> cacheOverride;
        net::URLRequestCachePolicy policy;
        std::size_t requests;
    };
    const Case cases[] = {
        {"as made", std::nullopt, net::URLRequestCachePolicy::UseProtocolCachePolicy, 2},
        {"override off", false, net::URLRequestCachePolicy::UseProtocolCachePolicy, 2},
        {"override on", true, net::URLRequestCachePolicy::ReturnCacheDataElseLoad, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        // An empty override leaves the manager as it was made. All cases share one manager, so "as
        // made" has to come first, before a setter has been called.
        if (c.cacheOverride) manager->setCacheOverrideEnabled(*c.cacheOverride);
        const std::string path = "api/override" + std::to_string(i);
        server.reply("GET", "/" + path, Reply{.headers = {{"Cache-Control", "no-cache"}}, .body = R"({"n": 1})"});
        Received first;
        manager->sendRequest(get(path), first.completion());
        waitFor(first);
        Received second;
        auto operation = manager->sendRequest(get(path), second.completion());
        EXPECT_EQ(operation->task()->originalRequest().cachePolicy(), c.policy);
        waitFor(second);
        EXPECT_EQ(second.error, nullptr);
        EXPECT_EQ(*second.object.json(), JSON::parse(R"({"n": 1})"));
        // Counts this case's path alone, as the server's list holds the requests of the earlier
        // cases too. With the override on, the second answer comes from the cache and 1 is left;
        // otherwise the stored answer is asked for again, which makes 2.
        std::size_t requests = 0;
        for (const auto& seen : server.requests()) requests += seen.path == "/" + path;
        EXPECT_EQ(requests, c.requests);
    }
}

TEST_F(RequestManager, StartUpHandsTheConfigurationsCacheOverrideToTheSharedClient) {
    // Start-up sets the log level; the kit is left as it was found.
    struct Unconfigure {
        // Read by the member's initialiser, which runs before the constructor's body resets the
        // kit, so it holds the level from before this test.
        OVLogLevel level = OVLog::logLevel();
        Unconfigure() { Orvane::resetForTesting(); }
        ~Unconfigure() {
            Orvane::resetForTesting();
            OVLog::setLogLevel(level);
        }
    } unconfigure;
    // True first and then false, so the second turn also shows that the value of an earlier
    // configuration does not stick to the shared client.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        auto config = std::make_shared<OVConfig>();
        config->setCacheOverrideEnabled(enabled);
        Orvane::configure(config);
        EXPECT_EQ(OVEditorRequestManager::manager()->cacheOverrideEnabled(), enabled);
    }
    // A replaced client is made from the shared configuration as it is now.
    Orvane::sharedConfig()->setCacheOverrideEnabled(true);
    // The loop ended with the override off. Finding it on afterwards shows that the new client
    // read the changed configuration and not the value of the client it replaces.
    Orvane::sharedConfigInvalidated();
    EXPECT_TRUE(OVEditorRequestManager::manager()->cacheOverrideEnabled());
}

TEST_F(RequestManager, TheReachabilityFlagLeavesWaitingForConnectivityOff) {
    for (bool reachability : {false, true}) {
        SCOPED_TRACE(reachability);
        auto made = OVEditorRequestManager::createWithReachability(server.baseURL(), reachability);
        EXPECT_EQ(*made->baseURL(), server.baseURL());
        EXPECT_FALSE(made->waitsForConnectivity());
        EXPECT_FALSE(made->session()->configuration().waitsForConnectivity);
        // Both ways of making a manager give a default chain of the same length.
        EXPECT_EQ(made->middleware().size(), manager->middleware().size());
        server.reply("GET", "/api/r", Reply{.body = "{}"});
        Received received;
        made->sendRequest(made->GET("api/r", nullptr), received.completion());
        waitFor(received);
        EXPECT_EQ(received.status(), 200);
    }
}

TEST_F(RequestManager, MiddlewareAddAndRemoveRules) {
    const auto before = manager->middleware().size();
    // The duplicate check goes by object and not by identifier: adding this same object again
    // changes nothing, while a new one with the same identifier is accepted and makes two.
    auto json = manager->middlewareForIdentifier("OVJSONMiddleware").front();
    manager->addMiddleware(json);
    EXPECT_EQ(manager->middleware().size(), before) << "the same object is added once";
    manager->addMiddleware(std::make_shared<OVJSONMiddleware>());
    EXPECT_EQ(manager->middlewareForIdentifier("OVJSONMiddleware").size(), 2u);
    EXPECT_EQ(manager->middleware().back()->identifier(), "OVJSONMiddleware") << "appended last";
    // Neither of the two has a path to compare with "api", so both are removed.
    manager->removeMiddlewareWithIdentifier("OVJSONMiddleware", std::string("api"));
    EXPECT_FALSE(manager->hasMiddlewareForIdentifier("OVJSONMiddleware"))
        << "a middleware without a path property matches on its identifier";
    manager->removeMiddleware(manager->middleware().front());
    // With the six default middlewares: 7 after the second JSON one, 5 after both are removed, 4
    // after the front one goes, which is 6 - 2.
    EXPECT_EQ(manager->middleware().size(), before - 2);
}

TEST_F(RequestManager, ResponsesOfTheWireKeepTheirStatusAndTransportErrors) {
    server.reply("GET", "/api/missing", Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    Received missing;
    manager->sendRequest(get("api/missing"), missing.completion());
    waitFor(missing);
    EXPECT_EQ(missing.status(), 404);
    // An error status counts as an error of the kit's own domain, with the HTTP status as its code
    // and the body's "detail" as its text. The dropped connection below has no status and keeps
    // the URL loading domain.
    EXPECT_EQ(missing.error->domain(), OrvaneErrorDomain);
    EXPECT_EQ(missing.error->code(), 404);
    EXPECT_EQ(missing.error->localizedDescription(), "Not found.");

    server.reply("GET", "/api/drop", Reply{.dropConnection = true});
    Received dropped;
    manager->sendRequest(get("api/drop"), dropped.completion());
    waitFor(dropped);
    EXPECT_EQ(dropped.error->domain(), net::URLErrorDomain);
}

TEST_F(RequestManager, TheTokenGoesOnlyToTheServiceHostUnderApi) {
    server.reply("GET", "/api/x", Reply{.body = "{}"});
    server.reply("GET", "/public/x", Reply{.body = "{}"});
    // Sends one request at a time and waits for its answer, so the last one the server recorded is
    // this one. "none" stands for a request without the header.
    auto fetch = [&](const std::string& path) {
        Received received;
        manager->sendRequest(get(path), received.completion());
        waitFor(received);
        auto headers = server.requests().back().headers;
        return headers.contains("Authorization") ? headers.at("Authorization") : std::string("none");
    };
    // A token middleware serves the service domain as it is when it is made.
    {
        // Makes the test server's address the service domain for this block, so that the token may
        // go to it; what then decides is the path, "api/x" against "public/x".
        OVDomainConfig::DomainName::Scope domain(std::make_shared<OVDomainConfig::DomainName>("127.0.0.1"));
        manager->addMiddleware(
            OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken(std::string("t0k"), std::string("api")));
        EXPECT_EQ(fetch("api/x"), "Token t0k");
        EXPECT_EQ(fetch("public/x"), "none");
        manager->removeMiddlewareWithIdentifier(OVTokenAuthMiddleware::kIdentifier);
    }
    manager->addMiddleware(OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken(std::string("t0k"), std::string("api")));
    EXPECT_EQ(fetch("api/x"), "none") << "127.0.0.1 is not a host of the service domain";
}

} // namespace
