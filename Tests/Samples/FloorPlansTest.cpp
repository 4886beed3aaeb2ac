/*
 * Runs the sample floor plan and a larger generated building through the SVG reader and checks
 * what comes out. SVG text from the generators reaches the reader either through the stored sample
 * file or straight from memory, and the resulting layers are compared with a recorded dump, with
 * the floor's own wall lines or with the generator's counts. The fixture captures the reader's
 * messages, so skipped input shows up too. In recording mode two tests rewrite their expected
 * files before comparing against them.
 */
#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Layers/TextLayer.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/FloorPlans/SampleFloorPlan.h"
#include "Samples/FloorPlans/SyntheticBuilding.h"
#include "Tests/Support/LayerTreeDump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace samples;

namespace {

std::filesystem::path besideThisFile(const std::string& relative) {
    return std::filesystem::path(__FILE__).parent_path() / relative;
}

// Binary mode keeps line endings as stored, so the comparison is byte for byte. A file that cannot
// be opened gives an empty string, and shows up as a mismatch.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only the exact value "1" turns recording on; unset or anything else leaves the stored files
// untouched.
bool recording() {
    const char* flag = std::getenv("ORVANE_RECORD_SNAPSHOTS");
    return flag && std::string(flag) == "1";
}

// Keeps the reader's messages.
class CapturedLog : public SVGLog {
public:
    std::vector<std::string> messages;

protected:
    void write(const std::string& message) override { messages.push_back(message); }
};

class FloorPlans : public ::testing::Test {
protected:
    // Made anew for each test, as GoogleTest builds a fresh fixture every time, so messages never
    // carry over. The unchecked cast in log() relies on this scope holding a CapturedLog.
    SVGLog::Scope logScope_{std::make_shared<CapturedLog>()};
    CapturedLog& log() { return static_cast<CapturedLog&>(*logScope_); }
};

TEST_F(FloorPlans, SampleFloorFileIsTheGeneratorsOutput) {
    const auto path = besideThisFile("../../Samples/FloorPlans/sample-floor.svg");
    const std::string generated = SampleFloorPlan::svg(SampleFloor::standard(), SampleEditorService::UnitsPerMeter);
    // The temporary stream closes at the end of this statement, so the read below sees the whole
    // file.
    if (recording()) std::ofstream(path, std::ios::binary) << generated;
    EXPECT_EQ(contentsOf(path), generated) << "regenerate with ORVANE_RECORD_SNAPSHOTS=1";
}

TEST_F(FloorPlans, SampleFloorReadsIntoItsLayerTree) {
    // Reads the stored file, not fresh generator output: when recording after a generator change,
    // the test above has to run first, or the dump describes the old plan.
    const auto document =
        OV_SVGDocument::documentWithContentsOfFile(besideThisFile("../../Samples/FloorPlans/sample-floor.svg"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->title(), "Sample floor");
    const std::string dump = testsupport::layerTreeDump(*document->layerTree());
    const auto expectedPath = besideThisFile("sample-floor.layers.txt");
    if (recording()) std::ofstream(expectedPath, std::ios::binary) << dump;
    EXPECT_EQ(dump, contentsOf(expectedPath)) << "re-record with ORVANE_RECORD_SNAPSHOTS=1";
    // The style element's "type" is the only thing the plan holds that the
    // reader skips.
    EXPECT_EQ(log().messages,
              (std::vector<std::string>{"Skipped attribute type of style: the floor-plan reader does not use it."}));
    for (const auto& label : document->layerWithIdentifier("labels")->sublayers())
        EXPECT_GT(label->frame().size.width, 0) << std::dynamic_pointer_cast<ui::TextLayer>(label)->string();
}

TEST_F(FloorPlans, SampleFloorWallsAreTheSimulatorsWalls) {
    const SampleFloor floor = SampleFloor::standard();
    const auto document = OV_SVGDocument::documentWithData(
        foundation::Data::fromString(SampleFloorPlan::svg(floor, SampleEditorService::UnitsPerMeter)));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->width(), floor.width() * SampleEditorService::UnitsPerMeter);
    const auto walls = document->layerWithIdentifier("walls");
    // Walls are matched by index, so the reader must keep the generator's order as well as the
    // count.
    ASSERT_EQ(walls->sublayers().size(), floor.walls().size());
    for (std::size_t i = 0; i < floor.walls().size(); ++i) {
        const auto shape = std::dynamic_pointer_cast<ui::ShapeLayer>(walls->sublayers()[i]);
        const auto& elements = shape->path()->elements();
        ASSERT_EQ(elements.size(), 2u);
        // Back to map units: the frames of the shape and of its group.
        const graphics::Point origin{shape->frame().minX() + walls->frame().minX(),
                                     shape->frame().minY() + walls->frame().minY()};
        // For example, a path point at x 5 in a shape at 20 within a group at 100 stands at 125.
        // The comparisons are exact, with no tolerance for rounding.
        const LKLine& wall = floor.walls()[i];
        EXPECT_EQ(elements[0].points[0].x + origin.x, wall.a.x * SampleEditorService::UnitsPerMeter);
        EXPECT_EQ(elements[0].points[0].y + origin.y, wall.a.y * SampleEditorService::UnitsPerMeter);
        EXPECT_EQ(elements[1].points[0].x + origin.x, wall.b.x * SampleEditorService::UnitsPerMeter);
        EXPECT_EQ(elements[1].points[0].y + origin.y, wall.b.y * SampleEditorService::UnitsPerMeter);
    }
}

TEST_F(FloorPlans, SyntheticBuildingReadsWhole) {
    // The frame check below repeats these numbers, 3 for the height and 8 for the width; change
    // them together.
    const SyntheticBuilding::Options options{3, 8};
    const auto document =
        OV_SVGDocument::documentWithData(foundation::Data::fromString(SyntheticBuilding::svg(options)));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(log().messages,
              (std::vector<std::string>{"Skipped attribute type of style: the floor-plan reader does not use it."}));
    const auto tree = document->layerTree();
    std::size_t layers = 0;
    // Counts one per element visited: a document of 100 elements must give 95 visits.
    document->applyAggregator([&](OV_SVGElement&) { ++layers; });
    // Every element but title, description, defs and style is layered.
    EXPECT_EQ(layers + 1 + 4, SyntheticBuilding::elementCount(options));
    EXPECT_EQ(document->layerWithIdentifier("rooms")->sublayers().size(), SyntheticBuilding::roomCount(options));
    EXPECT_EQ(document->layerWithIdentifier("labels")->sublayers().size(), SyntheticBuilding::roomCount(options));
    // The row height of 190 is written out here, so three rows make 570; a new height in the
    // generator needs the same change here.
    EXPECT_EQ(tree->frame(), graphics::Rect(0, 0, 8 * SyntheticBuilding::roomWidth, 3 * 190));
    for (const auto& room : document->layerWithIdentifier("rooms")->sublayers())
        EXPECT_TRUE(std::dynamic_pointer_cast<ui::ShapeLayer>(room)->path().has_value()) << room->name();
}

} // namespace
