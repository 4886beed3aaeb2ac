#pragma once

class OVMapScrollView;

namespace ui {
class GestureRecognizer;
}

// What a map scroll view tells the view that shows it (the map's content view).
class OVMapScrollViewDelegate {
public:
    virtual ~OVMapScrollViewDelegate() = default;

    // After every change of the visible area: offset, zoom, a rotation step
    // or an animation frame.
    virtual void mapScrollViewDidScroll(OVMapScrollView& /*view*/) {}
    // A move to a rectangle ended: `animated` false right after an
    // immediate move, true when an animated one ran to its end. False = not
    // implemented.
    virtual bool mapScrollViewDidFinishAnimation(OVMapScrollView& /*view*/, bool /*animated*/) { return false; }
    // A one-finger single tap (once the double tap failed).
    virtual void mapScrollViewWasTappedWithRecognizer(OVMapScrollView& /*view*/,
                                                      ui::GestureRecognizer& /*recognizer*/) {}
    // Every step of a one-finger long press: began, changed, ended, cancelled.
    virtual void mapScrollViewWasLongPresssedWithRecognizer(OVMapScrollView& /*view*/,
                                                            ui::GestureRecognizer& /*recognizer*/) {}
    // Every step of a two-finger press of 2 s.
    virtual void mapScrollViewWasLongDoublePressedWithRecognizer(OVMapScrollView& /*view*/,
                                                                 ui::GestureRecognizer& /*recognizer*/) {}
};
