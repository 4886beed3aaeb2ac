/*
 * Lays out a settings row in code, a label above a segmented control inside the content view's
 * margins, and reports each value change to a weakly held delegate. The constructor configures
 * both views, adds them to the content view and then activates the constraints. A change runs from
 * the control's action through segmentedControlValueChanged to the delegate. The cell keeps no
 * copy of the selected index; the control alone holds it.
 */
#include "Classes/Diagnostics/OVLogSettingsSegmentTableViewCell.h"

#include "Platform/Graphics/Font.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "controls/Helpers/OVDTheme.h"

OVLogSettingsSegmentTableViewCell::OVLogSettingsSegmentTableViewCell(ui::TableViewCellStyle style,
                                                                     std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)), label_(std::make_shared<ui::Label>()),
      segmentControl_(std::make_shared<ui::SegmentedControl>()) {
    const auto theme = OVDTheme::sharedTheme();
    label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    label_->setFont(graphics::Font::systemFont(LabelFontSize));
    // Without a theme or a secondary colour the label keeps its default colour.
    if (theme && theme->secondaryColor()) label_->setTextColor(*theme->secondaryColor());
    label_->setTextAlignment(graphics::TextAlignment::Left);
    segmentControl_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (theme) segmentControl_->setTintColor(theme->primaryColor());
    // The control lives and dies with this cell, so it may call back into it.
    segmentControl_->addTarget(nullptr, ui::Selector::block([this](const foundation::ObjectPtr& sender, const auto&) {
                                   segmentedControlValueChanged(
                                       std::dynamic_pointer_cast<ui::SegmentedControl>(sender));
                               }),
                               ui::ControlEventValueChanged);
    // Both views go in before the constraints are activated, because Auto Layout needs the two
    // items of a constraint to share an ancestor.
    contentView()->addSubview(label_);
    contentView()->addSubview(segmentControl_);
    ui::LayoutConstraint::activateConstraints(labelConstraints());
    ui::LayoutConstraint::activateConstraints(segmentControlConstraints());
}

std::vector<ui::LayoutConstraintPtr> OVLogSettingsSegmentTableViewCell::labelConstraints() const {
    const auto& margins = contentView()->layoutMarginsGuide();
    return {label_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
            label_->topAnchor()->constraintEqualToAnchor(margins->topAnchor())};
}

std::vector<ui::LayoutConstraintPtr> OVLogSettingsSegmentTableViewCell::segmentControlConstraints() const {
    const auto& margins = contentView()->layoutMarginsGuide();
    // Label top, label bottom, control and bottom margin form an unbroken vertical chain, which
    // lets a self-sizing row work out its height.
    return {segmentControl_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
            segmentControl_->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
            segmentControl_->topAnchor()->constraintEqualToAnchor(label_->bottomAnchor(), ControlSpacing),
            segmentControl_->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor())};
}

void OVLogSettingsSegmentTableViewCell::segmentedControlValueChanged(
    const std::shared_ptr<ui::SegmentedControl>& control) {
    // The delegate may be gone by now; the lock keeps it alive for the call. A sender that is no
    // segmented control arrives as null and is dropped.
    const auto delegate = delegate_.lock();
    if (delegate && control) delegate->segmentedCellSelectedSegmentIndex(*this, control->selectedSegmentIndex());
}
