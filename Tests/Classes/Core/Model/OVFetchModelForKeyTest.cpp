/*
 * Checks OVFetchModelForKey against a test HTTP server: which path it requests for a key, its
 * application and a collection, and which of its two handlers it calls, how often and on which
 * thread. Each test takes both handlers from one Heard, starts the fetch and calls settle, which
 * runs the main loop until a handler has fired and then drains the queue. The counts are final
 * only after that, so a check for exactly one call belongs behind settle.
 */
#include "Classes/Core/Model/OVFetchModelForKey.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

// What one fetch heard, and on which thread.
struct Heard {
    int answers = 0;
    int failures = 0;
    bool onMainThread = true;
    std::optional<JSON> json;
    std::shared_ptr<const OVEditorKey> appKey;
    foundation::ErrorPtr error;

    // The handlers write through a captured this, so the Heard must stay in place until the fetch
    // has ended. The JSON is copied out of its pointer; a null pointer leaves json empty.
    OVFetchedModelHandler onAnswer() {
        return [this](const JSON* j, const std::shared_ptr<const OVEditorKey>& app) {
            ++answers;
            onMainThread = onMainThread && RunLoop::isMainThread();
            if (j) json = *j;
            appKey = app;
        };
    }
    std::function<void(const foundation::ErrorPtr&)> onFailure() {
        return [this](const foundation::ErrorPtr& e) {
            ++failures;
            onMainThread = onMainThread && RunLoop::isMainThread();
            error = e;
        };
    }
    bool done() const { return answers + failures > 0; }
};

class FetchModelForKey : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // Waits for the fetch's answer, then lets any stray second one arrive.
    static void settle(const Heard& heard) {
        // If the wait fails, ASSERT_TRUE returns from this helper only; the test goes on to its
        // counts, which then fail too.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return heard.done(); }));
        RunLoop::main().runPendingTasks();
    }
};

TEST_F(FetchModelForKey, AsksForTheKeyUnderItsApplicationAndHandsOverTheAnswer) {
    struct Case {
        std::string app, identifier, collection;
        std::string path;
    };
    // Application and identifier are each escaped as one path segment: the slash in "AA:01/.."
    // becomes %2F, so the dots cannot climb out of the collection, and the "?" in "floor?2"
    // becomes %3F, so it starts no query.
    const Case cases[] = {
        {"app-1", "c1", "campaigns", "/api/locations/app-1/campaigns/c1"},
        {"mall 1", "AA:01/..", "beacons", "/api/locations/mall%201/beacons/AA%3A01%2F.."},
        {"a/b", "floor?2", "maps", "/api/locations/a%2Fb/maps/floor%3F2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const JSON body = {{"id", c.identifier}, {"collection", c.collection}};
        server.reply("GET", c.path, Reply{.body = body.dump()});
        const auto app = OVEditorKey::keyWithIdentifier(c.app);
        Heard heard;
        EXPECT_NE(OVFetchModelForKey("test", OVEditorKey::keyWithIdentifier(c.identifier, app), c.collection,
                                     heard.onAnswer(), heard.onFailure()),
                  nullptr);
        settle(heard);
        EXPECT_EQ(heard.answers, 1);
        EXPECT_EQ(heard.failures, 0);
        EXPECT_TRUE(heard.onMainThread);
        EXPECT_EQ(heard.json, body);
        ASSERT_TRUE(heard.appKey);
        // The second argument is the application's key, the parent of the one fetched.
        EXPECT_TRUE(heard.appKey->isEqualToKey(app));
        EXPECT_EQ(server.requests().back().method, "GET");
        EXPECT_EQ(server.requests().back().path, c.path);
    }
}

TEST_F(FetchModelForKey, ServerErrorsGoToTheFailureAlone) {
    server.reply("GET", "/api/locations/app-1/beacons/AA", Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    Heard heard;
    OVFetchModelForKey("test", OVEditorKey::keyWithIdentifier("AA", OVEditorKey::keyWithIdentifier("app-1")), "beacons",
                       heard.onAnswer(), heard.onFailure());
    settle(heard);
    EXPECT_EQ(heard.answers, 0);
    EXPECT_EQ(heard.failures, 1);
    EXPECT_TRUE(heard.onMainThread);
    ASSERT_TRUE(heard.error);
    EXPECT_EQ(heard.error->code(), 404);
}

TEST_F(FetchModelForKey, WithoutAnApplicationOrAClientNothingIsSentAndTheFailureHears5001Later) {
    const auto app = OVEditorKey::keyWithIdentifier("app-1");
    struct Case {
        const char* name;
        std::shared_ptr<const OVEditorKey> key;
        bool client;
    } cases[] = {
        {"no key", nullptr, true},
        {"a key without its application", OVEditorKey::keyWithIdentifier("c1"), true},
        {"no shared client", OVEditorKey::keyWithIdentifier("c1", app), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client is set for each case, so none depends on what the case before it left behind.
        if (c.client) useEditorService();
        else OVEditorRequestManager::setManager(nullptr);
        Heard heard;
        EXPECT_EQ(OVFetchModelForKey("test", c.key, "campaigns", heard.onAnswer(), heard.onFailure()), nullptr);
        EXPECT_FALSE(heard.done()) << "the failure comes on the main queue, not from inside the call";
        settle(heard);
        EXPECT_EQ(heard.answers, 0);
        EXPECT_EQ(heard.failures, 1);
        ASSERT_TRUE(heard.error);
        EXPECT_EQ(heard.error->code(), ErrorHelpers::_networkIncompleteDataFound()->code());
    }
    // Counted once after the loop, so it covers all three cases.
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
