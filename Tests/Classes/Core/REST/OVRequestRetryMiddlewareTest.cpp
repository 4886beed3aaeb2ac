#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/REST/OVEditorErrorParserMiddleware.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Tests/Support/HoldUntil.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

struct Received {
    int calls = 0;
    int status = 0;
    foundation::ErrorPtr error;
    OVResponseObject object;
    OVRequestCompletion completion() {
        return [this](const OVResponseObject& o, const net::URLResponsePtr& r, const foundation::ErrorPtr& e) {
            ++calls;
            auto http = std::dynamic_pointer_cast<const net::HTTPURLResponse>(r);
            status = http ? http->statusCode() : 0;
            error = e;
            object = o;
        };
    }
};

struct OpensOnExit {
    std::shared_ptr<testsupport::Gate> gate;
    ~OpensOnExit() { gate->open(); }
};

class Retry : public ::testing::Test {
protected:
    void SetUp() override {
        manager = OVEditorRequestManager::create(server.baseURL());
        retry = std::dynamic_pointer_cast<OVRequestRetryMiddleware>(manager->middleware().back());
        ASSERT_NE(retry, nullptr);
    }

    // Waits until the manager has nothing under way (a resend may be
    // scheduled on the clock).
    void settle() {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !manager->isPerformingOperations(); }));
    }
    // Lets `seconds` of clock time pass, then waits for what it set off.
    void advance(double seconds) {
        time->advance(seconds);
        settle();
        RunLoop::main().runPendingTasks();
    }

    testsupport::TemporaryDirectory container;
    foundation::Container::Scope containerRoot{std::make_shared<foundation::Container>(container.path())};
    foundation::ManualClock::Scope time;
    testsupport::TestHTTPServer server;
    OVEditorRequestManagerPtr manager;
    OVRequestRetryMiddlewarePtr retry;
};

TEST_F(Retry, ServerErrorsAreResentAfterTwoFourAndSixSeconds) {
    server.reply("GET", "/api/busy", Reply{.status = 503, .body = R"({"detail": "busy"})"});
    Received received;
    manager->sendRequest(manager->GET("api/busy", nullptr), received.completion());
    settle();
    const std::pair<double, std::size_t> steps[] = {{1.9, 1}, {0.1, 2}, {3.9, 2}, {0.1, 3}, {5.9, 3}, {0.1, 4}};
    for (auto [seconds, requests] : steps) {
        advance(seconds);
        EXPECT_EQ(server.requestCount(), requests) << "after " << seconds;
    }
    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.status, 503);
    EXPECT_EQ(received.error->code(), 503) << "the error parser's error, not 8004";
    EXPECT_EQ(received.object.json()->at("detail"), "busy");
    advance(60);
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(Retry, ARecoveredRequestReachesItsCompletionOnce) {
    // Idempotent methods are resent; a POST could be applied twice.
    struct Case {
        const char* method;
        bool resent;
    };
    const Case cases[] = {{"GET", true},    {"HEAD", true},    {"PUT", true},
                          {"DELETE", true}, {"OPTIONS", true}, {"POST", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const std::string path = std::string("/api/flaky-") + c.method;
        server.replySequence(c.method, path, {Reply{.status = 503, .body = "{}"}, Reply{.body = R"({"ok": true})"}});
        const auto before = server.requestCount();
        Received received;
        manager->sendRequest(manager->requestWithOperation(c.method, path.substr(1), nullptr, 0),
                             received.completion());
        settle();
        advance(2);
        EXPECT_EQ(received.calls, 1);
        EXPECT_EQ(received.status, c.resent ? 200 : 503);
        EXPECT_EQ(received.error == nullptr, c.resent);
        advance(30);
        EXPECT_EQ(server.requestCount() - before, c.resent ? 2u : 1u);
    }
}

TEST_F(Retry, WhatIsNotResent) {
    struct Case {
        std::string method;
        Reply reply;
    };
    const Case cases[] = {
        {"POST", Reply{.status = 500, .body = "{}"}},
        {"PATCH", Reply{.status = 502, .body = "{}"}},
        {"GET", Reply{.status = 404, .body = "{}"}},
        {"GET", Reply{.status = 200, .body = "{}"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/api/case" + std::to_string(index++);
        server.reply(c.method, path, c.reply);
        Received received;
        JSON body = {{"a", 1}};
        manager->sendRequest(manager->requestWithOperation(c.method, path.substr(1), &body, 0), received.completion());
        settle();
        advance(20);
        EXPECT_EQ(received.calls, 1) << c.method << " " << c.reply.status;
    }
    EXPECT_EQ(server.requestCount(), std::size(cases));
}

TEST_F(Retry, TimeOutsOfIdempotentRequestsAreResent) {
    auto gate = std::make_shared<testsupport::Gate>();
    server.replySequence("GET", "/api/slow", {Reply{.body = "{}", .holdUntil = gate}, Reply{.body = R"({"late": 1})"}});
    server.reply("POST", "/api/slow", Reply{.body = "{}", .holdUntil = gate});
    Received get, post;
    manager->sendRequest(manager->GET("api/slow", nullptr), get.completion());
    JSON body = {{"a", 1}};
    manager->sendRequest(manager->POST("api/slow", &body), post.completion());
    server.waitForRequests(2);
    advance(15); // the request time-out
    EXPECT_EQ(post.calls, 1) << "a POST that timed out may have been applied: not resent";
    EXPECT_EQ(post.error->code(), net::URLErrorTimedOut);
    EXPECT_EQ(get.calls, 0);
    advance(2);
    EXPECT_EQ(get.calls, 1);
    EXPECT_EQ(get.error, nullptr);
    EXPECT_EQ(get.object.json()->at("late"), 1);
    gate->open();
}

// A slow or trickling answer fails within the time the whole request may
// take, resends and their waits included: the first attempt times out after
// 15 s without progress, the resend 2 s later gets what is left of the 30 s,
// and no third attempt is made.
TEST_F(Retry, ASlowOrTricklingAnswerFailsWithinTheWholeRequestsTime) {
    using Send = std::function<bool(std::string_view)>;
    struct Case {
        std::string name;
        Reply reply;
    };
    auto never = std::make_shared<testsupport::Gate>();
    // Lets the trickling handlers end however the test ends.
    const OpensOnExit opener{never};
    const Case cases[] = {
        {"no answer", Reply{.body = "{}", .holdUntil = never}},
        {"a trickle that stops",
         Reply{.raw =
                   [never](const Send& send) {
                       if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n{"))
                           return;
                       never->waitUntilOpen();
                   }}},
    };
    EXPECT_EQ(retry->maximumRequestDuration(), kOVRequestRetryMiddlewareMaximumRequestDuration);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/api/slow-" + std::to_string(server.requestCount());
        server.reply("GET", path, c.reply);
        const auto before = server.requestCount();
        const double start = time->uptime();
        Received received;
        double failedAt = 0;
        manager->sendRequest(
            manager->GET(path.substr(1), nullptr),
            [&](const OVResponseObject& o, const net::URLResponsePtr& r, const foundation::ErrorPtr& e) {
                failedAt = time->uptime() - start;
                received.completion()(o, r, e);
            });
        server.waitForRequests(before + 1);
        time->advance(15);
        settle();
        EXPECT_EQ(received.calls, 0) << "resent after the first time-out";
        time->advance(2);
        server.waitForRequests(before + 2);
        time->advance(12.9);
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(received.calls, 0);
        // What ends the request is an alarm on the clock, due when its 30 s
        // are up: without one, nothing would end it before the session's
        // own resource time-out.
        const auto alarms = time->pendingAlarmCount();
        time->advance(0.1);
        ASSERT_LT(time->pendingAlarmCount(), alarms) << "nothing was due to end the request when its 30 s were up";
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return received.calls == 1; }, std::chrono::seconds(60)))
            << "no error 30 s after the request was first sent";
        EXPECT_DOUBLE_EQ(failedAt, kOVRequestRetryMiddlewareMaximumRequestDuration);
        EXPECT_EQ(received.error->code(), net::URLErrorTimedOut);
        advance(60);
        EXPECT_EQ(server.requestCount(), before + 2) << "no attempt after the request's time";
        EXPECT_EQ(received.calls, 1);
    }
}

