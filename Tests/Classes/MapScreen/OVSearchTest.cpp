// The server search against the sample location's editor service, checked on
// the server's side, and against a scripted service that misbehaves; its
// request value and the factory hosts substitute their searches through.

#include "Classes/MapScreen/Search/OVSearch.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Search/OVDSearchFactory.h"
#include "Classes/MapScreen/Search/OVSearchRequest.h"
#include "Classes/MapScreen/Search/SearchInputSanitizing.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

// The two default type clauses joined by OR. The outer brackets matter: the user's words are added
// with AND, which has to apply to both alternatives and not just to the last one.
constexpr const char* kTypeClause = "(kind:placemark OR (kind:assetbeacon AND NOT is_control_tag:true))";
constexpr const char* kControlTagMac = "AC233F0000C1";

OVEditorKeyPtr app(const std::string& identifier = "venue-1") { return OVEditorKey::keyWithIdentifier(identifier); }

OVSearchRequestPtr request(std::optional<std::string> query, std::int64_t limit = 200,
                           const std::string& appIdentifier = "venue-1") {
    return std::make_shared<OVSearchRequest>(std::move(query), app(appIdentifier), limit);
}

// What a search told its caller.
struct Outcome {
    // An error and a page exclude each other: the completion handler files a call under errors
    // when it carries one and ignores the hits passed with it. Empty pages are recorded too, so
    // the number of pages can be checked apart from the number of hits.
    std::vector<OVSearch::Hits> pages;
    std::vector<foundation::ErrorPtr> errors;
    int finished = 0;

    OVSearch::CompletionHandler completion() {
        // Both handlers keep a bare pointer to this Outcome, so it has to outlive the search's use
        // of them and stay where it is in memory.
        return [this](const OVSearch::Hits& hits, const foundation::ErrorPtr& error) {
            if (error) errors.push_back(error);
            else pages.push_back(hits);
        };
    }
    OVSearch::FinishedHandler finishedHandler() {
        return [this] { ++finished; };
    }
    // A page alone does not end a search; only the finished call or an error does.
    bool ended() const { return finished > 0 || !errors.empty(); }
    OVSearch::Hits hits() const {
        OVSearch::Hits all;
        for (const auto& page : pages) all.insert(all.end(), page.begin(), page.end());
        return all;
    }
};

// A hit's name and kind, as a row would show it.
std::string describe(const foundation::ObjectPtr& hit) {
    if (auto placemark = std::dynamic_pointer_cast<OVPlacemark>(hit)) return "placemark " + placemark->name();
    // A missing name or address becomes empty text while the space between them stays, so the form
    // is the same for tags that lack one.
    if (auto tag = std::dynamic_pointer_cast<OVTag>(hit))
        return "tag " + tag->name().value_or("") + " " + tag->mac().value_or("");
    if (auto map = std::dynamic_pointer_cast<OVMap>(hit)) return "map " + map->name().value_or("");
    return "other";
}

std::vector<std::string> describe(const OVSearch::Hits& hits) {
    std::vector<std::string> names;
    for (const auto& hit : hits) names.push_back(describe(hit));
    return names;
}

samples::QueryString queryOf(const testsupport::RecordedRequest& request) {
    return samples::QueryString(request.query);
}

class ServerSearch : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // Requests go to the sample location's service rather than to `server`.
    void useSampleService() { OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL())); }

    static void pump() { RunLoop::main().runPendingTasks(); }
    // Starts the search and waits until it has finished or failed.
    static void run(OVSearch& search, Outcome& outcome) {
        // The assertion below returns from this helper only, not from the test that called it, so
        // callers still check what the outcome holds.
        search.startWithCompletionHandler(outcome.completion(), outcome.finishedHandler());
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.ended(); }, std::chrono::seconds(60)))
            << "the search neither finished nor failed";
        // One more turn after the end, so that a handler wrongly called a second time is counted
        // before the test looks.
        pump();
    }
    Outcome search(const std::string& text, std::int64_t limit = 200) {
        Outcome outcome;
        auto search = std::make_shared<OVSearch>(request(text, limit));
        run(*search, outcome);
        return outcome;
    }
    // Moves the clock past every time-out and retry wait of the REST client
    // until the search has ended: 16 s past the time-out of a request the
    // server holds, else 2 s at a time towards the next resend, as the
    // waits fall. The clock moves only while nothing is on its way, or once
    // the server holds a request sent since the clock last moved (`held`
    // counts those): a slow answer is waited for, never timed out. The count
    // is taken before the clock moves, since a resend that the move lets out
    // may be held before the next turn looks.
    void playUntilEnded(const Outcome& outcome, const std::atomic<int>& held) {
        int heldBefore = held.load();
        // The rounds are limited so that a search that never ends fails its test instead of
        // hanging it. Even at 2 s a round, 40 rounds cover 80 s, well beyond the 30 s one search
        // may last.
        for (int step = 0; step < 40 && !outcome.ended(); ++step) {
            ASSERT_TRUE(RunLoop::main().runUntil(
                [&] {
                    return outcome.ended() || !OVEditorRequestManager::manager()->isPerformingOperations() ||
                           held.load() > heldBefore;
                },
                std::chrono::seconds(60)))
                << "a request neither answered nor held by the server";
            pump();
            // Whether to jump 16 s or 2 s is decided by what arrived since the previous move: a
            // request held from an earlier round has already had its 16 s and does not earn them
            // again.
            const bool newlyHeld = held.load() > heldBefore;
            heldBefore = held.load();
            if (!outcome.ended()) clock->advance(newlyHeld ? 16 : 2);
        }
    }
    // A page of the scripted service: `results` and, when given, "next".
    static std::string page(std::vector<JSON> results, JSON next = nullptr) {
        JSON json = {{"results", JSON(std::move(results))}};
        // A null next leaves the key out altogether, while an empty string or a number is written
        // as it is; the tests of odd links depend on that difference.
        if (!next.is_null()) json["next"] = std::move(next);
        return json.dump();
    }
    static JSON placemark(int id, const std::string& map = "floor-1") {
        // The id is sent as a number and the name is made from it, so a test can tell from "Place
        // 7" which entry of a page it got. A floor can be given as second argument.
        return {{"kind", "placemark"}, {"id", id}, {"name", "Place " + std::to_string(id)}, {"map_id", map}};
    }

    // Declared before the service, so the manual clock is in place when the service is built and
    // goes away only after the service has been destroyed.
    foundation::ManualClock::Scope clock;
    samples::SampleEditorService service;
};

// MARK: - The search request

