/*
 * Checks how a campaign is parsed from JSON, written to and rebuilt from a notification
 * dictionary, and fetched over HTTP. The plain tests pass JSON straight in, while the fixture's
 * tests talk to a local server with canned replies. There a fetch first asks for campaigns, then
 * sends one beacon request for the MACs they name and sorts the returned beacons into enter and
 * exit lists. Replies have to be registered before the fetch starts, and each fetch helper runs
 * the main loop until a success or failure block has answered.
 */
#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

using foundation::JSON;

namespace {

// Parent of the campaign keys below; its identifier is also the location segment in the request
// paths.
const auto kApp = OVEditorKey::keyWithIdentifier("app-1");

// Keeps the list's order, so comparisons check order too. An unset list and an empty one both come
// out empty; tests that care about the difference compare the optional itself.
std::vector<std::string> macs(const std::optional<std::vector<OVBeaconPtr>>& beacons) {
    std::vector<std::string> list;
    for (const auto& beacon : beacons.value_or(std::vector<OVBeaconPtr>{})) list.push_back(beacon->key()->identifier());
    return list;
}

TEST(OVCampaign, AnIdentifierAloneGivesTheDefaults) {
    // A numeric id is accepted and becomes text: 12 gives the identifier "12" under the
    // application's key.
    const auto campaign = OVCampaign::campaignWithJSON({{"id", 12}}, kApp);
    EXPECT_TRUE(campaign->key()->isEqualToKey(OVEditorKey::keyWithIdentifier("12", kApp)));
    EXPECT_EQ(campaign->type(), "passive");
    EXPECT_FALSE(campaign->alwaysBroadcast());
    EXPECT_FALSE(campaign->active());
    EXPECT_FALSE(campaign->allday());
    EXPECT_EQ(campaign->activeTriggerDistance(), 0);
    EXPECT_EQ(campaign->cooldownHours(), 0);
    EXPECT_EQ(campaign->title(), std::nullopt);
    EXPECT_EQ(campaign->startDate(), std::nullopt);
    EXPECT_EQ(campaign->endDate(), std::nullopt);
    EXPECT_EQ(campaign->beaconThresholds(), nullptr);
    EXPECT_TRUE(campaign->beaconKeys().empty());
    // Unset means the beacons have not been resolved yet. After a fetch that finds none, the lists
    // are set but empty.
    EXPECT_EQ(campaign->enterBeacons(), std::nullopt);
    EXPECT_EQ(campaign->exitBeacons(), std::nullopt);
}

TEST(OVCampaign, ReadsEveryField) {
    const JSON json = {{"id", "c1"},
                       {"title", "Coffee"},
                       {"message", "50% off"},
                       {"target_url", "https://example.com/coffee"},
                       {"type", "active"},
                       {"always_broadcast", true},
                       {"active", 1},
                       {"active_trigger_distance", 12.7},
                       {"cooldown_hours", 24},
                       {"allday", true},
                       {"beacons", {"AA:01", "BB:02"}},
                       {"dtstart", "2018-03-01T10:20:30Z"},
                       {"dtend", "2018-03-01T12:20:30+02:00"},
                       {"beacons_rssi_trigger_level", {{"AA:01", -70}, {"BB:02", "loud"}}}};
    const auto campaign = OVCampaign::campaignWithJSON(json, kApp);
    EXPECT_EQ(campaign->title(), "Coffee");
    EXPECT_EQ(campaign->message(), "50% off");
    EXPECT_EQ(campaign->targetUrl(), "https://example.com/coffee");
    EXPECT_EQ(campaign->type(), "active");
    EXPECT_TRUE(campaign->alwaysBroadcast());
    // The JSON holds the number 1 here, not a boolean, and it still reads as true.
    EXPECT_TRUE(campaign->active());
    EXPECT_TRUE(campaign->allday());
    // The fraction is cut off, not rounded: 12.7 gives 12, where rounding would give 13.
    EXPECT_EQ(campaign->activeTriggerDistance(), 12);
    EXPECT_EQ(campaign->cooldownHours(), 24);
    ASSERT_EQ(campaign->beaconKeys().size(), 2u);
    EXPECT_TRUE(campaign->beaconKeys()[1]->isEqualToKey(OVEditorKey::keyWithIdentifier("BB:02", kApp)));
    // Both texts name one instant: 12:20:30 at +02:00 is 10:20:30 UTC, so start and end are equal
    // although they are written differently.
    EXPECT_EQ(campaign->startDate(), foundation::Date(1519899630));
    EXPECT_EQ(campaign->endDate(), foundation::Date(1519899630));
    ASSERT_TRUE(campaign->beaconThresholds());
    // The object is kept as received. Even "loud" survives, so code that uses a threshold cannot
    // assume it is a number.
    EXPECT_EQ(*campaign->beaconThresholds(), json["beacons_rssi_trigger_level"]);
}

TEST(OVCampaign, DatesAreInternetDateTimesOnly) {
    struct Case {
        const char* name;
        JSON value;
        std::optional<foundation::Date> date;
    };
    // The accepted form needs the T, whole seconds and a zone. The last row is the same instant as
    // the first, given as a number, and is refused because the value must be text.
    const Case cases[] = {
        {"zulu", "2018-03-01T10:20:30Z", foundation::Date(1519899630)},
        {"offset", "2018-03-01T11:20:30+01:00", foundation::Date(1519899630)},
        {"blank for T", "2018-03-01 10:20:30Z", std::nullopt},
        {"no zone", "2018-03-01T10:20:30", std::nullopt},
        {"fractional seconds", "2018-03-01T10:20:30.5Z", std::nullopt},
        {"date only", "2018-03-01", std::nullopt},
        {"a number", 1519899630, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OVCampaign::campaignWithJSON({{"id", 1}, {"dtstart", c.value}}, kApp)->startDate(), c.date);
    }
}

TEST(OVCampaign, ThresholdsAreTakenOnlyAsAnObject) {
    // Braces around bare numbers make a JSON array; name and value pairs would have made an
    // object.
    EXPECT_EQ(OVCampaign::campaignWithJSON({{"beacons_rssi_trigger_level", {-70, -60}}}, kApp)->beaconThresholds(),
              nullptr);
    EXPECT_EQ(OVCampaign::campaignWithJSON({{"beacons_rssi_trigger_level", -70}}, kApp)->beaconThresholds(), nullptr);
    // An empty object still counts as present, so a null pointer means that no object was given,
    // not that there are no thresholds.
    const auto empty = OVCampaign::campaignWithJSON({{"beacons_rssi_trigger_level", JSON::object()}}, kApp);
    ASSERT_TRUE(empty->beaconThresholds());
    EXPECT_TRUE(empty->beaconThresholds()->empty());
}

TEST(OVCampaign, TheNotificationDictionaryNamesTheTriggerThatFired) {
    auto campaign = OVCampaign::campaignWithJSON({{"id", "c1"}, {"type", "active"}}, kApp);
    // The lists are filled against the trigger asked for next: exit has a beacon and enter has
    // none. The result still says "enter", because the trigger comes from the argument and not
    // from the lists.
    campaign->setExitBeacons(std::vector{std::make_shared<OVBeacon>()});
    campaign->setEnterBeacons(std::vector<OVBeaconPtr>{});
    EXPECT_EQ(campaign->toNotificationDictionary(OVCampaignTriggerType::Enter),
              JSON({{"campaignID", "c1"}, {"triggerType", "enter"}, {"campaignType", "active"}}));
    EXPECT_EQ(campaign->toNotificationDictionary(OVCampaignTriggerType::Exit)["triggerType"], "exit");
    // A campaign without a key leaves the entry out altogether instead of writing a null or empty
    // identifier.
    EXPECT_FALSE(
        std::make_shared<OVCampaign>()->toNotificationDictionary(OVCampaignTriggerType::Exit).contains("campaignID"));
}

TEST(OVCampaign, AMinimalCampaignComesBackFromANotificationDictionary) {
    const JSON exit = {{"campaignID", "c1"}, {"triggerType", "exit"}, {"campaignType", "passive"}, {"message", "hi"}};
    const auto campaign = OVCampaign::fromNotificationDictionary(exit);
    ASSERT_TRUE(campaign);
    // The dictionary carries no application, so the rebuilt key has no parent. Such a key is not
    // enough to fetch the campaign again.
    EXPECT_TRUE(campaign->key()->isEqualToKey(OVEditorKey::keyWithIdentifier("c1")));
    EXPECT_EQ(campaign->type(), "passive");
    ASSERT_TRUE(campaign->exitBeacons());
    // The trigger survives as a list with one beacon on the matching side, while the other side
    // stays unset.
    EXPECT_EQ(campaign->exitBeacons()->size(), 1u);
    EXPECT_EQ(campaign->enterBeacons(), std::nullopt);
    // Writing the campaign out again gives the three required entries; the extra message is not
    // among them.
    EXPECT_EQ(campaign->toNotificationDictionary(OVCampaignTriggerType::Exit),
              JSON({{"campaignID", "c1"}, {"triggerType", "exit"}, {"campaignType", "passive"}}));

    const auto enter = OVCampaign::fromNotificationDictionary(
        {{"campaignID", "c1"}, {"triggerType", "enter"}, {"campaignType", "passive"}});
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->enterBeacons()->size(), 1u);
    EXPECT_EQ(enter->exitBeacons(), std::nullopt);