// Quick server errors keep their three resends within the request's time;
// a request with a time-out of its own longer than that may take as long.
TEST_F(Retry, TheRequestsTimeKeepsTheResendsOfQuickFailures) {
    server.reply("GET", "/api/busy", Reply{.status = 503, .body = "{}"});
    Received received;
    manager->sendRequest(manager->GET("api/busy", nullptr), received.completion());
    settle();
    for (double wait : {2.0, 4.0, 6.0}) advance(wait);
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(received.calls, 1);

    auto never = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/patient", Reply{.body = "{}", .holdUntil = never});
    auto request = manager->GET("api/patient", nullptr);
    request->setTimeoutInterval(50);
    Received patient;
    manager->sendRequest(request, patient.completion());
    server.waitForRequests(5);
    time->advance(49.9);
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(patient.calls, 0);
    time->advance(0.1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return patient.calls == 1; }, std::chrono::seconds(60)))
        << "the request's own 50 s did not end it";
    EXPECT_EQ(patient.error->code(), net::URLErrorTimedOut);
    advance(60);
    EXPECT_EQ(server.requestCount(), 5u) << "its time is used up: no resend";
    never->open();
}

TEST_F(Retry, UsedUpRetriesWithoutAnErrorGive8004) {
    retry->setMaxRetryCount(0);
    manager->removeMiddlewareWithIdentifier(OVEditorErrorParserMiddleware::kIdentifier);
    server.reply("GET", "/api/down", Reply{.status = 500, .body = "{}"});
    Received received;
    manager->sendRequest(manager->GET("api/down", nullptr), received.completion());
    settle();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return received.calls == 1; }));
    EXPECT_EQ(received.error->code(), 8004);
    EXPECT_EQ(received.error->localizedDescription(), "Maximum number of retries reached");
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(Retry, OverlappingRequestsToOneURLKeepTheirOwnCompletionsAndCounts) {
    auto gate = std::make_shared<testsupport::Gate>();
    server.replySequence("GET", "/api/shared",
                         {Reply{.status = 503, .body = "{}", .holdUntil = gate},
                          Reply{.status = 503, .body = "{}", .holdUntil = gate}, Reply{.body = R"({"n": 1})"}});
    Received first, merged, second;
    auto operation = manager->sendRequest(manager->GET("api/shared", nullptr), true, false, first.completion());
    manager->sendRequest(manager->GET("api/shared", nullptr), true, false, merged.completion());
    auto other = manager->GET("api/shared", nullptr);
    other->setValue("1", "X-Other");
    manager->sendRequest(other, second.completion());
    server.waitForRequests(2);
    gate->open();
    settle();
    advance(2);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(merged.calls, 1) << "merged callers travel with the resend";
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(first.error, nullptr);
    EXPECT_EQ(second.error, nullptr);
    EXPECT_EQ(server.requestCount(), 4u);
}

// A request cancelled while it waits to be sent again, or while its resend
// is on its way, ends with its cancel however it is cancelled: its callers
// hear 8005 once, and the server sees nothing more of it.
TEST_F(Retry, ACancelledRequestIsAnsweredOnceAndSentNoMore) {
    auto held = std::make_shared<testsupport::Gate>();
    const OpensOnExit opener{held};
    struct Case {
        std::string what;
        bool resendOnItsWay;
        std::function<void(const OVSessionOperationPtr&)> cancel;
    };
    const auto cancelIt = [](const OVSessionOperationPtr& operation) { operation->cancel(); };
    const auto cancelAll = [&](const OVSessionOperationPtr&) { manager->cancelAllOperations(); };
    const auto cancelTagged = [&](const OVSessionOperationPtr&) { manager->cancelOperationsWithTag("mine"); };
    const Case cases[] = {
        {"cancel() while it waits", false, cancelIt},
        {"cancelAllOperations() while it waits", false, cancelAll},
        {"cancelOperationsWithTag() while it waits", false, cancelTagged},
        {"cancel() while the resend is on its way", true, cancelIt},
        {"cancelAllOperations() while the resend is on its way", true, cancelAll},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "/api/cancelled-" + std::to_string(index++);
        server.replySequence(
            "GET", path, {Reply{.status = 503, .body = "{}"}, Reply{.status = 503, .body = "{}", .holdUntil = held}});
        const auto before = server.requestCount();
        Received received;
        const auto operation = manager->sendRequest(manager->GET(path.substr(1), nullptr), received.completion());
        operation->setTag("mine");
        server.waitForRequests(before + 1);
        settle();
        // The 503 is taken over; its resend is due 2 s after it.
        time->advance(c.resendOnItsWay ? 2 : 1.9);
        if (c.resendOnItsWay) server.waitForRequests(before + 2);
        c.cancel(operation);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return received.calls > 0; }))
            << "the callers of the cancelled request did not hear";
        EXPECT_EQ(received.error->code(), 8005);
        EXPECT_EQ(received.status, 0);
        for (double wait : {2.0, 4.0, 6.0, 60.0}) advance(wait);
        EXPECT_EQ(received.calls, 1) << "answered once";
        EXPECT_EQ(server.requestCount(), before + (c.resendOnItsWay ? 2 : 1)) << "sent again after its cancel";
        EXPECT_EQ(retry->requestsFollowed(), 0u);
    }
}

