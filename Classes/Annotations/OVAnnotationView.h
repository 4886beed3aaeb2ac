#pragma once

#include "Classes/Annotations/OVAnnotationViewDelegate.h"
#include "Classes/Core/Model/OVAnnotation.h"
#include "Platform/Graphics/Point.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>

class OVNamedMarker;

// The base of every marker view: its reuse identifier, annotation,
// selection and drag state, preferred opacity and the offset of its centre
// from the annotation's point. The annotation manager installs, positions
// and fades these views. Main thread only.
class OVAnnotationView : public ui::View {
public:
    // Zero frame, animates, the annotation's title as accessibility label and
    // its preferred opacity (1 when it is 0).
    OVAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier);
    ~OVAnnotationView() override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    const OVAnnotationPtr& annotation() const { return annotation_; }
    virtual void setAnnotation(OVAnnotationPtr annotation);

    // Stores the flag when it changes; subclasses call this first and animate after.
    virtual void setSelected(bool selected, bool animated);
    bool isSelected() const { return selected_; }

    OVAnnotationViewDragState dragState() const { return dragState_; }
    // Stores the state without telling anybody.
    void setDragState(OVAnnotationViewDragState state) { dragState_ = state; }
    // Stores the state and tells the delegate when it changed.
    virtual void setDragState(OVAnnotationViewDragState state, bool animated);
    bool isDraggable() const { return draggable_; }
    void setDraggable(bool draggable) { draggable_ = draggable; }
    std::weak_ptr<OVAnnotationViewDelegate> annotationDelegate() const { return annotationDelegate_; }
    void setAnnotationDelegate(std::weak_ptr<OVAnnotationViewDelegate> delegate) {
        annotationDelegate_ = std::move(delegate);
    }

    // Whether the layout pass animates this view's opacity changes.
    bool animates() const { return animates_; }
    void setAnimates(bool animates) { animates_ = animates; }

    // Offset in screen points from the annotation's point to the view's centre.
    virtual graphics::Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(graphics::Point offset) { centerOffset_ = offset; }

    double preferredOpacity() const { return preferredOpacity_; }
    void setPreferredOpacity(double opacity) { preferredOpacity_ = opacity; }

    // Moves the view; marker kinds may place it elsewhere (a dragged path
    // point floats above the finger). Calls through this class dispatch.
    virtual void setCenter(graphics::Point center) { ui::View::setCenter(center); }

    // Resizes the view to its measured size; marker kinds also move their
    // layer's anchor point here (the manager calls it through this class).
    virtual void sizeToFit() { ui::View::sizeToFit(); }

    // Readies a queued view before it is handed out again; the base does nothing.
    virtual void prepareForReuse() {}

    // Whether the marker stands for a highlighted annotation, and whether it
    // overlaps another highlighted marker. Only the enlarged placemark marker
    // shows either; the base ignores them.
    virtual void setHighlighted(bool) {}
    virtual void setHighlightCollision(bool) {}

    // The view as a marker whose name is drawn apart (OVNamedMarker), else
    // nullptr; looked up once, the layout pass asking for it at every step.
    const OVNamedMarker* namedMarker() const;

    // Scales `view` between 0.7 and 1.0 ("bounce" on its layer, replacing a
    // running one): up to full size, down to 0.7; the end scale stays.
    static void bounceView(ui::View& view, bool up, bool animated);

private:
    std::string reuseIdentifier_;
    OVAnnotationPtr annotation_;
    OVAnnotationViewDragState dragState_ = OVAnnotationViewDragStateNone;
    bool draggable_ = false;
    std::weak_ptr<OVAnnotationViewDelegate> annotationDelegate_;
    bool animates_ = true;
    graphics::Point centerOffset_{0, 0};
    bool selected_ = false;
    double preferredOpacity_ = 1.0;
    mutable std::optional<const OVNamedMarker*> namedMarker_;
};

using OVAnnotationViewPtr = std::shared_ptr<OVAnnotationView>;
