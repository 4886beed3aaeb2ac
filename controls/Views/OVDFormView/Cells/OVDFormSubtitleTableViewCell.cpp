/*
 * Fills a wrapping label from a form row's value and picks its font by row type. Setup styles the
 * label once, while text and font are set anew on each configure call, so nothing carries over
 * from a reused cell's previous row.
 */
#include "controls/Views/OVDFormView/Cells/OVDFormSubtitleTableViewCell.h"

#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSubtitleRow.h"

void OVDFormSubtitleTableViewCell::setUp() {
    OVDFormViewTableViewCell::setUp();
    subtitleLabel_->setNumberOfLines(0);
    subtitleLabel_->setLineBreakMode(graphics::LineBreakMode::WordWrap);
    subtitleLabel_->setTextColor(graphics::Color::darkGray());
    stackView()->addArrangedSubview(subtitleLabel_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void OVDFormSubtitleTableViewCell::configure(const OVDFormRowPtr& row) {
    OVDFormViewTableViewCell::configure(row);
    // Stays empty for a null row, a missing value or a value that is neither plain nor attributed
    // text, which clears the label. Attributed text loses its styling here.
    std::optional<std::string> text;
    if (const auto value = row ? row->value() : std::nullopt) {
        if (const auto* plain = std::get_if<std::string>(&*value)) text = *plain;
        else if (const auto* styled = std::get_if<graphics::AttributedText>(&*value)) text = styled->string();
    }
    subtitleLabel_->setText(std::move(text));
    const auto subtitleRow = std::dynamic_pointer_cast<OVDFormSubtitleRow>(row);
    setMonospacedFont(subtitleRow && subtitleRow->monospaced());
}

void OVDFormSubtitleTableViewCell::setMonospacedFont(bool monospaced) {
    monospacedFont_ = monospaced;
    const auto font = monospaced ? ovd_inconsolata() : ovd_openSans();
    // Falls back to the system font at 16 points when the chosen font is unavailable.
    const graphics::Font base = font ? *font : graphics::Font::systemFont(16);
    subtitleLabel_->setFont(ovd_dynamicFont(base, graphics::FontTextStyle::Body));
}
