/*
 * Checks how the campaign model keeps beacon states, change dates and trigger dates, and how it
 * comes back from the standard user defaults. Saving archives the model under one key, and loading
 * unarchives and validates it, giving null for whatever does not read as a model. The tests work
 * through the public calls first, then edit the archive's JSON to break one part at a time.
 * Container, file and clock belong to the fixture, so tests share no stored state.
 */
#include "Classes/Campaigns/OVCampaignManagerModel.h"

#include "Classes/Campaigns/OVCampaignManagerItem.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using foundation::Data;
using foundation::Date;
using foundation::JSON;

namespace {

const std::uint32_t kBeacon = OVPackMajorMinor(1, 2);
// The highest major and minor together use all 32 bits, so a number squeezed through a narrower or
// signed type on its way to the archive would come back changed.
const std::uint32_t kOtherBeacon = OVPackMajorMinor(0xFFFF, 0xFFFF);

// Each test gets its own container, so the standard user defaults start
// empty, and a manual clock, so "now" is known.
class OVCampaignManagerModelTest : public ::testing::Test {
protected:
    // The body of a destructor runs before the members go, so the directory and the container
    // still exist for this last write.
    ~OVCampaignManagerModelTest() override {
        defaults()->synchronize(); // nothing may be left to write once the directory is gone
    }

    static std::shared_ptr<foundation::UserDefaults> defaults() {
        return foundation::UserDefaults::standardUserDefaults();
    }

    static OVEditorKeyPtr appKey(const std::string& identifier) { return OVEditorKey::keyWithIdentifier(identifier); }

