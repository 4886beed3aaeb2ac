/*
 * Chains the window's restore block behind the caller's completion, so a completion that presents
 * another controller straight away keeps the debug window up.
 */
#include "Classes/Diagnostics/OVDebugWindowViewController.h"

void OVDebugWindowViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
    const std::weak_ptr<OVDebugWindowViewController> weak = weakSelf<OVDebugWindowViewController>();
    ViewController::dismissViewControllerAnimated(animated, [weak, completion = std::move(completion)] {
        if (completion) completion();
        const auto self = weak.lock();
        if (self && !self->presentedViewController() && self->didDismissBlock_) self->didDismissBlock_();
    });
}
