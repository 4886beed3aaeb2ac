/*
 * Makes a row whose value is computed rather than stored: value() runs the data action on the view
 * each time. The factory takes a first reading as the initial value.
 */
#include "controls/Views/OVDFormView/Rows/OVDFormCustomRow.h"

OVDFormCustomRow::OVDFormCustomRow(std::string title) : OVDFormRow(std::move(title), OVDFormRowTypeCustom) {}

std::shared_ptr<OVDFormCustomRow> OVDFormCustomRow::customRowWithTitle(std::string title, ViewBlock viewBlock,
                                                                       SelectionAction selectionAction,
                                                                       DataAction dataAction) {
    auto row = std::make_shared<OVDFormCustomRow>(std::move(title));
    row->setViewBlock(std::move(viewBlock));
    row->setSelectionAction(std::move(selectionAction));
    row->setDataAction(std::move(dataAction));
    // Must come after setViewBlock and setDataAction: run earlier, the action would be missing or
    // would get a null view.
    if (row->dataAction_) row->setInitialValue(row->dataAction_(row->view_));
    return row;
}

void OVDFormCustomRow::setViewBlock(ViewBlock block) {
    viewBlock_ = std::move(block);
    view_ = viewBlock_ ? viewBlock_() : nullptr;
}

std::optional<OVDFormValue> OVDFormCustomRow::value() const {
    if (!dataAction_) return std::nullopt;
    return dataAction_(view_);
}
