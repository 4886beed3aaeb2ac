// What one layout pass of the annotation layer costs: placemark markers
// spread over a 4000 × 4000 map, laid out in a phone-sized viewport at
// three zoom scales (the whole map, a quarter of it, one room), and a pan
// that alternates the viewport between two positions one screen width
// apart. Each pass culls to the viewport, sorts out zoom ranges, runs
// collision detection, restores or caches views and fades them; the views
// are made in a first pass outside the measurement.

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVPlacemarkAnnotationView.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/Layer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kMapSide = 4000;
constexpr double kWidth = 375;
constexpr double kHeight = 667;

class Surface : public OVAnnotationManagerViewDelegate {
public:
    explicit Surface(double scale) : scale_(scale) {
        viewport->addSubview(content);
        content->setTransform(graphics::AffineTransform::makeScale(scale, scale));
        content->setCenter({kMapSide / 2 * scale, kMapSide / 2 * scale});
    }
    ui::ViewPtr viewportForAnnotationManager(OVAnnotationManager&) override { return viewport; }
    graphics::AffineTransform contentTransformForAnnotationManager(OVAnnotationManager&) override {
        return graphics::AffineTransform::makeScale(scale_, scale_);
    }
    double zoomLevelForAnnotationManager(OVAnnotationManager&) override { return 18 + std::log2(scale_); }
    void annotationView(const std::shared_ptr<OVAnnotationView>&, OVAnnotationViewDragState,
                        OVAnnotationViewDragState) override {}

    ui::ViewPtr viewport = std::make_shared<ui::View>(graphics::Rect{0, 0, kWidth, kHeight});
    ui::ViewPtr content = std::make_shared<ui::View>(graphics::Rect{0, 0, kMapSide, kMapSide});

private:
    double scale_;
};

class Markers : public OVAnnotationManagerDelegate {
public:
    OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager& manager,
                                                           const OVAnnotationPtr& annotation) override {
        if (auto view = manager.dequeueReusableAnnotationViewWithIdentifier("OVPlacemark")) return view;
        auto view = std::make_shared<OVPlacemarkAnnotationView>(annotation, "OVPlacemark");
        view->setAnimates(false);
        return view;
    }
    bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager&) override { return true; }
};

struct Scene {
    Scene(int count, double scale) : surface(std::make_shared<Surface>(scale)) {
        std::mt19937 random(20261213);
        std::uniform_real_distribution<double> coordinate(0, kMapSide);
        auto mapKey = OVEditorKey::keyForMap("map-1", "venue");
        std::vector<OVAnnotationPtr> placemarks;
        for (int i = 0; i < count; ++i) {
            auto placemark =
                std::make_shared<OVPlacemark>(mapKey, graphics::Point{coordinate(random), coordinate(random)});
            placemark->setKey(OVEditorKey::keyForPlacemark("p" + std::to_string(i), mapKey));
            placemark->setName(i % 3 ? "Shop " + std::to_string(i) : "Gate " + std::to_string(i % 40));
            placemark->setType("atm");
            placemark->setCollides(true);
            placemark->setZPosition(i % 4);
            placemarks.push_back(placemark);
        }
        surface->content->addSubview(manager);
        manager->setFrame({0, 0, kMapSide, kMapSide});
        manager->setDelegate(markers);
        manager->setAnnotationViewDelegate(surface);
        manager->addAnnotations(placemarks);
        // Views for everything on screen, and a pass with nothing new.
        manager->layoutSubviews();
        manager->layoutSubviews();
    }

    OVLog::Scope log; // no loggers
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    ui::Layer::EngineScope engineScope{engine};
    std::shared_ptr<Surface> surface;
    std::shared_ptr<Markers> markers = std::make_shared<Markers>();
    OVAnnotationManagerPtr manager = std::make_shared<OVAnnotationManager>(OVEditorKey::keyWithIdentifier("map-1"));
};

// Scales: 0.1 shows the whole map, 0.5 a quarter of it, 2 one room.
void BM_AnnotationLayoutPass(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(1)) / 10;
    Scene scene(static_cast<int>(state.range(0)), scale);
    // The viewport over the middle of the map.
    const double side = kMapSide * scale;
    scene.surface->viewport->setBounds(
        {std::max(0.0, (side - kWidth) / 2), std::max(0.0, (side - kHeight) / 2), kWidth, kHeight});
    scene.manager->layoutSubviews();
    for (auto _ : state) scene.manager->layoutSubviews();
    state.SetComplexityN(state.range(0));
    state.counters["shown"] = static_cast<double>(scene.manager->visibleEntries().size());
}
BENCHMARK(BM_AnnotationLayoutPass)->ArgsProduct({{1000, 10000, 50000}, {1, 5, 20}})->Unit(benchmark::kMillisecond);

// The viewport moves one screen width and back; every pass caches the
// views that left and restores and fades in those that came.
void BM_AnnotationLayoutPan(benchmark::State& state) {
    const double scale = 0.5;
    Scene scene(static_cast<int>(state.range(0)), scale);
    const graphics::Rect left{600, 600, kWidth, kHeight};
    const graphics::Rect right{600 + kWidth, 600, kWidth, kHeight};
    // Both positions once, so that every view the pan shows exists.
    for (const auto& bounds : {left, right}) {
        scene.surface->viewport->setBounds(bounds);
        scene.manager->layoutSubviews();
    }
    bool atLeft = false;
    for (auto _ : state) {
        atLeft = !atLeft;
        scene.surface->viewport->setBounds(atLeft ? left : right);
        scene.manager->layoutSubviews();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AnnotationLayoutPan)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
