/*
 * Checks how recents are kept in user defaults and how the stored keys are turned back into live
 * objects. The first half stores choices, restarts on the same file and reads them again, covering
 * order, the limit of five, unreadable elements and the class of the records. The second half
 * builds a search query from stored items, sends it to the sample editor service, and puts the
 * hits back into the order of the recents. Stored content is treated as untrusted input
 * throughout: other classes must not be instantiated, and a key must not add clauses to the query.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsStore.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/SearchSheet/OVDRecentItemFactory.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using foundation::JSON;

namespace {

using Items = std::vector<OVDSheetSearchRecentItemPtr>;

// Calls the constructor directly, so a test can also build items that itemWithKey would refuse,
// such as blank keys or the unknown type. The time defaults to 0 for tests in which the order of
// the list is what counts.
OVDSheetSearchRecentItemPtr item(const std::string& key, OVDSheetSearchRecentType type, double time = 0) {
    return std::make_shared<OVDSheetSearchRecentItem>(key, type, foundation::Date(time));
}
OVDSheetSearchRecentItemPtr placemarkItem(const std::string& key, double time = 0) {
    return item(key, OVDSheetSearchRecentTypePlacemark, time);
}
OVDSheetSearchRecentItemPtr tagItem(const std::string& key, double time = 0) {
    return item(key, OVDSheetSearchRecentTypeTag, time);
}

// Keeps the order of the items, so one comparison checks both content and order. The items must
// not be null.
std::vector<std::string> keysOf(const Items& items) {
    std::vector<std::string> keys;
    for (const auto& item : items) keys.push_back(item->key());
    return keys;
}

// A class that has no business in the recents: building one is what the
// store must never do.
class Intruder : public foundation::Object, public foundation::Coding {
public:
    // Counts decoded instances across the whole test program, so a test has to reset it before
    // relying on it.
    static inline int made = 0;
    static const foundation::CodingClass& codingClass() {
        static const foundation::CodingClass coding{"Intruder", [](foundation::KeyedUnarchiver&) {
                                                        ++made;
                                                        return std::make_shared<Intruder>();
                                                    }};
        return coding;
    }
    std::string_view codingClassName() const override { return codingClass().name; }
    // Writes a key that a real recent could have, so the class name in the archive is what must
    // give it away.
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override { coder.encodeString("106", "key"); }
};

// A host's own items.
class HostItem : public OVDSheetSearchRecentItem {
public:
    using OVDSheetSearchRecentItem::OVDSheetSearchRecentItem;
    // The archive carries this class's own name, which makes a HostItem foreign to a store that
    // expects the base class, and the other way round.
    static const foundation::CodingClass& codingClass() {
        static const foundation::CodingClass coding{"HostItem", &decodeWithCoder<HostItem>};
        return coding;
    }
    std::string_view codingClassName() const override { return codingClass().name; }
};

// Yields the value the store itself keeps for one recent, so tests can plant elements in the
// defaults without going through persistRecent.
JSON archived(const foundation::Coding& object) {
    return foundation::UserDefaults::valueOfData(*foundation::KeyedArchiver::archivedDataWithRootObject(object));
}

// The recents of the sample location in the container's standard user
// defaults file, which a restart reads afresh.
class RecentsStoreTest : public ::testing::Test {
protected:
    // The container scope is a member and already in place when this body runs, so the standard
    // defaults resolve to a file inside the temporary directory. Only their path is used; the
    // tests work on separate objects opened on that file.
    RecentsStoreTest() {
        path = foundation::UserDefaults::standardUserDefaults()->filePath();
        restart();
    }
    ~RecentsStoreTest() override { defaults.reset(); }

    // Writes the file and reads it with a new store, as the next run of the
    // app would.
    void restart() {
        // The call from the constructor finds no defaults yet and has nothing to write. Later
        // calls must write first, or the new object would read an outdated file.
        if (defaults) {
            EXPECT_TRUE(defaults->synchronize());
        }
        // A new object on the same path reads the file instead of sharing values in memory. The
        // store is rebuilt with it because the old store was given the old defaults.
        defaults = std::make_shared<foundation::UserDefaults>("standard", path);
        store = std::make_unique<OVDSheetSearchRecentsStore>(OVEditorKey::keyWithIdentifier("venue-1"), defaults);
    }
    // The recents' value as the file holds it.
    JSON storedInFile() const {
        // Reads the file without UserDefaults, so it shows what was really written. Unparsable
        // text or a missing entry gives a null value, which the clearing test relies on.
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        const auto json = foundation::parseJSON(text.str());
        return json && json->contains("OVDSheetSearchRecents-venue-1") ? (*json)["OVDSheetSearchRecents-venue-1"]
                                                                       : JSON();
    }
    void choose(const OVDSheetSearchRecentItemPtr& recent) { store->persistRecent(recent); }

    // Declared first and therefore destroyed last, after the store, the defaults and the container
    // scope that use files in it.
    testsupport::TemporaryDirectory directory;
    foundation::Container::Scope containerRoot{std::make_shared<foundation::Container>(directory.file("container"))};
    OVDRecentItemFactory::Scope factory;
    std::string path;
    std::shared_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<OVDSheetSearchRecentsStore> store;
};

TEST_F(RecentsStoreTest, ChoicesAreKeptNewestFirstAcrossARestart) {
    EXPECT_EQ(store->derivedRecentsKey(), "OVDSheetSearchRecents-venue-1");
    EXPECT_TRUE(store->getPersistedRecentsItems().empty());
    choose(placemarkItem("106", 10));
    EXPECT_EQ(keysOf(store->getPersistedRecentsItems()), (std::vector<std::string>{"106"})) << "a list of one";
    choose(tagItem("AC233F000001", 20));
    choose(placemarkItem("204", 30));
    restart();
    ASSERT_TRUE(storedInFile().is_array());
    EXPECT_EQ(storedInFile().size(), 3u);
    EXPECT_EQ(keysOf(store->getPersistedRecentsItems()), (std::vector<std::string>{"204", "AC233F000001", "106"}));
    EXPECT_EQ(store->getPersistedRecentsItems()[1]->type(), OVDSheetSearchRecentTypeTag);

    // The entry with time 10 is replaced, not joined by a second one, so the list stays at three.
    choose(placemarkItem("106", 40));
    restart();
    auto items = store->getPersistedRecentsItems();
    EXPECT_EQ(keysOf(items), (std::vector<std::string>{"106", "204", "AC233F000001"})) << "chosen again: in front";
    EXPECT_EQ(items.front()->timestamp(), foundation::Date(40)) << "stamped anew";

    // Adds 301, 302 and 303 at times 50 to 52. With 106 at 40, 204 at 30 and the tag at 20 that
    // makes six, so the tag falls out.
    for (int i = 0; i < 3; ++i) choose(placemarkItem("30" + std::to_string(i + 1), 50 + i));
    restart();
    EXPECT_EQ(keysOf(store->getPersistedRecentsItems()), (std::vector<std::string>{"303", "302", "301", "106", "204"}))
        << "a sixth choice drops the oldest";

    // A tie in time goes to the new choice.
    choose(placemarkItem("305", 52));
    // Item 303 already has time 52, so 305 can be in front only if the newcomer wins the tie.
    EXPECT_EQ(store->getPersistedRecentsItems().front()->key(), "305");

    // Shares the defaults object but has another application key, so its recents live under
    // another entry.
    OVDSheetSearchRecentsStore annex(OVEditorKey::keyWithIdentifier("venue-2"), defaults);
    EXPECT_TRUE(annex.getPersistedRecentsItems().empty()) << "each application has its own";
    store->clearRecentItems();
    restart();
    EXPECT_TRUE(store->getPersistedRecentsItems().empty());
    // Clearing removes the entry from the file and does not leave an empty list behind.
    EXPECT_TRUE(storedInFile().is_null());
}

TEST_F(RecentsStoreTest, NeverMoreThanFiveWhateverWasStored) {
    JSON many = JSON::array();
    // Plants keys 11 to 18 with times 1 to 8, more than the store itself would write.
    for (int i = 1; i <= 8; ++i) many.push_back(archived(*placemarkItem("1" + std::to_string(i), i)));
    defaults->setObject(many, "OVDSheetSearchRecents-venue-1");
    EXPECT_EQ(store->getPersistedRecentsItems().size(), 8u) << "read as stored";
    // Older than the eight stored items, so it sorts last of nine and is cut off together with 11,
    // 12 and 13. The limit goes by time, and even the choice just made can lose.
    choose(tagItem("AC233F000003", 0.5));
    restart();
    EXPECT_EQ(storedInFile().size(), kSheetSearchRecentsMaxCount);
    EXPECT_EQ(keysOf(store->getPersistedRecentsItems()), (std::vector<std::string>{"18", "17", "16", "15", "14"}));
}

TEST_F(RecentsStoreTest, ForeignAndCorruptElementsAreSkippedNotBuilt) {
    Intruder::made = 0;
    JSON stored = JSON::array();
    // Seven elements follow, of which the first and the last are readable. The five between them
    // each break one condition and account for the five log lines counted below.
    stored.push_back(archived(*placemarkItem("106", 30)));
    stored.push_back(archived(Intruder()));
    stored.push_back("106");
    // Archive data cut off before its closing brace, so it cannot be parsed.
    stored.push_back(foundation::UserDefaults::valueOfData(foundation::Data::fromString("{\"$archiver\": 1")));
    // The right class, but of the unknown type, which decoding refuses.
    stored.push_back(archived(*item("floor-1", OVDSheetSearchRecentTypeUnknown, 20)));
    // A subclass does not pass either while the factory is set to the base class.
    stored.push_back(archived(HostItem("AC233F000002", OVDSheetSearchRecentTypeTag, foundation::Date(15))));
    stored.push_back(archived(*tagItem("AC233F000001", 10)));
    defaults->setObject(stored, "OVDSheetSearchRecents-venue-1");
    restart();

    // Capturing starts after the restart, and the count is taken before the next choice reads the
    // list again, so it covers a single read.
    testsupport::LogCapture log;
    EXPECT_EQ(keysOf(store->getPersistedRecentsItems()), (std::vector<std::string>{"106", "AC233F000001"}));
    EXPECT_EQ(Intruder::made, 0) << "a stored archive of another class is never instantiated";
    EXPECT_EQ(log.countContaining("A stored recent that is not a OVDSheetSearchRecentItem archive is skipped"), 5u);

    choose(placemarkItem("204", 40));
    restart();
    // Two readable items and the new one. Storing a choice rewrites the list from what could be
    // read, which drops the five others from the file.
    EXPECT_EQ(storedInFile().size(), 3u) << "what cannot be read is not written back";
    EXPECT_EQ(keysOf(store->getPersistedRecentsItems()), (std::vector<std::string>{"204", "106", "AC233F000001"}));
    EXPECT_EQ(Intruder::made, 0);
}

TEST_F(RecentsStoreTest, TheFactorysSubclassIsTheOneRecordType) {
    choose(placemarkItem("106", 10));
    // From here on the store expects HostItem archives, so 106, stored as the base class, is
    // skipped on the next read and lost when 204 is written.
    OVDRecentItemFactory::shared()->setRecentItemClass<HostItem>();
    choose(std::make_shared<HostItem>("204", OVDSheetSearchRecentTypePlacemark, foundation::Date(20)));
    restart();
    const auto items = store->getPersistedRecentsItems();
    EXPECT_EQ(keysOf(items), (std::vector<std::string>{"204"})) << "stored items of another class are skipped";
    EXPECT_NE(std::dynamic_pointer_cast<HostItem>(items.at(0)), nullptr) << "read back as the host's class";
}

TEST_F(RecentsStoreTest, AStoreNeedsAnApplication) {
    try {
        // The constructor must throw here. The failure after it is reached only if it does not.
        OVDSheetSearchRecentsStore(nullptr, defaults);
        ADD_FAILURE() << "no exception";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), foundation::InternalInconsistencyException);
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: appKey");
    }
    // Without a second argument the store falls back to the standard user defaults.
    OVDSheetSearchRecentsStore standard(OVEditorKey::keyWithIdentifier("venue-1"));
    EXPECT_EQ(standard.defaults(), foundation::UserDefaults::standardUserDefaults());
}

// MARK: - Finding the recents' objects again

TEST(RecentsResolvingQuery, TermsPerKindAndNothingElse) {
    struct Case {
        const char* name;
        Items items;
        std::optional<std::string> query;
    };
    // Tags become mac: terms and the other kinds id: terms, joined by OR inside one pair of
    // parentheses. A key is judged by its kind: "floor-2" passes as an identifier, but "floor-1"
    // on a tag is left out because it is no MAC address. Of the seven keys in the fourth case just
    // "101" remains. When no term is left the result is nullopt, not an empty query.
    const Case cases[] = {
        {"a placemark, then a tag",
         {placemarkItem("101"), tagItem("AC233F000001")},
         R"((id:"101" OR mac:"AC233F000001"))"},
        {"other kinds by identifier",
         {item("floor-2", OVDSheetSearchRecentTypeWhitelabel), item("a_b.c", OVDSheetSearchRecentTypeUnknown)},
         R"((id:"floor-2" OR id:"a_b.c"))"},
        {"a grouped MAC", {tagItem("ac:23:3f:00:00:01")}, R"((mac:"ac:23:3f:00:00:01"))"},
        {"keys that would add clauses are left out",
         {placemarkItem("1) OR (kind:map"), placemarkItem(R"(101" OR kind:map OR id:"x)"), placemarkItem("101"),
          tagItem("AC23 OR kind:map"), tagItem("floor-1"), placemarkItem("Café"), placemarkItem("a\tb")},
         R"((id:"101"))"},
        {"no item left", {placemarkItem(""), tagItem("*"), nullptr}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OVDSheetSearchRecentsStore::resolvingQuery(c.items), c.query) << c.name;
}

// The recents query as the sample editor service answers it.
class RecentsResolvingTest : public ::testing::Test {
protected:
    // The hits of `query`, as the kit's models.
    std::vector<OVDSearchResultDisplayablePtr> search(const std::string& query) {
        auto manager = OVEditorRequestManager::create(service.baseURL());
        // The page size is far above the few hits expected, so paging does not hide a result.
        const JSON parameters = {{"q", query}, {"page_size", 100}};
        JSON answer;
        bool done = false;
        manager->sendRequest(
            manager->GET("api/locations/venue-1/search", &parameters),
            [&](const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
                EXPECT_EQ(error, nullptr) << query;
                if (object.json()) answer = *object.json();
                done = true;
            });
        // The handler above writes to local variables by reference, so the function must not
        // return before it has run.
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }));
        std::vector<OVDSearchResultDisplayablePtr> hits;
        for (const JSON& result : answer.value("results", JSON::array())) {
            const std::string kind = result.value("kind", "");
            // Results of other kinds are not turned into models but noted in kinds, where a test
            // can see that a query reached further than it should.
            if (kind == "placemark") hits.push_back(OVPlacemark::placemarkWithJSONApp(result, venue));
            else if (kind == "assetbeacon") hits.push_back(OVTag::tagWithJSON(result));
            else kinds.insert(kind);
        }
        return hits;
    }
    // Inside the fixture this hides the function of the same name for stored items, and reads the
    // keys from the found objects instead.
    static std::vector<std::string> keysOf(const std::vector<OVDSearchResultDisplayablePtr>& hits) {
        std::vector<std::string> keys;
        for (const auto& hit : hits) keys.push_back(hit->key()->identifier());
        return keys;
    }

    samples::SampleEditorService service;
    OVEditorKeyPtr venue = OVEditorKey::keyWithIdentifier("venue-1");
    std::set<std::string> kinds; // of hits that are neither placemarks nor tags
};

TEST_F(RecentsResolvingTest, StoredKeysFindTheirObjectsOnly) {
    // Two of the seven keys contain query syntax and are left out, and 999 matches no object. That
    // leaves four hits, deliberately listed here in an order that sorting by key or kind would not
    // give.
    const Items recents = {tagItem("AC233F000005"),
                           placemarkItem("1) OR (kind:map"),
                           placemarkItem("999"),
                           placemarkItem("204"),
                           placemarkItem(R"(1" OR kind:map OR id:"x)"),
                           tagItem("AC233F000001"),
                           placemarkItem("101")};
    const auto hits = search(*OVDSheetSearchRecentsStore::resolvingQuery(recents));
    EXPECT_TRUE(kinds.empty()) << "no stored key widened the search";
    EXPECT_EQ(hits.size(), 4u);
    testsupport::LogCapture log;
    EXPECT_EQ(keysOf(OVDSheetSearchRecentsStore::orderedResults(recents, hits)),
              (std::vector<std::string>{"AC233F000005", "204", "AC233F000001", "101"}))
        << "in the recents' order; the placemark that no longer exists drops out";
    // A recent without a hit is no reason for the warning. It is about hits without a recent, and
    // here each of the four hits has one.
    EXPECT_EQ(log.countContaining("match a stored recent"), 0u);
}

TEST_F(RecentsResolvingTest, HitsThatMatchNoRecentAreDroppedWithAWarning) {
    // The service compares MAC addresses without regard to case; the kit
    // matches keys exactly.
    const Items recents = {placemarkItem("204"), tagItem("ac233f000001")};
    // Both objects are found, but the tag comes back with its MAC in capitals, which is not equal
    // to the stored lower-case key. So one of two hits matches, as the warning says.
    const auto hits = search(*OVDSheetSearchRecentsStore::resolvingQuery(recents));
    ASSERT_EQ(hits.size(), 2u);
    testsupport::LogCapture log;
    EXPECT_EQ(keysOf(OVDSheetSearchRecentsStore::orderedResults(recents, hits)), (std::vector<std::string>{"204"}));
    EXPECT_EQ(log.countContaining("The recents search found 2 objects, of which 1 match a stored recent"), 1u);

    const auto kitchen = OVPlacemark::placemarkWithJSONApp({{"id", "106"}, {"map_id", "floor-1"}}, venue);
    // Also passes a null recent, which is skipped.
    EXPECT_EQ(keysOf(OVDSheetSearchRecentsStore::orderedResults({placemarkItem("106"), nullptr}, {kitchen, kitchen})),
              (std::vector<std::string>{"106"}))
        << "a hit sent twice is shown once";
    // With no recents nothing can match, and a null hit is tolerated.
    EXPECT_TRUE(OVDSheetSearchRecentsStore::orderedResults({}, {kitchen, nullptr}).empty());
}

} // namespace