    for (const char* missing : {"campaignID", "triggerType", "campaignType"}) {
        SCOPED_TRACE(missing);
        // Starts from a full copy each time, so exactly one entry is absent and each of the three
        // is shown to be required.
        JSON dictionary = exit;
        dictionary.erase(missing);
        EXPECT_EQ(OVCampaign::fromNotificationDictionary(dictionary), nullptr);
    }
}

class CampaignFetching : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // Both blocks raise the same counter, so a fetch that calls success and failure, or one of
    // them twice, shows up as more than one answer.
    struct Result {
        bool done = false;
        int answers = 0;
        std::vector<OVCampaignPtr> campaigns;
        foundation::ErrorPtr error;
    };
    // The blocks write into a local through references, so settle has to run before the return.
    Result fetchAll(const std::shared_ptr<const OVEditorKey>& app) {
        Result result;
        OVCampaign::getAllCampaignsForApp(
            app,
            [&](const std::vector<OVCampaignPtr>& c) { result.campaigns = c, result.done = true, ++result.answers; },
            [&](const foundation::ErrorPtr& e) { result.error = e, result.done = true, ++result.answers; });
        settle(result);
        return result;
    }
    Result fetchOne(const std::shared_ptr<const OVEditorKey>& key) {
        Result result;
        // Wraps the single campaign in a list so that both helpers can share one result type.
        OVCampaign::getCampaignForKey(
            key, [&](const OVCampaignPtr& c) { result.campaigns = {c}, result.done = true, ++result.answers; },
            [&](const foundation::ErrorPtr& e) { result.error = e, result.done = true, ++result.answers; });
        settle(result);
        return result;
    }
    // Waits for the answer, then lets any stray second answer arrive.
    void settle(const Result& result) {
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return result.done; }));
        foundation::RunLoop::main().runPendingTasks();
        EXPECT_EQ(result.answers, 1);
    }

    // Gives the query of the first beacon request, still percent-encoded. The fallback text makes
    // a failed comparison say that no request was sent.
    std::string beaconQuery() const {
        for (const auto& request : server.requests())
            if (request.path == "/api/beacons") return request.query;
        return "(no beacon request)";
    }
};

