/*
 * Holds a bitmap of 32-bit pixels, alpha in the top byte followed by red, green and blue, with the
 * colours already multiplied by alpha. Names lead to files, files to data, and data through
 * ImageCodec to the constructor, which checks the buffer. Methods that change something return a
 * new image and leave this one as it was. Drawing goes to the current Context, and pixelAt divides
 * the alpha out again.
 */
#include "Platform/Graphics/Image.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Screen.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace graphics {

namespace {

int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// "icon@2x.png" → 2; 1 without a scale suffix.
double scaleFromFileName(const std::string& path) {
    // Only the last path component counts, so a directory called "a@2x" has no effect. The suffix
    // must stand right before the last dot, or at the end of a name without one.
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string stem = name.substr(0, name.rfind('.'));
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2;
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3;
    return 1;
}

} // namespace

std::string Image::Pixel::description() const {
    return "rgba(" + std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue) + ", " +
           std::to_string(alpha) + ")";
}

std::ostream& operator<<(std::ostream& out, const Image::Pixel& pixel) { return out << pixel.description(); }

Image::Image(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels, double scale,
             ImageRenderingMode renderingMode)
    : width_(pixelWidth), height_(pixelHeight), scale_(scale), renderingMode_(renderingMode),
      pixels_(std::move(pixels)) {
    // The signs are tested before the conversion to std::size_t, where a negative number would
    // become huge. Multiplying as std::size_t keeps large sizes from overflowing int.
    if (pixelWidth < 0 || pixelHeight < 0 || pixels_.size() != std::size_t(pixelWidth) * std::size_t(pixelHeight))
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Image: the pixel buffer does not match the size " + std::to_string(pixelWidth) +
                                        "×" + std::to_string(pixelHeight));
    // Written as a negated comparison so that NaN is refused as well.
    if (!(scale > 0))
        throw foundation::Exception(foundation::InvalidArgumentException, "Image: the scale must be positive");
    // An image without pixels counts as opaque, since all_of is true for an empty range.
    opaque_ = std::all_of(pixels_.begin(), pixels_.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
}

ImagePtr Image::fromData(const foundation::Data& data, double scale, Size cover) {
    // Bad input gives nullptr here, before the constructor could throw over the scale.
    if (!(scale > 0)) return nullptr;
    auto bitmap = ImageCodec::decode(data.bytes(), data.length(), cover);
    if (!bitmap) return nullptr;
    // Dividing the scale by the decoder's reduction keeps the size in points: 4000 pixels at scale
    // 2 are 2000 points, and after a reduction by 4, 1000 pixels at scale 0.5 still are.
    return std::make_shared<Image>(bitmap->width, bitmap->height, std::move(bitmap->pixels), scale / bitmap->reduction);
}

ImagePtr Image::contentsOfFile(const std::string& path) {
    auto data = foundation::Data::contentsOfFile(path);
    if (!data) return nullptr;
    return fromData(*data, scaleFromFileName(path));
}

ImagePtr Image::named(const std::string& name, const foundation::Bundle* bundle) {
    std::shared_ptr<foundation::Bundle> mainBundle;
    if (!bundle) {
        // mainBundle holds a reference until the function returns, so the raw pointer stays valid.
        mainBundle = foundation::Bundle::main();
        bundle = mainBundle.get();
    }
    // A dot anywhere in the name counts as an extension, so "icon.small" is looked up without
    // "png". The scale is then read from the name of the file found, which may differ from the
    // screen's.
    bool hasExtension = name.find('.') != std::string::npos;
    auto path =
        bundle->pathForImageResource(name, hasExtension ? "" : "png", static_cast<int>(Screen::main()->scale()));
    return path ? contentsOfFile(*path) : nullptr;
}

ImagePtr Image::withRenderingMode(ImageRenderingMode mode) const {
    auto image = std::make_shared<Image>(width_, height_, pixels_, scale_, mode);
    image->capInsets_ = capInsets_;
    return image;
}

// Uses the image as a mask: only its alpha matters and its own colours are dropped. Alpha 128
// tinted with red 1 at alpha 0.5 gives a = 64 and red 1 × 64 = 64, the pixel 0x40400000.
ImagePtr Image::tinted(const Color& color) const {
    std::vector<std::uint32_t> pixels(pixels_.size());
    double alpha = std::clamp(color.a, 0.0, 1.0);
    auto component = [](double c, double a) { return std::lround(std::clamp(c, 0.0, 1.0) * a); };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        double a = (pixels_[i] >> 24) * alpha;
        pixels[i] = (std::uint32_t(std::lround(a)) << 24) | (std::uint32_t(component(color.r, a)) << 16) |
                    (std::uint32_t(component(color.g, a)) << 8) | std::uint32_t(component(color.b, a));
    }
    // AlwaysOriginal, because the colour is now in the pixels themselves.
    auto image =
        std::make_shared<Image>(width_, height_, std::move(pixels), scale_, ImageRenderingMode::AlwaysOriginal);
    image->capInsets_ = capInsets_;
    return image;
}

ImagePtr Image::imageFlippedForRightToLeftLayoutDirection() const {
    auto image = std::make_shared<Image>(*this);
    image->flipsForRightToLeft_ = true;
    return image;
}

ImagePtr Image::resizableImageWithCapInsets(const EdgeInsets& capInsets) const {
    auto image = std::make_shared<Image>(*this);
    image->capInsets_ = capInsets;
    return image;
}

std::optional<foundation::Data> Image::pngData() const {
    auto png = ImageCodec::encodePNG(pixels_.data(), width_, height_, std::size_t(width_));
    if (!png) return std::nullopt;
    return foundation::Data(std::move(*png));
}

Image::Pixel Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw foundation::Exception(foundation::InvalidArgumentException, "Image::pixelAt: (" + std::to_string(x) +
                                                                              ", " + std::to_string(y) +
                                                                              ") is outside the image");
    // The conversion comes before the multiplication, so the index is computed in std::size_t and
    // not in int.
    std::uint32_t pixel = pixels_[std::size_t(y) * width_ + x];
    int a = channel(pixel, 24);
    // Divides out alpha, with a / 2 added to round to nearest: 64 at alpha 128 gives (16320 + 64)
    // / 128 = 128. Alpha 0 yields 0 instead of a division by zero, and min caps a colour stored
    // larger than its alpha.
    auto straight = [a](int c) { return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a)); };
    return {straight(channel(pixel, 16)), straight(channel(pixel, 8)), straight(channel(pixel, 0)),
            static_cast<std::uint8_t>(a)};
}

void Image::drawAtPoint(Point point) const { drawInRect({point, size()}); }

// Without a current context nothing is drawn and no error is raised.
void Image::drawInRect(const Rect& rect) const {
    if (auto context = Context::current()) context->drawImage(*this, rect);
}

int Image::maxChannelDifference(const Image& a, const Image& b) {
    // Channels differ by at most 255, so 256 marks different sizes and exceeds every tolerance a
    // caller could set for pixels.
    if (a.width_ != b.width_ || a.height_ != b.height_) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels_.size(); ++i) {
        // Compares the stored values, colours multiplied by alpha, so a colour difference in a
        // nearly transparent pixel counts for little.
        if (a.pixels_[i] == b.pixels_[i]) continue;
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(channel(a.pixels_[i], shift) - channel(b.pixels_[i], shift)));
    }
    return worst;
}

} // namespace graphics
