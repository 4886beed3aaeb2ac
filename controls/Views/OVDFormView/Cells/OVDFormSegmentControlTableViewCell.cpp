/*
 * Mirrors a segment row in a segmented control and passes the user's choice on to the delegate.
 * Setup wires the control once, and each configure call rebuilds its segments from the row. The
 * cell does not write the choice back to the row itself.
 */
#include "controls/Views/OVDFormView/Cells/OVDFormSegmentControlTableViewCell.h"

#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSegmentRow.h"

void OVDFormSegmentControlTableViewCell::setUp() {
    OVDFormViewTableViewCell::setUp();
    segmentControl_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The theme's accent, as every segmented control of the kit.
    if (const auto theme = OVDTheme::sharedTheme()) segmentControl_->setTintColor(theme->primaryColor());
    // Needs the cell to be owned by a shared pointer already, so this cannot move into the
    // constructor.
    segmentControl_->addTarget(sharedSelf<OVDFormSegmentControlTableViewCell>(),
                               &OVDFormSegmentControlTableViewCell::segmentControlValueChanged,
                               ui::ControlEventValueChanged);
    stackView()->addArrangedSubview(segmentControl_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void OVDFormSegmentControlTableViewCell::configure(const OVDFormRowPtr& row) {
    OVDFormViewTableViewCell::configure(row);
    // Segments of the row shown before must go first; a row of another type then leaves the
    // control empty.
    segmentControl_->removeAllSegments();
    const auto segmentRow = std::dynamic_pointer_cast<OVDFormSegmentRow>(row);
    if (!segmentRow) return;
    const auto& titles = segmentRow->segmentTitles();
    for (std::size_t index = 0; index < titles.size(); ++index)
        segmentControl_->insertSegmentWithTitle(titles[index], index, false);
    // An index past the titles selects nothing: with three titles, 2 picks the last one and 3
    // gives NoSegment.
    const unsigned long selected = segmentRow->selectedSegmentIndex();
    segmentControl_->setSelectedSegmentIndex(selected < titles.size() ? static_cast<int>(selected)
                                                                      : ui::SegmentedControl::NoSegment);
    segmentControl_->setEnabled(!segmentRow->disabled());
}

void OVDFormSegmentControlTableViewCell::segmentControlValueChanged(const std::shared_ptr<ui::SegmentedControl>&) {
    const int selected = segmentControl_->selectedSegmentIndex();
    // A negative index means no segment is chosen, and must not reach the unsigned conversion
    // below.
    if (selected < 0) return;
    if (const auto delegate = delegate_.lock()) delegate->segmentCell(*this, static_cast<unsigned long>(selected));
}
