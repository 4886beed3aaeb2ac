#pragma once

#include "Classes/Annotations/OVPlacemarkInflatedAnnotationView.h"

#include <vector>

// The marker of a cluster of overlapping highlighted annotations: a purple
// pin showing, inside its circle, how many annotations it stands for. Never
// raises for another kind of annotation: it logs and counts that one.
class OVDClusteredAnnotationView : public OVPlacemarkInflatedAnnotationView {
public:
    // The reuse identifier every cluster view carries, "cluster".
    static const char* const ReuseIdentifier;

    // The identifier given is ignored for ReuseIdentifier.
    OVDClusteredAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier = ReuseIdentifier);

    // Logs unless the annotation is a cluster.
    void applyAnnotation(const OVAnnotationPtr& annotation) override;
    // The cluster's members; for another annotation (logged) that one alone.
    std::vector<OVAnnotationPtr> getAllAnnotations() const;

    std::string text() const override;
    graphics::ImagePtr icon() const override { return nullptr; }
    graphics::Color iconBackgroundColor() const override;
    graphics::Color textColor() const override { return graphics::Color::white(); }
    graphics::Font font() const override;
    bool shouldDrawLabel() const override { return true; }
    bool isHighlighted() const override { return false; }
    bool isHighlightColliding() const override { return false; }
    graphics::Point centerOffset() const override;
    // Puts the count's vertical centre on the circle's centre.
    double textOffsetFromBottom() const override;
};