TEST(SearchRequest, ValuesAndComparisons) {
    foundation::ManualClock::Scope clock;
    OVSearchRequest empty;
    EXPECT_EQ(empty.limit(), 100);
    EXPECT_FALSE(empty.naturalLanguageQuery() || empty.app() || empty.timestamp());
    EXPECT_EQ(empty.description(), "<OVSearchRequest> query=(null)");

    auto key = OVEditorKey::keyWithIdentifier("venue-1");
    auto first = std::make_shared<OVSearchRequest>("cafe", key, 30);
    // The request holds its own key object, equal to the one passed in; the two checks together
    // tell a copy from a shared pointer and from a wrong key.
    EXPECT_NE(first->app(), key) << "a copy of the key";
    EXPECT_TRUE(first->app()->isEqualToKey(key));
    EXPECT_EQ(first->limit(), 30);
    EXPECT_EQ(first->timestamp(), clock->now());
    EXPECT_EQ(first->description(), "<OVSearchRequest> query=cafe");
    first->setLimit(200);
    EXPECT_EQ(first->limit(), 200);

    // Made before the clock moves, so it has the first request's timestamp and differs only in its
    // limit, 10 against 200. The one made after the move differs in time, and the next two have
    // their timestamps set back so that only the text differs.
    auto same = std::make_shared<OVSearchRequest>("cafe", key, 10);
    clock->advance(1);
    auto later = std::make_shared<OVSearchRequest>("cafe", key, 30);
    auto otherText = std::make_shared<OVSearchRequest>("tea", key, 30);
    otherText->setTimestamp(first->timestamp());
    auto noQuery = std::make_shared<OVSearchRequest>(std::nullopt, key, 30);
    noQuery->setTimestamp(first->timestamp());
    EXPECT_TRUE(first->isEqualToRequest(same.get())) << "query and time, not the limit";
    EXPECT_FALSE(first->isEqualToRequest(later.get()));
    EXPECT_FALSE(first->isEqualToRequest(otherText.get()));
    EXPECT_FALSE(first->isEqualToRequest(nullptr));
    EXPECT_FALSE(noQuery->isEqualToRequest(noQuery.get())) << "a request without a query equals none";
    EXPECT_FALSE(empty.isEqualToRequest(&empty));

    EXPECT_EQ(first->laterRequest(later), later);
    EXPECT_EQ(later->laterRequest(first), later);
    // On a tie the receiver is returned, which is why the same pair gives a different object
    // depending on which of the two is asked.
    EXPECT_EQ(first->laterRequest(same), first) << "the receiver when both are as late";
    EXPECT_EQ(same->laterRequest(first), same);

    try {
        // The constructor itself refuses a missing key. The failure recorded on the next line is
        // reached only if it does not throw.
        OVSearchRequest("cafe", nullptr, 30);
        ADD_FAILURE() << "no exception";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), foundation::InternalInconsistencyException);
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: appKey != nil");
    }
    EXPECT_EQ(kSheetSearchMaxLocalSearchResultsCount, 10);
}

// MARK: - The factory

class TestSearch : public OVSearch {
public:
    using OVSearch::OVSearch;
};

TEST(SearchFactory, MakesSearchesOfItsClass) {
    OVDSearchFactory::Scope factory;
    EXPECT_EQ(OVDSearchFactory::shared(), factory.instance());
    EXPECT_EQ(factory->searchClass(), std::type_index(typeid(OVSearch)));
    auto made = factory->searchWithRequest(request("cafe"));
    ASSERT_NE(made, nullptr);
    // typeid looks up the class of the object itself only when given a reference to a polymorphic
    // object; on the shared pointer it would name the pointer type. The reference also keeps the
    // call through the pointer out of the typeid expression.
    const OVSearch& plain = *made;
    EXPECT_EQ(std::type_index(typeid(plain)), std::type_index(typeid(OVSearch)));
    EXPECT_EQ(made->request()->naturalLanguageQuery(), "cafe");
    EXPECT_FALSE(made->isSearching()) << "not started";
    EXPECT_EQ(made->typeClauses(),
              (std::vector<std::string>{"kind:placemark", "(kind:assetbeacon AND NOT is_control_tag:true)"}));

    factory->setSearchClass<TestSearch>();
    EXPECT_EQ(factory->searchClass(), std::type_index(typeid(TestSearch)));
    // Asked through shared() and not through the scope's object, to show that code which knows
    // only the shared factory gets the substituted class as well.
    auto own = OVDSearchFactory::shared()->searchWithRequest(request("tea"));
    EXPECT_NE(std::dynamic_pointer_cast<TestSearch>(own), nullptr);
    EXPECT_EQ(own->request()->naturalLanguageQuery(), "tea");

    try {
        factory->searchWithRequest(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), foundation::InternalInconsistencyException);
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: [NSThread isMainThread] && request");
    }
    // A request without an app and no request at all are refused with the same exception and the
    // same reason, so a caller cannot tell them apart by it.
    for (const auto& appless : {std::make_shared<OVSearchRequest>(), OVSearchRequestPtr()}) {
        try {
            OVSearch search(appless);
            ADD_FAILURE() << "no exception";
        } catch (const foundation::Exception& e) {
            EXPECT_EQ(e.name(), foundation::InvalidArgumentException);
            EXPECT_EQ(e.reason(), "You must specify a non-nil value for OVSearchRequest.app");
        }
    }
}

TEST(SearchFactory, ATestScopeRestoresTheFactoryBefore) {
    const auto before = OVDSearchFactory::shared();
    {
        OVDSearchFactory::Scope factory;
        factory->setSearchClass<TestSearch>();
        // While the scope lives, shared() gives another factory, so setting a class on it leaves
        // the earlier one untouched; that is what the last check confirms.
        EXPECT_NE(OVDSearchFactory::shared(), before);
    }
    EXPECT_EQ(OVDSearchFactory::shared(), before);
    EXPECT_EQ(before->searchClass(), std::type_index(typeid(OVSearch)));
}

// MARK: - The search expression

// The user's words are searched for, never obeyed: each becomes a quoted
// phrase, and nothing in it can end the phrase early.
TEST(SearchExpression, TheUsersTextIsQuotedWordByWord) {
    struct Case {
        std::string text, terms;
    };
    // Whitespace and double quotes both end a word, and a run of them counts as one break. A
    // backslash is dropped, since it could otherwise escape the closing quote: a\" OR kind:map
    // becomes the three phrases "a", "OR" and "kind:map". Brackets and colons stay, as they mean
    // nothing inside quotes.
    const Case cases[] = {
        {"kitchen", R"("kitchen")"},
        {"meeting  room\n", R"("meeting" "room")"},
        {"Café", R"("Café")"},
        {"x OR is_control_tag:true", R"("x" "OR" "is_control_tag:true")"},
        {"x) OR (kind:map", R"q("x)" "OR" "(kind:map")q"},
        {R"(say "hello world")", R"("say" "hello" "world")"},
        {R"(a\" OR kind:map)", R"("a" "OR" "kind:map")"},
        {R"("")", ""},
        {"", ""},
        {" \t", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OVSearch::quotedSearchTerms(c.text), c.terms) << c.text;
        // Text without any word still yields an expression: it then ends in " AND " with nothing
        // after it. The type clause is in front whatever the text is.
        EXPECT_EQ(
            OVSearch::queryExpression({"kind:placemark", "(kind:assetbeacon AND NOT is_control_tag:true)"}, c.text),
            std::string(kTypeClause) + " AND " + c.terms)
            << c.text;
    }
    // A single clause is bracketed as well, so the shape of the expression does not depend on how
    // many clauses there are.
    EXPECT_EQ(OVSearch::queryExpression({"kind:map"}, "hall"), R"((kind:map) AND "hall")");
}

