#pragma once

#include "Platform/UI/Lists/TableViewCell.h"

// A row of the floor list: its text label covers the cell's whole safe
// bounds, so that a centred label sits in the middle of the row.
class OVLevelsControlCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;

    void layoutSubviews() override;
};
