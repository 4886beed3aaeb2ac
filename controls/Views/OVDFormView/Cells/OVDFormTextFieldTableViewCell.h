#pragma once

#include "controls/Views/OVDFormView/Cells/OVDFormTextFieldTableViewCellDelegate.h"
#include "controls/Views/OVDFormView/Cells/OVDFormViewTableViewCell.h"
#include "controls/Views/OVDFormView/UIKitSubclasses/OVDTextField.h"

// Shows a text-field row (types 1 and 2): a text field below the title
// with the row's text and placeholder, secure for type 2, enabled unless
// the row is disabled; reports every change of the text.
class OVDFormTextFieldTableViewCell : public OVDFormViewTableViewCell, public OVDTextFieldDelegate {
public:
    using OVDFormViewTableViewCell::OVDFormViewTableViewCell;
    static std::string identifier() { return ovdFormCellIdentifier<OVDFormTextFieldTableViewCell>(); }

    void setUp() override;
    // Every reuse shows the row's own state: a row without a placeholder
    // leaves the field without one.
    void configure(const OVDFormRowPtr& row) override;

    const std::shared_ptr<OVDTextField>& textField() const { return textField_; }
    std::weak_ptr<OVDFormTextFieldTableViewCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDFormTextFieldTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // The cell's own handling, then the text field's answer.
    bool resignFirstResponder() override;
    void textFieldDidUpdateText(OVDTextField& textField, const std::string& text) override;

private:
    std::shared_ptr<OVDTextField> textField_ = std::make_shared<OVDTextField>();
    std::weak_ptr<OVDFormTextFieldTableViewCellDelegate> delegate_;
};
