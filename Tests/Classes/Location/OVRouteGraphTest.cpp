/*
 * Turns small routing documents into engine graphs and checks their nodes, segments and
 * cross-references, then fetches documents from a local HTTP server. Nodes are a flat list of x
 * and y values, and segments a flat list of node index pairs. Building divides coordinates by the
 * units per metre, and the helpers read the resulting C arrays back. The fetching tests run the
 * main loop until either the success or the failure block has been called.
 */
#include "Classes/Location/OVRouteGraph.h"
#include "Classes/Core/Logging/OVLog.h"
#include "EmbeddedLibs/DuzadoveZev/LKGraph.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

using foundation::JSON;

namespace {

using GraphPtr = OVLKGraphPtr;

OVEditorKeyPtr mapKey() { return OVEditorKey::keyForMap("m1", "app-1"); }

// The returned pointer takes ownership of the raw graph, which has to outlive the temporary route
// graph it came from. At the default of 16 units per metre, 160 becomes 10 m.
GraphPtr build(const JSON& document, double unitsPerMeter = 16) {
    return GraphPtr(OVRouteGraph(document, mapKey()).createLKGraphWithUnitsPerMeter(unitsPerMeter));
}

JSON routing(JSON nodes, JSON segments) {
    return {{"data", {{"graph", {{"nodes", std::move(nodes)}, {"segments", std::move(segments)}}}}}};
}

// Lists the segment numbers a node holds, in stored order. The node must exist, since
// utarray_eltptr gives null past the end and the result is used unchecked.
std::vector<int> segmentsOfNode(const LKGraph& graph, unsigned node) {
    const auto* n = static_cast<const LKNode*>(utarray_eltptr(graph.nodes, node));
    std::vector<int> list;
    for (unsigned i = 0; i < utarray_len(n->segments); ++i)
        list.push_back(*static_cast<int*>(utarray_eltptr(n->segments, i)));
    return list;
}

// The reference points into the graph's own array, so it is valid only while the graph lives.
const LKSegment& segmentAt(const LKGraph& graph, unsigned index) {
    return *static_cast<const LKSegment*>(utarray_eltptr(graph.segments, index));
}

// Keeps errors of the default domain only, so that other log output cannot upset the exact
// comparisons.
std::vector<std::string> errorTexts(const testsupport::LogCapture& log) {
    std::vector<std::string> texts;
    for (const auto& message : log.messages())
        if (message->level() == OVLogLevelError && message->domain() == std::string(OVDefaultLoggerDomain))
            texts.push_back(message->message());
    return texts;
}

// Six numbers make three nodes, and 160 / 16 and 80 / 16 give lengths of 10 and 5. The middle node
// belongs to both segments and so lists both.
TEST(OVRouteGraph, BuildsNodesAndSegmentsInMetres) {
    auto graph = build(routing({0, 0, 160, 0, 160, 80}, {0, 1, 1, 2}));
    ASSERT_EQ(utarray_len(graph->nodes), 3u);
    const auto* node1 = static_cast<const LKNode*>(utarray_eltptr(graph->nodes, 1));
    EXPECT_EQ(node1->index, 1);
    EXPECT_DOUBLE_EQ(node1->point.x, 10);
    EXPECT_DOUBLE_EQ(node1->point.y, 0);
    ASSERT_EQ(utarray_len(graph->segments), 2u);
    const LKSegment& first = segmentAt(*graph, 0);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.nodeA, 0);
    EXPECT_EQ(first.nodeB, 1);
    EXPECT_DOUBLE_EQ(first.length, 10);
    EXPECT_DOUBLE_EQ(segmentAt(*graph, 1).length, 5);
    EXPECT_DOUBLE_EQ(segmentAt(*graph, 1).pointB.y, 5);
    EXPECT_EQ(segmentsOfNode(*graph, 0), std::vector<int>{0});
    EXPECT_EQ(segmentsOfNode(*graph, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(segmentsOfNode(*graph, 2), std::vector<int>{1});
}

// Bad parts are dropped or read as 0 while the rest is kept. Of five node numbers the last has no
// partner and is ignored, leaving two nodes; text in place of a number becomes 0 without shifting
// its neighbours.
TEST(OVRouteGraph, MalformedDocumentsGiveEmptyOrPartialGraphs) {
    struct Case {
        const char* name;
        JSON document;
        unsigned nodes, segments;
        double firstX;
    };
    const Case cases[] = {
        {"no data", JSON::object(), 0, 0, 0},
        {"graph not an object", {{"data", {{"graph", JSON::array()}}}}, 0, 0, 0},
        {"odd trailing node element", routing({16, 0, 32, 0, 48}, JSON::array()), 2, 0, 1},
        {"node element as text reads 0", routing({"16", 0, 32, 0}, {0, 1}), 2, 1, 0},
        {"segments not an array", routing({16, 0, 32, 0}, "0,1"), 2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto graph = build(c.document);
        EXPECT_EQ(utarray_len(graph->nodes), c.nodes);
        EXPECT_EQ(utarray_len(graph->segments), c.segments);
        // An empty graph has no first node to look at.
        if (c.nodes) {
            EXPECT_DOUBLE_EQ(static_cast<const LKNode*>(utarray_eltptr(graph->nodes, 0))->point.x, c.firstX);
        }
    }
}

// An index that is too high, negative or too large for an integer counts as a missing node; the
// pair then leaves no segment and no entry in either node.
TEST(OVRouteGraph, PairsNamingMissingNodesAreLoggedAndSkipped) {
    struct Case {
        const char* name;
        JSON segments;
        const char* error;
    };
    const Case cases[] = {
        {"node b beyond the nodes", {0, 5}, "we expect node b to not be nil"},
        {"negative node a", {-1, 0}, "we expect node a to not be nil"},
        {"huge node a", {1e30, 0}, "we expect node a to not be nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and before building, so it holds the messages of that case
        // alone.
        testsupport::LogCapture log;
        auto graph = build(routing({0, 0, 160, 0}, c.segments));
        EXPECT_EQ(utarray_len(graph->segments), 0u);
        EXPECT_TRUE(segmentsOfNode(*graph, 0).empty());
        EXPECT_TRUE(segmentsOfNode(*graph, 1).empty());
        EXPECT_EQ(errorTexts(log), std::vector<std::string>{c.error});
    }
}

// A segment's number must equal its place in the array. With the second pair skipped, (1,2)
// becomes 1 and not 2, and (2,3) becomes 2.
TEST(OVRouteGraph, SegmentsAfterASkippedPairAreNumberedByPosition) {
    testsupport::LogCapture log;
    // Pairs: (0,1) good, (0,9) bad, (1,2) good, (2,3) good.
    auto graph = build(routing({0, 0, 160, 0, 160, 160, 0, 160}, {0, 1, 0, 9, 1, 2, 2, 3}));
    ASSERT_EQ(utarray_len(graph->segments), 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(segmentAt(*graph, i).index, static_cast<int>(i));
    EXPECT_EQ(segmentAt(*graph, 1).nodeA, 1);
    EXPECT_EQ(segmentAt(*graph, 2).nodeB, 3);
    EXPECT_EQ(segmentsOfNode(*graph, 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(segmentsOfNode(*graph, 3), std::vector<int>{2});
    // The engine finds each segment through the numbers the nodes list.
    LKPoint projected{};
    // The point (5, 9.5) in metres is 9.5 from segment 0, 5 from segment 1 and 0.5 from segment 2,
    // which runs along y = 10.
    LKSegment nearest = LKGraphNearestSegment(graph.get(), 5, 9.5, &projected, nullptr, nullptr);
    EXPECT_EQ(nearest.index, 2);
    EXPECT_EQ(errorTexts(log).size(), 1u);
}

class RouteGraphFetching : public ::testing::Test, protected testsupport::EditorServiceFixture {};

// The identifiers hold a space, a slash and a question mark. Unescaped, the slash would split the
// path and the question mark would start a query.
TEST_F(RouteGraphFetching, IdentifiersGoIntoThePathAsSingleSegments) {
    const JSON document = routing({0, 0, 160, 0}, {0, 1});
    server.reply("GET", "/api/locations/mall%201/maps/floor%2F2%3F/routing",
                 testsupport::Reply{.body = document.dump()});
    auto key = OVEditorKey::keyForMap("floor/2?", "mall 1");
    OVRouteGraphPtr received;
    // Both blocks set this, so a failed request ends the wait at once and then shows up as a
    // missing graph.
    bool done = false;
    auto operation = OVRouteGraph::getGraphForMapKey(
        key, [&](const OVRouteGraphPtr& graph) { received = graph, done = true; },
        [&](const foundation::ErrorPtr&) { done = true; });
    ASSERT_TRUE(operation);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }));
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->mapKey()->isEqualToKey(key));
    EXPECT_EQ(received->JSON(), document);
    EXPECT_EQ(server.requests().back().query, "");
}

TEST_F(RouteGraphFetching, ServerErrorsReachTheFailureBlock) {
    server.reply("GET", "/api/locations/app-1/maps/m1/routing",
                 testsupport::Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    foundation::ErrorPtr error;
    bool done = false;
    // The returned operation is not kept, and the failure block still has to run. Success also
    // ends the wait, but leaves the error null and so fails the check.
    OVRouteGraph::getGraphForMapKey(
        mapKey(), [&](const OVRouteGraphPtr&) { done = true; },
        [&](const foundation::ErrorPtr& e) { error = e, done = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }));
    EXPECT_TRUE(error);
}

} // namespace
