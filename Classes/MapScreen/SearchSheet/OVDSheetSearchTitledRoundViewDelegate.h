#pragma once

class OVDSheetSearchTitledRoundView;

// Hears the taps on amenity shortcuts; main thread.
class OVDSheetSearchTitledRoundViewDelegate {
public:
    virtual ~OVDSheetSearchTitledRoundViewDelegate() = default;

    // Once per recognised tap on `view`.
    virtual void roundViewTapped(OVDSheetSearchTitledRoundView& view) = 0;
};
