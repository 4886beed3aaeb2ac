/*
 * Builds and fills a cell with a title above an editable, multi-line text view. It does not share
 * the stack layout of the other form cells and lays out its two views itself, borrowing only their
 * title formatting. The text view exists only after setUp, so that call must come before
 * configure. Edits and the end of editing leave through a weakly held delegate.
 */
#include "controls/Views/OVDFormView/Cells/OVDFormTextViewTableViewCell.h"

#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Views/OVDFormView/Cells/OVDFormViewTableViewCell.h"

OVDFormTextViewTableViewCell::OVDFormTextViewTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void OVDFormTextViewTableViewCell::setUp() {
    setBackgroundColor(graphics::Color::clear());
    const ui::ViewPtr& content = contentView();
    content->setBackgroundColor(graphics::Color::clear());
    textView_ = OVDTextView::create();
    textView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    textView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(sharedSelf<OVDFormTextViewTableViewCell>()));
    const auto regular = ovd_openSans();
    // Without an Open Sans font the 16-point system font stands in; either one then goes through
    // ovd_dynamicFont with the body style.
    textView_->setFont(
        ovd_dynamicFont(regular ? *regular : graphics::Font::systemFont(16), graphics::FontTextStyle::Body));
    content->addSubview(titleLabel_);
    content->addSubview(textView_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto& margins = content->layoutMarginsGuide();
    // Both views must already be in the content view, since constraints need a common ancestor
    // when activated. The chain from top to bottom lets the content set the height: a title 20
    // high needs at least 20 + 8 + 24 = 52 below the top margin. The text view ends at the content
    // view's edge, not at its margin.
    ui::LayoutConstraint::activateConstraints({
        titleLabel_->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
        titleLabel_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
        titleLabel_->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
        textView_->leadingAnchor()->constraintEqualToAnchor(titleLabel_->leadingAnchor()),
        textView_->trailingAnchor()->constraintEqualToAnchor(titleLabel_->trailingAnchor()),
        textView_->topAnchor()->constraintEqualToAnchor(titleLabel_->bottomAnchor(), TitleSpacing),
        textView_->heightAnchor()->constraintGreaterThanOrEqualToConstant(MinimumTextHeight),
        textView_->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor()),
    });
}

void OVDFormTextViewTableViewCell::configure(const OVDFormRowPtr& row) {
    // Without a row nothing is touched, so the cell keeps what it showed.
    if (!row) return;
    titleLabel_->setText(OVDFormViewTableViewCell::displayedTitle(row->title()));
    if (const auto placeholder = row->placeholderValue()) {
        if (const auto* plain = std::get_if<std::string>(&*placeholder)) textView_->setPlaceholder(*plain);
        else textView_->setAttributedPlaceholder(std::get<graphics::AttributedText>(*placeholder));
    } else {
        // A reused cell shows no placeholder of the row it showed before.
        textView_->setPlaceholder(std::nullopt);
    }
    const auto value = row->value();
    // The kind of value decides the mode: attributed text is shown with its styling and lets the
    // user edit attributes, anything else is handled as plain text.
    if (const auto* styled = value ? std::get_if<graphics::AttributedText>(&*value) : nullptr) {
        textView_->setAttributedText(*styled);
        textView_->setAllowsEditingTextAttributes(true);
    } else {
        const auto* plain = value ? std::get_if<std::string>(&*value) : nullptr;
        // A missing value or one that is not text gives an empty string, which also clears a
        // reused cell.
        textView_->setText(plain ? *plain : std::string());
        textView_->setAllowsEditingTextAttributes(false);
    }
    textView_->setEditable(!row->disabled());
}

bool OVDFormTextViewTableViewCell::resignFirstResponder() {
    ui::TableViewCell::resignFirstResponder();
    return textView_->resignFirstResponder();
}

void OVDFormTextViewTableViewCell::textViewDidChange(ui::TextView& textView) {
    if (const auto delegate = delegate_.lock()) delegate->textViewCell(*this, textView.text());
}

void OVDFormTextViewTableViewCell::textViewDidEndEditing(ui::TextView&) {
    if (const auto delegate = delegate_.lock()) delegate->textViewCellDidEndEditing(*this);
}
