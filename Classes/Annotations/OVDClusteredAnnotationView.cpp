/*
 * Supplies a cluster's pin with its count, colours, font and label placement; the drawing itself
 * is left to the base class. The count is read from the annotation at each call of text(), through
 * getAllAnnotations, which logs a warning each time the annotation shown is not a cluster.
 */
#include "Classes/Annotations/OVDClusteredAnnotationView.h"

#include "Classes/Annotations/OVDClusteredAnnotation.h"
#include "Classes/Core/Logging/OVLog.h"
#include "controls/Helpers/FontOVDFormView.h"

const char* const OVDClusteredAnnotationView::ReuseIdentifier = "cluster";

OVDClusteredAnnotationView::OVDClusteredAnnotationView(OVAnnotationPtr annotation, std::string)
    : OVPlacemarkInflatedAnnotationView(annotation, ReuseIdentifier, UncheckedInflated{}) {
    // Inside a constructor this call reaches this class's own override, which logs and goes on, so
    // a wrong or null annotation still yields a view.
    applyAnnotation(annotation);
    // title() is an optional within an optional; value_or turns an absent title into a null text.
    if (annotation) setText(annotation->title().value_or(std::nullopt));
    setBackgroundColor(graphics::Color::clear());
    setMaxLabelLines(1);
    setBlendMode(graphics::BlendMode::Normal);
}

void OVDClusteredAnnotationView::applyAnnotation(const OVAnnotationPtr& annotation) {
    if (!dynamic_cast<const OVDClusteredAnnotation*>(annotation.get())) {
        OVLogError("clustered annotations are the only thing expected here");
    }
}

std::vector<OVAnnotationPtr> OVDClusteredAnnotationView::getAllAnnotations() const {
    const OVAnnotationPtr& shown = annotation();
    if (auto cluster = std::dynamic_pointer_cast<OVDClusteredAnnotation>(shown)) return cluster->annotations();
    OVLogWarn("unexpected backing annotation for a clustered annotation view: %s",
              shown ? shown->annotationDescription().c_str() : "(null)");
    if (!shown) return {};
    return {shown};
}

std::string OVDClusteredAnnotationView::text() const {
    const std::size_t count = getAllAnnotations().size();
    return count ? std::to_string(count) : "";
}

graphics::Color OVDClusteredAnnotationView::iconBackgroundColor() const {
    return graphics::Color::rgba(138 / 255.0, 103 / 255.0, 156 / 255.0, 1);
}

graphics::Font OVDClusteredAnnotationView::font() const {
    if (auto font = ovd_openSans()) return font->withSize(22);
    return graphics::Font::systemFont(22);
}

graphics::Point OVDClusteredAnnotationView::centerOffset() const {
    // With a buffer of 2 and a blur of 3, y is -1.
    return {0, OVPlacemarkBuffer - OVPlacemarkDropShadowBlur};
}

double OVDClusteredAnnotationView::textOffsetFromBottom() const {
    // For an estimated height of 60 and a text height of 20 this is (26 - 60) - 10 + 3 = -41.
    return (OVPlacemarkCircleRadius - estimatedHeight()) - textRect().size.height / 2 + OVPlacemarkDropShadowBlur;
}
