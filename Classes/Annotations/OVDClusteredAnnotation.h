#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The annotation of a cluster of overlapping highlighted annotations: it
// stands at the mean point of its members and carries their count as its
// title. Two clusters are equal when they hold the same members, in any order.
class OVDClusteredAnnotation : public foundation::Object, public OVAnnotation {
public:
    explicit OVDClusteredAnnotation(std::vector<OVAnnotationPtr> annotations);
    // The others followed by the winner, at the winner's point.
    OVDClusteredAnnotation(OVAnnotationPtr winner, std::vector<OVAnnotationPtr> others);

    // The mean of the points; (0, 0) for none.
    static graphics::Point averagePointWith(const std::vector<OVAnnotationPtr>& annotations);

    const OVAnnotationPtr& winner() const { return winner_; }
    void setWinner(OVAnnotationPtr winner) { winner_ = std::move(winner); }
    const std::vector<OVAnnotationPtr>& annotations() const { return annotations_; }

    graphics::Point point() const override { return point_; }
    void setPoint(graphics::Point point) { point_ = point; }
    std::optional<std::optional<std::string>> title() const override {
        return std::optional<std::optional<std::string>>(std::in_place, title_);
    }
    double minimumZoomLevel() const override;
    double maximumZoomLevel() const override { return 18.0; }
    double zPosition() const override { return 0; }
    bool collides() const override { return true; }

    bool isEqual(const foundation::Object& other) const override;
    // Exclusive-or of the members' hashes.
    std::size_t hash() const override;
    std::string description() const override;

private:
    OVAnnotationPtr winner_;
    std::vector<OVAnnotationPtr> annotations_;
    graphics::Point point_{0, 0};
    std::string title_;
};

using OVDClusteredAnnotationPtr = std::shared_ptr<OVDClusteredAnnotation>;
