#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVLiveMarker.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Point.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The annotation behind the user's dot: the location shown, where the marker
// sits and on which map, whether location updating is on, and an optional
// custom marker colour per provider type (0 unknown, 1 system, 2 beacon,
// 3 simulated) plus one for a stale location (InactiveType). The marker view
// uses a custom colour in place of its own for that type when one is set.
// Equality is identity. Main thread only.
class OVUserLocation : public foundation::Object, public OVAnnotation, public OVLiveMarker {
public:
    // The colour slot of a location that has aged.
    static constexpr OVLocationProviderType InactiveType = 4;

    // At (0, 0) on no map, not updating, titled "Current Location" in the
    // kit's language, z position 100, not colliding, no custom colours.
    OVUserLocation();
    ~OVUserLocation() override;

    // What the dot shows: the location (its accuracy, provider and floor)
    // and the point where the dot sits, which may differ from the
    // location's own (kept on the route being walked).
    struct Shown {
        OVLocationPtr location;
        graphics::Point point;
    };
    using ShownObserver = std::function<void(const Shown& oldShown, const Shown& newShown)>;

    // One update of what the dot shows: the point's observers and the
    // observers of the whole (the dot's view) hear it together.
    void show(OVLocationPtr location, graphics::Point point) { shown_.set({std::move(location), point}); }
    [[nodiscard]] foundation::Observation observeShown(ShownObserver observer);

    // The location shown; nullptr when none. Setting it keeps the point.
    OVLocationPtr location() const { return shown_.get().location; }
    void setLocation(OVLocationPtr location) { show(std::move(location), point()); }

    graphics::Point point() const override { return shown_.get().point; }
    // Keeps the location.
    void setPoint(graphics::Point point) { show(location(), point); }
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
    // OVLiveMarker
    bool isUserLocation() const override { return true; }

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

    foundation::Observable<Shown> shown_;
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