// A caller who joins a resend on its way (an identical GET, duplicates not
// allowed) is answered once however the request ends: with the final
// result when that resend fails and is sent again, or with 8005 when the
// request is cancelled meanwhile.
TEST_F(Retry, ACallerWhoJoinedAResendIsAnsweredOnce) {
    auto held = std::make_shared<testsupport::Gate>();
    const OpensOnExit opener{held};
    int index = 0;
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "the request cancelled" : "the resend failing again");
        const std::string path = "api/joined-" + std::to_string(index++);
        held = std::make_shared<testsupport::Gate>();
        server.replySequence("GET", "/" + path,
                             {Reply{.status = 503, .body = "{}"}, Reply{.status = 503, .body = "{}", .holdUntil = held},
                              Reply{.body = R"({"n": 1})"}});
        const auto before = server.requestCount();
        Received first, joined;
        const auto operation = manager->sendRequest(manager->GET(path, nullptr), true, false, first.completion());
        server.waitForRequests(before + 1);
        settle();
        time->advance(2);
        server.waitForRequests(before + 2);
        const auto resend = manager->sendRequest(manager->GET(path, nullptr), true, false, joined.completion());
        ASSERT_NE(resend, operation);
        if (cancelled) operation->cancel();
        held->open();
        for (double wait : {0.0, 4.0, 6.0, 60.0}) advance(wait);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return joined.calls > 0 && first.calls > 0; }))
            << "a caller was never answered (joined: " << joined.calls << ", first: " << first.calls << ")";
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(joined.calls, 1);
        if (cancelled) {
            EXPECT_EQ(first.error->code(), 8005);
        } else {
            EXPECT_EQ(first.error, nullptr);
            EXPECT_EQ(joined.error, nullptr);
            EXPECT_EQ(joined.status, 200);
        }
        EXPECT_EQ(retry->requestsFollowed(), 0u);
    }
}

// The code a caller heard: its error's, or 0 without one.
long codeOf(const Received& received) { return received.error ? received.error->code() : 0; }

// Holds the `nth` result for a path in the retry middleware's postflight,
// once it has decided whether to send the request again and before it takes
// the callers of a resend over, until the test lets it go on.
struct HeldInThePostflight {
    std::shared_ptr<testsupport::Gate> reached = std::make_shared<testsupport::Gate>();
    std::shared_ptr<testsupport::Gate> release = std::make_shared<testsupport::Gate>();

    HeldInThePostflight(const OVRequestRetryMiddlewarePtr& retry, const std::string& path, int nth) {
        retry->setPostflight([decide = retry->postflight(), path, nth, seen = std::make_shared<std::atomic<int>>(0),
                              reached = reached,
                              release = release](const net::URLRequest& request, OVResponseObject& object,
                                                 net::URLResponsePtr& response, foundation::ErrorPtr& error) {
            const bool goesOn = decide(request, object, response, error);
            if (request.url().path() == path && ++*seen == nth) {
                reached->open();
                release->waitUntilOpen();
            }
            return goesOn;
        });
    }
};

// A caller joins a resend and cancels it as the resend's answer (a 503)
// comes in, before the retry middleware has taken the resend's callers
// over. The resend is still on its way then, so the cancel ends it for all
// who share it: the joined caller and the request's own caller each hear
// 8005 at once and once, and nothing more is sent. What the cancel left on
// the main queue runs only once the retry middleware is through with the
// answer.
TEST_F(Retry, AResendCancelledAsItsAnswerComesInAnswersItsCallersAtTheCancel) {
    for (const bool byTag : {false, true}) {
        SCOPED_TRACE(byTag ? "cancelled by its tag" : "cancelled by its operation");
        const std::string path = std::string("/api/answered-") + (byTag ? "tag" : "operation");
        server.replySequence(
            "GET", path,
            {Reply{.status = 503, .body = "{}"}, Reply{.status = 503, .body = "{}"}, Reply{.body = R"({"n": 1})"}});
        retry->setPostflight(nullptr);
        const HeldInThePostflight held(retry, path, 2);
        const OpensOnExit opener{held.release};
        const auto before = server.requestCount();
        Received first, joined;
        const auto operation =
            manager->sendRequest(manager->GET(path.substr(1), nullptr), true, false, first.completion());
        server.waitForRequests(before + 1);
        settle();
        time->advance(2);
        server.waitForRequests(before + 2);
        const auto resend =
            manager->sendRequest(manager->GET(path.substr(1), nullptr), true, false, joined.completion());
        EXPECT_NE(resend, operation) << "the caller did not join the resend";
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return held.reached->isOpen(); }))
            << "the resend's answer did not come";
        if (byTag) {
            resend->setTag("joined");
            manager->cancelOperationsWithTag("joined");
        } else {
            resend->cancel();
        }
        held.release->open();
        EXPECT_TRUE(testsupport::holdUntil([&] { return resend->isHandedOver(); }))
            << "the retry middleware did not take the resend's answer over";
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(joined.calls, 1) << "the joined caller was not answered at its cancel";
        EXPECT_EQ(first.calls, 1) << "the request's own caller was not answered as the resend was cancelled";
        for (double wait : {4.0, 6.0, 60.0}) advance(wait);
        EXPECT_EQ(joined.calls, 1);
        EXPECT_EQ(codeOf(joined), 8005) << "the joined caller heard status " << joined.status << " after its cancel";
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(codeOf(first), 8005);
        EXPECT_EQ(server.requestCount(), before + 2) << "sent again after the resend was cancelled";
        EXPECT_EQ(retry->requestsFollowed(), 0u);
    }
}

