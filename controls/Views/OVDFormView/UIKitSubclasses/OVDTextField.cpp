/*
 * Insets a text field's text and turns the platform's text-change notification into a call on a
 * weakly held delegate. The observer stays registered for the field's whole life.
 */
#include "controls/Views/OVDFormView/UIKitSubclasses/OVDTextField.h"

#include "Platform/UI/Layers/Layer.h"

OVDTextField::OVDTextField() {
    layer()->setCornerRadius(6.0);
    // Removed in the destructor, before anything of the field goes.
    observer_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        "UITextFieldTextDidChangeNotification", nullptr, nullptr,
        [this](const foundation::Notification& notification) { textDidUpdate(notification); });
}

// The callback captures a raw this, so an observer left registered would call into a destroyed
// field.
OVDTextField::~OVDTextField() { foundation::NotificationCenter::defaultCenter()->removeObserver(observer_); }

graphics::Rect OVDTextField::textRectForBounds(const graphics::Rect& bounds) const {
    // Bounds of 100 × 30 at the origin give a 90 × 20 rectangle at (5, 5).
    return bounds.insetBy(TextInset, TextInset);
}

graphics::Rect OVDTextField::editingRectForBounds(const graphics::Rect& bounds) const {
    return ui::TextField::editingRectForBounds(bounds).insetBy(TextInset, TextInset);
}

void OVDTextField::textDidUpdate(const foundation::Notification& notification) {
    if (notification.object.get() != this) return;
    if (const auto delegate = updateDelegate_.lock()) delegate->textFieldDidUpdateText(*this, text());
}
