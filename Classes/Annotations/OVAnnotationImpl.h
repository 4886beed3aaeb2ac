#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <optional>
#include <string>

// The least a host needs to put a marker on a map: a settable point and a
// title. Everything else takes the annotation layer's defaults. Equality is
// identity.
class OVAnnotationImpl : public foundation::Object, public OVAnnotation {
public:
    OVAnnotationImpl() = default;
    explicit OVAnnotationImpl(graphics::Point point, std::optional<std::string> title = std::nullopt)
        : point_(point), title_(std::move(title)) {}

    graphics::Point point() const override { return point_; }
    void setPoint(graphics::Point point) { point_ = point; }
    std::optional<std::optional<std::string>> title() const override {
        return std::optional<std::optional<std::string>>(std::in_place, title_);
    }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }

private:
    graphics::Point point_{0, 0};
    std::optional<std::string> title_;
};
