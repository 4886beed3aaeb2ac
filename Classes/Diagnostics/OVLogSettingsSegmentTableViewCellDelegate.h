#pragma once

class OVLogSettingsSegmentTableViewCell;

// Hears the level a log settings row's control was set to.
class OVLogSettingsSegmentTableViewCellDelegate {
public:
    virtual ~OVLogSettingsSegmentTableViewCellDelegate() = default;

    virtual void segmentedCellSelectedSegmentIndex(OVLogSettingsSegmentTableViewCell& cell, long index) = 0;
};
