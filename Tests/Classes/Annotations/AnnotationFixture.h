#pragma once

// Shared pieces of the annotation tests: a small annotation whose optional
// members are switched on per test, a fixed-size marker, a geometry source
// that lays the manager under a zoomed content view inside a viewport, and
// a delegate that supplies markers and records every call.

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVDClusteredAnnotation.h"
#include "Classes/Annotations/OVNamedMarker.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Classes/Core/Model/OVLiveMarker.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/Layer.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace annotationtests {

// An annotation with a movable point; display priority, z position,
// collision and inflation only when a test asks for them.
class TestAnnotation : public foundation::Object, public OVAnnotation {
public:
    explicit TestAnnotation(graphics::Point point, std::optional<std::string> title = std::nullopt)
        : point_(point), title_(std::move(title)) {}

    graphics::Point point() const override { return point_.get(); }
    void setPoint(graphics::Point point) { point_.set(point); }
    [[nodiscard]] foundation::Observation observePoint(PointObserver observer) override {
        return point_.observe(std::move(observer));
    }
    std::optional<std::optional<std::string>> title() const override {
        return std::optional<std::optional<std::string>>(std::in_place, title_);
    }
    std::optional<std::weak_ordering> compareDisplayPriority(const OVAnnotation& other) const override {
        if (!priority) return std::nullopt;
        const auto* theirs = dynamic_cast<const TestAnnotation*>(&other);
        const double otherPriority = theirs && theirs->priority ? *theirs->priority : 0;
        return *priority < otherPriority   ? std::weak_ordering::less
               : *priority > otherPriority ? std::weak_ordering::greater
                                           : std::weak_ordering::equivalent;
    }
    double zPosition() const override { return z; }
    bool collides() const override { return collidesFlag; }
    double minimumZoomLevel() const override { return minimumZoom; }
    double maximumZoomLevel() const override { return maximumZoom; }
    double preferredOpacity() const override { return opacity; }
    std::optional<bool> isInflated() const override {
        return inflatable ? std::optional<bool>(inflated) : std::nullopt;
    }
    bool setIsInflated(bool value) override {
        if (!inflatable) return false;
        inflated = value;
        return true;
    }

    std::optional<double> priority;
    double z = 0;
    bool collidesFlag = true;
    double minimumZoom = OVZoomLevelWorld;
    double maximumZoom = OVZoomLevelAtom;
    double opacity = 1.0;
    bool inflatable = false;
    bool inflated = false;

private:
    foundation::Observable<graphics::Point> point_;
    std::optional<std::string> title_;
};

using TestAnnotationPtr = std::shared_ptr<TestAnnotation>;

inline TestAnnotationPtr annotationAt(double x, double y, std::optional<std::string> title = std::nullopt) {
    return std::make_shared<TestAnnotation>(graphics::Point{x, y}, std::move(title));
}

// A marker whose object moves on its own: as a host's own moving
// annotation (a directions end), or, as one of the kit's live markers (an
// asset tag or a friend), the LiveTestAnnotation below.
class MovingTestAnnotation : public foundation::Object, public OVMovingAnnotation {
public:
    MovingTestAnnotation(graphics::Point point, std::string title) : point_(point), title_(std::move(title)) {}

    graphics::Point point() const override { return point_.get(); }
    void setPoint(graphics::Point point) { point_.set(point); }
    [[nodiscard]] foundation::Observation observePoint(PointObserver observer) override {
        return point_.observe(std::move(observer));
    }
    std::optional<std::optional<std::string>> title() const override {
        return std::optional<std::optional<std::string>>(std::in_place, title_);
    }
    OVEditorKeyPtr mapKey() const override { return nullptr; }

private:
    foundation::Observable<graphics::Point> point_;
    std::string title_;
};

class LiveTestAnnotation : public MovingTestAnnotation, public OVLiveMarker {
public:
    using MovingTestAnnotation::MovingTestAnnotation;
};

// A marker of a fixed size in screen points, with a name part when asked
// (as the kit's room markers have).
class TestMarker : public OVAnnotationView, public OVNamedMarker {
public:
    TestMarker(OVAnnotationPtr annotation, std::string identifier, double side, bool named = false)
        : OVAnnotationView(std::move(annotation), std::move(identifier)), side_(side),
          name_(named ? std::make_shared<ui::View>(graphics::Rect{}) : nullptr) {}
    graphics::Size sizeThatFits(graphics::Size) const override { return {side_, side_}; }
    ui::ViewPtr namePart() const override { return name_; }
    int prepareCount = 0;
    void prepareForReuse() override { ++prepareCount; }

private:
    double side_;
    ui::ViewPtr name_;
};

// The name part of a marker, when it has one.
inline ui::ViewPtr namePartOf(const OVAnnotationViewPtr& marker) { return OVNamedMarker::namePartOf(marker.get()); }

// The viewport (320 × 480 points) holds the content view, zoomed by
// `scale` about its top left corner (and turned by `angle` about its
// centre); the manager lies in the content in map units (1000 × 1000).
class Geometry : public OVAnnotationManagerViewDelegate {
public:
    Geometry() {
        viewport->addSubview(content);
        setScale(1);
    }
    void setScale(double newScale) { setTurn(newScale, angle); }
    void setTurn(double newScale, double newAngle) {
        scale = newScale;
        angle = newAngle;
        content->setTransform(transform());
        content->setCenter({500 * scale, 500 * scale});
    }
    // Scrolls the viewport to show the map from this point (screen points).
    void scrollTo(graphics::Point origin) { viewport->setBounds({origin.x, origin.y, 320, 480}); }

