#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Graphics/Image.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

// The drawn images of marker views, shared by the markers that look alike:
// one image per look (everything a marker's drawing shows, its state
// included) and screen scale, kept for as long as some marker holds it. A
// floor of many placemarks then costs one image per look on screen rather
// than one bitmap per marker. Main thread only.
class OVMarkerImages : public foundation::Installable<OVMarkerImages> {
public:
    // The image of `look` at `scale`: the one markers hold now, else the one
    // `draw` makes, which is nullptr when the drawing shows nothing.
    graphics::ImagePtr imageFor(const std::string& look, double scale, const std::function<graphics::ImagePtr()>& draw);
    // How many images markers hold now.
    std::size_t count() const;

private:
    std::unordered_map<std::string, std::weak_ptr<const graphics::Image>> images_;
    // Looks whose images no marker holds any more are forgotten when the
    // table grows to this size.
    std::size_t pruneAt_ = 64;
};
