#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// The content's back channel to its container.
class OVDBottomSheetAbstractDelegate {
public:
    virtual ~OVDBottomSheetAbstractDelegate() = default;

    // The content finished loading: with data (not null) and no error, or
    // with an error or without data.
    virtual void viewControllerDidLoadData(const std::shared_ptr<ui::ViewController>& controller,
                                           const foundation::ObjectPtr& data, const foundation::ErrorPtr& error) = 0;
    // Answers a block that the content runs once its height changed.
    virtual std::function<void()>
    viewControllerWillChangeHeightTo(const std::shared_ptr<ui::ViewController>& controller, double height) = 0;
};