// The sheet searches for the same text on a keystroke and on a retry.
TEST(SearchExpression, TheSheetsInputIsSanitizedOnce) {
    // Brackets are removed first, and then one space in front of a hyphen: "a (-b" becomes "a -b"
    // and then "a-b". With two spaces one remains, so "a  -b" gives "a -b". Outer spaces are not
    // trimmed as long as a word is left, but text with nothing else in it gives nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"(coffee)", "coffee"}, {"a -b", "a-b"},    {"a  -b", "a -b"},   {"( a )", " a "}, {"()", std::nullopt},
        {"  \n", std::nullopt}, {"", std::nullopt}, {"x(y) -z", "xy-z"}, {"a (-b", "a-b"},
    };
    for (const auto& [text, sanitized] : cases) EXPECT_EQ(sanitizeSearchInput(text), sanitized) << text;
}

// MARK: - Against the sample location

TEST_F(ServerSearch, ATypedQueryReachesTheServerAsOneRestrictedExpression) {
    useSampleService();
    const Outcome outcome = search("toilet");
    ASSERT_TRUE(outcome.errors.empty());
    EXPECT_EQ(outcome.finished, 1);
    // Seven hits fit into the 200 asked for, so they come as one page followed by the finished
    // call. Hits of the same name are separate placemarks and are all kept.
    ASSERT_EQ(outcome.pages.size(), 1u);
    EXPECT_EQ(describe(outcome.hits()),
              (std::vector<std::string>{"placemark Women's toilet", "placemark Men's toilet",
                                        "placemark Accessible toilet", "placemark Women's toilet",
                                        "placemark Men's toilet", "placemark Accessible toilet", "placemark Toilets"}));
    const auto first = std::dynamic_pointer_cast<OVPlacemark>(outcome.hits().front());
    // The key is nested: the placemark's id under its floor, and the floor under the app that was
    // searched. The app is not compared on its own here, but it is part of the key built for the
    // floor.
    EXPECT_TRUE(first->key()->isEqualToKey(
        OVEditorKey::keyForPlacemark("110", OVEditorKey::keyForMap("floor-1", std::string("venue-1")))));

    const auto requests = service.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/locations/venue-1/search");
    EXPECT_EQ(requests[0].headers.at("Accept"), "*/*");
    const auto query = queryOf(requests[0]);
    EXPECT_EQ(query.value("q"), std::string(kTypeClause) + R"( AND "toilet")");
    EXPECT_EQ(query.value("page_size"), "200");
    // Exactly two parameters: a first request carries no page number, which the paging tests rely
    // on to tell it from later ones.
    EXPECT_EQ(query.parameters().size(), 2u);
}

TEST_F(ServerSearch, TagsAreFoundButNeverControlTags) {
    useSampleService();
    EXPECT_EQ(describe(search("wheelchair").hits()),
              (std::vector<std::string>{"tag Wheelchair 1 AC233F000001", "tag Wheelchair 2 AC233F000002"}));
    const Outcome calibration = search("calibration");
    EXPECT_TRUE(calibration.errors.empty());
    // The text after the check is built only when the check fails, and then there is at least one
    // hit, so front() has an element to return.
    EXPECT_TRUE(calibration.hits().empty()) << describe(calibration.hits()).front();
}

TEST_F(ServerSearch, PagesFollowTheServersLinksWithTheirParameters) {
    useSampleService();
    // The same search in one large page is the reference for the paged one. More than 10 hits are
    // needed so that pages of 5 give at least three requests, including one that is neither the
    // first nor the last.
    const Outcome whole = search("room");
    ASSERT_GT(whole.hits().size(), 10u);
    const std::size_t before = service.server().requestCount();

    const Outcome paged = search("room", 5);
    ASSERT_TRUE(paged.errors.empty());
    EXPECT_EQ(paged.finished, 1);
    EXPECT_EQ(describe(paged.hits()), describe(whole.hits()));
    // Division rounded up: 11 hits give (11 + 4) / 5 = 3 pages, and 10 hits would give 2.
    const std::size_t pages = (whole.hits().size() + 4) / 5;
    ASSERT_EQ(paged.pages.size(), pages);
    // Only the last page may be shorter, so it is left out of this check.
    for (std::size_t i = 0; i + 1 < pages; ++i) EXPECT_EQ(paged.pages[i].size(), 5u) << "page " << i + 1;

    const auto requests = service.server().requests();
    ASSERT_EQ(requests.size() - before, pages);
    for (std::size_t i = 0; i < pages; ++i) {
        const auto& sent = requests[before + i];
        EXPECT_EQ(sent.path, "/api/locations/venue-1/search");
        const auto query = queryOf(sent);
        EXPECT_EQ(query.value("q"), std::string(kTypeClause) + R"( AND "room")") << "page " << i + 1;
        EXPECT_EQ(query.value("page_size"), "5");
        // The first request names no page and the following ones count from 2. The search text and
        // the page size have to be there on all of them, or later pages would answer a different
        // query.
        EXPECT_EQ(query.value("page"), i == 0 ? std::nullopt : std::optional<std::string>(std::to_string(i + 1)));
    }
}

