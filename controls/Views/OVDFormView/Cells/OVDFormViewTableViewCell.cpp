/*
 * Lays out the part that the stack-based form cells share and formats the title for them. setUp
 * creates the stack with the title in it, so the stack is null until then and subclasses can
 * append a control only after the base call. configure sets nothing but the title.
 */
#include "controls/Views/OVDFormView/Cells/OVDFormViewTableViewCell.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/StringCase.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"

OVDFormViewTableViewCell::OVDFormViewTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void OVDFormViewTableViewCell::setUp() {
    setBackgroundColor(graphics::Color::clear());
    const ui::ViewPtr& content = contentView();
    content->setBackgroundColor(graphics::Color::clear());
    stackView_ = std::make_shared<ui::StackView>(std::vector<ui::ViewPtr>{titleLabel_});
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    stackView_->setAxis(ui::LayoutConstraintAxis::Vertical);
    stackView_->setAlignment(ui::StackViewAlignment::Fill);
    stackView_->setDistribution(ui::StackViewDistribution::Fill);
    stackView_->setSpacing(ui::StackViewSpacingUseDefault);
    // The stack has to join the content view before the constraints below tie the two together.
    content->addSubview(stackView_);
    const auto& margins = content->layoutMarginsGuide();
    ui::LayoutConstraint::activateConstraints({
        stackView_->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
        stackView_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
        stackView_->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
        stackView_->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor()),
    });
}

void OVDFormViewTableViewCell::configure(const OVDFormRowPtr& row) {
    // A null row clears the title, so a reused cell does not keep the old one.
    titleLabel_->setText(row ? std::optional(displayedTitle(row->title())) : std::nullopt);
}

std::string OVDFormViewTableViewCell::displayedTitle(const std::string& title) {
    // The lookup comes before the change of case because translations are found by the exact key:
    // "Name" is looked up as written and only the result is put in upper case.
    return foundation::localizedUppercaseString(foundation::Bundle::main()->localizedStringForKey(title, "", ""));
}
