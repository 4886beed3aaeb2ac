/*
 * Shows one log message as a self-sizing table row of six labels, coloured by the message's level.
 * The constructor makes the labels, adds them to the content view and activates three groups of
 * constraints that refer to one another's labels, so the groups only work together. After that
 * configureWithLogMessage fills the labels and may be called again whenever the cell is reused.
 */
#include "Classes/Diagnostics/OVLogViewerTableViewCell.h"

#include "Classes/Core/Helpers/DateOrvaneHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "controls/Helpers/OVDTheme.h"

#include <array>
#include <string>
#include <string_view>

// The level's number is the index into the table: 1 gives red, 5 gives green, and 6 is past the
// end and gives nullopt. Level 0 gives a clear colour, which is not the same as none. A new level
// needs its colour at the matching position.
std::optional<graphics::Color> UIColorForLogLevel(OVLogLevel level) {
    static constexpr std::array<graphics::Color, 6> colours{graphics::Color::clear(),  graphics::Color::red(),
                                                            graphics::Color::orange(), graphics::Color::blue(),
                                                            graphics::Color::purple(), graphics::Color::green()};
    // Must come before the lookup, since the array's operator[] does not check its index.
    if (level >= colours.size()) return std::nullopt;
    return colours[level];
}

OVLogViewerTableViewCell::OVLogViewerTableViewCell(ui::TableViewCellStyle style,
                                                   std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)), dateLabel_(logViewLabelWithFontSize(12)),
      levelLabel_(logViewLabelWithFontSize(12)), messageLabel_(logViewLabelWithFontSize(12)),
      domainLabel_(logViewLabelWithFontSize(11)), fileLabel_(logViewLabelWithFontSize(10)),
      functionAndLineLabel_(logViewLabelWithFontSize(10)) {
    // Zero lines means no limit, so the message wraps and the row grows with it.
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(graphics::LineBreakMode::WordWrap);
    for (const auto& label : {dateLabel_, levelLabel_, messageLabel_, domainLabel_, fileLabel_, functionAndLineLabel_})
        contentView()->addSubview(label);
    ui::LayoutConstraint::activateConstraints(leftColumnConstraints());
    ui::LayoutConstraint::activateConstraints(rightColumnConstraints());
    ui::LayoutConstraint::activateConstraints(bottomConstraints());
}

// Static and free of member access, so the constructor can call it in its initialiser list before
// the cell is complete.
std::shared_ptr<ui::Label> OVLogViewerTableViewCell::logViewLabelWithFontSize(double size) {
    auto label = std::make_shared<ui::Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(graphics::Font::systemFont(size));
    if (const auto theme = OVDTheme::sharedTheme(); theme && theme->secondaryColor())
        label->setTextColor(*theme->secondaryColor());
    label->setTextAlignment(graphics::TextAlignment::Left);
    return label;
}

// The time over the level, at most 80 points wide.
std::vector<ui::LayoutConstraintPtr> OVLogViewerTableViewCell::leftColumnConstraints() const {
    const auto& margins = contentView()->layoutMarginsGuide();
    // The time is as wide as its text, up to the limit. The level shares both its edges, so a
    // level name wider than the time does not widen the column.
    return {dateLabel_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
            dateLabel_->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
            dateLabel_->widthAnchor()->constraintLessThanOrEqualToConstant(LeftColumnWidth),
            levelLabel_->leadingAnchor()->constraintEqualToAnchor(dateLabel_->leadingAnchor()),
            levelLabel_->topAnchor()->constraintEqualToAnchor(dateLabel_->bottomAnchor()),
            levelLabel_->trailingAnchor()->constraintEqualToAnchor(dateLabel_->trailingAnchor())};
}

// The domain over the wrapping message.
std::vector<ui::LayoutConstraintPtr> OVLogViewerTableViewCell::rightColumnConstraints() const {
    const auto& margins = contentView()->layoutMarginsGuide();
    // The right column starts 4 points after the time's actual trailing edge, not at a fixed 80.
    // The gap between message and file is stated here and again in bottomConstraints; change both
    // together, or the two required constraints conflict.
    return {messageLabel_->leadingAnchor()->constraintEqualToAnchor(domainLabel_->leadingAnchor()),
            messageLabel_->trailingAnchor()->constraintEqualToAnchor(domainLabel_->trailingAnchor()),
            messageLabel_->topAnchor()->constraintEqualToAnchor(domainLabel_->bottomAnchor()),
            messageLabel_->bottomAnchor()->constraintEqualToAnchor(fileLabel_->topAnchor(), -Spacing),
            domainLabel_->leadingAnchor()->constraintEqualToAnchor(dateLabel_->trailingAnchor(), Spacing),
            domainLabel_->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
            domainLabel_->topAnchor()->constraintEqualToAnchor(margins->topAnchor())};
}

// The file and the function across the bottom, under the taller column.
std::vector<ui::LayoutConstraintPtr> OVLogViewerTableViewCell::bottomConstraints() const {
    const auto& margins = contentView()->layoutMarginsGuide();
    // The file label follows the message by 4 points but must also clear the level by 4. If the
    // level ends at 40 and the right column's text at 25, the file label starts no higher than 44
    // and the right column is stretched to fit.
    return {fileLabel_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
            fileLabel_->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
            fileLabel_->topAnchor()->constraintEqualToAnchor(messageLabel_->bottomAnchor(), Spacing),
            fileLabel_->topAnchor()->constraintGreaterThanOrEqualToAnchor(levelLabel_->bottomAnchor(), Spacing),
            functionAndLineLabel_->leadingAnchor()->constraintEqualToAnchor(fileLabel_->leadingAnchor()),
            functionAndLineLabel_->trailingAnchor()->constraintEqualToAnchor(fileLabel_->trailingAnchor()),
            functionAndLineLabel_->topAnchor()->constraintEqualToAnchor(fileLabel_->bottomAnchor()),
            functionAndLineLabel_->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor())};
}

// Sets every label and both backgrounds on each call, so nothing of the previous message remains
// in a reused cell.
void OVLogViewerTableViewCell::configureWithLogMessage(const OVLogMessage& message) {
    dateLabel_->setText(ov_mediumTimeDateFormatter().stringFromDate(message.timestamp()));
    const auto colour = UIColorForLogLevel(message.level());
    levelLabel_->setText(NSStringFromOVLogLevel(message.level()));
    // A level without a colour gets clear text, and below no tint, leaving the cell's white
    // background.
    levelLabel_->setTextColor(colour.value_or(graphics::Color::clear()));
    setBackgroundColor(graphics::Color::white());
    contentView()->setBackgroundColor(colour ? std::optional(colour->withAlpha(0.1)) : std::nullopt);
    // One byte more than is shown, so that the cut shows.
    const std::string_view text = std::string_view(message.message()).substr(0, MaximumMessageLength + 1);
    // A message of 3000 bytes is copied only up to byte 1025 and then cut to the 1024 limit; one
    // of exactly 1024 passes whole.
    messageLabel_->setText(foundation::truncatedText(std::string(text), MaximumMessageLength));
    domainLabel_->setText(message.domain());
    fileLabel_->setText(message.file());
    functionAndLineLabel_->setText(
        foundation::stringWithFormat("%@:%@", message.function().value_or(""), std::to_string(message.line())));
    // Applies the new texts to the layout at once instead of at the next layout pass.
    layoutIfNeeded();
}
