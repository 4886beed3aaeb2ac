#pragma once

#include "Platform/Foundation/Notification.h"
#include "Platform/Graphics/Rect.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetSnapPoints.h"

#include <memory>

class OVDBottomSheetViewController;
class OVDBottomSheetAbstractController;

// A listener of a bottom sheet; every member is optional. A member that
// answers bool answers false when the listener does not implement it.
class OVDBottomSheetDelegate {
public:
    virtual ~OVDBottomSheetDelegate() = default;

    // After every animated move (true when it ended at the maximum height or
    // while the content adjusts for the keyboard) and animated resize.
    virtual bool scrollStateDidChangeToEnabled(bool /*enabled*/) { return false; }
    // A move to the hidden state starts / is done.
    virtual void sheetWillDismiss() {}
    virtual void sheetDidDismiss() {}
    // After the sheet has been taken out of its parent.
    virtual void bottomSheetDidRemoveChild(const std::shared_ptr<OVDBottomSheetViewController>& /*sheet*/,
                                           const std::shared_ptr<OVDBottomSheetAbstractController>& /*child*/) {}
    // The sheet's height as a fraction between its minimum (0) and maximum
    // (1), two decimals; -1 when the maximum is not above the minimum.
    virtual void sheetHeightDidChangeToCompletion(double /*completion*/) {}
    // Asked of the content directly by its container; nullptr: none.
    virtual OVDBottomSheetSnapPointsPtr snapPointsForContainerBounds(const graphics::Rect& /*bounds*/) {
        return nullptr;
    }
    // Declared for listeners; the container never sends them.
    virtual void keyboardWillShowWithNotification(const foundation::Notification&) {}
    virtual void keyboardDidShowWithNotification(const foundation::Notification&) {}
    virtual void keyboardWillHideWithNotification(const foundation::Notification&) {}
    virtual void keyboardDidHideWithNotification(const foundation::Notification&) {}
};

using OVDBottomSheetDelegatePtr = std::shared_ptr<OVDBottomSheetDelegate>;
