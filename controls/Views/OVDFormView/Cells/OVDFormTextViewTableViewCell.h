#pragma once

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Text/TextViewDelegate.h"
#include "controls/Views/OVDFormView/Cells/OVDFormCellIdentifier.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextViewTableViewCellDelegate.h"
#include "controls/Views/OVDFormView/Rows/OVDFormRowProtocol.h"
#include "controls/Views/OVDFormView/UIKitSubclasses/OVDLabel.h"
#include "controls/Views/OVDFormView/UIKitSubclasses/OVDTextView.h"

#include <memory>
#include <string>

// Shows a text-view row: the title, and 8 points below it a text view (at
// least 24 high) down to the cell's bottom, with the row's text and
// placeholder, editable unless the row is disabled. Reports every edit as
// plain text, and the end of editing.
class OVDFormTextViewTableViewCell : public ui::TableViewCell, public ui::TextViewDelegate {
public:
    static constexpr double TitleSpacing = 8;
    static constexpr double MinimumTextHeight = 24;

    OVDFormTextViewTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::string identifier() { return ovdFormCellIdentifier<OVDFormTextViewTableViewCell>(); }

    // Builds the cell's views.
    void setUp();
    void configure(const OVDFormRowPtr& row);

    const std::shared_ptr<OVDLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<OVDTextView>& textView() const { return textView_; }
    std::weak_ptr<OVDFormTextViewTableViewCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDFormTextViewTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // The cell's own handling, then the text view's answer.
    bool resignFirstResponder() override;
    void textViewDidChange(ui::TextView& textView) override;
    void textViewDidEndEditing(ui::TextView& textView) override;

private:
    std::shared_ptr<OVDLabel> titleLabel_ = OVDLabel::titleLabel();
    std::shared_ptr<OVDTextView> textView_;
    std::weak_ptr<OVDFormTextViewTableViewCellDelegate> delegate_;
};
