/*
 * Ends the gesture on its first touch; the state check keeps later touches from ending it again.
 */
#include "Classes/MapView/OVLevelsGestureRecognizer.h"

void OVLevelsGestureRecognizer::touchesBegan(const ui::TouchList& /*touches*/,
                                             const std::shared_ptr<ui::Event>& /*event*/) {
    if (state() == ui::GestureRecognizerState::Possible) setState(ui::GestureRecognizerState::Ended);
}
