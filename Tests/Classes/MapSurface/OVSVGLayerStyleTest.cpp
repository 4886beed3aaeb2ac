/*
 * Checks how a floor plan layer's style is filled, scaled by zoom level and stored. A style starts
 * with defaults or takes its values from a shape layer; building its limitations then gives it
 * sixteen records, one per zoom level, and choosing a level picks the record its flags and line
 * width scale are read from. The order matters: without a build and a choice, widths read as zero.
 * Further tests send a style through a keyed archive, feed it malformed values, and load textures
 * from a scratch bundle while a capturing logger counts the complaints.
 */
#include "Classes/MapSurface/OVSVGLayerStyle.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/MapSurface/OVHillCurve.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Tests/Support/ScratchResourceBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace {

using graphics::Color;

// Keeps the text of every log record it receives.
class CaptureLogger : public foundation::Object, public OVLoggerProtocol {
public:
    // Locks because records are queued and may arrive on another thread than the one that reads
    // them.
    void logMessage(const OVLogMessagePtr& message) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(message->message());
    }
    OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
    void setLogLevel(OVLogLevel) override {}
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

    // The wait comes before the lock: logMessage takes the same mutex, so holding it while waiting
    // for queued records could keep them from ever being delivered.
    std::vector<std::string> messages() {
        OVLog::loggers(); // waits for the records queued so far
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

constexpr graphics::Size kViewport{320, 480};

std::shared_ptr<OVSVGLayerStyle> builtStyle(graphics::Size viewport = kViewport) {
    auto style = OVSVGLayerStyle::style();
    style->buildLimitationsForName("rooms", 10, 400, viewport);
    return style;
}

TEST(OVSVGLayerStyle, Defaults) {
    const auto style = OVSVGLayerStyle::style();
    EXPECT_EQ(style->edgeAntialiasingMask(), 15u);
    EXPECT_EQ(style->backgroundColor(), Color::clear());
    EXPECT_EQ(style->borderColor(), Color::white());
    EXPECT_EQ(style->shadowColor(), Color::white());
    EXPECT_EQ(style->fillColor(), Color::white());
    EXPECT_EQ(style->strokeColor(), std::nullopt);
    EXPECT_EQ(style->opacity(), 1.0f);
    EXPECT_TRUE(style->shouldRasterize());
    EXPECT_EQ(style->shadowOffset(), (graphics::Size{0, -1.5}));
    EXPECT_EQ(style->shadowRadius(), 3);
    EXPECT_EQ(style->fillRule(), "non-zero");
    EXPECT_EQ(style->strokeEnd(), 1);
    EXPECT_EQ(style->miterLimit(), 10);
    EXPECT_EQ(style->zoomLevel(), 0);
    // Before any build: no record, so no line width and every flag off.
    style->setLineWidth(4);
    // The width reads as the stored width times the chosen record's scale; with no record the
    // scale is 0, so 4 reads as 0.
    EXPECT_EQ(style->lineWidth(), 0);
    style->setLineWidthScale(2);
    // The setter writes into the chosen record, so without one the value is dropped.
    EXPECT_EQ(style->lineWidthScale(), 0);
    EXPECT_FALSE(style->layerIsDisabled() || style->textureIsDisabled() || style->shadowIsDisabled() ||
                 style->strokeIsDisabled() || style->fillIsDisabled() || style->opacityIsDisabled());
    style->setZoomLevel(3);
    // With no records there is nothing to choose, and the level reads -1 rather than the 0 of a
    // fresh style.
    EXPECT_EQ(style->zoomLevel(), -1);
}

// Caps and joins come out as numbers: butt 0, round join 1, square and bevel 2. The shadow's
// opacity is both kept and folded into its colour's alpha, and the shadow offset reads as half the
// layer's, {4, -6} as {2, -3}.
TEST(OVSVGLayerStyle, CopiedFromAShapeLayer) {
    auto layer = std::make_shared<ui::ShapeLayer>();
    layer->setFillColor(Color::red());
    layer->setStrokeColor(Color::blue());
    layer->setLineWidth(3);
    layer->setLineCap(graphics::LineCap::Square);
    layer->setLineJoin(graphics::LineJoin::Bevel);
    layer->setMiterLimit(4);
    layer->setFillRule(graphics::FillRule::EvenOdd);
    layer->setShadowColor(Color::green());
    layer->setShadowOpacity(0.5);
    layer->setShadowOffset({4, -6});
    layer->setShadowRadius(7);
    layer->setOpacity(0.75);
    layer->setLineDashPattern({2, 1});
    const auto style = OVSVGLayerStyle::fromCAShapeLayer(layer);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->fillColor(), Color::red());
    EXPECT_EQ(style->strokeColor(), Color::blue());
    EXPECT_EQ(style->lineCap(), 2);
    EXPECT_EQ(style->lineJoin(), 2);
    EXPECT_EQ(style->miterLimit(), 4);
    EXPECT_EQ(style->fillRule(), "even-odd");
    EXPECT_EQ(style->shadowColor(), Color::green().withAlpha(0.5));
    EXPECT_EQ(style->shadowOpacity(), 0.5f);
    EXPECT_EQ(style->shadowOffset(), (graphics::Size{2, -3}));
    EXPECT_EQ(style->shadowRadius(), 7);
    EXPECT_EQ(style->opacity(), 0.75f);
    EXPECT_EQ(style->lineDashPattern(), (std::vector<double>{2, 1}));
    EXPECT_EQ(style->fillImagePath(), std::nullopt);
    EXPECT_EQ(OVSVGLayerStyle::fromCAShapeLayer(nullptr), nullptr);

    // The layer is changed and copied again to reach other cap and join values; the style made
    // earlier is not looked at any more.
    layer->setLineJoin(graphics::LineJoin::Round);
    layer->setLineCap(graphics::LineCap::Butt);
    EXPECT_EQ(OVSVGLayerStyle::fromCAShapeLayer(layer)->lineJoin(), 1);
    EXPECT_EQ(OVSVGLayerStyle::fromCAShapeLayer(layer)->lineCap(), 0);
}

