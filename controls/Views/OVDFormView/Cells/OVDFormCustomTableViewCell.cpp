/*
 * Swaps a custom row's own view into a reusable cell, holding the row itself only weakly.
 */
#include "controls/Views/OVDFormView/Cells/OVDFormCustomTableViewCell.h"

void OVDFormCustomTableViewCell::configure(const OVDFormRowPtr& row) {
    const auto customRow = std::dynamic_pointer_cast<OVDFormCustomRow>(row);
    row_ = customRow;
    OVDFormViewTableViewCell::configure(row);
    const auto arranged = stackView()->arrangedSubviews();
    // Walks a local copy because the loop changes the stack. The title stays, since the base class
    // owns it and it is used again for the next row.
    for (const auto& view : arranged) {
        if (view == titleLabel()) continue;
        stackView()->removeArrangedSubview(view);
        view->removeFromSuperview();
    }
    if (customRow && customRow->view()) stackView()->addArrangedSubview(customRow->view());
    const bool reactsToTaps = customRow && customRow->selectionAction() && !customRow->disabled();
    setSelectionStyle(reactsToTaps ? ui::TableViewCellSelectionStyle::None : ui::TableViewCellSelectionStyle::Default);
}
