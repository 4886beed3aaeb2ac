/*
 * Sends telemetry reports to the fixture's server and checks the request body, the returned key
 * and the failures. The send helper fills in fixed arguments, and both of its blocks write into an
 * Outcome owned by the test. Tests that expect a reply run the main run loop until done is set;
 * rejected input must set it before the call returns.
 */
#include "Classes/Analytics/OVTelemetry.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/EditorServiceFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <limits>

using foundation::JSON;

namespace {

class Telemetry : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // Either block sets done, so a test waits on one flag and then tells success from failure by
    // key and error. The blocks capture it by reference, so it must live until one of them has
    // run.
    struct Outcome {
        bool done = false;
        OVEditorKeyPtr key;
        foundation::ErrorPtr error;
    };
    // The blob is a pointer so that a case can leave it out. The three nullopt arguments are the
    // OS version, device model and info, which the first test expects as empty strings in the
    // body.
    OVSessionOperationPtr send(const JSON* blob, Outcome& outcome, OVEditorKeyPtr app = key("venue-1"),
                               OVEditorKeyPtr map = key("floor-1")) {
        return OVTelemetry::addTelemetryForApp(
            app, map, "Linux", std::nullopt, "5.8.0", std::nullopt, "walk", std::nullopt, blob,
            [&](const OVEditorKeyPtr& report) {
                outcome.key = report;
                outcome.done = true;
            },
            [&](const foundation::ErrorPtr& error) {
                outcome.error = error;
                outcome.done = true;
            });
    }
    static OVEditorKeyPtr key(const char* identifier) {
        return OVEditorKey::keyWithIdentifier(std::string(identifier));
    }
};

TEST_F(Telemetry, PostsTheReportWithEveryMemberAndHandsBackTheNewKey) {
    server.reply("POST", "/api/telemetry", {.status = 201, .body = R"({"id": "report-9"})"});
    Outcome outcome;
    const JSON blob = JSON::object();
    EXPECT_TRUE(send(&blob, outcome));
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return outcome.done; }));
    ASSERT_TRUE(outcome.key);
    EXPECT_EQ(outcome.key->identifier(), "report-9");
    auto body = foundation::parseJSON(server.requests().at(0).body);
    ASSERT_TRUE(body);
    // Comparing the whole object also catches extra members. The blob travels as text: an empty
    // object arrives as the string "{}", not as a nested object.
    EXPECT_EQ(*body, (JSON{{"app_id", "venue-1"},
                           {"map_id", "floor-1"},
                           {"platform", "Linux"},
                           {"os_version", ""},
                           {"orvane_version", "5.8.0"},
                           {"device_model", ""},
                           {"comment", "walk"},
                           {"info", ""},
                           {"json_blob", "{}"}}));
}

TEST_F(Telemetry, AServiceErrorReachesTheFailureBlock) {
    server.reply("POST", "/api/telemetry", {.status = 500, .body = R"({"detail": "down"})"});
    Outcome outcome;
    const JSON blob = {{"steps", 12}};
    send(&blob, outcome);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return outcome.done; }));
    EXPECT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.key);
}

// Each case breaks one input. By default nlohmann's dump throws on invalid UTF-8 but writes
// infinity as null, so a dump that succeeds does not prove the blob can be expressed.
TEST_F(Telemetry, MissingKeysOrABlobThatJSONCannotExpressFailAtOnceWithoutARequest) {
    const JSON blob = JSON::object();
    const JSON infinite = {{"speed", std::numeric_limits<double>::infinity()}};
    const JSON badText = {{"name", std::string("\xff\xfe")}};
    struct Case {
        const char* name;
        const JSON* blob;
        OVEditorKeyPtr app, map;
    };
    const Case cases[] = {
        {"no application key", &blob, nullptr, key("floor-1")},
        {"no map key", &blob, key("venue-1"), nullptr},
        {"no blob", nullptr, key("venue-1"), key("floor-1")},
        {"infinite number", &infinite, key("venue-1"), key("floor-1")},
        {"invalid UTF-8", &badText, key("venue-1"), key("floor-1")},
    };
    for (const auto& c : cases) {
        Outcome outcome;
        EXPECT_FALSE(send(c.blob, outcome, c.app, c.map)) << c.name;
        // No run loop has run since send, so done can only be true if the failure block was called
        // within it.
        EXPECT_TRUE(outcome.done) << c.name;
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(outcome.error->code(), EINVAL) << c.name;
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