// One side of zero is enough, though the diagonal of such a viewport is not zero. All sixteen
// records are still built, so a level can be chosen; each disables the layer and has a scale of 0,
// and the texture flag stays off even above level 1.
TEST(OVSVGLayerStyle, EmptyViewportDisablesEveryLevel) {
    for (graphics::Size viewport : {graphics::Size{0, 480}, graphics::Size{320, 0}}) {
        const auto style = builtStyle(viewport);
        ASSERT_EQ(style->limitations().size(), 16u);
        for (const auto& record : style->limitations()) {
            EXPECT_TRUE(record->layerIsDisabled());
            EXPECT_FALSE(record->textureIsDisabled());
            EXPECT_EQ(record->lineWidthScale(), 0);
        }
    }
}

TEST(OVSVGLayerStyle, RecordsPerLevel) {
    const auto style = builtStyle();
    // Taken over twice the viewport: hypot(640, 960), about 1153.8.
    const double diagonal = std::hypot(2 * kViewport.width, 2 * kViewport.height);
    for (std::int32_t level = 0; level < 16; ++level) {
        const auto& record = style->limitations()[static_cast<std::size_t>(level)];
        EXPECT_FALSE(record->layerIsDisabled());
        EXPECT_EQ(record->textureIsDisabled(), level > 1) << level;
        // The scale is the hill curve's value times 10 over the diagonal, but at least 0.6, so it
        // leaves that floor once the curve passes about 69.2. The comparison is exact: a tidier
        // form of the same formula may round differently and fail.
        EXPECT_EQ(record->lineWidthScale(), std::max(0.6, 1 / (diagonal / (OV_rhill2d(level) * 10)))) << level;
        EXPECT_FALSE(record->shadowIsDisabled() || record->strokeIsDisabled() || record->fillIsDisabled() ||
                     record->opacityIsDisabled());
    }
    // The two ends show that the levels reach both sides of the floor; otherwise the loop could
    // pass with one branch never taken.
    EXPECT_EQ(style->limitations()[0]->lineWidthScale(), 0.6);
    EXPECT_GT(style->limitations()[15]->lineWidthScale(), 0.6);
}

