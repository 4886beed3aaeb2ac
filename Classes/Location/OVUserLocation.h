#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Point.h"

#include <memory>
#include <optional>
#include <string>

// The annotation behind the user's dot: the location shown, where the marker
// sits and on which map, whether location updating is on, and an optional
// custom marker colour per provider type (0 unknown, 1 system, 2 beacon,
// 3 simulated) plus one for a stale location (InactiveType). The marker view
// uses a custom colour in place of its own for that type when one is set.
// Equality is identity. Main thread only.
class OVUserLocation : public foundation::Object, public OVAnnotation {
public:
    // The colour slot of a location that has aged.
    static constexpr OVLocationProviderType InactiveType = 4;

    // At (0, 0) on no map, not updating, titled "Current Location" in the
    // kit's language, z position 100, not colliding, no custom colours.
    OVUserLocation();
    ~OVUserLocation() override;

    // The location shown; nullptr when none.
    const OVLocationPtr& location() const { return location_; }
    void setLocation(OVLocationPtr location) { location_ = std::move(location); }

    graphics::Point point() const override { return point_.get(); }
    // Notifies the point's observers.
    void setPoint(graphics::Point point) { point_.set(point); }
    [[nodiscard]] foundation::Observation observePoint(PointObserver observer) override;

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    void setMapKey(OVEditorKeyPtr mapKey) { mapKey_ = std::move(mapKey); }

    bool updating() const { return updating_; }
    void setUpdating(bool updating) { updating_ = updating; }

    std::optional<std::optional<std::string>> title() const override {
        return std::optional<std::optional<std::string>>(std::in_place, title_);
    }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }
    double zPosition() const override { return zPosition_; }
    void setZPosition(double zPosition) { zPosition_ = zPosition; }
    bool collides() const override { return collides_; }
    void setCollides(bool collides) { collides_ = collides; }

    const std::optional<graphics::Color>& colorUnknownCustom() const { return colorUnknownCustom_; }
    void setColorUnknownCustom(std::optional<graphics::Color> color) { colorUnknownCustom_ = color; }
    const std::optional<graphics::Color>& colorSystemCustom() const { return colorSystemCustom_; }
    void setColorSystemCustom(std::optional<graphics::Color> color) { colorSystemCustom_ = color; }
    const std::optional<graphics::Color>& colorBeaconCustom() const { return colorBeaconCustom_; }
    void setColorBeaconCustom(std::optional<graphics::Color> color) { colorBeaconCustom_ = color; }
    const std::optional<graphics::Color>& colorSimulatedCustom() const { return colorSimulatedCustom_; }
    void setColorSimulatedCustom(std::optional<graphics::Color> color) { colorSimulatedCustom_ = color; }
    const std::optional<graphics::Color>& colorInactiveCustom() const { return colorInactiveCustom_; }
    void setColorInactiveCustom(std::optional<graphics::Color> color) { colorInactiveCustom_ = color; }

    // Stores `color` (nullopt clears) in the slot of `type`; any other type
    // is ignored.
    void setCustomColor(std::optional<graphics::Color> color, OVLocationProviderType type);
    // The colour stored for `type`; nullopt when unset or for any other type.
    std::optional<graphics::Color> customColor(OVLocationProviderType type) const;

    OVUserLocation(const OVUserLocation&) = delete;
    OVUserLocation& operator=(const OVUserLocation&) = delete;

private:
    // The colour slot of `type`, nullptr for types without one.
    template <class Self>
    static auto* slotForType(Self& self, OVLocationProviderType type);

    OVLocationPtr location_;
    foundation::Observable<graphics::Point> point_;
    OVEditorKeyPtr mapKey_;
    bool updating_ = false;
    std::optional<std::string> title_;
    std::optional<std::string> subtitle_;
    double zPosition_ = 100.0;
    bool collides_ = false;
    std::optional<graphics::Color> colorUnknownCustom_;
    std::optional<graphics::Color> colorSystemCustom_;
    std::optional<graphics::Color> colorBeaconCustom_;
    std::optional<graphics::Color> colorSimulatedCustom_;
    std::optional<graphics::Color> colorInactiveCustom_;
};

using OVUserLocationPtr = std::shared_ptr<OVUserLocation>;
