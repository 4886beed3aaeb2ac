#pragma once

#include "Platform/Foundation/Error.h"

class OVURLImageView;

// What an URL image view tells its owner about the image it loads.
class OVURLImageViewDelegate {
public:
    virtual ~OVURLImageViewDelegate() = default;

    // The image arrived, was decoded and is shown.
    virtual void URLImageViewDidLoadImage(OVURLImageView& /*view*/) {}
    // The image could not be loaded: the request's error, or a decode error
    // (CocoaErrorDomain 259) when the bytes are not an image.
    virtual void URLImageView(OVURLImageView& /*view*/, const foundation::ErrorPtr& /*error*/) {}
};