    // A model with beacons in every state (one never changed) and trigger dates.
    OVCampaignManagerModelPtr filledModel() {
        auto model = std::make_shared<OVCampaignManagerModel>(appKey("app-1"));
        model->setState(1, kBeacon);
        // The pause gives the two beacons different change dates, so an archive that mixed them up
        // would fail the comparison.
        clock->advance(2.5);
        model->setState(2, kOtherBeacon);
        // Setting 0 on a new beacon stores it without a change date, which covers the case of an
        // item whose date is absent.
        model->setState(0, 0);
        // The fraction .125 is exact in binary, so the date can be compared for equality after the
        // round trip and a loss of fractions would show.
        model->setLastTriggerDate(Date(1'700'000'000.125), "campaign-7");
        model->setLastTriggerDate(Date(1'600'000'000), "");
        return model;
    }

    // The sizes are compared before the loop, because the loop walks only the expected beacons and
    // would not notice an extra one. Called from a test, a failed assertion here ends this helper
    // and not the test.
    static void expectSameModel(const OVCampaignManagerModel& actual, const OVCampaignManagerModel& expected) {
        ASSERT_TRUE(actual.appKey());
        EXPECT_TRUE(actual.appKey()->isEqualToKey(expected.appKey()));
        ASSERT_EQ(actual.majorMinorDict().size(), expected.majorMinorDict().size());
        for (const auto& [majorMinor, item] : expected.majorMinorDict()) {
            SCOPED_TRACE(OVMajorMinorString(majorMinor));
            EXPECT_EQ(actual.stateForMajorMinor(majorMinor), item->state());
            EXPECT_EQ(actual.modifiedDateForMajorMinor(majorMinor), item->lastModifiedDate());
        }
        EXPECT_EQ(actual.lastTriggerDict(), expected.lastTriggerDict());
    }

    // The order matters: the container needs the directory's path, and as members are destroyed in
    // reverse, the container scope ends before the directory does.
    testsupport::TemporaryDirectory directory;
    foundation::Container::Scope containerRoot{std::make_shared<foundation::Container>(directory.path())};
    foundation::ManualClock::Scope clock;
};

TEST_F(OVCampaignManagerModelTest, NewModelKnowsNothing) {
    auto key = OVEditorKey::keyWithIdentifier("app-1");
    OVCampaignManagerModel model(key);
    // Renaming the caller's key afterwards must not reach the model, which still answers "app-1"
    // below.
    key->setIdentifier("changed later");

    EXPECT_EQ(model.appKey()->identifier(), "app-1");
    EXPECT_TRUE(model.majorMinorDict().empty());
    EXPECT_TRUE(model.lastTriggerDict().empty());
    // An unknown beacon reads as state 0, the same as one stored with 0; only the table itself
    // tells them apart.
    EXPECT_EQ(model.stateForMajorMinor(kBeacon), 0);
    EXPECT_EQ(model.modifiedDateForMajorMinor(kBeacon), std::nullopt);
    EXPECT_EQ(model.lastTriggerDateForCampaignID("campaign-7"), std::nullopt);
}

TEST_F(OVCampaignManagerModelTest, ChangeDateMarksTheLastRealChangeOfState) {
    OVCampaignManagerModel model(appKey("app-1"));
    Date start = Date::now();

    model.setState(0, kOtherBeacon); // stored, but no change yet
    EXPECT_EQ(model.majorMinorDict().count(kOtherBeacon), 1u);
    EXPECT_EQ(model.modifiedDateForMajorMinor(kOtherBeacon), std::nullopt);

    model.setState(1, kBeacon);
    EXPECT_EQ(model.stateForMajorMinor(kBeacon), 1);
    // The clock stands still until it is advanced, so the change date equals the start exactly.
    EXPECT_EQ(model.modifiedDateForMajorMinor(kBeacon), start);

    clock->advance(30);
    // Setting the state it already has does not count as a change, so the date stays at the start
    // although 30 seconds have passed.
    model.setState(1, kBeacon);
    EXPECT_EQ(model.modifiedDateForMajorMinor(kBeacon), start);

    clock->advance(90);
    model.setState(2, kBeacon);
    EXPECT_EQ(model.stateForMajorMinor(kBeacon), 2);
    // The date moves to the moment of the real change, 30 + 90 = 120 seconds after the start.
    EXPECT_EQ(model.modifiedDateForMajorMinor(kBeacon), start.dateByAddingTimeInterval(120));
    EXPECT_EQ(model.stateForMajorMinor(kOtherBeacon), 0);
}

TEST_F(OVCampaignManagerModelTest, TriggerDateReplacesTheOlderOne) {
    OVCampaignManagerModel model(appKey("app-1"));
    model.setLastTriggerDate(Date(100), "campaign-7");
    // The later call wins for the same campaign, and the other campaign's date is left alone, so
    // two entries remain.
    model.setLastTriggerDate(Date(200), "campaign-7");
    model.setLastTriggerDate(Date(50), "campaign-8");
    EXPECT_EQ(model.lastTriggerDateForCampaignID("campaign-7"), Date(200));
    EXPECT_EQ(model.lastTriggerDateForCampaignID("campaign-8"), Date(50));
    EXPECT_EQ(model.lastTriggerDict().size(), 2u);
}

TEST_F(OVCampaignManagerModelTest, SavedModelComesBackWholeAndSurvivesARelaunch) {
    auto model = filledModel();
    OVCampaignManagerModel::saveModel(model);

    auto saved = OVCampaignManagerModel::savedModel();
    ASSERT_TRUE(saved);
    // Loading builds a new object from the archive; getting the same pointer back would mean that
    // nothing had been read.
    EXPECT_NE(saved, model);
    expectSameModel(*saved, *model);

    // A later launch reads the same model from the file.
    ASSERT_TRUE(defaults()->synchronize());
    // A separate instance on the same file takes the place of a new launch.
    foundation::UserDefaults relaunched("standard", defaults()->filePath());
    auto data = relaunched.dataForKey(OVCampaignManagerModelKey);
    ASSERT_TRUE(data);
    auto reread = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVCampaignManagerModel>(*data);
    ASSERT_TRUE(reread);
    expectSameModel(*reread, *model);
}

TEST_F(OVCampaignManagerModelTest, ApplicationKeyKeepsItsParentChain) {
    // This key is a map below an application, so the archive must keep both levels and not just
    // the identifier.
    auto key = OVEditorKey::keyForMap("map-3", "app-1");
    OVCampaignManagerModel::saveModel(std::make_shared<OVCampaignManagerModel>(key));
    auto saved = OVCampaignManagerModel::savedModel();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->appKey()->isEqualToKey(key));
    // The same identifier without its parent is a different key, so a chain lost in the archive
    // could not pass as equal.
    EXPECT_FALSE(saved->appKey()->isEqualToKey(OVEditorKey::keyWithIdentifier("map-3")));
}

TEST_F(OVCampaignManagerModelTest, SavingReplacesAndNoneRemoves) {
    EXPECT_EQ(OVCampaignManagerModel::savedModel(), nullptr);

    OVCampaignManagerModel::saveModel(filledModel());
    // A save replaces the stored model as a whole: none of the beacons or dates of the filled
    // model may shine through.
    OVCampaignManagerModel::saveModel(std::make_shared<OVCampaignManagerModel>(appKey("app-2")));
    auto saved = OVCampaignManagerModel::savedModel();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->appKey()->identifier(), "app-2");
    EXPECT_TRUE(saved->majorMinorDict().empty());
    EXPECT_TRUE(saved->lastTriggerDict().empty());

    // Saving null deletes the entry itself, as the last expectation shows, rather than storing an
    // empty model.
    OVCampaignManagerModel::saveModel(nullptr);
    EXPECT_EQ(OVCampaignManagerModel::savedModel(), nullptr);
    EXPECT_EQ(defaults()->objectForKey(OVCampaignManagerModelKey), std::nullopt);
}

// Stored data that is not a readable model is refused, and the owner's fresh
// model then takes its place.
TEST_F(OVCampaignManagerModelTest, UnreadableStoredDataIsRefused) {
    auto good = *foundation::KeyedArchiver::archivedDataWithRootObject(*filledModel());
    // Leads to the model's encoded fields and returns a reference, so an assignment through it
    // changes the archive being edited.
    auto root = [](JSON& archive) -> JSON& { return archive["$top"]["root"]["$keys"]; };
    // Builds an encoded campaign item from the given fields, used both as a wrong class in other
    // places and as an item with a bad date.
    auto item = [](JSON keys) { return JSON{{"$class", "OVCampaignManagerItem"}, {"$keys", std::move(keys)}}; };
    // Parses the good archive anew for each case, so every result has its own edit and none of the
    // earlier ones.
    auto edited = [&](const std::function<void(JSON&)>& edit) {
        JSON archive = *foundation::parseJSON(good);
        edit(archive);
        return Data::fromString(foundation::serializeJSON(archive));
    };
    // The control case: an archive parsed and written back without an edit must still load.
    // Otherwise the refusals below could stem from the rewriting and would prove nothing.
    ASSERT_TRUE(foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVCampaignManagerModel>(
        edited([](JSON&) {}))); // the edits alone break nothing

    struct Case {
        const char* name;
        Data data;
    };
    // The beacon table keeps its numbers under NS.keys and its items under NS.objects, so the two
    // can disagree in count. The bad numbers are chosen to look valid after a careless conversion
    // to 32 bits: 0x100000000 would wrap to 0, which the model does hold, and -1 to the highest
    // number.
    const std::vector<Case> cases = {
        {"not an archive", Data::fromString("\x01\x02garbage")},
        {"cut short", Data::fromString(good.toString().substr(0, good.length() / 2))},
        {"empty", Data()},
        {"root of another class", *foundation::KeyedArchiver::archivedDataWithRootObject(*appKey("app-1"))},
        {"item as root", *foundation::KeyedArchiver::archivedDataWithRootObject(OVCampaignManagerItem())},
        {"application key of another class", edited([&](JSON& a) {
             // The item is a class the model does use, but in the wrong place, so knowing the
             // class is not enough: the type of each field has to fit.
             root(a)["app"] = item({{"state", 1}});
         })},
        {"unknown class in the beacon table", edited([&](JSON& a) {
             root(a)["majorMinor"]["$keys"]["NS.objects"]["$array"][0] =
                 JSON{{"$class", "Intruder"}, {"$keys", JSON::object()}};
         })},
        {"beacon table of another class", edited([&](JSON& a) {
             root(a)["majorMinor"] = item({{"state", 1}});
         })},
        {"beacon table not an object", edited([&](JSON& a) { root(a)["majorMinor"] = "table"; })},
        {"more numbers than beacons",
         edited([&](JSON& a) { root(a)["majorMinor"]["$keys"]["NS.keys"]["$plist"].push_back(5); })},
        {"negative beacon number",
         edited([&](JSON& a) { root(a)["majorMinor"]["$keys"]["NS.keys"]["$plist"][0] = -1; })},
        {"beacon number beyond 32 bits",
         edited([&](JSON& a) { root(a)["majorMinor"]["$keys"]["NS.keys"]["$plist"][0] = 0x100000000LL; })},
        {"beacon number as text",
         edited([&](JSON& a) { root(a)["majorMinor"]["$keys"]["NS.keys"]["$plist"][0] = "1"; })},
        {"missing beacon",
         edited([&](JSON& a) { root(a)["majorMinor"]["$keys"]["NS.objects"]["$array"][0] = nullptr; })},
        {"change date that is no date", edited([&](JSON& a) {
             // JSON has no number for NaN or the infinities, so the archive spells them as text
             // under "$double". They decode to a double that is no usable date, and one such item
             // makes the whole model unreadable.
             root(a)["majorMinor"]["$keys"]["NS.objects"]["$array"][0] =
                 item({{"state", 1}, {"lastModified", {{"$double", "nan"}}}});
         })},
        {"change date at plus infinity", edited([&](JSON& a) {
             root(a)["majorMinor"]["$keys"]["NS.objects"]["$array"][0] =
                 item({{"state", 1}, {"lastModified", {{"$double", "inf"}}}});
         })},
        {"change date at minus infinity", edited([&](JSON& a) {
             root(a)["majorMinor"]["$keys"]["NS.objects"]["$array"][0] =
                 item({{"state", 1}, {"lastModified", {{"$double", "-inf"}}}});
         })},
        {"trigger dates not a dictionary", edited([&](JSON& a) {
             // A well-formed property list of the wrong kind: a list where campaign names should
             // lead to dates.
             root(a)["lastTrigger"] = {{"$plist", JSON::array({1.5})}};
         })},
        {"trigger date as text",
         edited([&](JSON& a) { root(a)["lastTrigger"]["$plist"]["campaign-7"] = "yesterday"; })},
        {"trigger dates as text", edited([&](JSON& a) { root(a)["lastTrigger"] = "dates"; })},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the one before under the same key, so the trace above is what names
        // the failing one.
        defaults()->setData(c.data, OVCampaignManagerModelKey);
        EXPECT_EQ(OVCampaignManagerModel::savedModel(), nullptr);
    }

    // Here the stored value is not even data but a string, so the refusal comes before any
    // unarchiving.
    defaults()->setString("not data", OVCampaignManagerModelKey);
    EXPECT_EQ(OVCampaignManagerModel::savedModel(), nullptr);

    // Refused content does not block the key: the next save replaces it and reads back. State 0
    // for a beacon that the filled model had at 1 shows that nothing old was picked up.
    OVCampaignManagerModel::saveModel(std::make_shared<OVCampaignManagerModel>(appKey("app-1")));
    auto fresh = OVCampaignManagerModel::savedModel();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->stateForMajorMinor(kBeacon), 0);
}

// Without an application key the model reads back keyless; its owner, whose
// key cannot equal none, then starts afresh.
TEST_F(OVCampaignManagerModelTest, ModelWithoutApplicationKeyStillReads) {
    OVCampaignManagerModel::saveModel(std::make_shared<OVCampaignManagerModel>(nullptr));
    auto saved = OVCampaignManagerModel::savedModel();
    ASSERT_TRUE(saved);
    // A missing key is accepted and stays null, unlike a key of the wrong class, which makes the
    // whole model unreadable.
    EXPECT_EQ(saved->appKey(), nullptr);
}

} // namespace
