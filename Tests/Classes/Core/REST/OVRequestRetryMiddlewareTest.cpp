#include "Classes/Core/REST/OVRequestRetryMiddleware.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/REST/OVEditorErrorParserMiddleware.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

class Retry : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::Container::setRootPath(container.path());
        manager = OVEditorRequestManager::create(server.baseURL());
        retry = std::dynamic_pointer_cast<OVRequestRetryMiddleware>(manager->middleware().back());
        ASSERT_NE(retry, nullptr);
    }
    void TearDown() override { foundation::Container::setRootPath(""); }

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
