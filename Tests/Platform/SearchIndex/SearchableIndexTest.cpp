/*
 * Exercises the SQLite-backed index of searchable items through its public calls and checks the
 * results in memory, on disk and after reopening. Writes and deletes are asynchronous, so most
 * tests push them through a helper that runs the main run loop until the completion arrives, then
 * read back with the synchronous search, lookup and count. Each fixture test gets its own
 * temporary directory and index file. The tests that damage the file release the index first,
 * change the bytes or tables directly, and then open a second index on the same path. A last test
 * covers items alone, without a database.
 */
#include "Platform/SearchIndex/SearchableIndex.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/SearchIndex/IndexError.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <fstream>
#include <set>

using namespace foundation;
using namespace searchindex;

namespace {

// Returns 0 when the path can't be read, which equals neither 0700 nor 0600, so a missing file
// fails the caller's comparison. The mask drops the file type bits that st_mode also carries.
unsigned permissions(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// An empty identifier is passed on as it is, and the item then generates its own. Fields left at
// their defaults are set to empty values rather than skipped.
SearchableItemPtr makeItem(const std::string& identifier, const std::string& domain, const std::string& title,
                           const std::string& description = {}, std::vector<std::string> keywords = {},
                           const std::string& displayName = {}) {
    auto attributes = std::make_shared<SearchableItemAttributeSet>("com.example.placemark");
    attributes->setTitle(title);
    attributes->setContentDescription(description);
    attributes->setKeywords(std::move(keywords));
    attributes->setDisplayName(displayName);
    return std::make_shared<SearchableItem>(identifier, domain, attributes);
}

// Runs one asynchronous call of an index and waits for its completion,
// which must come on the main thread.
ErrorPtr await(const std::function<void(SearchableIndex::CompletionHandler)>& call) {
    // The completion writes to these locals by reference, so the function has to stay here,
    // running the loop, until the completion has set the flag.
    bool done = false;
    ErrorPtr result;
    call([&](ErrorPtr error) {
        EXPECT_TRUE(RunLoop::isMainThread());
        result = std::move(error);
        done = true;
    });
    // A null result means success, but it is also what a completion that never came would leave.
    // This expectation tells the two apart.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }));
    return result;
}

// Turns the asynchronous indexing call into a blocking one. When it returns null, the items are
// stored and can be searched at once.
ErrorPtr indexItems(SearchableIndex& index, const std::vector<SearchableItemPtr>& items) {
    return await([&](auto completion) { index.indexSearchableItems(items, completion); });
}

// Keeps the order of the search results, so comparing with a vector checks the ranking as well as
// the matches. The error is checked too, since an empty result alone could be a failed search.
std::vector<std::string> found(const SearchableIndex& index, const std::string& text) {
    ErrorPtr error;
    std::vector<std::string> identifiers;
    for (const auto& item : index.search(text, &error)) identifiers.push_back(item->uniqueIdentifier());
    EXPECT_EQ(error, nullptr) << text << ": " << describe(error);
    return identifiers;
}

// The assertion leaves only this helper when the error is null, which protects the two
// dereferences below. The calling test records the failure and goes on.
void expectIndexError(const ErrorPtr& error, long code) {
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), "CSIndexErrorDomain");
    EXPECT_EQ(error->code(), code);
}

class SearchableIndexTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the path needs the directory, and
    // the index is released before the directory goes away.
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("SearchIndex/index.sqlite");
    SearchableIndexPtr index = std::make_shared<SearchableIndex>(path);
};

