/*
 * Checks how analytics messages turn into parameter dictionaries and which of them the controller
 * passes on. The fixture gives one controller two recording trackers; a test sends messages and
 * then compares the hits and base parameters of both trackers, which must agree. A small table for
 * round_up closes the file.
 */
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsController.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Dictionary = OVAnalyticsMessage::Dictionary;

// Keeps its base parameters and, for every hit it is sent, the hit and the
// base parameters of that moment.
class RecordingTracker : public OAITracker {
public:
    // No value removes the parameter, so get() tells an unset parameter from one set to an empty
    // string.
    void set(const std::string& parameter, const std::optional<std::string>& value) override {
        if (value) parameters[parameter] = *value;
        else parameters.erase(parameter);
    }
    std::optional<std::string> get(const std::string& parameter) const override {
        auto found = parameters.find(parameter);
        return found == parameters.end() ? std::nullopt : std::optional(found->second);
    }
    void send(const Dictionary& hit) override { sent.push_back({hit, parameters}); }

    struct Sent {
        Dictionary hit;
        Dictionary parameters;
        // Lets whole lists be compared, which checks number, order and content of the hits at
        // once.
        bool operator==(const Sent&) const = default;
    };
    Dictionary parameters;
    std::vector<Sent> sent;
};

class AnalyticsController : public ::testing::Test {
protected:
    // The members' initialisers have run before this body, so both trackers and the controller
    // exist here.
    AnalyticsController() { controller->setTrackers({first, second}); }

    std::shared_ptr<RecordingTracker> first = std::make_shared<RecordingTracker>();
    std::shared_ptr<RecordingTracker> second = std::make_shared<RecordingTracker>();
    std::shared_ptr<OVAnalyticsController> controller = std::make_shared<OVAnalyticsController>();
};

TEST_F(AnalyticsController, EventMessagesCarryTheirPartsAndTheApplication) {
    struct Case {
        std::shared_ptr<OVAnalyticsMessage> message;
        Dictionary hit;
    };
    // A part that was not given leaves its key out instead of adding an empty one. Numbers become
    // text without padding: 1 gives "1" and 40.25 gives "40.25".
    const Case cases[] = {
        {OVAnalyticsMessage::createWithDeprecation("+[OVResources mapIconNamed:]", std::nullopt, std::nullopt),
         {{"t", "event"}, {"ec", "iOS_SDK"}, {"ea", "+[OVResources mapIconNamed:]"}, {"el", "deprecation"}}},
        {OVAnalyticsMessage::createWithSDKEvent("setShowsWatermark:", 1, "app-12"),
         {{"t", "event"},
          {"ec", "iOS_SDK"},
          {"ea", "setShowsWatermark:"},
          {"el", "apievent"},
          {"ev", "1"},
          {"cd1", "app-12"}}},
        {std::make_shared<OVAnalyticsMessage>("Host", std::nullopt, std::nullopt, 40.25, std::nullopt),
         {{"t", "event"}, {"ec", "Host"}, {"ev", "40.25"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hit.at("ec"));
        EXPECT_EQ(c.message->dictionary(), c.hit);
        EXPECT_EQ(c.message->parameters(), std::nullopt);
    }
}

TEST_F(AnalyticsController, KitMessagesReachNoTracker) {
    // The first three carry the category iOS_SDK, which the controller holds back whether a
    // factory or a plain dictionary set it. The third also brings a base parameter, and that must
    // not reach a tracker either. A null message is ignored.
    const std::shared_ptr<OVAnalyticsMessage> messages[] = {
        OVAnalyticsMessage::createWithSDKEvent("mapControlsView:showLocation:", std::nullopt, "app-12"),
        OVAnalyticsMessage::createWithDeprecation("+[OVResources mapIconNamed:]", std::nullopt, std::nullopt),
        std::make_shared<OVAnalyticsMessage>(Dictionary{{"ec", "iOS_SDK"}}, Dictionary{{"cd9", "x"}}),
        nullptr,
    };
    for (const auto& message : messages) controller->send(message);
    for (const auto& tracker : {first, second}) {
        EXPECT_TRUE(tracker->sent.empty());
        EXPECT_TRUE(tracker->parameters.empty());
    }
}

TEST_F(AnalyticsController, HostMessagesReachEveryTrackerOnceWithTheirParametersKept) {
    // The first message sets cd9 on each tracker, and the second brings no parameters of its own,
    // so cd9 must still be there when its hit is sent.
    controller->send(
        std::make_shared<OVAnalyticsMessage>(Dictionary{{"t", "event"}, {"ec", "Host"}}, Dictionary{{"cd9", "kiosk"}}));
    controller->send(std::make_shared<OVAnalyticsMessage>("Host", "Tap", "button", std::nullopt, "app-12"));

    const Dictionary tap{{"t", "event"}, {"ec", "Host"}, {"ea", "Tap"}, {"el", "button"}, {"cd1", "app-12"}};
    const std::vector<RecordingTracker::Sent> expected{
        {{{"t", "event"}, {"ec", "Host"}}, {{"cd9", "kiosk"}}}, // set before the hit is queued
        {tap, {{"cd9", "kiosk"}}},                              // and kept for later hits
    };
    EXPECT_EQ(first->sent, expected);
    EXPECT_EQ(second->sent, expected);

    // Reaches the trackers directly, without a hit to carry it.
    controller->addParameters({{"cd2", "5.8.0"}});
    EXPECT_EQ(second->get("cd2"), std::optional<std::string>("5.8.0"));
}

TEST(RoundUp, GivesTheSmallestMultipleNotBelow) {
    // 9 rounded to 8s gives 16, while 8 is already a multiple and stays 8. A multiple of 0 returns
    // the number unchanged, where a plain remainder would divide by zero.
    const std::array<std::int32_t, 3> cases[] = {{1, 8, 8}, {8, 8, 8}, {9, 8, 16}, {17, 1, 17}, {5, 0, 5}};
    for (const auto& [a, b, expected] : cases) EXPECT_EQ(round_up(a, b), expected) << a << ", " << b;
}

} // namespace
