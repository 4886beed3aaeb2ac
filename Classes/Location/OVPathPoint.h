#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVDataPoint.h"
#include "Classes/Location/OVPathPointInterface.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Graphics/Point.h"

#include <memory>
#include <optional>
#include <string>

// One ground-truth point of a recorded test walk: where the tester was on
// which map, and when (on the clock of the walk's recorded data points).
// Shown on the map as a path marker. JSON: "x", "y" (single precision),
// "timestamp", "mapKey" and "appKey" (the map key's parent).
class OVPathPoint : public OVDataPoint, public OVAnnotation, public OVPathPointInterface {
public:
    OVPathPoint() = default;
    OVPathPoint(graphics::Point point, OVEditorKeyPtr mapKey, double timestamp);
    // Values of the wrong JSON type read as 0 or an empty identifier.
    explicit OVPathPoint(const foundation::JSON& json);

    graphics::Point point() const override { return point_; }
    void setPoint(graphics::Point point) { point_ = point; }
    OVEditorKeyPtr mapKey() const override { return mapKey_; }
    void setMapKey(OVEditorKeyPtr mapKey) { mapKey_ = std::move(mapKey); }
    double timestamp() const override { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    std::optional<std::optional<std::string>> title() const override {
        return std::optional<std::optional<std::string>>(std::in_place, title_);
    }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }

    // A missing map key or parent writes an empty identifier.
    foundation::JSON JSON() const override;

private:
    graphics::Point point_{0, 0};
    OVEditorKeyPtr mapKey_;
    double timestamp_ = 0;
    std::string title_;
    std::string subtitle_;
};

using OVPathPointPtr = std::shared_ptr<OVPathPoint>;
