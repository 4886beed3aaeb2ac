#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Text/TextField.h"
#include "controls/Views/OVDFormView/UIKitSubclasses/OVDTextFieldDelegate.h"

#include <memory>

// The text input of form cells: rounded corners (6 points) and its text
// inset by 5 points. It reports every change of its own text (as the
// platform's text-change notification announces it) to its update
// delegate, and ignores the changes of other fields.
class OVDTextField : public ui::TextField {
public:
    static constexpr double TextInset = 5;

    OVDTextField();
    ~OVDTextField() override;

    std::weak_ptr<OVDTextFieldDelegate> updateDelegate() const { return updateDelegate_; }
    void setUpdateDelegate(std::weak_ptr<OVDTextFieldDelegate> delegate) { updateDelegate_ = std::move(delegate); }

    // The given bounds inset by 5 on every side.
    graphics::Rect textRectForBounds(const graphics::Rect& bounds) const override;
    // The platform's editing rectangle inset by 5 on every side.
    graphics::Rect editingRectForBounds(const graphics::Rect& bounds) const override;

private:
    void textDidUpdate(const foundation::Notification& notification);

    std::weak_ptr<OVDTextFieldDelegate> updateDelegate_;
    foundation::ObserverToken observer_;
};
