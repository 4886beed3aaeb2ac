/*
 * Wraps a link label in a table cell and passes its link taps on to the cell's own delegate.
 * Creation has two steps, since the label needs a pointer to the finished cell; after that,
 * setting a text updates the label and asks for a constraint pass.
 */
#include "controls/Views/OVDAttributedTableViewCell.h"

#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"

OVDAttributedTableViewCell::OVDAttributedTableViewCell(ui::TableViewCellStyle style,
                                                       std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<OVDAttributedTableViewCell>
OVDAttributedTableViewCell::create(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier) {
    auto cell = std::make_shared<OVDAttributedTableViewCell>(style, std::move(reuseIdentifier));
    // Must follow make_shared: buildLabel() calls sharedSelf(), which needs an owned cell.
    cell->buildLabel();
    return cell;
}

void OVDAttributedTableViewCell::buildLabel() {
    attributedLabel_ = OVDAttributedLabel::create({});
    attributedLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    attributedLabel_->setUserInteractionEnabled(true);
    attributedLabel_->setNumberOfLines(0);
    // The cell owns the label, and the label refers back only weakly, so the two do not keep each
    // other alive.
    attributedLabel_->setDelegate(std::static_pointer_cast<OVDAttributedLabelDelegate>(
        std::static_pointer_cast<OVDAttributedTableViewCell>(sharedSelf<ui::View>())));
    const ui::ViewPtr& content = contentView();
    content->addSubview(attributedLabel_);
    const auto& readable = content->readableContentGuide();
    // Tying both top and bottom lets the text's height drive the height of the content view.
    ui::LayoutConstraint::activateConstraints({
        attributedLabel_->topAnchor()->constraintEqualToAnchor(content->topAnchor(), 14),
        attributedLabel_->leadingAnchor()->constraintEqualToAnchor(readable->leadingAnchor()),
        attributedLabel_->trailingAnchor()->constraintEqualToAnchor(readable->trailingAnchor()),
        attributedLabel_->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor(), -14),
    });
}

void OVDAttributedTableViewCell::setAttributedText(TextPtr text) {
    // Pointers are compared, not contents. The second test covers null over null, which the first
    // lets through.
    if (text && text == attributedText_) return;
    if (!text && !attributedText_) return;
    attributedText_ = std::move(text);
    attributedLabel_->setAttributedText(attributedText_ ? std::optional(*attributedText_) : std::nullopt);
    setNeedsUpdateConstraints();
}

void OVDAttributedTableViewCell::attributedLabelDidSelectLinkWithURL(OVDAttributedLabel&, const std::string& url) {
    // The delegate's bool result is not used.
    if (const auto delegate = delegate_.lock()) delegate->didTapAddressURL(url);
}