// The request's own caller cancels it while its resend waits in the queue,
// not yet started, and another caller has joined that resend. The joined
// caller did not ask for the cancel: it hears 8005 at once and once, as
// does the request's own caller, however the request is cancelled, and
// nothing more is sent. So too when the caller who joined cancels the
// resend it holds: that ends the request for all who share it.
TEST_F(Retry, ACallerWhoJoinedAResendNotYetStartedIsAnsweredWhenTheRequestIsCancelled) {
    struct Resumes {
        foundation::OperationQueuePtr queue;
        ~Resumes() { queue->setSuspended(false); }
    };
    struct Case {
        std::string what;
        // Given the request's operation and the resend the caller joined.
        std::function<void(const OVSessionOperationPtr&, const OVSessionOperationPtr&)> cancel;
    };
    const Case cases[] = {
        {"cancel()", [](const OVSessionOperationPtr& operation, const auto&) { operation->cancel(); }},
        {"cancelOperationsWithTag()",
         [&](const OVSessionOperationPtr&, const auto&) { manager->cancelOperationsWithTag("mine"); }},
        {"cancelAllOperations()", [&](const OVSessionOperationPtr&, const auto&) { manager->cancelAllOperations(); }},
        {"the joined caller's cancel() of the resend",
         [](const OVSessionOperationPtr&, const OVSessionOperationPtr& resend) { resend->cancel(); }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "/api/queued-" + std::to_string(index++);
        server.reply("GET", path, Reply{.status = 503, .body = "{}"});
        const auto before = server.requestCount();
        Received first, joined;
        const auto operation =
            manager->sendRequest(manager->GET(path.substr(1), nullptr), true, false, first.completion());
        operation->setTag("mine");
        server.waitForRequests(before + 1);
        settle();
        {
            const Resumes resumes{manager->operationQueue()};
            manager->operationQueue()->setSuspended(true);
            time->advance(2);
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return manager->isPerformingOperations(); }))
                << "the resend was not sent";
            const auto resend =
                manager->sendRequest(manager->GET(path.substr(1), nullptr), true, false, joined.completion());
            ASSERT_NE(resend, operation) << "the caller did not join the resend";
            ASSERT_FALSE(resend->isExecuting());
            c.cancel(operation, resend);
            // Without the clock moving: the answers come from the cancel.
            EXPECT_TRUE(RunLoop::main().runUntil([&] { return joined.calls > 0; }, std::chrono::seconds(60)))
                << "the caller who joined the resend was not answered at the cancel";
            EXPECT_TRUE(RunLoop::main().runUntil([&] { return first.calls > 0; }, std::chrono::seconds(60)))
                << "the request's own caller was not answered at the cancel";
        }
        for (double wait : {4.0, 6.0, 60.0}) advance(wait);
        EXPECT_EQ(joined.calls, 1);
        EXPECT_EQ(codeOf(joined), 8005);
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(codeOf(first), 8005);
        EXPECT_EQ(server.requestCount(), before + 1) << "sent again after its cancel";
        EXPECT_EQ(retry->requestsFollowed(), 0u);
    }
}

// The request manager is let go of while its callers wait: on a request
// held at the server (its sender and a caller who joined it), on a resend on
// its way (joined too), on a request waiting to be sent again (with a
// caller who joined its failed resend), and on a request not yet started.
// Each hears 8005 once, and nothing more is sent; the manager and its
// operations are freed.
TEST_F(Retry, AManagerLetGoOfAnswersEachCallerOnceWithTheCancelledError) {
    auto held = std::make_shared<testsupport::Gate>(), failing = std::make_shared<testsupport::Gate>();
    const OpensOnExit openers[] = {{held}, {failing}};
    server.reply("GET", "/api/letgo/held", Reply{.body = "{}", .holdUntil = held});
    server.replySequence("GET", "/api/letgo/resent",
                         {Reply{.status = 503, .body = "{}"}, Reply{.body = "{}", .holdUntil = held}});
    server.replySequence(
        "GET", "/api/letgo/waiting",
        {Reply{.status = 503, .body = "{}"}, Reply{.status = 503, .body = "{}", .holdUntil = failing}});
    server.reply("GET", "/api/letgo/queued", Reply{.body = "{}"});
    std::map<std::string, Received> callers;
    std::map<std::string, OVSessionOperationPtr> operations;
    const auto send = [&](const std::string& path, const std::string& who) {
        const auto caller = path + ", " + who;
        operations[caller] =
            manager->sendRequest(manager->GET("api/letgo/" + path, nullptr), true, false, callers[caller].completion());
    };
    send("held", "sender");
    send("held", "joined");
    send("resent", "sender");
    send("waiting", "sender");
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        return operations["resent, sender"]->isFinished() && operations["waiting, sender"]->isFinished();
    })) << "the first 503s were not taken over";
    time->advance(2);
    server.waitForRequests(5);
    send("resent", "joined the resend");
    send("waiting", "joined the resend");
    ASSERT_NE(operations["waiting, joined the resend"], operations["waiting, sender"]);
    failing->open();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return operations["waiting, joined the resend"]->isHandedOver(); }))
        << "the resend did not fail into the request's wait";
    manager->operationQueue()->setSuspended(true);
    send("queued", "sender");
    send("queued", "joined");
    std::vector<std::weak_ptr<OVSessionOperation>> freed;
    for (auto& [who, operation] : operations) freed.push_back(std::exchange(operation, nullptr));
    const auto before = server.requestCount();
    const std::weak_ptr<OVEditorRequestManager> letGo = manager;
    manager.reset();
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] { return std::ranges::all_of(callers, [](const auto& caller) { return caller.second.calls > 0; }); },
        std::chrono::seconds(60)))
        << "a caller was never answered after its manager was let go of";
    for (double wait : {4.0, 6.0, 60.0}) {
        time->advance(wait);
        RunLoop::main().runPendingTasks();
    }
    for (const auto& [who, caller] : callers) {
        EXPECT_EQ(caller.calls, 1) << who;
        EXPECT_EQ(codeOf(caller), 8005) << who;
    }
    EXPECT_EQ(server.requestCount(), before) << "sent after its manager was let go of";
    EXPECT_TRUE(letGo.expired());
    EXPECT_TRUE(testsupport::holdUntil([&] {
        return std::ranges::all_of(freed, [](const auto& operation) { return operation.expired(); });
    })) << "operations outlived their manager";
}

