#pragma once

#include "Classes/Core/Logging/OVLogMessage.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Text/Label.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The colour of a log level: clear (off), red, orange, blue, purple, green
// (verbose); none for any other value.
std::optional<graphics::Color> UIColorForLogLevel(OVLogLevel level);

// A row of the log viewer: the time and the level in a narrow left column,
// the domain and the wrapping message on the right, and the source file and
// the function and line across the bottom; tinted with the level's colour.
class OVLogViewerTableViewCell : public ui::TableViewCell {
public:
    static constexpr double LeftColumnWidth = 80;
    static constexpr double Spacing = 4;
    // The most of a message a row lays out, in bytes (about twenty lines of
    // the right column): a longer one is cut and ends in "…". The share
    // text holds the whole message.
    static constexpr std::size_t MaximumMessageLength = 1024;

    OVLogViewerTableViewCell(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier);

    const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<ui::Label>& levelLabel() const { return levelLabel_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::Label>& domainLabel() const { return domainLabel_; }
    const std::shared_ptr<ui::Label>& fileLabel() const { return fileLabel_; }
    const std::shared_ptr<ui::Label>& functionAndLineLabel() const { return functionAndLineLabel_; }

    void configureWithLogMessage(const OVLogMessage& message);

private:
    static std::shared_ptr<ui::Label> logViewLabelWithFontSize(double size);
    std::vector<ui::LayoutConstraintPtr> leftColumnConstraints() const;
    std::vector<ui::LayoutConstraintPtr> rightColumnConstraints() const;
    std::vector<ui::LayoutConstraintPtr> bottomConstraints() const;

    std::shared_ptr<ui::Label> dateLabel_;
    std::shared_ptr<ui::Label> levelLabel_;
    std::shared_ptr<ui::Label> messageLabel_;
    std::shared_ptr<ui::Label> domainLabel_;
    std::shared_ptr<ui::Label> fileLabel_;
    std::shared_ptr<ui::Label> functionAndLineLabel_;
};