// Mixes a text id with a numeric one, names BB:02 twice, and ends with an entry that is no object
// and must be skipped without failing the fetch.
const char* const TwoCampaigns = R"({"results": [
    {"id": "c1", "title": "Coffee", "beacons": ["AA:01", "BB:02", "CC:03"]},
    {"id": 2, "type": "active", "beacons": ["BB:02"]},
    "not a campaign"]})";

// The order differs from the campaigns' own lists, campaign 2 is named by number, and c9 is not
// among the fetched campaigns, so BB:02 ends up in no list.
const char* const ThreeBeacons = R"({"results": [
    {"mac": "CC:03", "enter_campaigns": ["c1"], "exit_campaigns": ["c1", 2]},
    {"mac": "AA:01", "enter_campaigns": ["c1"]},
    {"mac": "BB:02", "enter_campaigns": ["c9"]}]})";

TEST_F(CampaignFetching, AllCampaignsComeWithTheirResolvedBeacons) {
    server.reply("GET", "/api/locations/app-1/campaigns", testsupport::Reply{.body = TwoCampaigns});
    server.reply("GET", "/api/beacons", testsupport::Reply{.body = ThreeBeacons});
    const auto result = fetchAll(kApp);
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.campaigns.size(), 2u);
    const auto& coffee = result.campaigns[0];
    EXPECT_EQ(coffee->title(), "Coffee");
    // The order follows the beacon reply, CC:03 before AA:01, not the order in the campaign's own
    // JSON.
    EXPECT_EQ(macs(coffee->enterBeacons()), (std::vector<std::string>{"CC:03", "AA:01"}));
    EXPECT_EQ(macs(coffee->exitBeacons()), (std::vector<std::string>{"CC:03"}));
    const auto& second = result.campaigns[1];
    EXPECT_EQ(second->key()->identifier(), "2");
    EXPECT_EQ(macs(second->enterBeacons()), std::vector<std::string>{});
    // The number 2 matches the key "2". Campaign 2 itself names only BB:02, yet it gets CC:03: the
    // beacon's campaign lists decide, not the campaign's beacon list.
    EXPECT_EQ(macs(second->exitBeacons()), (std::vector<std::string>{"CC:03"}));
    // Four mentions in two campaigns shrink to three MACs in a single request. Colons become %3A
    // and the separating commas %2C.
    EXPECT_EQ(beaconQuery(), "macs=AA%3A01%2CBB%3A02%2CCC%3A03");
}

