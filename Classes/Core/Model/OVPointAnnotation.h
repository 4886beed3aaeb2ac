#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/Point.h"

#include <memory>
#include <optional>
#include <string>

// The plainest annotation: a point with an optional title and subtitle and
// a zoom range, shown at every zoom level unless told otherwise. Equality is
// identity. Used on the main thread.
class OVPointAnnotation : public foundation::Object, public OVAnnotation {
public:
    // At (0, 0), no texts, zoom range OVZoomLevelWorld to OVZoomLevelAtom.
    OVPointAnnotation();
    explicit OVPointAnnotation(graphics::Point point);
    ~OVPointAnnotation() override;

    graphics::Point point() const override { return point_.get(); }
    // Notifies the point's observers.
    void setPoint(graphics::Point point) { point_.set(point); }
    [[nodiscard]] foundation::Observation observePoint(PointObserver observer) override;

    std::optional<std::optional<std::string>> title() const override {
        return std::optional<std::optional<std::string>>(std::in_place, title_);
    }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }

    double minimumZoomLevel() const override { return minimumZoomLevel_; }
    void setMinimumZoomLevel(double level) { minimumZoomLevel_ = level; }
    double maximumZoomLevel() const override { return maximumZoomLevel_; }
    void setMaximumZoomLevel(double level) { maximumZoomLevel_ = level; }

private:
    foundation::Observable<graphics::Point> point_;
    std::optional<std::string> title_;
    std::optional<std::string> subtitle_;
    double minimumZoomLevel_ = OVZoomLevelWorld;
    double maximumZoomLevel_ = OVZoomLevelAtom;
};

using OVPointAnnotationPtr = std::shared_ptr<OVPointAnnotation>;
