#pragma once

// The mark of the kit's ready-made map screen (OVMapViewController, in the
// map screen library above this one), which derives from it. The map view
// cannot name that class; it looks for this mark on the first controller
// above it in the responder chain. Inside such a screen the map view leaves
// the detail sheet of a selected annotation to the screen, which shows its
// own when it hears mapViewDidSelectAnnotationView.
class OVReadyMadeMapScreen {
public:
    virtual ~OVReadyMadeMapScreen() = default;
};