    ui::ViewPtr viewportForAnnotationManager(OVAnnotationManager&) override { return viewport; }
    graphics::AffineTransform contentTransformForAnnotationManager(OVAnnotationManager&) override {
        return transform();
    }
    // As the map's scroll view gives it: the zoom and the turn, no translation.
    graphics::AffineTransform transform() const {
        return angle == 0 ? graphics::AffineTransform::makeScale(scale, scale)
                          : graphics::AffineTransform{scale * std::cos(angle),
                                                      scale * std::sin(angle),
                                                      -scale * std::sin(angle),
                                                      scale * std::cos(angle),
                                                      0,
                                                      0};
    }
    double zoomLevelForAnnotationManager(OVAnnotationManager&) override { return zoomLevel; }
    void annotationView(const std::shared_ptr<OVAnnotationView>& view, OVAnnotationViewDragState newState,
                        OVAnnotationViewDragState oldState) override {
        drags.push_back({view, newState, oldState});
    }

    struct Drag {
        OVAnnotationViewPtr view;
        OVAnnotationViewDragState newState, oldState;
    };
    std::vector<Drag> drags;
    double scale = 1;
    double angle = 0;
    double zoomLevel = 18;
    ui::ViewPtr viewport = std::make_shared<ui::View>(graphics::Rect{0, 0, 320, 480});
    ui::ViewPtr content = std::make_shared<ui::View>(graphics::Rect{0, 0, 1000, 1000});
};

// Supplies 20-point markers (40 points while inflated; clusters 30),
// dequeued before made, and records what it is told.
class RecordingDelegate : public OVAnnotationManagerDelegate {
public:
    OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager& manager,
                                                           const OVAnnotationPtr& annotation) override {
        ++viewRequests;
        if (returnsNil) return nullptr;
        const auto* test = dynamic_cast<const TestAnnotation*>(annotation.get());
        const bool inflated = test && test->inflated;
        const bool cluster = dynamic_cast<const OVDClusteredAnnotation*>(annotation.get()) != nullptr;
        const std::string identifier = cluster ? "cluster" : inflated ? "inflated" : reuseIdentifier;
        if (!identifier.empty()) {
            if (auto view = manager.dequeueReusableAnnotationViewWithIdentifier(identifier)) return view;
        }
        return std::make_shared<TestMarker>(annotation, identifier,
                                            cluster    ? 30
                                            : inflated ? 40
                                                       : 20,
                                            namedMarkers && !cluster);
    }
    bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager&) override { return clusters; }
    void annotationManagerDidAddAnnotationViews(OVAnnotationManager&,
                                                const std::vector<OVAnnotationViewPtr>& views) override {
        added.push_back(views);
    }
    void annotationManagerDidSelectAnnotationView(OVAnnotationManager&, const OVAnnotationViewPtr& view) override {
        selected.push_back(view);
    }
    void annotationManagerDidDeselectAnnotationView(OVAnnotationManager&, const OVAnnotationViewPtr& view) override {
        deselected.push_back(view);
    }
    void annotationManagerDidHighlightAnnotations(OVAnnotationManager& manager,
                                                  const std::vector<OVAnnotationPtr>& annotations) override {
        highlighted.push_back(annotations);
        highlightedSeenInCallback = manager.highlightedAnnotations().size();
    }
    void annotationManagerDidUnhighlightAnnotations(OVAnnotationManager&,
                                                    const std::vector<OVAnnotationPtr>& annotations) override {
        unhighlighted.push_back(annotations);
    }

    int viewRequests = 0;
    bool returnsNil = false;
    bool clusters = true;
    bool namedMarkers = false; // markers with a name part
    std::string reuseIdentifier = "marker";
    std::vector<std::vector<OVAnnotationViewPtr>> added;
    std::vector<OVAnnotationViewPtr> selected, deselected;
    std::vector<std::vector<OVAnnotationPtr>> highlighted, unhighlighted;
    std::size_t highlightedSeenInCallback = 0;
};

// A manager laid over the geometry, with the recording delegate, a manual
// clock and a fresh animation engine.
class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::RunLoop::main().runPendingTasks();
        engineScope.emplace(engine);
        geometry->content->addSubview(manager);
        manager->setFrame({0, 0, 1000, 1000});
        manager->setDelegate(delegate);
        manager->setAnnotationViewDelegate(geometry);
    }
    void TearDown() override {
        engineScope.reset();
        foundation::RunLoop::main().runPendingTasks();
    }

    void layout() { manager->layoutSubviews(); }
    OVAnnotationEntryPtr entryOf(const OVAnnotationPtr& annotation) const {
        return manager->entryForAnnotation(annotation);
    }
    // The layer opacity the entry's regular view is headed for.
    double opacityOf(const OVAnnotationPtr& annotation) const {
        auto entry = entryOf(annotation);
        return entry && entry->view() ? entry->view()->layer()->opacity() : -1;
    }
    std::vector<OVAnnotationPtr> visible() const { return manager->visibleAnnotations(); }

    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    std::optional<ui::Layer::EngineScope> engineScope;
    testsupport::LogCapture logs;
    std::shared_ptr<Geometry> geometry = std::make_shared<Geometry>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    OVAnnotationManagerPtr manager = std::make_shared<OVAnnotationManager>(OVEditorKey::keyWithIdentifier("map-1"));
};

} // namespace annotationtests
