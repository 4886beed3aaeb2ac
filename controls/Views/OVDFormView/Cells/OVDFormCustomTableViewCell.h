#pragma once

#include "controls/Views/OVDFormView/Cells/OVDFormViewTableViewCell.h"
#include "controls/Views/OVDFormView/Rows/OVDFormCustomRow.h"

// Shows a custom row: the row's own view below the title, in place of the
// view of the row it showed before. A row that reacts to taps (a selection
// action, not disabled) shows no highlight.
class OVDFormCustomTableViewCell : public OVDFormViewTableViewCell {
public:
    using OVDFormViewTableViewCell::OVDFormViewTableViewCell;
    static std::string identifier() { return ovdFormCellIdentifier<OVDFormCustomTableViewCell>(); }

    void configure(const OVDFormRowPtr& row) override;

    std::shared_ptr<OVDFormCustomRow> row() const { return row_.lock(); }

private:
    std::weak_ptr<OVDFormCustomRow> row_;
};
