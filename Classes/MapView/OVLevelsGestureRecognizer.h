#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"

// Recognizes at the first touch it sees: the floor list control's way of
// closing its list on any touch elsewhere, wherever the host attaches it.
class OVLevelsGestureRecognizer : public ui::GestureRecognizer {
public:
    using ui::GestureRecognizer::GestureRecognizer;

    void touchesBegan(const ui::TouchList& touches, const std::shared_ptr<ui::Event>& event) override;
};