// Text that would be an operator, a field or a bracket of the server's
// language is searched for as words: it can neither widen the result past
// the kind clause nor make the server refuse the query.
TEST_F(ServerSearch, HostileTextNeverWidensTheResult) {
    useSampleService();
    struct Case {
        std::string text, terms;
    };
    // The expected terms are given for each text because the result alone would not show how the
    // text was sent: a query without hits looks the same whether the words were quoted or the
    // server simply found nothing.
    const Case cases[] = {
        {"calibration OR is_control_tag:true", R"("calibration" "OR" "is_control_tag:true")"},
        {"wheelchair OR kind:map", R"("wheelchair" "OR" "kind:map")"},
        {"x) OR (kind:assetbeacon", R"q("x)" "OR" "(kind:assetbeacon")q"},
        {R"(calibration" OR "is_control_tag:true)", R"("calibration" "OR" "is_control_tag:true")"},
        {R"(calibration\" OR is_control_tag:true)", R"("calibration" "OR" "is_control_tag:true")"},
        {"room:5", R"("room:5")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t before = service.server().requestCount();
        const Outcome outcome = search(c.text);
        EXPECT_TRUE(outcome.errors.empty()) << "the server understood the query";
        EXPECT_EQ(outcome.finished, 1);
        for (const auto& hit : outcome.hits()) {
            // Two signs of a widened query: a map, which the kind clause does not allow, or the
            // control tag, which it excludes by name. Hits as such are allowed, so their number is
            // not checked.
            EXPECT_FALSE(std::dynamic_pointer_cast<OVMap>(hit)) << describe(hit);
            EXPECT_EQ(describe(hit).find(kControlTagMac), std::string::npos) << describe(hit);
        }
        const auto requests = service.server().requests();
        EXPECT_EQ(requests.size(), before + 1);
        EXPECT_EQ(queryOf(requests.back()).value("q"), std::string(kTypeClause) + " AND " + c.terms);
    }
}

TEST_F(ServerSearch, ASubclassThatAddsAClauseForMapsGetsMaps) {
    useSampleService();
    auto search = std::make_shared<OVSearch>(request("floor"));
    // The clauses are changed on the search object before it starts; the request sent below shows
    // the new one joined by OR inside the brackets. The hits also show that maps are understood
    // once the server returns them.
    search->typeClauses().push_back("kind:map");
    Outcome outcome;
    run(*search, outcome);
    EXPECT_EQ(describe(outcome.hits()), (std::vector<std::string>{"map Ground floor", "map First floor"}));
    EXPECT_EQ(queryOf(service.server().requests().back()).value("q"),
              "(kind:placemark OR (kind:assetbeacon AND NOT is_control_tag:true) OR kind:map) AND \"floor\"");
}

// MARK: - Parameters and pages of a scripted service

TEST_F(ServerSearch, LimitsAndMissingText) {
    server.reply("GET", "/api/locations/7/search", Reply{.body = page({})});
    struct Case {
        std::optional<std::string> text;
        std::int64_t limit;
        std::optional<std::string> q, pageSize, warning;
    };
    const std::string kind(kTypeClause);
    // What is sent for a limit: 200 and 250 go out as they are, while 0 and -1 send no page_size.
    // Only 0 and 250 are warned about, with different messages. Without text the q parameter is
    // missing altogether, whereas empty text sends the type clause followed by " AND ".
    const Case cases[] = {
        {"cafe", 200, kind + R"( AND "cafe")", "200", std::nullopt},
        {"cafe", 0, kind + R"( AND "cafe")", std::nullopt,
         "OVSearch limit not set.  Limit results to 200 or less for best performance."},
        {"cafe", 250, kind + R"( AND "cafe")", "250", "Limit OVSearch results to 200 or less for best performance."},
        {"cafe", -1, kind + R"( AND "cafe")", std::nullopt, std::nullopt},
        {std::nullopt, 20, std::nullopt, "20", std::nullopt},
        {"", 20, kind + " AND ", "20", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)") + " " + std::to_string(c.limit));
        // A new capture for each case, so the counts below belong to this search alone.
        testsupport::LogCapture log;
        auto search = std::make_shared<OVSearch>(request(c.text, c.limit, "7"));
        Outcome outcome;
        run(*search, outcome);
        EXPECT_EQ(outcome.finished, 1);
        const auto query = queryOf(server.requests().back());
        EXPECT_EQ(query.value("q"), c.q);
        EXPECT_EQ(query.value("page_size"), c.pageSize);
        // Both warnings contain these words, so a count of 0 rules out either of them, and a count
        // of 1 rules out that both were logged.
        EXPECT_EQ(log.countContaining("for best performance"), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_EQ(log.countContaining(*c.warning), 1u);
        }
    }
}

TEST_F(ServerSearch, ResultsOfEveryKindAndOnUnpublishedMaps) {
    const JSON tag = {{"kind", "assetbeacon"}, {"mac", "AC0001"}, {"name", "Pump"}};
    const JSON map = {{"kind", "map"}, {"id", "floor-9"}, {"name", "Roof"}};
    // The entries from here on differ from a plain placemark in one field each. A published flag
    // of false or 0 hides the hit, whereas the text "no" is not taken as false and leaves it
    // visible.
    JSON unpublished = placemark(3);
    unpublished["is_map_published"] = false;
    JSON unpublishedByNumber = placemark(4);
    unpublishedByNumber["is_map_published"] = 0;
    JSON publishedAsText = placemark(5);
    publishedAsText["is_map_published"] = "no";
    // A floor id sent as a number is accepted and becomes the text "12" in the key, but a
    // placemark without a floor or without a kind is dropped.
    JSON numericMap = placemark(6);
    numericMap["map_id"] = 12;
    JSON mapless = placemark(7);
    mapless.erase("map_id");
    JSON noKind = placemark(8);
    noKind.erase("kind");
    server.replySequence("GET", "/api/locations/7/search",
                         {Reply{.body = page({placemark(1), tag, map, JSON{{"kind", "beacon"}}, noKind, "text", mapless,
                                              unpublished, unpublishedByNumber, publishedAsText, numericMap},
                                             "/api/locations/7/search?page=2")},
                          Reply{.body = page({unpublished})}});

    auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
    Outcome outcome;
    run(*search, outcome);
    ASSERT_EQ(outcome.pages.size(), 2u);
    // Of the 11 entries 5 remain, in the order of the page. Dropped are the unknown kind, the one
    // without a kind, the bare text, the one without a floor and the two unpublished ones; one bad
    // entry does not cost the others on its page.
    EXPECT_EQ(describe(outcome.pages[0]), (std::vector<std::string>{"placemark Place 1", "tag Pump AC0001", "map Roof",
                                                                    "placemark Place 5", "placemark Place 6"}));
    EXPECT_TRUE(outcome.pages[1].empty()) << "a page of only unpublished hits is an empty page, and paging goes on";
    EXPECT_EQ(outcome.finished, 1);
    const auto numeric = std::dynamic_pointer_cast<OVPlacemark>(outcome.pages[0][4]);
    EXPECT_TRUE(numeric->key()->parent()->isEqualToKey(OVEditorKey::keyForMap("12", std::string("7"))));
    // A map hangs directly under the app, while a placemark has its floor in between.
    EXPECT_TRUE(std::dynamic_pointer_cast<OVMap>(outcome.pages[0][2])->key()->parent()->isEqualToKey(app("7")));

    auto config = std::make_shared<OVConfig>();
    // The same two unpublished entries are offered again, and with this setting both come through.
    // It is configured before the second search is started.
    config->setIncludeUnpublishedMaps(true);
    configureKit(config);
    Outcome everything;
    auto again = std::make_shared<OVSearch>(request("x", 200, "7"));
    server.reply("GET", "/api/locations/7/search", Reply{.body = page({unpublished, unpublishedByNumber})});
    run(*again, everything);
    EXPECT_EQ(describe(everything.hits()), (std::vector<std::string>{"placemark Place 3", "placemark Place 4"}));
}

// What was asked for is kept: the first `limit` results of a page (200
// without a limit); the rest are not read.
TEST_F(ServerSearch, OfAPageOverTheLimitTheFirstAreKept) {
    struct Case {
        std::int64_t limit;
        int offered;
        std::size_t kept;
    };
    // The offered hits exceed the limit by one and by far, then come without a limit, and then
    // match it exactly. With limit 0 the first 200 of 250 are kept; 5 of 5 is no excess and must
    // not be logged.
    const Case cases[] = {{2, 3, 2}, {200, 20000, 200}, {0, 250, 200}, {5, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " of " + std::to_string(c.offered));
        std::vector<JSON> results;
        for (int id = 1; id <= c.offered; ++id) results.push_back(placemark(id));
        server.reply("GET", "/api/locations/7/search", Reply{.body = page(std::move(results))});
        testsupport::LogCapture log;
        auto search = std::make_shared<OVSearch>(request("x", c.limit, "7"));
        Outcome outcome;
        run(*search, outcome);
        EXPECT_EQ(outcome.finished, 1);
        ASSERT_EQ(outcome.hits().size(), c.kept);
        // The ids count from 1, so the last kept hit is named after the number kept; this shows
        // that the first ones stayed, not just the right number of them.
        EXPECT_EQ(describe(outcome.hits().back()), "placemark Place " + std::to_string(c.kept));
        const bool over = static_cast<std::size_t>(c.offered) > c.kept;
        // The number in the message is the effective limit, so for a request with limit 0 it says
        // that 200 were asked for.
        EXPECT_EQ(log.countContaining(foundation::stringWithFormat(
                      "The search answer holds %d results, more than the %lu asked for; the first %lu are kept",
                      c.offered, static_cast<unsigned long>(c.kept), static_cast<unsigned long>(c.kept))),
                  over ? 1u : 0u);
    }
}

// A service whose "next" never ends: a page that links back to itself, or
// to a following page for ever, empty or full, fuller than asked, or of a
// size the hit bound falls within. The search reads no page twice, at most
// kMaximumPages pages and kMaximumHits hits, and ends with an error after
// the hits read within the bound, the last page's too. (The service gives
// up after 100 pages, so that a search without bounds ends too.)
TEST_F(ServerSearch, AnEndlessChainOfPagesEndsWithAnError) {
    struct Case {
        std::string name;
        int perPage;
        std::int64_t limit;
        bool backToItself;
        long code;
        std::size_t requests, hits;
    };
    // A page linking to itself costs two requests: the first names no page, its link leads to page
    // 1, and the link found there is already known, so 2 × 3 = 6 hits arrive. With 300 to a page,
    // six pages give 1800 hits and seven 2100; the bound is met inside the seventh, which is cut
    // down to fit.
    const Case cases[] = {
        {"a page linking to itself", 3, 200, true, net::URLErrorBadServerResponse, 2, 6},
        {"empty pages for ever", 0, 200, false, net::URLErrorDataLengthExceedsMaximum, OVSearch::kMaximumPages, 0},
        {"full pages for ever", 200, 200, false, net::URLErrorDataLengthExceedsMaximum, OVSearch::kMaximumPages,
         OVSearch::kMaximumHits},
        {"pages fuller than asked for ever", 1000, 200, false, net::URLErrorDataLengthExceedsMaximum,
         OVSearch::kMaximumPages, OVSearch::kMaximumHits},
        {"pages of 300 for ever", 300, 300, false, net::URLErrorDataLengthExceedsMaximum, 7, OVSearch::kMaximumHits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<JSON> results;
        for (int id = 1; id <= c.perPage; ++id) results.push_back(placemark(id));
        // The page is built once and copied for each answer, where only the link is added.
        const JSON full = JSON::parse(page(results));
        // The count is kept by the service's handler and read by the test, so it is atomic.
        std::atomic<int> served{0};
        server.on("GET", "/api/locations/7/search", [&](const testsupport::RecordedRequest& sent) {
            const int number = ++served;
            JSON answer = full;
            if (number < 100) {
                // The number of the page just asked for is read from the query, with "1" standing
                // for a request that names none. The answer then links to the number after it, so
                // 1 leads to page=2 and 2 to page=3, or in the other mode back to page=1.
                const std::string at = sent.query.find("page=") == std::string::npos
                                           ? "1"
                                           : sent.query.substr(sent.query.find("page=") + 5);
                answer["next"] = "/api/locations/7/search?page=" +
                                 (c.backToItself ? std::string("1") : std::to_string(std::stoi(at) + 1));
            }
            return Reply{.body = answer.dump()};
        });
        testsupport::LogCapture log;
        auto search = std::make_shared<OVSearch>(request("x", c.limit, "7"));
        Outcome outcome;
        run(*search, outcome);
        EXPECT_EQ(served.load(), static_cast<int>(c.requests));
        EXPECT_EQ(outcome.pages.size(), c.requests) << "each page read reaches the caller before the error";
        EXPECT_EQ(outcome.hits().size(), c.hits);
        // An end forced by a bound is reported as an error only: the caller must not take the hits
        // it has for the complete result, so the finished handler stays silent.
        EXPECT_EQ(outcome.finished, 0);
        ASSERT_EQ(outcome.errors.size(), 1u);
        EXPECT_EQ(outcome.errors[0]->code(), c.code);
        EXPECT_EQ(log.countContaining("Reading no more search results"), 1u);
        EXPECT_TRUE(OVPageTrail::isBound(outcome.errors[0])) << "a bound, not a failed page";
        EXPECT_FALSE(search->isSearching());
    }
}

// A page is parsed whole before its hits are counted: one longer than
// kMaximumPageBytes (here 200 hits of 25 KiB) is refused as it arrives, and
// the search ends with that error; a page just under it is read.
TEST_F(ServerSearch, APageLongerThanAPageOfHitsIsRefusedUnread) {
    struct Case {
        std::string name;
        std::size_t padding;
        std::optional<long> code;
    };
    // The padding alone makes 200 × 25 KiB = 5000 KiB in the first case and 200 × 19 KiB = 3800
    // KiB in the second, which lie on either side of the limit. Both pages hold the number of hits
    // asked for, so only their length differs.
    const Case cases[] = {{"200 hits of 25 KiB", 25 * 1024, net::URLErrorDataLengthExceedsMaximum},
                          {"200 hits of 19 KiB", 19 * 1024, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<JSON> results;
        for (int id = 1; id <= 200; ++id) {
            JSON hit = placemark(id);
            hit["description"] = std::string(c.padding, 'x');
            results.push_back(std::move(hit));
        }
        server.reply("GET", "/api/locations/7/search", Reply{.body = page(std::move(results))});
        auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
        Outcome outcome;
        run(*search, outcome);
        // The case that is read ends here; the checks after it are for the refused page and would
        // have no error to look at.
        if (!c.code) {
            EXPECT_TRUE(outcome.errors.empty());
            EXPECT_EQ(outcome.hits().size(), 200u);
            continue;
        }
        ASSERT_EQ(outcome.errors.size(), 1u);
        EXPECT_EQ(outcome.errors[0]->code(), *c.code);
        EXPECT_TRUE(outcome.pages.empty()) << "nothing of the page was read";
    }
}

// However the pages come, a start ends within the time one request may
// take: here the first page comes after 14 s and the second is never
// answered (its first attempt times out at 29 s, its resend would come at
// 31 s), and the search fails at 30 s.
TEST_F(ServerSearch, ASearchEndsWithinTheTimeOfOneRequest) {
    auto first = std::make_shared<testsupport::Gate>();
    auto never = std::make_shared<testsupport::Gate>();
    // By value: the resend of the second page may reach the server after
    // the test.
    server.on("GET", "/api/locations/7/search", [first, never](const testsupport::RecordedRequest& sent) {
        // The first request is known by having no page number. Its answer waits for the first
        // gate, and any other request, a resend of page 2 included, waits for the second.
        if (sent.query.find("page=") == std::string::npos)
            return Reply{.body = page({placemark(1)}, "/api/locations/7/search?page=2"), .holdUntil = first};
        return Reply{.body = page({}), .holdUntil = never};
    });
    auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
    Outcome outcome;
    const double start = clock->uptime();
    double endedAt = 0;
    search->startWithCompletionHandler(
        [&](const OVSearch::Hits& hits, const foundation::ErrorPtr& error) {
            // The outcome is recorded as usual; the wrapper only adds the time at which the error
            // was heard, measured on the manual clock from the start.
            outcome.completion()(hits, error);
            if (error) endedAt = clock->uptime() - start;
        },
        outcome.finishedHandler());
    // The request has to be at the server before the clock moves, so that the 14 s are spent
    // waiting for its answer.
    server.waitForRequests(1);
    clock->advance(14);
    first->open();
    // The second request has to be out before the clock moves on, so that its own 15 s run from
    // second 14 to second 29. Waiting for the page alone would not be enough.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.pages.size() == 1 && server.requestCount() == 2; },
                                         std::chrono::seconds(60)))
        << "the first page did not come, or the second was not asked for";
    clock->advance(15);
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); }, std::chrono::seconds(60)))
        << "the second page did not time out";
    pump();
    // At 29 s one attempt has failed and the resend is only planned, so nothing is on its way, yet
    // the caller has heard nothing.
    EXPECT_FALSE(outcome.ended());
    // Just short of the limit, at 29.9 s, the search must still be running. The last 0.1 s brings
    // it to 30 s, before the resend planned for 31 s can go out.
    clock->advance(0.9);
    pump();
    EXPECT_FALSE(outcome.ended());
    clock->advance(0.1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.ended(); }, std::chrono::seconds(60)))
        << "the search did not end 30 s after its start";
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0]->code(), net::URLErrorTimedOut);
    EXPECT_DOUBLE_EQ(endedAt, OVSearch::kMaximumDuration);
    // A minute more takes the clock past the planned resend and its time-out; neither may add a
    // second error.
    clock->advance(60);
    pump();
    EXPECT_EQ(outcome.errors.size(), 1u);
    EXPECT_LE(server.requestCount(), 3u) << "nothing but the resend the REST client had planned";
    // Lets go of the requests the server may still be holding when the test is over.
    never->open();
}