// An editor service under load, for the timelines below: every request for
// a path under /api/lines/ is answered 503 after a delay of the manual
// clock drawn for it from [0.4, 1.2] s (the same for the same request of a
// path from run to run), and held at the server until then.
class BusyService {
public:
    BusyService(testsupport::TestHTTPServer& server, std::uint32_t seed) {
        server.onPrefix(
            "GET", "/api/lines/",
            [state = state_, clock = foundation::Clock::current(), seed](const testsupport::RecordedRequest& request) {
                const auto gate = std::make_shared<testsupport::Gate>();
                double delay = 0;
                {
                    foundation::MutexLock lock(state->mutex);
                    std::seed_seq sequence{seed, static_cast<std::uint32_t>(std::hash<std::string>()(request.path)),
                                           static_cast<std::uint32_t>(state->arrived[request.path]++)};
                    std::mt19937 random(sequence);
                    delay = std::uniform_real_distribution(0.4, 1.2)(random);
                    ++state->held[request.path];
                }
                clock->scheduleAlarm(clock->uptime() + delay, [state, gate, path = request.path] {
                    {
                        foundation::MutexLock lock(state->mutex);
                        --state->held[path];
                    }
                    gate->open();
                });
                return Reply{.status = 503, .body = R"({"detail": "busy"})", .holdUntil = gate};
            });
    }
    // The requests for the path held at the server now.
    std::size_t held(const std::string& path) const {
        foundation::MutexLock lock(state_->mutex);
        const auto found = state_->held.find(path);
        return found == state_->held.end() ? 0 : found->second;
    }

private:
    struct State {
        mutable foundation::Mutex mutex;
        std::map<std::string, std::size_t> arrived GUARDED_BY(mutex);
        std::map<std::string, std::size_t> held GUARDED_BY(mutex);
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A caller on a timeline: the step it sends in (a GET of its line's path,
// joining an identical one under way) and the one it cancels in, and what
// it heard.
struct TimedCaller {
    struct Answer {
        double at;
        long code; // the error's, or the HTTP status without one
        bool afterCancel;
    };
    int line = 0;
    int sendsAt = 0;
    std::optional<int> cancelsAt;
    bool cancelsByTag = false;

    OVSessionOperationPtr handle;
    // Its handle was the resend of another caller's request.
    bool joinedAResend = false;
    // That resend had failed by its cancel, and the caller waited with the
    // request's own callers, unanswered.
    bool waitedElsewhere = false;
    std::optional<double> cancelledAt;
    std::vector<Answer> answers;
};

// What a timeline's callers heard, against what each must: one answer, and
// after its cancel none but the cancelled error at once.
struct TimelineFigures {
    int callers = 0;
    int joinedAResend = 0;
    int waitedElsewhere = 0;
    int answeredAfterCancel = 0;
    double totalAfterCancel = 0;
    double latestAfterCancel = 0;
    int answeredTwice = 0;
    int neverAnswered = 0;
    int cancelledForThemByAnother = 0;

    explicit TimelineFigures(const std::vector<TimedCaller>& timeline) {
        for (const auto& caller : timeline) {
            ++callers;
            joinedAResend += caller.joinedAResend;
            waitedElsewhere += caller.waitedElsewhere;
            answeredTwice += caller.answers.size() > 1;
            neverAnswered += caller.answers.empty();
            for (const auto& answer : caller.answers) {
                if (!answer.afterCancel) continue;
                const double after = answer.at - *caller.cancelledAt;
                if (answer.code == 8005 && after < 1e-9) continue;
                ++answeredAfterCancel;
                totalAfterCancel += after;
                latestAfterCancel = std::max(latestAfterCancel, after);
                break;
            }
            cancelledForThemByAnother +=
                !caller.cancelledAt && !caller.answers.empty() && caller.answers.front().code == 8005;
        }
    }
    std::string text() const {
        std::ostringstream out;
        out << callers << " callers, " << joinedAResend << " joined a resend, " << waitedElsewhere
            << " waited elsewhere as they cancelled; " << answeredAfterCancel << " answered after their cancel";
        if (answeredAfterCancel > 0)
            out << " (" << totalAfterCancel / answeredAfterCancel << " s after on average, at most "
                << latestAfterCancel << " s)";
        out << ", " << answeredTwice << " answered twice, " << neverAnswered << " never answered; "
            << cancelledForThemByAnother << " heard 8005 from another's cancel";
        return out.str();
    }
};

class RetryTimeline : public Retry {
protected:
    static constexpr double kStep = 0.1;

    // Runs the callers for `steps` steps of the manual clock, letting what
    // each step sets off run its course before the next, then until every
    // request has ended.
    void run(std::vector<TimedCaller>& timeline, const BusyService& service, const std::string& name, int steps) {
        const double start = time->uptime();
        std::vector<OVSessionOperationPtr> sentByCallers;
        for (int step = 0; step < steps; ++step) {
            for (std::size_t index = 0; index < timeline.size(); ++index) {
                auto& caller = timeline[index];
                if (caller.sendsAt == step)
                    send(caller, name + "-" + std::to_string(caller.line), "caller-" + std::to_string(index), start,
                         sentByCallers);
                if (caller.cancelsAt == step) cancel(caller, "caller-" + std::to_string(index), start);
            }
            // What a cancel answers comes now, with the clock where it is.
            RunLoop::main().runPendingTasks();
            letTheStepSettle(service);
            time->advance(kStep);
            letTheStepSettle(service);
        }
        for (double wait : {60.0, 60.0}) advance(wait);
    }

private:
    void send(TimedCaller& caller, const std::string& path, const std::string& tag, double start,
              std::vector<OVSessionOperationPtr>& sentByCallers) {
        const auto before = manager->operationQueue()->operations();
        caller.handle = manager->sendRequest(
            manager->GET("api/lines/" + path, nullptr), true, false,
            [this, &caller, start](const OVResponseObject&, const net::URLResponsePtr& response,
                                   const foundation::ErrorPtr& error) {
                const auto http = std::dynamic_pointer_cast<const net::HTTPURLResponse>(response);
                caller.answers.push_back({.at = time->uptime() - start,
                                          .code = error ? error->code() : (http ? http->statusCode() : 0),
                                          .afterCancel = caller.cancelledAt.has_value()});
            });
        ASSERT_NE(caller.handle, nullptr);
        if (caller.cancelsByTag) caller.handle->setTag(tag);
        const bool joined = std::find(before.begin(), before.end(), caller.handle) != before.end();
        caller.joinedAResend =
            joined && std::find(sentByCallers.begin(), sentByCallers.end(), caller.handle) == sentByCallers.end();
        if (!joined) sentByCallers.push_back(caller.handle);
    }
    void cancel(TimedCaller& caller, const std::string& tag, double start) {
        caller.waitedElsewhere = caller.joinedAResend && caller.handle->isFinished() && caller.answers.empty();
        caller.cancelledAt = time->uptime() - start;
        if (caller.cancelsByTag) manager->cancelOperationsWithTag(tag);
        else caller.handle->cancel();
    }

protected:
    // Waits until every request under way is held at the server (or
    // answered, or waiting on the clock to be sent again).
    void letTheStepSettle(const BusyService& service) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] {
            std::map<std::string, std::size_t> running;
            for (const auto& queued : manager->operationQueue()->operations()) {
                const auto operation = std::dynamic_pointer_cast<OVSessionOperation>(queued);
                if (!operation) return false; // a delivery of the session under way
                ++running[operation->task()->originalRequest().url().path()];
            }
            return std::ranges::all_of(running,
                                       [&](const auto& path) { return path.second <= service.held(path.first); });
        })) << "requests neither held at the server nor answered";
    }
};

