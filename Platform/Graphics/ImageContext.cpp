/*
 * Gives drawing code a bitmap to draw into by pushing a new context on the stack of current
 * contexts. An ImageContext object keeps its context pushed for its lifetime, while the begin and
 * end functions also record theirs in a per-thread list. With the functions, the image has to be
 * fetched before the end call, which drops the context.
 */
#include "Platform/Graphics/ImageContext.h"

#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Screen.h"

#include <vector>

namespace graphics {

namespace {

// The contexts begun with beginImageContext on this thread.
thread_local std::vector<std::shared_ptr<Context>> imageContexts;

std::shared_ptr<Context> makeContext(Size size, bool opaque, double scale) {
    // A scale of 0 or less selects the main screen's scale.
    return std::make_shared<Context>(size, scale > 0 ? scale : Screen::main()->scale(), opaque);
}

// With another context pushed on top, fetching yields nullptr and ending does nothing until that
// one is popped.
bool currentIsImageContext() { return !imageContexts.empty() && Context::current() == imageContexts.back(); }

} // namespace

ImageContext::ImageContext(Size size, bool opaque, double scale) : context_(makeContext(size, opaque, scale)) {
    Context::pushContext(context_);
}

ImageContext::~ImageContext() {
    // The check keeps a context pushed later from being popped in place of this one.
    if (Context::current() == context_) Context::popContext();
}

std::optional<foundation::Data> ImageContext::pngData() const {
    const Context::PixelRows rows = context_->pixelRows();
    if (!rows.pixels) return std::nullopt;
    auto png = ImageCodec::encodePNG(rows.pixels, rows.width, rows.height, rows.rowPixels, rows.opaque);
    if (!png) return std::nullopt;
    return foundation::Data(std::move(*png));
}

ImagePtr ImageContext::render(Size size, const std::function<void(Context&)>& draw, bool opaque, double scale) {
    ImageContext canvas(size, opaque, scale);
    draw(canvas.context());
    // The image is made before the canvas is destroyed; if draw throws, the destructor still runs.
    return canvas.image();
}

void beginImageContext(Size size, bool opaque, double scale) {
    imageContexts.push_back(makeContext(size, opaque, scale));
    Context::pushContext(imageContexts.back());
}

ImagePtr imageFromCurrentImageContext() {
    return currentIsImageContext() ? imageContexts.back()->makeImage() : nullptr;
}

void endImageContext() {
    if (!currentIsImageContext()) return;
    Context::popContext();
    imageContexts.pop_back();
}

} // namespace graphics
