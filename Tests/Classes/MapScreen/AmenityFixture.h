#pragma once

// Amenity shortcuts of the sample building, and a window to show and touch
// the search sheet's small views in, on the manual clock.

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenityItem.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/Building/SampleBuilding.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/KitResources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mapscreentests {

// The first placemark of `type` in the sample building; a failure when it has none.
inline OVPlacemarkPtr samplePlacemark(const std::string& type) {
    const auto& building = samples::SampleBuilding::standard();
    const auto appKey = OVEditorKey::keyWithIdentifier(building.appIdentifier());
    for (const auto& json : building.placemarks())
        if (json.value("type", "") == type) return OVPlacemark::placemarkWithJSONApp(json, appKey);
    ADD_FAILURE() << "the sample building has no placemark of type " << type;
    return std::make_shared<OVPlacemark>();
}

// The shortcut of the sample placemark of each type, in the order given: a
// listed amenity's item, or an overflow item for another facility type.
inline std::vector<OVDSheetSearchAmenityItemPtr> sampleAmenities(const std::vector<std::string>& types) {
    std::vector<OVDSheetSearchAmenityItemPtr> items;
    for (const auto& type : types) {
        const auto placemark = samplePlacemark(type);
        auto item = OVDSheetSearchAmenityItem::withPlacemark(*placemark);
        items.push_back(item ? item : OVDSheetSearchAmenityItem::asOverflowWithPlacemark(*placemark));
    }
    return items;
}

// The eight shortcuts the search sheet makes of the sample building: its six
// amenities by title, then two more of its facility types.
inline std::vector<OVDSheetSearchAmenityItemPtr> eightSampleAmenities() {
    return sampleAmenities(
        {"exit", "first_aid", "information", "elevator", "restroom_women", "water_fountain", "cafe", "stairs"});
}

class AmenityFixture : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
        window->setBackgroundColor(graphics::Color::white());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        for (const auto& view : window->subviews()) view->removeFromSuperview();
        AnimationTestFixture::TearDown();
    }

    // `view` (laid out by constraints) in the middle of the window.
    void showCentred(const ui::ViewPtr& view) {
        window->addSubview(view);
        ui::LayoutConstraint::activateConstraints({
            view->centerXAnchor()->constraintEqualToAnchor(window->centerXAnchor()),
            view->centerYAnchor()->constraintEqualToAnchor(window->centerYAnchor()),
        });
        settle();
    }
    void settle() {
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    // The window at 2x.
    graphics::ImagePtr picture() {
        settle();
        return ui::Renderer(2).renderView(*window);
    }
    // The middle of `view`, in window coordinates.
    static graphics::Point middleOf(const ui::View& view) {
        const graphics::Rect bounds = view.bounds();
        return view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
    }
    void touch(int finger, ui::TouchPhase phase, graphics::Point point) {
        window->sendTouches({{finger, phase, point}});
        settle();
    }

    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 300});
    ui::TouchSynthesis touches{window};
};

} // namespace mapscreentests