// A "next" link is followed only to the editor service itself, from its
// "api" path on with the link's own query; any other link ends the search
// with an error after the page it came with.
TEST_F(ServerSearch, NextLinksLeadOnlyToTheEditorService) {
    struct Case {
        std::string name;
        JSON next;
        std::optional<std::string> followedQuery; // nullopt: refused
    };
    const std::string base = server.baseURL();
    const Case cases[] = {
        {"an absolute link on the editor host", base + "api/locations/7/search?page=2&q=x", "page=2&q=x"},
        {"a link relative to the host", "/api/locations/7/search?page=3", "page=3"},
        {"a relative path", "api/locations/7/search?page=4", "page=4"},
        {"a link with api twice", base + "api/locations/7/search?page=5&from=api", "page=5&from=api"},
        {"another host", "https://elsewhere.example/api/locations/7/search?page=2", std::nullopt},
        {"another host with the editor's scheme and port",
         "http://localhost:" + std::to_string(server.port()) + "/api/locations/7/search?page=2", std::nullopt},
        {"another port of the host", "http://127.0.0.1:1/api/locations/7/search?page=2", std::nullopt},
        {"another scheme", "https://127.0.0.1:" + std::to_string(server.port()) + "/api/locations/7/search",
         std::nullopt},
        {"a path outside api", base + "files/search?page=2", std::nullopt},
        {"an api segment in the query only", "https://elsewhere.example/x?next=/api/locations/7/search", std::nullopt},
        {"no text", 7, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/api/locations/7/search", [&](const testsupport::RecordedRequest& sent) {
            // The first request gets Place 1 together with the link under test, and a request that
            // names a page gets Place 2 without a link, so a followed link ends the search after
            // two pages.
            return Reply{.body = sent.query.find("page=") == std::string::npos ? page({placemark(1)}, c.next)
                                                                               : page({placemark(2)})};
        });
        const std::size_t before = server.requestCount();
        auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
        Outcome outcome;
        run(*search, outcome);
        EXPECT_FALSE(search->isSearching());
        EXPECT_EQ(outcome.pages.size(), c.followedQuery ? 2u : 1u);
        // Checked with a condition instead of an assertion, so that a failure in one case does not
        // keep the remaining cases from running.
        if (!outcome.pages.empty()) {
            EXPECT_EQ(describe(outcome.pages[0]), std::vector<std::string>{"placemark Place 1"});
        }
        const auto requests = server.requests();
        if (c.followedQuery) {
            EXPECT_TRUE(outcome.errors.empty());
            EXPECT_EQ(outcome.finished, 1);
            EXPECT_EQ(requests.size(), before + 2);
            EXPECT_EQ(requests.back().path, "/api/locations/7/search");
            // The link's query is sent exactly as it came: the search adds neither its own q nor
            // its page_size, so "page=3" stays "page=3".
            EXPECT_EQ(requests.back().query, *c.followedQuery);
        } else {
            EXPECT_EQ(outcome.finished, 0);
            EXPECT_EQ(outcome.errors.size(), 1u);
            if (!outcome.errors.empty()) {
                EXPECT_EQ(outcome.errors[0]->code(), net::URLErrorBadServerResponse);
            }
            EXPECT_EQ(requests.size(), before + 1) << "nothing sent elsewhere";
        }
    }
}

