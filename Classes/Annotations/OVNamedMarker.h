#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Platform/UI/Views/View.h"

// What the kit's own marker views whose name is drawn apart from the marker
// adopt beside OVAnnotationView (a room's marker as the kit draws it), so
// that the annotation layer knows the name part: a view of the marker's
// bounds and anchor point that the layer installs, places, fades, hides and
// removes with the marker, and stacks above the live markers (a room's name
// is read over a tag passing its icon). It is no part of the marker view a
// host subclasses: a host's marker draws its name, if it has one, itself.
class OVNamedMarker {
public:
    virtual ~OVNamedMarker() = default;

    // The view that draws the marker's name; nullptr while the marker
    // draws its name itself.
    virtual ui::ViewPtr namePart() const = 0;

    // The name part of `view` when it is a marker of this kind, else nullptr.
    static ui::ViewPtr namePartOf(const ui::View* view) {
        const auto* named = dynamic_cast<const OVNamedMarker*>(view);
        return named ? named->namePart() : nullptr;
    }
    // The same for a marker view, its kind looked up once.
    static ui::ViewPtr namePartOf(const OVAnnotationView* view) {
        const OVNamedMarker* named = view ? view->namedMarker() : nullptr;
        return named ? named->namePart() : nullptr;
    }

protected:
    OVNamedMarker() = default;
    OVNamedMarker(const OVNamedMarker&) = default;
    OVNamedMarker& operator=(const OVNamedMarker&) = default;
};
