#pragma once

#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Size.h"

#include <functional>
#include <memory>
#include <optional>

namespace graphics {

// Drawing into a new bitmap that becomes an image. While it lives, the
// bitmap's context is the thread's current context.
//
//     ImageContext canvas({36, 32});
//     canvas.context().fill(...);
//     ImagePtr image = canvas.image();
class ImageContext {
public:
    // `size` in points; a scale of 0 means the main screen's scale.
    explicit ImageContext(Size size, bool opaque = false, double scale = 0);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    Context& context() { return *context_; }
    // What has been drawn so far; nullptr for an empty size.
    ImagePtr image() const { return context_->makeImage(); }
    // The same as PNG, read from the bitmap in place: no copy of it is made.
    // nullopt for an empty size and a bitmap too large to encode.
    std::optional<foundation::Data> pngData() const;

    // Runs `draw` in a new image context and returns the image.
    static ImagePtr render(Size size, const std::function<void(Context&)>& draw, bool opaque = false, double scale = 0);

private:
    std::shared_ptr<Context> context_;
};

// The platform's begin/get/end calls: beginImageContext pushes a bitmap
// context on the thread's context stack, endImageContext pops it.
void beginImageContext(Size size, bool opaque = false, double scale = 0);
// The image of the topmost image context of the thread; nullptr when the
// current context is no image context.
ImagePtr imageFromCurrentImageContext();
// Does nothing when the current context is no image context.
void endImageContext();

} // namespace graphics