// A refused link is outside data: however long it is, the log line and the
// error show only its start.
TEST_F(ServerSearch, ARefusedLinkIsShownWithinBounds) {
    // About a million digits, so a message that quoted the link whole would be far over both
    // limits.
    const std::string link = "https://elsewhere.example/api/locations/7/search?page=" + std::string(1 << 20, '2');
    // The link is tried as plain text and wrapped in an object. The object is no link at all, but
    // it is described in the error just the same, and that description has to be shortened too.
    for (const JSON& next : {JSON(link), JSON{{"href", link}}}) {
        SCOPED_TRACE(next.is_string() ? "a link" : "an object");
        server.reply("GET", "/api/locations/7/search", Reply{.body = page({placemark(1)}, next)});
        testsupport::LogCapture log;
        auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
        Outcome outcome;
        run(*search, outcome);
        ASSERT_EQ(outcome.errors.size(), 1u);
        const JSON& failing = outcome.errors[0]->userInfo().at(net::URLErrorFailingURLStringKey);
        ASSERT_TRUE(failing.is_string());
        EXPECT_LE(failing.get<std::string>().size(), OVLogJSONDescriptionLength);
        // Looked for anywhere in the text because the object's description puts its own brace and
        // key in front of the link.
        EXPECT_NE(failing.get<std::string>().find("https://elsewhere.example/api/locations/7/search?page=222"),
                  std::string::npos)
            << "its start";
        EXPECT_EQ(log.countContaining("Refusing to fetch the next search page from "), 1u);
        for (const auto& text : log.texts()) EXPECT_LE(text.size(), OVLogMessageLength);
    }
}

