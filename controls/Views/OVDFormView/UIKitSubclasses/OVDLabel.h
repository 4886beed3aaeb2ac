#pragma once

#include "Platform/UI/Text/Label.h"

#include <memory>

// The label of form text: regular Open Sans scaled for the body text style,
// following the user's text size, laid out by constraints.
class OVDLabel : public ui::Label {
public:
    OVDLabel();
    // A label for form titles: the title font scaled for the callout style.
    static std::shared_ptr<OVDLabel> titleLabel();

    // The height the label's text takes at `width` in the label's font, not
    // rounded; 0 without text.
    double heightOfLabelConstrainedToWidth(double width) const;
};