TEST_F(CampaignFetching, AFailedBeaconFetchFailsTheCampaignFetch) {
    server.reply("GET", "/api/locations/app-1/campaigns", testsupport::Reply{.body = TwoCampaigns});
    server.reply("GET", "/api/locations/app-1/campaigns/c1",
                 testsupport::Reply{.body = R"({"id": "c1", "beacons": ["AA:01"]})"});
    server.reply("GET", "/api/beacons", testsupport::Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    const auto all = fetchAll(kApp);
    EXPECT_TRUE(all.error);
    EXPECT_TRUE(all.campaigns.empty());
    // Shows that the beacon request really went out, so the error comes from that step and not
    // from the campaign list.
    EXPECT_EQ(beaconQuery(), "macs=AA%3A01%2CBB%3A02%2CCC%3A03");
    const auto one = fetchOne(OVEditorKey::keyWithIdentifier("c1", kApp));
    EXPECT_TRUE(one.error);
    EXPECT_TRUE(one.campaigns.empty());
}

TEST_F(CampaignFetching, CampaignsWithoutBeaconsSendNoBeaconRequest) {
    server.reply("GET", "/api/locations/app-1/campaigns",
                 testsupport::Reply{.body = R"({"results": [{"id": "c1"}, {"id": "c2", "beacons": []}]})"});
    const auto result = fetchAll(kApp);
    ASSERT_EQ(result.campaigns.size(), 2u);
    // A missing beacon list and an empty one end alike: both lists are set and empty, not unset.
    EXPECT_EQ(result.campaigns[0]->enterBeacons(), std::vector<OVBeaconPtr>{});
    EXPECT_EQ(result.campaigns[1]->exitBeacons(), std::vector<OVBeaconPtr>{});
    EXPECT_EQ(server.requestCount(), 1u);

    server.reply("GET", "/api/locations/app-1/campaigns", testsupport::Reply{.body = R"({"count": 0})"});
    EXPECT_TRUE(fetchAll(kApp).campaigns.empty());
}

TEST_F(CampaignFetching, IdentifiersGoIntoThePathAsSingleSegments) {
    // Without encoding, the slash would split the location into two segments, and the question
    // mark in the campaign id would start the query.
    server.reply("GET", "/api/locations/mall%201%2F2/campaigns", testsupport::Reply{.body = R"({"results": []})"});
    server.reply("GET", "/api/locations/mall%201%2F2/campaigns/c%3F1",
                 testsupport::Reply{.body = R"({"id": "c?1", "beacons": ["AA:01"]})"});
    server.reply("GET", "/api/beacons", testsupport::Reply{.body = R"({"results": [
        {"mac": "AA:01", "exit_campaigns": ["c?1"]}]})"});
    const auto app = OVEditorKey::keyWithIdentifier("mall 1/2");
    EXPECT_FALSE(fetchAll(app).error);
    const auto one = fetchOne(OVEditorKey::keyWithIdentifier("c?1", app));
    ASSERT_EQ(one.campaigns.size(), 1u);
    // Encoding is limited to the path; keys and the beacon's campaign names still match on the
    // plain "c?1".
    EXPECT_TRUE(one.campaigns[0]->key()->isEqualToKey(OVEditorKey::keyWithIdentifier("c?1", app)));
    EXPECT_EQ(macs(one.campaigns[0]->exitBeacons()), std::vector<std::string>{"AA:01"});
}

TEST_F(CampaignFetching, RequestErrorsAndMissingApplicationsReachTheFailureBlock) {
    server.reply("GET", "/api/locations/app-1/campaigns", testsupport::Reply{.status = 404, .body = "{}"});
    // This body is valid JSON but an array, where a single campaign needs an object; it is
    // reported as incomplete data.
    server.reply("GET", "/api/locations/app-1/campaigns/c1", testsupport::Reply{.body = "[1, 2]"});
    EXPECT_TRUE(fetchAll(kApp).error);
    EXPECT_EQ(fetchOne(OVEditorKey::keyWithIdentifier("c1", kApp)).error->code(),
              ErrorHelpers::_networkIncompleteDataFound()->code());
    // A null application and a campaign key without a parent are both refused before anything is
    // sent, so the count must not move. The failure block still has to answer exactly once.
    const std::size_t sent = server.requestCount();
    EXPECT_TRUE(fetchAll(nullptr).error);
    EXPECT_TRUE(fetchOne(OVEditorKey::keyWithIdentifier("c1")).error);
    EXPECT_EQ(server.requestCount(), sent);
}

} // namespace