TEST(OVSVGLayerStyle, ZoomLevelChoosesARecord) {
    const auto style = builtStyle();
    style->setLineWidth(2);
    struct Case {
        std::int32_t level, chosen;
    };
    // Levels outside 0 to 15 take the last record, negative ones included: 16, 40 and -1 all give
    // 15.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{15, 15}, Case{16, 15}, Case{40, 15}, Case{-1, 15}}) {
        style->setZoomLevel(c.level);
        EXPECT_EQ(style->zoomLevel(), c.chosen) << c.level;
        EXPECT_EQ(style->lineWidthScale(), style->limitations()[static_cast<std::size_t>(c.chosen)]->lineWidthScale());
        EXPECT_EQ(style->textureIsDisabled(), c.chosen > 1);
    }
    style->setZoomLevel(0);
    // Changes record 0 itself, not a copy held by the style, so the width becomes 2 * 1.5 = 3 and
    // the list shows the new scale.
    style->setLineWidthScale(1.5);
    EXPECT_EQ(style->lineWidth(), 3);
    EXPECT_EQ(style->limitations()[0]->lineWidthScale(), 1.5);
    // A rebuild keeps the chosen record until the next choice.
    const auto chosen = style->limitations()[0];
    // The empty viewport makes every new record disabled with a scale of 0, so an enabled layer
    // and a scale of 1.5 can only come from the old record. Choosing level 0 again, though the
    // level is the same, switches to the new one.
    style->buildLimitationsForName("rooms", 10, 400, {0, 0});
    EXPECT_FALSE(style->layerIsDisabled());
    EXPECT_EQ(style->lineWidthScale(), 1.5);
    style->setZoomLevel(0);
    EXPECT_TRUE(style->layerIsDisabled());
}

TEST(OVSVGLayerStyle, ArchiveKeepsSinglePrecisionAndTheStoredValues) {
    auto style = builtStyle();
    style->setLineWidth(0.1);
    style->setShadowOffset({4, -6});
    style->setStrokeColor(Color::blue());
    style->setFillImagePath("carpet");
    style->setLineCap(1);
    // Any level but 0 would do: it lets the 0 read back below show that the choice was lost.
    style->setZoomLevel(5);
    const auto data = foundation::KeyedArchiver::archivedDataWithRootObject(*style);
    ASSERT_TRUE(data);
    // The archive holds the offset as it was set. Had it held the halved value, reading it back
    // would halve it twice and give {1, -1.5}.
    EXPECT_NE(data->toString().find("\"{4, -6}\""), std::string::npos) << data->toString();

    foundation::ErrorPtr error;
    const auto back = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVSVGLayerStyle>(*data, &error);
    ASSERT_NE(back, nullptr) << (error ? error->description() : "");
    EXPECT_EQ(back->shadowOffset(), (graphics::Size{2, -3}));
    EXPECT_EQ(back->strokeColor(), Color::blue());
    EXPECT_EQ(back->backgroundColor(), Color::clear());
    EXPECT_EQ(back->fillImagePath(), "carpet");
    EXPECT_EQ(back->strokeImagePath(), std::nullopt);
    EXPECT_EQ(back->lineCap(), 1);
    EXPECT_EQ(back->fillRule(), "non-zero");
    EXPECT_EQ(back->zoomLevel(), 0) << "not archived";
    EXPECT_TRUE(back->limitations().empty());
    EXPECT_EQ(back->fillPatternColor(), nullptr);
    // The unarchived style has no records, so its width would read 0. Building, choosing a level
    // and setting the scale to 1 leaves the stored width alone to be compared; 0.1 went through
    // single precision and comes back slightly larger.
    back->buildLimitationsForName("rooms", 10, 400, kViewport);
    back->setZoomLevel(0);
    back->setLineWidthScale(1);
    EXPECT_EQ(back->lineWidth(), static_cast<double>(0.1f)) << "0.100000001490116, not 0.1";
    EXPECT_NE(back->lineWidth(), 0.1);
}

