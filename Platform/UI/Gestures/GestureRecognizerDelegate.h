#pragma once

namespace ui {

class GestureRecognizer;
class Touch;

// What a gesture recognizer asks of its delegate; every member is optional
// and the defaults are the platform's.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;

    // Asked when the recognizer is about to leave the possible state for
    // began or recognized; false makes it fail instead.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
    // Whether `recognizer` and `other` may recognize at the same time; the
    // answer true of either one's delegate lets them.
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWith(GestureRecognizer& /*recognizer*/,
                                                                    GestureRecognizer& /*other*/) {
        return false;
    }
    // Asked when a touch begins on the recognizer's view or one of its
    // subviews; false keeps the touch away from the recognizer.
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& /*recognizer*/, Touch& /*touch*/) {
        return true;
    }
};

} // namespace ui