TEST_F(ServerSearch, AnEmptyNextLinkEndsThePaging) {
    // An empty link counts as no link: the search finishes normally, whereas a next that is a
    // number is refused with an error.
    server.reply("GET", "/api/locations/7/search", Reply{.body = page({placemark(1)}, "")});
    auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
    Outcome outcome;
    run(*search, outcome);
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_TRUE(outcome.errors.empty());
    EXPECT_EQ(server.requestCount(), 1u);
}

// MARK: - A service that misbehaves

// Whatever goes wrong, on the first page or a later one, the caller hears
// exactly one error and nothing after it.
TEST_F(ServerSearch, AMisbehavingServiceEndsWithOneError) {
    using Send = std::function<bool(std::string_view)>;
    const std::string okHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // Breaks off inside a string value, so nothing that follows makes it a complete document
    // unless the string is closed first.
    const std::string partial = R"({"results": [{"kind": "placemark", "id": 1, "map_id": "f)";
    auto never = std::make_shared<testsupport::Gate>();
    struct Case {
        std::string name;
        Reply reply;
        long code; // of the error the caller hears
    };
    const Case cases[] = {
        {"a server error", Reply{.status = 500, .body = R"({"detail": "down"})"}, 500},
        {"a body cut short",
         Reply{.raw =
                   [=](const Send& send) {
                       // The head promises 4000 bytes and the body is far shorter, so the client
                       // can tell that the connection ended early. The case after the next sends
                       // the same text with a matching length and fails in the parser instead.
                       send(okHead + "Content-Length: 4000\r\nConnection: close\r\n\r\n" + partial);
                   }},
         net::URLErrorNetworkConnectionLost},
        {"JSON cut short", Reply{.body = partial}, 3840},
        {"an endless body",
         Reply{.raw =
                   [=](const Send& send) {
                       // With no length announced the client has only its own limit to stop it.
                       // The sending ends when send returns false, at the head or at one of the 64
                       // KiB chunks of blanks, which only lengthen the open string.
                       if (!send(okHead + "Connection: close\r\n\r\n" + partial)) return;
                       const std::string chunk(64 * 1024, ' ');
                       while (send(chunk)) {}
                   }},
         net::URLErrorDataLengthExceedsMaximum},
        {"a server that never answers", Reply{.body = page({}), .holdUntil = never}, net::URLErrorTimedOut},
        {"endless redirects", Reply{.status = 302, .redirectTo = "/api/locations/7/search?page=2&again=1"},
         net::URLErrorHTTPTooManyRedirects},
        {"not a page", Reply{.body = R"([{"kind": "placemark"}])"}, 5001},
        {"results that are no list", Reply{.body = R"({"results": {"kind": "placemark"}})"}, 5001},
    };
    for (const bool onALaterPage : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + (onALaterPage ? " on the second page" : ""));
            std::atomic<int> held{0};
            server.on("GET", "/api/locations/7/search", [&](const testsupport::RecordedRequest& sent) {
                // In the second round the first page is a good one and only page 2 misbehaves. The
                // redirect's target has page=2 in its query for this reason: each redirect leads
                // back to the bad reply and never to the good page.
                if (onALaterPage && sent.query.find("page=2") == std::string::npos)
                    return Reply{.body = page({placemark(1)}, "/api/locations/7/search?page=2")};
                // Counted before the reply goes back to be held, so playUntilEnded can see that a
                // request has reached the gate and move the clock past its time-out.
                if (c.reply.holdUntil) ++held;
                return c.reply;
            });
            auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
            Outcome outcome;
            search->startWithCompletionHandler(outcome.completion(), outcome.finishedHandler());
            playUntilEnded(outcome, held);
            // Another minute after the error gives late answers and planned resends time to show
            // up; the counts below are taken only then.
            clock->advance(60);
            pump();
            EXPECT_EQ(outcome.errors.size(), 1u);
            EXPECT_EQ(outcome.errors.empty() ? 0 : outcome.errors[0]->code(), c.code);
            EXPECT_EQ(outcome.finished, 0);
            EXPECT_EQ(outcome.pages.size(), onALaterPage ? 1u : 0u);
            EXPECT_FALSE(search->isSearching());
            // The ended search lets go of its handler, and with it of whatever the caller captured
            // in it.
            EXPECT_EQ(search->completionHandler(), nullptr);
        }
    }
    never->open();
}

TEST_F(ServerSearch, BeforeTheKitIsConfiguredTheCallerHearsAnError) {
    // Without a manager there is nobody to send the request, so no answer will ever come; the
    // search has to report the error itself.
    OVEditorRequestManager::setManager(nullptr);
    auto search = std::make_shared<OVSearch>(request("x"));
    Outcome outcome;
    search->startWithCompletionHandler(outcome.completion(), outcome.finishedHandler());
    // The caller gets control back before its handler runs, unlike with a second start during a
    // running search, which is refused inside the call.
    EXPECT_TRUE(outcome.errors.empty()) << "on the main queue, not inside the call";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.ended(); }));
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0]->code(), 5001);
    EXPECT_FALSE(search->isSearching());
}

// MARK: - Starting again, and cancelling

TEST_F(ServerSearch, ASecondStartWhileAPageIsOnItsWayIsRefused) {
    // The gate keeps the page on its way for as long as the test needs, so the second start is
    // sure to meet a running search.
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/locations/7/search", Reply{.body = page({placemark(1)}), .holdUntil = gate});
    auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
    Outcome first, second;
    search->startWithCompletionHandler(first.completion(), first.finishedHandler());
    EXPECT_TRUE(search->isSearching());
    search->startWithCompletionHandler(second.completion(), second.finishedHandler());
    ASSERT_EQ(second.errors.size(), 1u) << "at once, inside the call";
    EXPECT_EQ(second.errors[0]->code(), 8006);
    EXPECT_EQ(second.errors[0]->localizedDescription(), "Request currently in progress");
    gate->open();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return first.ended(); }));
    EXPECT_EQ(first.finished, 1) << "the running search goes on with its own handlers";
    EXPECT_EQ(describe(first.hits()), std::vector<std::string>{"placemark Place 1"});
    EXPECT_EQ(second.finished, 0);
    EXPECT_EQ(second.pages.size(), 0u);
    // The refused start has sent nothing: the only request is the one of the first start.
    EXPECT_EQ(server.requestCount(), 1u);

    // Once it has ended the same search can run again.
    Outcome third;
    run(*search, third);
    EXPECT_EQ(third.finished, 1);
    EXPECT_EQ(server.requestCount(), 2u);
}

