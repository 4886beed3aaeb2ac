#include "Platform/Graphics/ImageCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <jpeglib.h>
#include <memory>

namespace graphics {

namespace {

std::uint32_t premultipliedPixel(unsigned r, unsigned g, unsigned b, unsigned a) {
    auto scale = [a](unsigned c) { return (c * a + 127) / 255; };
    return (std::uint32_t{a} << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

unsigned unpremultiplied(unsigned c, unsigned a) { return a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a); }

bool startsWith(const std::uint8_t* bytes, std::size_t length, std::initializer_list<std::uint8_t> prefix) {
    if (length < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), bytes);
}

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the setjmp in decodeJPEG.
struct JPEGErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

void jpegIgnoreMessage(j_common_ptr) {}

// State of one JPEG decoding, kept out of readJPEG's frame: after the error
// jump, locals changed since setjmp would hold indeterminate values.
struct JPEGDecoder {
    jpeg_decompress_struct info{};
    JPEGErrorManager errors{};
    std::vector<std::uint8_t> row;
    ImageCodec::Bitmap bitmap;
};

bool readJPEG(JPEGDecoder& decoder, const std::uint8_t* bytes, std::size_t length) {
    jpeg_decompress_struct& info = decoder.info;
    info.err = jpeg_std_error(&decoder.errors.manager);
    decoder.errors.manager.error_exit = jpegErrorExit;
    decoder.errors.manager.output_message = jpegIgnoreMessage;
    if (setjmp(decoder.errors.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    if (!ImageCodec::isWithinLimits(info.image_width, info.image_height)) return false;
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    ImageCodec::Bitmap& bitmap = decoder.bitmap;
    bitmap.width = static_cast<int>(info.output_width);
    bitmap.height = static_cast<int>(info.output_height);
    bitmap.pixels.resize(std::size_t(bitmap.width) * bitmap.height);
    int components = info.output_components;
    decoder.row.resize(std::size_t(bitmap.width) * components);
    while (info.output_scanline < info.output_height) {
        std::uint32_t* out = &bitmap.pixels[std::size_t(info.output_scanline) * bitmap.width];
        JSAMPROW rows[] = {decoder.row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint8_t* p = &decoder.row[std::size_t(x) * components];
            if (cmyk) {
                // Adobe writes CMYK inverted: each stored value is 255 minus the ink.
                unsigned k = p[3];
                out[x] = premultipliedPixel(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255, 255);
            } else {
                out[x] = premultipliedPixel(p[0], p[1], p[2], 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool ImageCodec::isWithinLimits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= maximumDimension && height <= maximumDimension &&
           width * height * 4 <= maximumByteCount;
}

std::optional<ImageCodec::Bitmap> ImageCodec::decode(const std::uint8_t* bytes, std::size_t length) {
    if (startsWith(bytes, length, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return decodePNG(bytes, length);
    if (startsWith(bytes, length, {0xFF, 0xD8, 0xFF})) return decodeJPEG(bytes, length);
    return std::nullopt;
}

std::optional<ImageCodec::Bitmap> ImageCodec::decodePNG(const std::uint8_t* bytes, std::size_t length) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, length)) return std::nullopt;
    if (!isWithinLimits(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    Bitmap bitmap{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    bitmap.pixels.resize(std::size_t(bitmap.width) * bitmap.height);
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        bitmap.pixels[i] = premultipliedPixel(p[0], p[1], p[2], p[3]);
    }
    return bitmap;
}

std::optional<ImageCodec::Bitmap> ImageCodec::decodeJPEG(const std::uint8_t* bytes, std::size_t length) {
    auto decoder = std::make_unique<JPEGDecoder>();
    bool decoded = readJPEG(*decoder, bytes, length);
    jpeg_destroy_decompress(&decoder->info);
    if (!decoded) return std::nullopt;
    return std::move(decoder->bitmap);
}

std::optional<std::vector<std::uint8_t>> ImageCodec::encodePNG(const Bitmap& bitmap) {
    if (!isWithinLimits(bitmap.width, bitmap.height)) return std::nullopt;
    std::vector<std::uint8_t> rgba(bitmap.pixels.size() * 4);
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        std::uint32_t pixel = bitmap.pixels[i];
        unsigned a = pixel >> 24;
        std::uint8_t* p = &rgba[i * 4];
        p[0] = static_cast<std::uint8_t>(unpremultiplied((pixel >> 16) & 0xFF, a));
        p[1] = static_cast<std::uint8_t>(unpremultiplied((pixel >> 8) & 0xFF, a));
        p[2] = static_cast<std::uint8_t>(unpremultiplied(pixel & 0xFF, a));
        p[3] = static_cast<std::uint8_t>(a);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width);
    image.height = static_cast<png_uint_32>(bitmap.height);
    image.format = PNG_FORMAT_RGBA;
    // Unfiltered rows and quick compression: several times faster to write
    // than the defaults, and little larger for drawn pictures.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // Written once into room for the largest possible result, left
    // uninitialised so that only the pages written are touched.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    const auto room = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    if (!png_image_write_to_memory(&image, room.get(), &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
    return std::vector<std::uint8_t>(room.get(), room.get() + size);
}

} // namespace graphics