// The callers of a busy endpoint (503 after 0.4 to 1.2 s): the first asks at
// 0 s, an identical GET at 3.0 s joins the resend on its way, and is
// cancelled at 5.0 s, by its operation or by its tag. That resend has mostly
// failed by then, the joined caller waiting with the first caller's
// request: the cancel answers it at once with 8005, once, and the request
// goes on to the first caller's own answer.
TEST_F(RetryTimeline, ACallerWhoJoinedAResendCancelsItsOwnWaitAtOnce) {
    const BusyService service(server, 7);
    for (const bool byTag : {false, true}) {
        SCOPED_TRACE(byTag ? "cancelled by its tag" : "cancelled by its operation");
        std::vector<TimedCaller> timeline;
        for (int line = 0; line < 20; ++line) {
            timeline.push_back({.line = line, .sendsAt = 0});
            timeline.push_back({.line = line, .sendsAt = 30, .cancelsAt = 50, .cancelsByTag = byTag});
        }
        run(timeline, service, byTag ? "tag" : "operation", 300);
        const TimelineFigures figures(timeline);
        RecordProperty(byTag ? "byTag" : "byOperation", figures.text());
        EXPECT_GE(figures.waitedElsewhere, 10) << "too few lines show a caller waiting elsewhere: " << figures.text();
        EXPECT_EQ(figures.answeredAfterCancel + figures.answeredTwice + figures.neverAnswered, 0) << figures.text();
        for (const auto& caller : timeline) {
            SCOPED_TRACE("line " + std::to_string(caller.line) + (caller.cancelsAt ? ", joined" : ", first"));
            ASSERT_EQ(caller.answers.size(), 1u);
            if (caller.cancelsAt) {
                EXPECT_EQ(caller.answers[0].code, 8005);
                EXPECT_NEAR(caller.answers[0].at, 5.0, 1e-6) << "not answered at its cancel";
            } else {
                EXPECT_EQ(caller.answers[0].code, 503) << "the first caller's request did not go on to its answer";
            }
        }
        EXPECT_EQ(retry->requestsFollowed(), 0u);
    }
}

// Many callers of busy endpoints, five to a path, each joining what is under
// way for its path (the first request, or a resend of it), half of them
// cancelled at random moments: each is answered exactly once, and none
// after its cancel but with 8005 at once.
TEST_F(RetryTimeline, CallersCancelledAtRandomAreEachAnsweredOnceAndNeverAfterTheirCancel) {
    const BusyService service(server, 11);
    std::mt19937 random(2026);
    const auto between = [&](int first, int last) { return std::uniform_int_distribution(first, last)(random); };
    std::vector<TimedCaller> timeline;
    for (int line = 0; line < 60; ++line) {
        for (int caller = 0; caller < 5; ++caller) {
            const int sendsAt = caller == 0 ? between(0, 30) : between(0, 160);
            timeline.push_back({.line = line, .sendsAt = sendsAt});
            if (between(0, 1) == 1) timeline.back().cancelsAt = sendsAt + between(1, 140);
        }
    }
    run(timeline, service, "random", 500);
    const TimelineFigures figures(timeline);
    RecordProperty("figures", figures.text());
    EXPECT_GT(figures.waitedElsewhere, 0) << "no caller waited elsewhere as it cancelled: " << figures.text();
    EXPECT_EQ(figures.answeredAfterCancel, 0) << figures.text();
    EXPECT_EQ(figures.answeredTwice, 0) << figures.text();
    EXPECT_EQ(figures.neverAnswered, 0) << figures.text();
    EXPECT_EQ(retry->requestsFollowed(), 0u);
}

// A caller of busy endpoints in a race: sent from one of four threads in a
// step of the manual clock, joining whatever is under way for its line (the
// first request or a resend of it), and maybe cancelled by its thread some
// steps later (or in the same step, just after its send): by its operation,
// by its line's tag, or with every request of the manager.
struct RacingCaller {
    enum class Cancel { None, Own, ByTag, All };
    struct Answer {
        double at;
        long code; // the error's, or the HTTP status without one
        bool afterCancel;
    };
    std::string path; // its line's, relative to the base URL
    std::string tag;  // its line's
    int thread = 0;
    int sendsAt = 0;
    int cancelsAt = 0;
    Cancel cancel = Cancel::None;

    // Its thread's: and whether its own cancel was the first of its handle.
    OVSessionOperationPtr handle;
    bool cancelledFirst = false;
    // Set by its thread, read by its completion on the main thread.
    std::atomic<bool> cancelReturned{false};
    std::atomic<double> cancelledAt{0};
    // The main thread's.
    std::vector<Answer> answers;
};

// Names the caller who sent a request of a race (the requests of a line are
// identical all the same: a property is no part of what is compared).
constexpr const char* kCallerProperty = "RaceCaller";

// What the callers of a race heard, against what each must: one answer, and
// none after its own cancel but the cancelled error at the cancel.
struct RaceFigures {
    int callers = 0;
    int cancelled = 0;
    int joined = 0;
    int joinedAResend = 0;
    int never = 0;
    int twice = 0;
    int afterOwnCancel = 0;
    int cancelledLate = 0;
    int cancelledByAnother = 0;
    int unstarted = 0;
    int answeredUnstarted = 0;