TEST_F(SearchableIndexTest, ItemKeepsEveryAttributeAcrossReopeningInAPrivateFile) {
    auto attributes = std::make_shared<SearchableItemAttributeSet>("com.example.placemark");
    attributes->setTitle("Café Ünïcode");
    attributes->setDisplayName("Shown name");
    attributes->setContentDescription("Level 2 - North wing");
    attributes->setKeywords({"Café", "restaurant", "with \"quotes\""});
    // Zero bytes inside and at the end, plus 0xff, show that the data is stored by length as raw
    // bytes and not as text that ends at the first zero.
    attributes->setThumbnailData(Data(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0, 0xff, 0}));
    attributes->setLatitude(46.5197);
    attributes->setLongitude(-6.6323);
    auto item = std::make_shared<SearchableItem>("com.example:location/1/map/2/placemark/3", "com.example", attributes);
    // One day ahead, so the item is still live when it is read back; an expired item would not be
    // returned.
    item->setExpirationDate(Date::now().dateByAddingTimeInterval(86400));
    // The opposite extreme: no domain, no coordinates and no expiration date. These must come back
    // as absent, so latitude is later compared with nullopt and not with 0.
    auto bare = makeItem("bare", "", "Bare");
    // A snapshot taken before the call. The title of the original is changed further down, so
    // comparing with the original would no longer show what was indexed.
    auto expected = item->copy();

    {
        // The index is released before its call completes; the call still
        // finishes, with the items as they were when it was made.
        auto transient = std::make_shared<SearchableIndex>(path);
        bool done = false;
        ErrorPtr error;
        transient->indexSearchableItems({item, bare}, [&](ErrorPtr e) {
            error = e;
            done = true;
        });
        transient.reset();
        attributes->setTitle("Changed after the call");
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
        ASSERT_EQ(error, nullptr) << describe(error);
    }

    // Opened while the fixture's own index object still exists on the same path, so the values
    // read here come from the file and not from the memory of the released index.
    SearchableIndex reopened(path);
    EXPECT_EQ(reopened.itemCount(), 2u);
    auto stored = reopened.itemWithIdentifier(item->uniqueIdentifier());
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->isEqual(*expected)) << describe(stored->attributeSet());
    auto storedBare = reopened.itemWithIdentifier("bare");
    ASSERT_NE(storedBare, nullptr);
    EXPECT_TRUE(storedBare->isEqual(*bare));
    EXPECT_EQ(storedBare->attributeSet()->latitude(), std::nullopt);
    EXPECT_EQ(reopened.itemWithIdentifier("missing"), nullptr);

    EXPECT_EQ(permissions(directory.file("SearchIndex")), 0700u);
    EXPECT_EQ(permissions(path), 0600u);
}

TEST_F(SearchableIndexTest, IndexingAnExistingIdentifierReplacesTheItem) {
    ASSERT_EQ(indexItems(*index, {makeItem("a", "d", "Coffee"), makeItem("b", "d", "Bakery")}), nullptr);
    // The second "a" of one call wins over the first.
    ASSERT_EQ(indexItems(*index, {makeItem("a", "d2", "Juice"), makeItem("a", "d3", "Tea")}), nullptr);

    // Identifiers "a" and "b" are left. The searches below check that the replaced titles also
    // left the text index, for both the earlier call and the first duplicate.
    EXPECT_EQ(index->itemCount(), 2u);
    EXPECT_EQ(found(*index, "coffee"), std::vector<std::string>{});
    EXPECT_EQ(found(*index, "juice"), std::vector<std::string>{});
    EXPECT_EQ(found(*index, "tea"), std::vector<std::string>{"a"});
    EXPECT_EQ(index->itemWithIdentifier("a")->domainIdentifier(), "d3");
}