// A bad value does not fail the whole archive. Cap 7 and join -1 lie outside their ranges and
// become 0, an offset that does not parse becomes zero, and colour components are brought into 0
// to 1: 5 to 1, -1 to 0 and NaN to 0.
TEST(OVSVGLayerStyle, HostileArchivesReadSafely) {
    const auto data = foundation::Data::fromString(
        R"({"$archiver":"OrvaneKeyedArchive","$version":1,"$top":{"root":{"$class":"OVSVGLayerStyle","$keys":{)"
        R"("lineCap":7,"lineJoin":-1,"shadowOffset":"{nan","fillColor":{"$class":"Color","$keys":)"
        R"({"red":5.0,"green":-1.0,"blue":{"$double":"nan"},"alpha":1.0}}}}}})");
    foundation::ErrorPtr error;
    const auto style = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVSVGLayerStyle>(data, &error);
    ASSERT_NE(style, nullptr) << (error ? error->description() : "");
    EXPECT_EQ(style->lineCap(), 0);
    EXPECT_EQ(style->lineJoin(), 0);
    EXPECT_EQ(style->shadowOffset(), (graphics::Size{0, 0}));
    EXPECT_EQ(style->fillColor(), Color::rgba(1, 0, 0, 1));
}

class LayerStyleTextures : public testsupport::ScratchResourceBundleTest {
protected:
    void SetUp() override {
        ScratchResourceBundleTest::SetUp();
        OVLog::setLoggers({capture_});
        // The two images lie on either side of the limit of 150 pixels: one is exactly at it, the
        // other a single pixel over in width only. The limit counts pixels, not points, or 151
        // pixels at double scale would pass.
        writeImage(file("Tile@2x.png"), 150, 150, 2);
        writeImage(file("Wide@2x.png"), 151, 10, 2);
    }

    static std::shared_ptr<ui::ShapeLayer> layerWithTextures(std::map<std::string, std::string> style) {
        auto layer = std::make_shared<ui::ShapeLayer>();
        layer->setStyle(std::move(style));
        return layer;
    }

    // As members, the scopes exist before SetUp installs the logger and outlast the test's body.
    OVResources::Library::Scope library_;
    OVLog::Scope logFacility_;
    std::shared_ptr<CaptureLogger> capture_ = std::make_shared<CaptureLogger>();
};

TEST_F(LayerStyleTextures, TexturesThatCannotBeLoadedAreLeftOut) {
    const auto tiled = OVSVGLayerStyle::fromCAShapeLayer(layerWithTextures({{"fill-texture", "Tile"}}));
    EXPECT_EQ(tiled->fillImagePath(), "Tile");
    EXPECT_NE(tiled->fillPatternColor(), nullptr);

    std::shared_ptr<OVSVGLayerStyle> wide, missing;
    ASSERT_NO_THROW(wide = OVSVGLayerStyle::fromCAShapeLayer(
                        layerWithTextures({{"fill-texture", "Wide"}, {"stroke-texture", "Wide"}})));
    // The path is kept although the image was refused, so a later build tries it again.
    EXPECT_EQ(wide->fillImagePath(), "Wide");
    EXPECT_EQ(wide->fillPatternColor(), nullptr);
    EXPECT_EQ(wide->strokePatternColor(), nullptr);
    ASSERT_NO_THROW(wide->buildLimitationsForName("rooms", 10, 400, kViewport));
    EXPECT_EQ(wide->fillPatternColor(), nullptr);

    ASSERT_NO_THROW(missing = OVSVGLayerStyle::fromCAShapeLayer(layerWithTextures({{"stroke-texture", "Missing"}})));
    EXPECT_EQ(missing->strokeImagePath(), "Missing");
    EXPECT_EQ(missing->strokePatternColor(), nullptr);

    const auto messages = capture_->messages();
    // Four: the fill and the stroke are each tried once when the layer is copied and once more by
    // the build. The missing texture's style is never built, so its message comes once.
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Image for map texture \"Wide\" is larger than 150 pixels in width or height."),
              4);
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Map texture \"Missing\" is missing; the floor plan is drawn without it."),
              1);
}

TEST_F(LayerStyleTextures, EmptyFillTextureSetsNone) {
    const auto style = OVSVGLayerStyle::fromCAShapeLayer(layerWithTextures({{"fill-texture", ""}}));
    EXPECT_EQ(style->fillImagePath(), std::nullopt);
    EXPECT_EQ(style->fillPatternColor(), nullptr);
    const auto stroke = OVSVGLayerStyle::fromCAShapeLayer(layerWithTextures({{"stroke-texture", ""}}));
    EXPECT_EQ(stroke->strokeImagePath(), "");
    // Reading the messages waits for the queue first, so an empty list means nothing was logged
    // rather than not yet delivered.
    EXPECT_TRUE(capture_->messages().empty());
}

TEST_F(LayerStyleTextures, RecordsReloadTextures) {
    auto style = OVSVGLayerStyle::fromCAShapeLayer(layerWithTextures({{"fill-texture", "Tile"}}));
    // Clears only the loaded pattern; the image path stays, and the build loads the pattern from
    // it again.
    style->setFillPatternColor(nullptr);
    style->buildLimitationsForName("rooms", 10, 400, kViewport);
    EXPECT_NE(style->fillPatternColor(), nullptr);
}

} // namespace