    explicit RaceFigures(const std::deque<RacingCaller>& race) {
        std::map<const OVSessionOperation*, int> holders;
        for (const auto& caller : race) ++holders[caller.handle.get()];
        for (std::size_t index = 0; index < race.size(); ++index) {
            const auto& caller = race[index];
            ++callers;
            cancelled += caller.cancel != RacingCaller::Cancel::None;
            // The caller whose request an operation carries sent it; the
            // others joined it. The one who sent an operation and cancelled
            // it itself before it started, while no other caller held it,
            // hears nothing.
            const auto sender =
                caller.handle ? caller.handle->task()->originalRequest().propertyForKey(kCallerProperty) : std::nullopt;
            const bool sent = sender == std::to_string(index);
            joined += caller.handle && !sent;
            // A resend carries the request as its first caller sent it.
            joinedAResend += sender && !sent && race[std::stoul(*sender)].handle != caller.handle;
            const bool answers = !(sent && caller.cancel == RacingCaller::Cancel::Own && caller.cancelledFirst &&
                                   !caller.handle->hasStarted() && holders[caller.handle.get()] == 1);
            never += answers && caller.answers.empty();
            answeredUnstarted += !answers && !caller.answers.empty();
            twice += caller.answers.size() > 1;
            afterOwnCancel += std::ranges::any_of(caller.answers, [](const RacingCaller::Answer& answer) {
                return answer.afterCancel && answer.code != 8005;
            });
            cancelledLate += std::ranges::any_of(caller.answers, [&](const RacingCaller::Answer& answer) {
                return answer.afterCancel && answer.code == 8005 && answer.at > caller.cancelledAt + 1e-9;
            });
            cancelledByAnother += caller.cancel == RacingCaller::Cancel::None && !caller.answers.empty() &&
                                  caller.answers.front().code == 8005;
            unstarted += !answers;
        }
    }
    std::string text() const {
        std::ostringstream out;
        out << callers << " callers, " << cancelled << " cancelled, " << joined << " joined another's request ("
            << joinedAResend << " a resend); " << never << " never answered, " << twice << " answered twice, "
            << afterOwnCancel << " answered after their own cancel, " << cancelledLate << " heard their cancel late; "
            << cancelledByAnother << " heard 8005 from another's cancel; " << unstarted
            << " cancelled a request of their own alone before it started, " << answeredUnstarted
            << " of them were answered";
        return out.str();
    }
};

// Runs a step's actions on a few threads at once, and the main run loop
// meanwhile.
class StepThreads {
public:
    StepThreads(int count, std::function<void(int thread, int step)> act) : act_(std::move(act)) {
        for (int thread = 0; thread < count; ++thread) threads_.emplace_back([this, thread] { work(thread); });
    }
    ~StepThreads() {
        {
            foundation::MutexLock lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& thread : threads_) thread.join();
    }
    // Lets every thread act for `step`; false when they did not within a
    // minute.
    bool run(int step) {
        {
            foundation::MutexLock lock(mutex_);
            step_ = step;
            done_ = 0;
        }
        changed_.notify_all();
        return RunLoop::main().runUntil(
            [&] {
                foundation::MutexLock lock(mutex_);
                return done_ == threads_.size();
            },
            std::chrono::seconds(60));
    }

private:
    void work(int thread) {
        int last = -1;
        for (;;) {
            int step = 0;
            {
                foundation::MutexLock lock(mutex_);
                lock.wait(changed_, [&]() REQUIRES(mutex_) { return stopping_ || step_ != last; });
                if (stopping_) return;
                step = last = step_;
            }
            act_(thread, step);
            foundation::MutexLock lock(mutex_);
            ++done_;
        }
    }

    const std::function<void(int thread, int step)> act_;
    foundation::Mutex mutex_;
    std::condition_variable changed_;
    int step_ GUARDED_BY(mutex_) = -1;
    std::size_t done_ GUARDED_BY(mutex_) = 0;
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::vector<std::thread> threads_;
};

// A race: its seed, the threads its callers are sent and cancelled from,
// and the share of the cancels (in thousandths) made by a line's tag.
struct RaceCase {
    std::uint32_t seed;
    int threads;
    int byTag;
};

class RaceTimeline : public RetryTimeline {
protected:
    // 2,100 callers of 60 lines, sent over 25 s; half of them cancelled
    // within 8 s of their send (by their operation or their line's tag, a
    // few with every request).
    static std::shared_ptr<std::deque<RacingCaller>> draw(const RaceCase& race) {
        constexpr int lines = 60, perLine = 35, sendSteps = 250;
        std::mt19937 random(race.seed);
        const auto between = [&](int first, int last) { return std::uniform_int_distribution(first, last)(random); };
        auto callers = std::make_shared<std::deque<RacingCaller>>();
        for (int line = 0; line < lines; ++line) {
            for (int index = 0; index < perLine; ++index) {
                auto& caller = callers->emplace_back();
                const std::string name = "race" + std::to_string(race.seed) + "-" + std::to_string(line);
                caller.path = "api/lines/" + name;
                caller.tag = name;
                caller.thread = between(0, race.threads - 1);
                caller.sendsAt = between(0, sendSteps);
                if (between(0, 1) == 0) continue;
                caller.cancelsAt = caller.sendsAt + between(0, 80);
                const int kind = between(0, 999);
                caller.cancel =
                    kind < 2 ? RacingCaller::Cancel::All
                             : (kind < 1000 - race.byTag ? RacingCaller::Cancel::Own : RacingCaller::Cancel::ByTag);
            }
        }
        return callers;
    }

    // Plays the race, each step's sends and cancels on the callers' threads
    // while the main thread delivers what the last step of the clock set off,
    // then lets every request end.
    void race(const std::shared_ptr<std::deque<RacingCaller>>& race, int threadCount, const BusyService& service,
              int steps) {
        const double start = time->uptime();
        std::vector<std::vector<std::size_t>> byThread(threadCount);
        for (std::size_t index = 0; index < race->size(); ++index) byThread[(*race)[index].thread].push_back(index);
        StepThreads threads(threadCount, [&](int thread, int step) {
            for (const auto index : byThread[thread]) {
                auto& caller = (*race)[index];
                if (caller.sendsAt == step) send(race, index, start);
                if (caller.cancel != RacingCaller::Cancel::None && caller.cancelsAt == step) cancel(caller, start);
            }
        });
        for (int step = 0; step < steps; ++step) {
            time->advance(kStep);
            ASSERT_TRUE(threads.run(step)) << "the callers' threads did not get through step " << step;
            RunLoop::main().runPendingTasks();
            letTheStepSettle(service);
        }
        // Then the clock goes on a second at a time, each once what the last
        // set off is held at the server or answered, until every request
        // has ended (a line ends within its 30 s).
        for (int second = 0; second < 120 && (manager->isPerformingOperations() || time->pendingAlarmCount() > 0);
             ++second) {
            time->advance(1);
            RunLoop::main().runPendingTasks();
            letTheStepSettle(service);
        }
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !manager->isPerformingOperations(); }))
            << "requests under way two minutes after the last send";
        RunLoop::main().runPendingTasks();
    }

