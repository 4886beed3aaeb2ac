/*
 * Keeps the selected index and the row's value in step by writing both in setSelectedSegmentIndex.
 * The factory sets the initial value itself, because that setter leaves it alone.
 */
#include "controls/Views/OVDFormView/Rows/OVDFormSegmentRow.h"

OVDFormSegmentRow::OVDFormSegmentRow(std::string title) : OVDFormRow(std::move(title), OVDFormRowTypeSegment) {}

std::shared_ptr<OVDFormSegmentRow> OVDFormSegmentRow::segmentRowWithTitle(std::string title,
                                                                          std::vector<std::string> segmentTitles,
                                                                          unsigned long selectedSegmentIndex) {
    auto row = std::make_shared<OVDFormSegmentRow>(std::move(title));
    row->setSegmentTitles(std::move(segmentTitles));
    row->setSelectedSegmentIndex(selectedSegmentIndex);
    row->setInitialValue(OVDFormValue(selectedSegmentIndex));
    return row;
}

void OVDFormSegmentRow::setSelectedSegmentIndex(unsigned long index) {
    selectedSegmentIndex_ = index;
    // Without this, data() and hasChanges(), which read only the value, would miss the new
    // selection.
    setValue(OVDFormValue(index));
}
