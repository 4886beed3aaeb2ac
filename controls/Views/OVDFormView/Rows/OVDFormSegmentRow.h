#pragma once

#include "controls/Views/OVDFormView/Rows/OVDFormRow.h"

#include <memory>
#include <string>
#include <vector>

// A choice of one of several segments (type 5); its value is the chosen
// segment's index.
class OVDFormSegmentRow : public OVDFormRow {
public:
    static std::shared_ptr<OVDFormSegmentRow>
    segmentRowWithTitle(std::string title, std::vector<std::string> segmentTitles, unsigned long selectedSegmentIndex);
    explicit OVDFormSegmentRow(std::string title);

    const std::vector<std::string>& segmentTitles() const { return segmentTitles_; }
    void setSegmentTitles(std::vector<std::string> titles) { segmentTitles_ = std::move(titles); }
    unsigned long selectedSegmentIndex() const { return selectedSegmentIndex_; }
    // Also sets the value (not the initial value).
    void setSelectedSegmentIndex(unsigned long index);

private:
    std::vector<std::string> segmentTitles_;
    unsigned long selectedSegmentIndex_ = 0;
};
