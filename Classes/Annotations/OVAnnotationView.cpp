/*
 * Implements the state shared by marker views. The annotation seeds the label and opacity at
 * construction, drag changes are stored and then reported to a weakly held delegate, and the
 * bounce runs as a layer animation.
 */
#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Annotations/OVNamedMarker.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/TimingFunction.h"

OVAnnotationView::OVAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier)
    : ui::View(graphics::Rect{0, 0, 0, 0}) {
    animates_ = true;
    annotation_ = std::move(annotation);
    reuseIdentifier_ = std::move(reuseIdentifier);
    if (annotation_) setAccessibilityLabel(annotation_->title().value_or(std::nullopt).value_or(""));
    const double opacity = annotation_ ? annotation_->preferredOpacity() : 1.0;
    preferredOpacity_ = opacity != 0 ? opacity : 1.0;
}

OVAnnotationView::~OVAnnotationView() = default;

// Swaps the annotation alone; the accessibility label and preferred opacity keep their earlier
// values.
void OVAnnotationView::setAnnotation(OVAnnotationPtr annotation) { annotation_ = std::move(annotation); }

void OVAnnotationView::setSelected(bool selected, bool /*animated*/) {
    if (selected != selected_) selected_ = selected;
}

void OVAnnotationView::setDragState(OVAnnotationViewDragState state, bool /*animated*/) {
    const OVAnnotationViewDragState old = dragState_;
    dragState_ = state;
    if (state == old) return;
    // The new state is already stored, so a delegate reading dragState() sees it; an expired
    // delegate is skipped.
    if (auto delegate = annotationDelegate_.lock()) {
        delegate->annotationView(sharedSelf<OVAnnotationView>(), state, old);
    }
}

void OVAnnotationView::bounceView(ui::View& view, bool up, bool animated) {
    auto bounce = ui::BasicAnimation::animationWithKeyPath("transform.scale");
    bounce->setDuration(animated ? 0.23 : 0.01);
    bounce->setFromValue(up ? 0.7 : 1.0);
    bounce->setToValue(up ? 1.0 : 0.7);
    // The 1.5814 control value carries the curve past its end, so growing from 0.7 briefly exceeds
    // 1.0 before settling.
    bounce->setTimingFunction(ui::TimingFunction::functionWithControlPoints(0.59367, 0.12066, 0.18878, 1.5814));
    bounce->setRemovedOnCompletion(false);
    bounce->setFillMode(ui::FillMode::Forwards);
    view.layer()->addAnimation(bounce, "bounce");
}

const OVNamedMarker* OVAnnotationView::namedMarker() const {
    // An empty optional means not yet looked up; a stored nullptr records a failed cast, which is
    // not repeated.
    if (!namedMarker_) namedMarker_ = dynamic_cast<const OVNamedMarker*>(this);
    return *namedMarker_;
}