TEST_F(SearchableIndexTest, DeletesByIdentifierByDomainWithItsSubdomainsAndAll) {
    struct Case {
        const char* name;
        std::function<void(SearchableIndex&, SearchableIndex::CompletionHandler)> call;
        std::set<std::string> remaining;
    };
    // Domains match whole dotted components. Deleting "com.x.place" removes "a" and its subdomain
    // item "b", but not "c" in "com.x.placed", which only shares the leading letters. An empty
    // domain deletes nothing, not even "e", whose own domain is empty, and "%" is an ordinary
    // character.
    const Case cases[] = {
        {"identifiers",
         [](auto& i, auto c) {
             // An identifier that isn't stored is no error; the call still deletes the others and
             // completes with null.
             i.deleteSearchableItemsWithIdentifiers({"a", "e", "missing"}, c);
         },
         {"b", "c", "d"}},
        {"one domain",
         [](auto& i, auto c) { i.deleteSearchableItemsWithDomainIdentifiers({"com.x.place"}, c); },
         {"c", "d", "e"}},
        {"parent domain",
         [](auto& i, auto c) { i.deleteSearchableItemsWithDomainIdentifiers({"com.x"}, c); },
         {"d", "e"}},
        {"two domains",
         [](auto& i, auto c) {
             // Naming a subdomain leaves its parent alone: "b" goes with "com.x.place.level" while
             // "a" in "com.x.place" stays.
             i.deleteSearchableItemsWithDomainIdentifiers({"com.y", "com.x.place.level"}, c);
         },
         {"a", "c", "e"}},
        {"empty domain",
         [](auto& i, auto c) { i.deleteSearchableItemsWithDomainIdentifiers({""}, c); },
         {"a", "b", "c", "d", "e"}},
        {"domain with SQL pattern",
         [](auto& i, auto c) { i.deleteSearchableItemsWithDomainIdentifiers({"com.%"}, c); },
         {"a", "b", "c", "d", "e"}},
        {"all", [](auto& i, auto c) { i.deleteAllSearchableItems(c); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate file for each case, so a deletion in one can't change what the next one
        // starts with.
        SearchableIndex caseIndex(directory.file(std::string(c.name) + ".sqlite"));
        ASSERT_EQ(indexItems(caseIndex,
                             {makeItem("a", "com.x.place", "A"), makeItem("b", "com.x.place.level", "B"),
                              makeItem("c", "com.x.placed", "C"), makeItem("d", "com.y", "D"), makeItem("e", "", "E")}),
                  nullptr);
        ASSERT_EQ(await([&](auto completion) { c.call(caseIndex, completion); }), nullptr);
        // Looks up each identifier instead of relying on the count alone, which couldn't tell
        // which items were deleted.
        std::set<std::string> remaining;
        for (const char* id : {"a", "b", "c", "d", "e"})
            if (caseIndex.itemWithIdentifier(id)) remaining.insert(id);
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_EQ(caseIndex.itemCount(), c.remaining.size());
        // The text index forgot the deleted items too.
        EXPECT_EQ(found(caseIndex, "a").empty(), !c.remaining.count("a"));
    }
}

TEST_F(SearchableIndexTest, SearchMatchesWordPrefixesInEveryTextAndRanksTitlesFirst) {
    // The title and keyword matches sit in longer texts than the description
    // match, so only the weights of the texts put them first.
    ASSERT_EQ(indexItems(*index, {makeItem("description", "", "Lobby", "Coffee, tea"),
                                  makeItem("keywords", "", "Kiosk near the gate", "", {"coffee"}),
                                  makeItem("title", "", "Coffee Shop and Bakery"),
                                  makeItem("display", "", "Restaurant", "", {}, "Café Central"),
                                  makeItem("other", "", "Toffee")}),
              nullptr);
    // Every word of the text must start some word of the item, in any order: "shop coffee" finds
    // "Coffee Shop and Bakery", while "coffee tea" needs both and finds only the description. Case
    // and accents are ignored, so "cafe" finds "Café". A match inside a word doesn't count:
    // "offee" finds neither "Coffee" nor "Toffee". Blank text gives no results and no error.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"coffee", {"title", "keywords", "description"}},
        {"COF", {"title", "keywords", "description"}},
        {"  coffee\t", {"title", "keywords", "description"}},
        {"offee", {}},
        {"coffee tea", {"description"}},
        {"shop coffee", {"title"}},
        {"cafe", {"display"}},
        {"CENTRAL", {"display"}},
        {"gate", {"keywords"}},
        {"", {}},
        {" \t\n", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(found(*index, text), expected) << "text: " << text;
}

TEST_F(SearchableIndexTest, UserTextIsOnlyWordsNeverQuerySyntaxOrSQL) {
    ASSERT_EQ(indexItems(*index, {makeItem("title", "", "Coffee Shop"), makeItem("tea", "", "Tea Room")}), nullptr);
    // Operators are read as words that must be found too. "coffee OR tea" needs an "or" that
    // neither title has, so it finds nothing instead of both items. "coffee -shop" finds the shop,
    // as the dash excludes nothing. "{title}: coffee" finds nothing though an item has the
    // identifier "title", so identifiers aren't searched. Text made only of punctuation acts like
    // blank text.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"\"", {}},
        {"\"\"\"", {}},
        {"coffee\"", {"title"}},
        {"\"coffee\" OR \"tea\"", {}},
        {"coffee OR tea", {}},
        {"tea NOT room", {}},
        {"coffee -shop", {"title"}},
        {"title:tea", {}},
        {"{title}: coffee", {}},
        {"NEAR(coffee shop)", {}},
        {"(coffee", {"title"}},
        {"^coffee*", {"title"}},
        {"*", {}},
        {"'; DROP TABLE items; --", {}},
        {"coffee' OR '1'='1", {}},
        {"%", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(found(*index, text), expected) << "text: " << text;
    // Both items are still there after the texts that hold SQL.
    EXPECT_EQ(index->itemCount(), 2u);
}

TEST_F(SearchableIndexTest, ExpiredItemsAreNeitherFoundNorCounted) {
    // Must be in place before the first date is read, so that the expiration dates and the later
    // advance are measured on the same clock.
    ManualClock::Scope clock;
    auto now = Date::now();
    auto soon = makeItem("soon", "", "Coffee soon");
    soon->setExpirationDate(now.dateByAddingTimeInterval(60));
    auto past = makeItem("past", "", "Coffee past");
    // Already expired when it is indexed. The call accepts it without an error, and it just never
    // shows up in results or counts.
    past->setExpirationDate(now.dateByAddingTimeInterval(-1));
    ASSERT_EQ(indexItems(*index, {soon, past, makeItem("never", "", "Coffee never")}), nullptr);

    // Both titles match equally well, so the comparison also expects the item indexed first to
    // come first.
    EXPECT_EQ(found(*index, "coffee"), (std::vector<std::string>{"soon", "never"}));
    EXPECT_EQ(index->itemCount(), 2u);

    clock->advance(60); // an item expires at its expiration date
    EXPECT_EQ(found(*index, "coffee"), std::vector<std::string>{"never"});
    EXPECT_EQ(index->itemCount(), 1u);
    // Lookup by identifier follows the same expiration rule as search and count.
    EXPECT_EQ(index->itemWithIdentifier("soon"), nullptr);
}

TEST_F(SearchableIndexTest, CallsCompleteInTheOrderTheyWereMade) {
    std::vector<int> completions;
    const int calls = 40;
    for (int i = 0; i < calls; ++i) {
        // Takes the call number by value, because each completion runs after the loop has moved
        // on.
        auto record = [&completions, i](ErrorPtr error) {
            EXPECT_EQ(error, nullptr);
            completions.push_back(i);
        };
        // Calls 3, 7, up to 39 delete "other"; the rest write both items again. The last write is
        // therefore call 38, which gives the title "Version38", and call 39 is a deletion.
        if (i % 4 == 3) index->deleteSearchableItemsWithIdentifiers({"other"}, record);
        else
            index->indexSearchableItems(
                {makeItem("same", "", "Version" + std::to_string(i)), makeItem("other", "", "Other")}, record);
    }
    // No call is awaited on its own, so many can be pending together. The assertion also guards
    // the loop below, which reads 40 entries.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return completions.size() == calls; }));
    for (int i = 0; i < calls; ++i) EXPECT_EQ(completions[i], i);
    EXPECT_EQ(index->itemWithIdentifier("same")->attributeSet()->title(), "Version38");
    EXPECT_EQ(index->itemWithIdentifier("other"), nullptr); // the last call deleted it
}

TEST_F(SearchableIndexTest, AnInvalidItemFailsTheWholeCall) {
    auto withoutIdentifier = makeItem("x", "", "No identifier");
    // Has to be cleared after construction, since an item built with an empty identifier gets a
    // generated one.
    withoutIdentifier->setUniqueIdentifier("");
    auto withoutAttributes = makeItem("y", "", "No attributes");
    withoutAttributes->setAttributeSet(nullptr);
    for (const auto& invalid : {SearchableItemPtr(), withoutIdentifier, withoutAttributes}) {
        // The valid item comes first, so a count of 0 shows that nothing from the call is kept,
        // not even what precedes the invalid item.
        expectIndexError(indexItems(*index, {makeItem("valid", "", "Valid"), invalid}), IndexErrorCodeInvalidItemError);
        EXPECT_EQ(index->itemCount(), 0u);
    }
}

TEST_F(SearchableIndexTest, CorruptFileReportsUnavailableUntilDeleteAllRecreatesIt) {
    ASSERT_EQ(indexItems(*index, {makeItem("a", "", "Coffee")}), nullptr);
    // Releases the fixture's index so that it doesn't hold the file open while the content is
    // replaced.
    index.reset();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        // Writes 200 times 23 bytes, 4600 in all, so the text also covers the start of the file,
        // where SQLite expects its signature.
        for (int i = 0; i < 200; ++i) file << "this is not a database ";
    }

    // Construction itself reports nothing; the damage shows up as an error from each call made
    // below.
    SearchableIndex damaged(path);
    expectIndexError(indexItems(damaged, {makeItem("b", "", "Tea")}), IndexErrorCodeIndexUnavailableError);
    ErrorPtr error;
    // The empty result is the same as for a text without matches, so a caller can only tell the
    // two apart by the error.
    EXPECT_TRUE(damaged.search("coffee", &error).empty());
    expectIndexError(error, IndexErrorCodeIndexUnavailableError);
    // Cleared so that the next check can't pass on the error left by the search.
    error = nullptr;
    EXPECT_EQ(damaged.itemCount(&error), 0u);
    expectIndexError(error, IndexErrorCodeIndexUnavailableError);
    expectIndexError(await([&](auto c) { damaged.deleteSearchableItemsWithIdentifiers({"a"}, c); }),
                     IndexErrorCodeIndexUnavailableError);

    // Works on the same object that has just failed, and the calls after it succeed without
    // reopening.
    ASSERT_EQ(await([&](auto c) { damaged.deleteAllSearchableItems(c); }), nullptr);
    EXPECT_EQ(damaged.itemCount(), 0u);
    ASSERT_EQ(indexItems(damaged, {makeItem("b", "", "Tea")}), nullptr);
    EXPECT_EQ(found(damaged, "tea"), std::vector<std::string>{"b"});
    EXPECT_EQ(permissions(path), 0600u);
}

TEST_F(SearchableIndexTest, DeleteAllRebuildsAFullTextIndexDamagedInsideItsPages) {
    ASSERT_EQ(indexItems(*index, {makeItem("a", "", "Coffee"), makeItem("b", "", "Tea")}), nullptr);
    index.reset();
    // The items stay whole; the full-text index loses its term pages, which
    // neither opening the file nor deleting items reads.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The full-text index keeps its pages as rows of an ordinary table, so plain SQL can remove
    // them while the file remains a valid database. A non-fatal check is used so that the
    // connection is still closed if the statement fails.
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM items_text_data WHERE id > 10", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    SearchableIndex damaged(path);
    ASSERT_EQ(await([&](auto c) { damaged.deleteAllSearchableItems(c); }), nullptr);
    // The null from the deletion doesn't prove a repair by itself. Writing a new item and finding
    // it does, and the result must not include the old "Coffee" item.
    ASSERT_EQ(indexItems(damaged, {makeItem("c", "", "Coffee")}), nullptr);
    EXPECT_EQ(found(damaged, "coffee"), std::vector<std::string>{"c"});
}

TEST_F(SearchableIndexTest, DeleteAllReplacesAnIndexWhoseTablesAreAnothersThoughItsDeleteRuns) {
    ASSERT_EQ(indexItems(*index, {makeItem("a", "", "Coffee")}), nullptr);
    index.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Deleting every row names no column, so it still runs on the renamed table, while a statement
    // that names unique_identifier fails. Success of the delete is therefore no sign that the
    // table can be used.
    EXPECT_EQ(
        sqlite3_exec(db, "ALTER TABLE items RENAME COLUMN unique_identifier TO identifier", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    SearchableIndex foreign(path);
    ASSERT_EQ(await([&](auto c) { foreign.deleteAllSearchableItems(c); }), nullptr);
    EXPECT_EQ(foreign.itemCount(), 0u);
    // Indexing and searching need the expected columns, so these steps show that the table was
    // replaced and not just emptied.
    ASSERT_EQ(indexItems(foreign, {makeItem("b", "", "Coffee")}), nullptr);
    EXPECT_EQ(found(foreign, "coffee"), std::vector<std::string>{"b"});
}

TEST_F(SearchableIndexTest, DeleteAllReplacesAWritableFileWhoseHeaderNoSQLiteWrites) {
    ASSERT_EQ(indexItems(*index, {makeItem("a", "", "Coffee")}), nullptr);
    index.reset();
    {
        // Opening for both reading and writing keeps the existing content; opening for output
        // alone would truncate the file.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(18); // the file format's write version: 1 or 2
        // SQLite treats a write version above 2 as read-only as long as the read version, the next
        // byte, is one it knows. The file can still be opened and read, but no delete can run in
        // it, although its permissions allow writing.
        file.put('\x03');
    }

    SearchableIndex unwritable(path);
    ASSERT_EQ(await([&](auto c) { unwritable.deleteAllSearchableItems(c); }), nullptr);
    ASSERT_EQ(indexItems(unwritable, {makeItem("b", "", "Coffee")}), nullptr);
    EXPECT_EQ(found(unwritable, "coffee"), std::vector<std::string>{"b"});
}

TEST_F(SearchableIndexTest, DefaultIndexLivesInTheContainersLibrary) {
    EXPECT_TRUE(SearchableIndex::isIndexingAvailable());
    // Replaces the current container until the end of the test, so it has to come before the
    // default index is requested.
    Container::Scope root(std::make_shared<Container>(directory.path()));
    auto shared = SearchableIndex::defaultSearchableIndex();
    EXPECT_EQ(shared->databasePath(), directory.path() + "/Library/SearchIndex/index.sqlite");
    // Asking again under the same container gives the same object, not a second index on the same
    // file.
    EXPECT_EQ(SearchableIndex::defaultSearchableIndex(), shared);
    // Indexing first makes sure that the directory and file exist before their permissions are
    // read.
    ASSERT_EQ(indexItems(*shared, {makeItem("a", "", "Coffee")}), nullptr);
    EXPECT_EQ(permissions(directory.path() + "/Library/SearchIndex"), 0700u);
    EXPECT_EQ(permissions(shared->databasePath()), 0600u);
}

TEST(SearchableItemTest, ItemWithoutIdentifierGetsAUniqueOneAndCopiesShareNothing) {
    auto first = makeItem("", "", "First");
    // Same content as the first item, so only the generated identifiers can differ.
    auto second = makeItem("", "", "First");
    EXPECT_FALSE(first->uniqueIdentifier().empty());
    EXPECT_NE(first->uniqueIdentifier(), second->uniqueIdentifier());

    auto copy = first->copy();
    EXPECT_TRUE(copy->isEqual(*first));
    // Changes the copy through its attribute set, which shows that the set itself was copied: with
    // a shared set, the two items would stay equal and the first would gain the keyword.
    copy->attributeSet()->setKeywords({"changed"});
    EXPECT_FALSE(copy->isEqual(*first));
    EXPECT_TRUE(first->attributeSet()->keywords().empty());
}

} // namespace