private:
    void send(const std::shared_ptr<std::deque<RacingCaller>>& race, std::size_t index, double start) {
        auto& caller = (*race)[index];
        auto request = manager->GET(caller.path, nullptr);
        request->setProperty(std::to_string(index), kCallerProperty);
        caller.handle = manager->sendRequest(
            request, true, false,
            [this, race, &caller, start](const OVResponseObject&, const net::URLResponsePtr& response,
                                         const foundation::ErrorPtr& error) {
                const auto http = std::dynamic_pointer_cast<const net::HTTPURLResponse>(response);
                caller.answers.push_back({.at = time->uptime() - start,
                                          .code = error ? error->code() : (http ? http->statusCode() : 0),
                                          .afterCancel = caller.cancelReturned.load()});
            });
        if (caller.handle) caller.handle->setTag(caller.tag);
    }
    void cancel(RacingCaller& caller, double start) {
        caller.cancelledAt = time->uptime() - start;
        switch (caller.cancel) {
        case RacingCaller::Cancel::Own:
            if (!caller.handle) break;
            caller.cancelledFirst = !caller.handle->isCancelled();
            caller.handle->cancel();
            break;
        case RacingCaller::Cancel::ByTag: manager->cancelOperationsWithTag(caller.tag); break;
        case RacingCaller::Cancel::All: manager->cancelAllOperations(); break;
        case RacingCaller::Cancel::None: break;
        }
        caller.cancelReturned = true;
    }
};

// Callers of busy endpoints (503 after 0.4 to 1.2 s) sent, joined and
// cancelled from several threads at once (by their operation, by their
// line's tag, a few with every request), while the answers, the resends and
// their hand-overs run on the manager's workers and the main thread: each
// caller is answered exactly once, and none after its own cancel but with
// 8005 at the cancel. Three races from four threads, cancelled mostly by
// their operation; one from eight, half of the cancels by tag.
TEST_F(RaceTimeline, CallersSentAndCancelledFromSeveralThreadsAreEachAnsweredOnce) {
    for (const RaceCase c : {RaceCase{31, 4, 100}, RaceCase{32, 4, 100}, RaceCase{33, 4, 100}, RaceCase{34, 8, 500}}) {
        const std::string name = "seed " + std::to_string(c.seed) + ", " + std::to_string(c.threads) + " threads";
        SCOPED_TRACE(name);
        const BusyService service(server, c.seed);
        const auto callers = draw(c);
        race(callers, c.threads, service, 340);
        const RaceFigures figures(*callers);
        RecordProperty("seed" + std::to_string(c.seed) + "-threads" + std::to_string(c.threads), figures.text());
        EXPECT_GT(figures.joinedAResend, 0) << figures.text();
        EXPECT_EQ(figures.never, 0) << figures.text();
        EXPECT_EQ(figures.answeredUnstarted, 0) << figures.text();
        EXPECT_EQ(figures.twice, 0) << figures.text();
        EXPECT_EQ(figures.afterOwnCancel, 0) << figures.text();
        EXPECT_EQ(figures.cancelledLate, 0) << figures.text();
        EXPECT_EQ(retry->requestsFollowed(), 0u);
    }
}

// A middleware of the host's that stops every request in its preflight.
struct Stopper : OVBlockMiddleware {
    std::string identifier() const override { return "Stopper"; }

protected:
    Preflight defaultPreflight() const override {
        return [](net::URLRequest) -> std::optional<net::URLRequest> { return std::nullopt; };
    }
};

// However a request ends, the middleware keeps nothing of it: many requests
// cancelled while their answers were held (whose chain never runs), callers
// merged into a request under way, requests a later preflight stopped, and
// a resend cancelled on its way leave its bookkeeping as it was.
TEST_F(Retry, RequestsLeaveNoBookkeepingHoweverTheyEnd) {
    constexpr auto kWait = std::chrono::seconds(60);
    auto held = std::make_shared<testsupport::Gate>(), merged = std::make_shared<testsupport::Gate>();
    const OpensOnExit openers[] = {{held}, {merged}};
    server.reply("GET", "/api/held", Reply{.body = "{}", .holdUntil = held});
    server.reply("GET", "/api/merged", Reply{.body = "{}", .holdUntil = merged});
    server.replySequence("GET", "/api/flaky",
                         {Reply{.status = 503, .body = "{}"}, Reply{.body = "{}", .holdUntil = held}});
    struct Case {
        std::string what;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"200 requests cancelled while their answers are held",
         [&] {
             std::vector<OVSessionOperationPtr> operations;
             for (int request = 0; request < 200; ++request)
                 operations.push_back(manager->sendRequest(manager->GET("api/held", nullptr), nullptr));
             for (const auto& operation : operations) operation->cancel();
         }},
        {"50 callers merged into one request",
         [&] {
             std::vector<Received> callers(50);
             for (auto& caller : callers)
                 manager->sendRequest(manager->GET("api/merged", nullptr), true, false, caller.completion());
             merged->open();
             ASSERT_TRUE(RunLoop::main().runUntil([&] { return callers.back().calls == 1; }, kWait))
                 << "the merged callers were not answered";
         }},
        {"50 requests stopped by a later preflight",
         [&] {
             const auto stopper = std::make_shared<Stopper>();
             manager->addMiddleware(stopper);
             for (int request = 0; request < 50; ++request)
                 EXPECT_EQ(manager->sendRequest(manager->GET("api/held", nullptr), nullptr), nullptr);
             manager->removeMiddleware(stopper);
         }},
        {"a resend cancelled on its way",
         [&] {
             const auto before = server.requestCount();
             Received received;
             manager->sendRequest(manager->GET("api/flaky", nullptr), received.completion());
             server.waitForRequests(before + 1);
             settle();
             time->advance(2);
             server.waitForRequests(before + 2);
             manager->cancelAllOperations();
             ASSERT_TRUE(RunLoop::main().runUntil([&] { return received.calls == 1; }, kWait))
                 << "the callers of the cancelled resend did not hear";
             EXPECT_EQ(received.error->code(), 8005);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = retry->requestsFollowed();
        c.send();
        settle();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return retry->requestsFollowed() == before; }, kWait))
            << retry->requestsFollowed() - before << " requests still followed, " << before << " before";
    }
}

TEST_F(Retry, BookkeepingKeysMustHoldText) {
    EXPECT_THROW(retry->setUserInfoValue(1, " \n"), foundation::Exception);
    EXPECT_EQ(retry->userInfoValueForKey(""), std::nullopt);
    retry->setUserInfoValue(std::int64_t{2}, "k");
    EXPECT_EQ(std::any_cast<std::int64_t>(*retry->userInfoValueForKey("k")), 2);
    retry->removeUserInfoValueForKey("k");
    EXPECT_EQ(retry->userInfoValueForKey("k"), std::nullopt);
    EXPECT_EQ(retry->manager(), manager);
    EXPECT_EQ(retry->maxRetryCount(), kOVRequestRetryMiddlewareMaxRetryCount);
}

} // namespace