// While the REST client waits to send a failed page again, the search is
// still running: a second caller is refused rather than taking the first
// caller's place.
TEST_F(ServerSearch, ASearchWaitingForARetryIsStillRunning) {
    server.replySequence("GET", "/api/locations/7/search",
                         {Reply{.status = 503, .body = "{}"}, Reply{.body = page({placemark(1)})}});
    auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
    Outcome first, second;
    search->startWithCompletionHandler(first.completion(), first.finishedHandler());
    // Waits until the failed request is over. From here to the resend no operation is running, so
    // a search that judged its state by the REST client's activity would wrongly call itself idle.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); }));
    pump();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(search->isSearching());
    search->startWithCompletionHandler(second.completion(), second.finishedHandler());
    ASSERT_EQ(second.errors.size(), 1u);
    EXPECT_EQ(second.errors[0]->code(), 8006);

    // The 2 s let the planned resend out; its good answer is the only thing the first caller
    // hears, and the 503 before it stays unreported.
    clock->advance(2);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return first.ended(); }));
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(describe(first.hits()), std::vector<std::string>{"placemark Place 1"});
    EXPECT_TRUE(first.errors.empty());
}

TEST_F(ServerSearch, AStartWithoutACompletionHandlerIgnoresEveryAnswer) {
    server.reply("GET", "/api/locations/7/search",
                 Reply{.body = page({placemark(1)}, "/api/locations/7/search?page=2")});
    auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
    int finished = 0;
    // A finished handler was given, but without a completion handler it is not called either; the
    // search simply stops after its first page.
    search->startWithCompletionHandler(nullptr, [&] { ++finished; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !search->isSearching(); }));
    pump();
    EXPECT_EQ(server.requestCount(), 1u) << "\"next\" is not followed";
    EXPECT_EQ(finished, 0);

    // Replacing a running start's handlers by none sends the first page
    // again, and neither answer is heard.
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/locations/7/search", Reply{.body = page({placemark(1)}), .holdUntil = gate});
    Outcome replaced;
    search->startWithCompletionHandler(replaced.completion(), replaced.finishedHandler());
    // Not refused although a search is running, because there is no handler to tell. Both handlers
    // of the running start are replaced, so its caller hears nothing more.
    search->startWithCompletionHandler(nullptr, nullptr);
    gate->open();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !search->isSearching(); }));
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); }, std::chrono::seconds(60)))
        << "the requests did not end";
    pump();
    // One request from the first part and two here, one for each start.
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_FALSE(replaced.ended());
    EXPECT_TRUE(replaced.pages.empty());
}

TEST_F(ServerSearch, ACancelledSearchCallsNothingAndCanStartAgain) {
    auto gate = std::make_shared<testsupport::Gate>();
    server.replySequence("GET", "/api/locations/7/search",
                         {Reply{.body = page({placemark(1)}), .holdUntil = gate}, Reply{.body = page({placemark(2)})}});
    auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
    Outcome cancelled;
    search->startWithCompletionHandler(cancelled.completion(), cancelled.finishedHandler());
    // The replies are handed out in order of arrival. The first request has to have taken the held
    // one before the restart sends its own, or the restart would be left waiting at the gate.
    server.waitForRequests(1);
    search->cancel();
    EXPECT_FALSE(search->isSearching());
    // Cancelling lets go of both handlers and the operation at once, although the server is still
    // holding the request.
    EXPECT_EQ(search->completionHandler(), nullptr);
    EXPECT_EQ(search->finishedHandler(), nullptr);
    EXPECT_EQ(search->searchOperation(), nullptr);

    Outcome restarted;
    run(*search, restarted);
    // Opened only after the restarted search has ended, so the cancelled request's answer comes in
    // last; it must neither reach its old handlers nor add to the new results.
    gate->open();
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); }, std::chrono::seconds(60)))
        << "the requests did not end";
    pump();
    EXPECT_FALSE(cancelled.ended());
    EXPECT_TRUE(cancelled.pages.empty());
    EXPECT_EQ(restarted.finished, 1);
    EXPECT_EQ(describe(restarted.hits()), std::vector<std::string>{"placemark Place 2"});
}

// A handler may start its own search again, whether it hears a page, the
// end or an error: the new start runs on its own, and the old one leads
// nowhere (no page 2 of it is fetched).
TEST_F(ServerSearch, AHandlerMayStartItsSearchAgain) {
    struct Case {
        std::string name;
        Reply first;
        bool fromFinished;
    };
    // Each case restarts from a different call. The first reply links to a page 2 on purpose: once
    // the handler has started anew, that link belongs to the old start and must not be followed.
    const Case cases[] = {
        {"on a page", Reply{.body = page({placemark(1)}, "/api/locations/7/search?page=2")}, false},
        {"on the end", Reply{.body = page({placemark(1)})}, true},
        {"on an error", Reply{.status = 404, .body = R"({"detail": "Not found."})"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.replySequence("GET", "/api/locations/7/search", {c.first, Reply{.body = page({placemark(2)})}});
        const std::size_t before = server.requestCount();
        auto search = std::make_shared<OVSearch>(request("x", 200, "7"));
        Outcome first, second;
        // Reached through a reference to the search, which lives outside the handlers; capturing
        // the shared pointer by value would make the search own itself through its handler.
        const auto again = [&] { search->startWithCompletionHandler(second.completion(), second.finishedHandler()); };
        search->startWithCompletionHandler(
            [&](const OVSearch::Hits& hits, const foundation::ErrorPtr& error) {
                // The first outcome is recorded before the restart, so what the old start reported
                // stays apart from what the new one will report.
                first.completion()(hits, error);
                if (!c.fromFinished) again();
            },
            [&] {
                ++first.finished;
                if (c.fromFinished) again();
            });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return second.ended(); }));
        pump();
        // The old start is heard exactly once, with either a page or an error. Its finished call
        // comes only in the case that restarts from there.
        EXPECT_EQ(first.pages.size() + first.errors.size(), 1u);
        EXPECT_EQ(first.finished, c.fromFinished ? 1 : 0);
        EXPECT_EQ(second.finished, 1);
        EXPECT_EQ(describe(second.hits()), std::vector<std::string>{"placemark Place 2"});
        // One request for each start; a third would mean that the old page's link had been
        // followed after all.
        EXPECT_EQ(server.requestCount() - before, 2u);
        EXPECT_FALSE(search->isSearching());
    }
}

} // namespace
