#pragma once

class OVDFormSegmentControlTableViewCell;

// Hears the user pick a segment of a segment cell.
class OVDFormSegmentControlTableViewCellDelegate {
public:
    virtual ~OVDFormSegmentControlTableViewCellDelegate() = default;
    virtual void segmentCell(OVDFormSegmentControlTableViewCell& /*cell*/, unsigned long /*selectedIndex*/) {}
};
