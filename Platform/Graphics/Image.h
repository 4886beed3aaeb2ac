#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class Bundle;
}

namespace graphics {

class Image;
// Images never change after they are made, so they are shared freely.
using ImagePtr = std::shared_ptr<const Image>;

// How views draw an image: as it is, or as a template whose alpha is
// painted with the tint colour. Automatic leaves the choice to the view.
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

// How drawing samples an image that is not drawn at its pixel size: the
// nearest pixel, the four nearest blended, or (Default and High) a filter
// that also averages the pixels a shrunk image leaves out.
enum class InterpolationQuality { None, Low, Default, High };

// An immutable bitmap with a scale: pixels are 32-bit 0xAARRGGBB values with
// premultiplied colour, row after row; the size in points is the pixel size
// divided by the scale.
class Image {
public:
    // A colour read back from an image, not premultiplied.
    struct Pixel {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t alpha = 0;

        bool operator==(const Pixel&) const = default;
        // "rgba(255, 0, 0, 128)"
        std::string description() const;
        friend std::ostream& operator<<(std::ostream& out, const Pixel& pixel);
    };

    // `pixels` holds pixelWidth × pixelHeight values; throws
    // foundation::Exception (InvalidArgumentException) when it does not, or
    // when the scale is not positive.
    Image(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels, double scale = 1,
          ImageRenderingMode renderingMode = ImageRenderingMode::Automatic);

    // A PNG or JPEG image; nullptr when the data is neither, is damaged or
    // is larger than 16384 pixels on a side or 256 MiB of pixels.
    //
    // With a `cover` size (pixels, both sides positive) a picture larger
    // than it takes to cover that size is shrunk while it is read, keeping
    // its aspect ratio, to the smallest size still covering it that whole
    // reduction factors reach. The image keeps its size in points: its
    // scale drops by the reduction.
    static ImagePtr fromData(const foundation::Data& data, double scale = 1, Size cover = {});
    // The scale comes from the file name: "icon@2x.png" has scale 2,
    // "icon@3x.png" scale 3, others 1.
    static ImagePtr contentsOfFile(const std::string& path);
    // The image resource `name` (a PNG, the extension optional) of the
    // bundle, the main bundle when `bundle` is nullptr, in the variant for
    // the main screen's scale; nullptr when there is none.
    static ImagePtr named(const std::string& name, const foundation::Bundle* bundle = nullptr);

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    // The size in points.
    Size size() const { return {width_ / scale_, height_ / scale_}; }
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    // True when every pixel is fully opaque.
    bool isOpaque() const { return opaque_; }

    ImageRenderingMode renderingMode() const { return renderingMode_; }
    ImagePtr withRenderingMode(ImageRenderingMode mode) const;
    // The colour painted wherever this image has alpha, at that alpha, as
    // templates are drawn. The result renders as AlwaysOriginal.
    ImagePtr tinted(const Color& color) const;

    // Whether views mirror the image in a right-to-left layout; false unless
    // made by imageFlippedForRightToLeftLayoutDirection.
    bool flipsForRightToLeftLayoutDirection() const { return flipsForRightToLeft_; }
    // This image, marked to be mirrored in right-to-left layouts.
    ImagePtr imageFlippedForRightToLeftLayoutDirection() const;

    // Insets (points) of the corners that keep their size when the image is
    // drawn into a rectangle of another size: the edges between them
    // stretch along one axis, the middle along both. Zero unless made by
    // resizableImageWithCapInsets.
    const EdgeInsets& capInsets() const { return capInsets_; }
    // This image, drawn stretched between its caps.
    ImagePtr resizableImageWithCapInsets(const EdgeInsets& capInsets) const;

    // nullopt only when the image is too large to encode.
    std::optional<foundation::Data> pngData() const;

    // The pixel at column x, row y; throws foundation::Exception
    // (InvalidArgumentException) outside the image.
    Pixel pixelAt(int x, int y) const;

    // Draws into the current context (see Context::current); does nothing without one.
    void drawAtPoint(Point point) const;
    void drawInRect(const Rect& rect) const;

    // The largest difference of any premultiplied channel of any pixel, or
    // 256 when the pixel sizes differ: how far apart two renderings are.
    static int maxChannelDifference(const Image& a, const Image& b);

private:
    int width_;
    int height_;
    double scale_;
    ImageRenderingMode renderingMode_;
    bool opaque_;
    std::vector<std::uint32_t> pixels_;
    bool flipsForRightToLeft_ = false;
    EdgeInsets capInsets_;
};

} // namespace graphics
