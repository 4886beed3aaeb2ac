// libFuzzer target for the visual format language. The first input byte
// picks alignment options, the rest is the format, read with views "a", "b"
// and "c" in a container of a window, "orphan" without a superview, and a
// few metrics. A format is either refused with an InvalidArgumentException,
// or gives constraints between those views with finite constants and
// priorities in (0, 1000] that the window can activate and lay out (when
// they leave the orphan out), in finite frames when the constants are of
// screen size.

#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/VisualFormat.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

using fuzzing::check;
using ui::LayoutConstraintPtr;
using ui::View;

struct Scene {
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
    std::shared_ptr<View> container = std::make_shared<View>();
    std::map<std::string, ui::ViewPtr> views{{"container", container},
                                             {"a", std::make_shared<View>()},
                                             {"b", std::make_shared<View>()},
                                             {"c", std::make_shared<View>()},
                                             {"orphan", std::make_shared<View>()}};
    std::map<std::string, double> metrics{{"m", 12}, {"wide", 300}, {"low", 250}, {"neg", -4}};

    Scene() {
        window->addSubview(container);
        for (const char* name : {"a", "b", "c"}) container->addSubview(views[name]);
        for (const auto& [name, view] : views) view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }

    bool isOrphan(const ui::LayoutItemPtr& item) const { return item && item == ui::LayoutItemPtr(views.at("orphan")); }

    bool isKnown(const ui::LayoutItemPtr& item) const {
        if (!item || item == ui::LayoutItemPtr(window)) return true;
        for (const auto& [name, view] : views)
            if (item == ui::LayoutItemPtr(view)) return true;
        return false;
    }
};

unsigned optionsFor(std::uint8_t pick) {
    static const unsigned choices[] = {0,
                                       0,
                                       ui::LayoutFormatAlignAllTop | ui::LayoutFormatAlignAllBottom,
                                       ui::LayoutFormatAlignAllCenterY,
                                       ui::LayoutFormatAlignAllLeading,
                                       ui::LayoutFormatAlignAllCenterX | ui::LayoutFormatAlignAllRight,
                                       ui::LayoutFormatAlignAllFirstBaseline,
                                       ui::LayoutFormatAlignAllLeft | ui::LayoutFormatAlignAllTop};
    return choices[pick % std::size(choices)];
}

} // namespace

ORVANE_FUZZ_TARGET(VisualFormat) {
    if (size == 0) return 0;
    Scene scene;
    std::string format(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<LayoutConstraintPtr> constraints;
    try {
        constraints = ui::VisualFormat::constraints(format, optionsFor(data[0]), scene.metrics, scene.views);
    } catch (const foundation::Exception& refusal) {
        check(refusal.name() == foundation::InvalidArgumentException, "a refused format is an invalid argument");
        return 0;
    }
    bool screenSized = true;
    for (const auto& constraint : constraints) {
        check(std::isfinite(constraint->constant()) && constraint->multiplier() == 1, "finite constants");
        screenSized = screenSized && std::fabs(constraint->constant()) <= 1e6;
        check(constraint->priority() > 0 && constraint->priority() <= ui::LayoutPriorityRequired,
              "priorities in (0, 1000]");
        check(scene.isKnown(constraint->firstItem()) && scene.isKnown(constraint->secondItem()),
              "constraints relate the views given");
    }
    // The orphan shares no window with the others: activating it is refused.
    for (const auto& constraint : constraints)
        if (scene.isOrphan(constraint->firstItem()) || scene.isOrphan(constraint->secondItem())) return 0;
    ui::LayoutConstraint::activateConstraints(constraints);
    scene.window->layoutIfNeeded();
    // Constants near the largest double add up to infinities.
    for (const auto& [name, view] : scene.views) {
        if (!screenSized) break;
        auto frame = view->frame();
        check(std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y) && std::isfinite(frame.size.width) &&
                  std::isfinite(frame.size.height),
              "laid-out frames are finite");
    }
    ui::LayoutConstraint::deactivateConstraints(constraints);
    return 0;
}
