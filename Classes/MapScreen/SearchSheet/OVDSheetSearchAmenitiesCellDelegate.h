#pragma once

class OVDSheetSearchAmenitiesCell;

// Hears the taps on the shortcuts of an amenities cell; main thread.
class OVDSheetSearchAmenitiesCellDelegate {
public:
    virtual ~OVDSheetSearchAmenitiesCellDelegate() = default;

    // `index` counts the shortcuts the cell laid out, across rows.
    virtual void amenitiesCell(OVDSheetSearchAmenitiesCell& cell, long index) = 0;
};
