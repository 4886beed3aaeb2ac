#pragma once

#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Text/Label.h"

// A one-line label drawn as a capsule: its text centred with 6 points of
// its background around it, the corners rounded to half its height at any
// size. Create with std::make_shared. Main thread only.
class OVDInsetPillLabel : public ui::Label {
public:
    static constexpr double Inset = 6;

    OVDInsetPillLabel();
    explicit OVDInsetPillLabel(const graphics::Rect& frame);

    // The text's size with the inset on every side.
    graphics::Size intrinsicContentSize() const override;
    void layoutSubviews() override;
};
