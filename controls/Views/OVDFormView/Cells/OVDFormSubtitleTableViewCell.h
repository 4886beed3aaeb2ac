#pragma once

#include "controls/Views/OVDFormView/Cells/OVDFormViewTableViewCell.h"

// Shows a subtitle row: its text in dark grey, wrapped, below the title;
// in Inconsolata when the row asks for the monospaced font.
class OVDFormSubtitleTableViewCell : public OVDFormViewTableViewCell {
public:
    using OVDFormViewTableViewCell::OVDFormViewTableViewCell;
    static std::string identifier() { return ovdFormCellIdentifier<OVDFormSubtitleTableViewCell>(); }

    void setUp() override;
    void configure(const OVDFormRowPtr& row) override;

    const std::shared_ptr<OVDLabel>& subtitleLabel() const { return subtitleLabel_; }
    bool monospacedFont() const { return monospacedFont_; }
    // Also sets the label's font.
    void setMonospacedFont(bool monospaced);

private:
    std::shared_ptr<OVDLabel> subtitleLabel_ = std::make_shared<OVDLabel>();
    bool monospacedFont_ = false;
};
