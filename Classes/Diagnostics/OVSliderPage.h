#pragma once

#include "EmbeddedLibs/LYPageLayout/LYPage.h"

#include <functional>
#include <optional>
#include <string>

// A page that edits a number with a slider: a row with the formatted value
// over the slider, which updates the row as it moves. The value goes to the
// action when the page is about to disappear, once, also when it did not
// change.
class OVSliderPage : public LYPage {
public:
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // A printf format with one double conversion, such as "%.1f m".
    const std::string& formatString() const { return formatString_; }
    void setFormatString(std::string format) { formatString_ = std::move(format); }
    double minimumValue() const { return minimumValue_; }
    void setMinimumValue(double value) { minimumValue_ = value; }
    double maximumValue() const { return maximumValue_; }
    void setMaximumValue(double value) { maximumValue_ = value; }
    double value() const { return value_; }
    void setValue(double value) { value_ = value; }
    void setAction(std::function<void(double)> action) { action_ = std::move(action); }

    std::vector<LYSectionPtr> sections() override;
    void pageWillDisappear() override;

private:
    std::string title_;
    std::string formatString_;
    double minimumValue_ = 0;
    double maximumValue_ = 1;
    double value_ = 0;
    std::function<void(double)> action_;
};
