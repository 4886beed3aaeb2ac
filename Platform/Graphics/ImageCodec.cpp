#include "Platform/Graphics/ImageCodec.h"

#include "Platform/Graphics/BitmapReducer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <optional>

namespace graphics {

namespace {

std::uint32_t premultipliedPixel(unsigned r, unsigned g, unsigned b, unsigned a) {
    if (a == 255) return 0xFF000000u | (r << 16) | (g << 8) | b;
    auto scale = [a](unsigned c) { return (c * a + 127) / 255; };
    return (std::uint32_t{a} << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

unsigned unpremultiplied(unsigned c, unsigned a) { return a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a); }

bool startsWith(const std::uint8_t* bytes, std::size_t length, std::initializer_list<std::uint8_t> prefix) {
    if (length < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), bytes);
}

// A row of RGBA bytes, read into the row's own memory, made premultiplied
// 0xAARRGGBB pixels in place.
void premultiplyRGBARow(std::uint32_t* row, int width) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = bytes + std::size_t(x) * 4;
        row[x] = premultipliedPixel(p[0], p[1], p[2], p[3]);
    }
}

// ---- PNG

// Deflate never packs more than 1032 bytes into one.
constexpr std::uint64_t kDeflateMaximumRatio = 1032;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// How many bytes of compressed image data (IDAT chunks) the file holds;
// nullopt when a chunk runs past the end of the file or the end chunk
// (IEND) is missing. libpng refuses such a file in the end, but only after
// taking the room each chunk's length declares: a few hundred bytes can
// declare a text or palette chunk of 2 GB.
std::optional<std::uint64_t> pngImageDataLength(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t total = 0;
    for (std::size_t at = 8; length - at >= 8;) {
        const std::uint64_t size = bigEndian32(bytes + at);
        if (size + 4 > length - at - 8) return std::nullopt;
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) total += size;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return total;
        at += 12 + size;
    }
    return std::nullopt;
}

struct PNGSource {
    const std::uint8_t* bytes;
    std::size_t length;
    std::size_t offset = 0;
};

void pngRead(png_structp png, png_bytep out, std::size_t count) {
    auto* source = static_cast<PNGSource*>(png_get_io_ptr(png));
    if (count > source->length - source->offset) png_error(png, "truncated");
    std::memcpy(out, source->bytes + source->offset, count);
    source->offset += count;
}

// libpng's errors jump back to the setjmp in readPNG; its warnings are of no use here.
[[noreturn]] void pngErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngIgnoreWarning(png_structp, png_const_charp) {}

// ---- PNG writing

// State of one PNG encoding, kept out of writePNG's frame for the same
// reason as the decoder's.
struct PNGEncoder {
    PNGEncoder() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngIgnoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PNGEncoder() { png_destroy_write_struct(&png, &info); }
    PNGEncoder(const PNGEncoder&) = delete;
    PNGEncoder& operator=(const PNGEncoder&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    // One row in straight RGBA bytes.
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> bytes;
};

struct PNGRows {
    const std::uint32_t* pixels;
    int width;
    int height;
    std::size_t rowPixels;
    std::uint32_t forcedAlpha;
};

void pngWrite(png_structp png, png_bytep data, std::size_t count) {
    auto* encoder = static_cast<PNGEncoder*>(png_get_io_ptr(png));
    encoder->bytes.insert(encoder->bytes.end(), data, data + count);
}

void pngFlush(png_structp) {}

bool writePNG(PNGEncoder& encoder, const PNGRows& rows) {
    png_structp png = encoder.png;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &encoder, pngWrite, pngFlush);
    png_set_IHDR(png, encoder.info, png_uint_32(rows.width), png_uint_32(rows.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, encoder.info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Unfiltered rows and quick compression: several times faster to write
    // than the defaults, and little larger for drawn pictures. (The filter
    // is named: an empty set of filters makes libpng try them all.)
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_write_info(png, encoder.info);
    for (int y = 0; y < rows.height; ++y) {
        const std::uint32_t* source = rows.pixels + std::size_t(y) * rows.rowPixels;
        for (int x = 0; x < rows.width; ++x) {
            const std::uint32_t pixel = source[x] | rows.forcedAlpha;
            const unsigned a = pixel >> 24;
            std::uint8_t* p = &encoder.row[std::size_t(x) * 4];
            // Opaque pixels, most of a drawing, need no division.
            const auto channel = [&](int shift) {
                const unsigned c = (pixel >> shift) & 0xFF;
                return static_cast<std::uint8_t>(a == 255 ? c : unpremultiplied(c, a));
            };
            p[0] = channel(16);
            p[1] = channel(8);
            p[2] = channel(0);
            p[3] = static_cast<std::uint8_t>(a);
        }
        png_write_row(png, encoder.row.data());
    }
    png_write_end(png, encoder.info);
    return true;
}

// State of one PNG decoding, kept out of readPNG's frame: after the error
// jump, locals changed since setjmp would hold indeterminate values.
struct PNGDecoder {
    explicit PNGDecoder(PNGSource source) : source(source) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorExit, pngIgnoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PNGDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
    PNGDecoder(const PNGDecoder&) = delete;
    PNGDecoder& operator=(const PNGDecoder&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    PNGSource source;
    // One row, or the whole image of an interlaced file, in RGBA bytes and
    // then premultiplied in place.
    std::vector<std::uint32_t> pixels;
    std::vector<png_bytep> rows;
    std::optional<BitmapReducer> reducer;
    ImageCodec::Bitmap bitmap;
};

// Whether the file's image data can hold the rows its header declares, even
// packed as tightly as deflate can: a file that cannot is refused before
// room for its pixels is taken.
bool pngCanHoldRows(const PNGDecoder& decoder, std::uint64_t imageDataLength) {
    const std::uint64_t bits = std::uint64_t{png_get_image_width(decoder.png, decoder.info)} *
                               png_get_image_height(decoder.png, decoder.info) *
                               png_get_bit_depth(decoder.png, decoder.info) *
                               png_get_channels(decoder.png, decoder.info);
    return imageDataLength * kDeflateMaximumRatio >= bits / 8;
}

// Rows are turned into 8-bit RGBA, whatever the file holds, in sRGB colours
// as libpng's simplified reader gives them: a file without a gamma of its
// own is sRGB when it has 8-bit samples and linear when it has 16-bit ones.
void pngExpandToRGBA(png_structp png, png_infop info) {
    png_fixed_point fileGamma = 0;
    if (!png_get_gAMA_fixed(png, info, &fileGamma))
        fileGamma = png_get_bit_depth(png, info) == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB;
    png_set_gamma_fixed(png, PNG_DEFAULT_sRGB, fileGamma);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

// Interlaced rows come in seven passes over the whole image, so the whole
// image is read before it is reduced; unreduced, it is the result itself.
void readInterlacedPNG(PNGDecoder& decoder, int width, int height, int factor) {
    decoder.pixels.resize(std::size_t(width) * height);
    decoder.rows.resize(std::size_t(height));
    for (int y = 0; y < height; ++y)
        decoder.rows[y] = reinterpret_cast<png_bytep>(&decoder.pixels[std::size_t(y) * width]);
    png_read_image(decoder.png, decoder.rows.data());
    for (int y = 0; y < height; ++y) premultiplyRGBARow(&decoder.pixels[std::size_t(y) * width], width);
    if (factor == 1) {
        decoder.bitmap = {width, height, std::move(decoder.pixels)};
        return;
    }
    BitmapReducer& reducer = decoder.reducer.emplace(width, height, factor);
    for (int y = 0; y < height; ++y) reducer.addRow(&decoder.pixels[std::size_t(y) * width]);
    decoder.bitmap = reducer.finish();
}

void readPNGRows(PNGDecoder& decoder, int width, int height, int factor) {
    BitmapReducer& reducer = decoder.reducer.emplace(width, height, factor);
    decoder.pixels.resize(std::size_t(width));
    for (int y = 0; y < height; ++y) {
        png_read_row(decoder.png, reinterpret_cast<png_bytep>(decoder.pixels.data()), nullptr);
        premultiplyRGBARow(decoder.pixels.data(), width);
        reducer.addRow(decoder.pixels.data());
    }
    decoder.bitmap = reducer.finish();
}

bool readPNG(PNGDecoder& decoder, Size cover) {
    const auto imageDataLength = pngImageDataLength(decoder.source.bytes, decoder.source.length);
    if (!imageDataLength) return false;
    png_structp png = decoder.png;
    png_infop info = decoder.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &decoder.source, pngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!ImageCodec::isWithinLimits(width, height) || !pngCanHoldRows(decoder, *imageDataLength)) return false;
    pngExpandToRGBA(png, info);
    const bool interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) return false;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int factor = BitmapReducer::factorToCover(w, h, cover);
    if (interlaced) readInterlacedPNG(decoder, w, h, factor);
    else readPNGRows(decoder, w, h, factor);
    png_read_end(png, nullptr);
    decoder.bitmap.reduction = double(w) / decoder.bitmap.width;
    return true;
}

// ---- JPEG

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the setjmp in readJPEG.
struct JPEGErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

void jpegIgnoreMessage(j_common_ptr) {}

// State of one JPEG decoding, kept out of readJPEG's frame for the same
// reason as PNGDecoder.
struct JPEGDecoder {
    jpeg_decompress_struct info{};
    JPEGErrorManager errors{};
    std::vector<std::uint8_t> row;
    std::vector<std::uint32_t> pixels;
    std::optional<BitmapReducer> reducer;
    ImageCodec::Bitmap bitmap;
};

void convertJPEGRow(const std::uint8_t* row, std::uint32_t* out, int width, bool cmyk) {
    for (int x = 0; x < width; ++x) {
        if (cmyk) {
            // Adobe writes CMYK inverted: each stored value is 255 minus the ink.
            const std::uint8_t* p = &row[std::size_t(x) * 4];
            const unsigned k = p[3];
            out[x] = premultipliedPixel(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255, 255);
        } else {
            const std::uint8_t* p = &row[std::size_t(x) * 3];
            out[x] = premultipliedPixel(p[0], p[1], p[2], 255);
        }
    }
}

// Whether the data after the headers can hold every block of the picture:
// Huffman coding spends at least a bit on each (its DC value), so a file cut
// short is refused before room for its coefficients and pixels is taken.
//
// Arithmetic coding has no such floor: a few hundred bytes can declare
// 8192 x 8192 pixels and a progressive one then holds 200 MB of
// coefficients and a second of work even for a view's size. Nothing that
// serves pictures writes it and web browsers do not read it, so it is
// refused as libjpeg refuses the codings it lacks.
bool jpegCanHoldBlocks(const jpeg_decompress_struct& info) {
    if (info.arith_code) return false;
    std::uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += std::uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
    return std::uint64_t{info.src->bytes_in_buffer} * 8 >= blocks;
}

bool readJPEG(JPEGDecoder& decoder, const std::uint8_t* bytes, std::size_t length, Size cover) {
    jpeg_decompress_struct& info = decoder.info;
    info.err = jpeg_std_error(&decoder.errors.manager);
    decoder.errors.manager.error_exit = jpegErrorExit;
    decoder.errors.manager.output_message = jpegIgnoreMessage;
    if (setjmp(decoder.errors.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    if (!ImageCodec::isWithinLimits(info.image_width, info.image_height) || !jpegCanHoldBlocks(info)) return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // libjpeg decodes at the nearest scale it offers (n/8) that is not
    // below 1/factor; the reducer takes what is left.
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(
        BitmapReducer::factorToCover(static_cast<int>(info.image_width), static_cast<int>(info.image_height), cover));
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    BitmapReducer& reducer = decoder.reducer.emplace(width, height, BitmapReducer::factorToCover(width, height, cover));
    decoder.row.resize(std::size_t(width) * info.output_components);
    decoder.pixels.resize(std::size_t(width));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {decoder.row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        convertJPEGRow(decoder.row.data(), decoder.pixels.data(), width, cmyk);
        reducer.addRow(decoder.pixels.data());
    }
    jpeg_finish_decompress(&info);
    decoder.bitmap = reducer.finish();
    decoder.bitmap.reduction = double(info.image_width) / decoder.bitmap.width;
    return true;
}

} // namespace

bool ImageCodec::isWithinLimits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= maximumDimension && height <= maximumDimension &&
           width * height * 4 <= maximumByteCount;
}

std::optional<ImageCodec::Bitmap> ImageCodec::decode(const std::uint8_t* bytes, std::size_t length, Size cover) {
    if (startsWith(bytes, length, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
        return decodePNG(bytes, length, cover);
    if (startsWith(bytes, length, {0xFF, 0xD8, 0xFF})) return decodeJPEG(bytes, length, cover);
    return std::nullopt;
}

std::optional<ImageCodec::Bitmap> ImageCodec::decodePNG(const std::uint8_t* bytes, std::size_t length, Size cover) {
    auto decoder = std::make_unique<PNGDecoder>(PNGSource{bytes, length});
    if (!decoder->info || !readPNG(*decoder, cover)) return std::nullopt;
    return std::move(decoder->bitmap);
}

std::optional<ImageCodec::Bitmap> ImageCodec::decodeJPEG(const std::uint8_t* bytes, std::size_t length, Size cover) {
    auto decoder = std::make_unique<JPEGDecoder>();
    bool decoded = readJPEG(*decoder, bytes, length, cover);
    jpeg_destroy_decompress(&decoder->info);
    if (!decoded) return std::nullopt;
    return std::move(decoder->bitmap);
}

std::optional<std::vector<std::uint8_t>> ImageCodec::encodePNG(const Bitmap& bitmap) {
    if (bitmap.pixels.size() < std::size_t(std::max(0, bitmap.width)) * std::size_t(std::max(0, bitmap.height)))
        return std::nullopt;
    return encodePNG(bitmap.pixels.data(), bitmap.width, bitmap.height, std::size_t(std::max(0, bitmap.width)));
}

std::optional<std::vector<std::uint8_t>> ImageCodec::encodePNG(const std::uint32_t* pixels, int width, int height,
                                                               std::size_t rowPixels, bool opaque) {
    if (width <= 0 || height <= 0 || !isWithinLimits(std::uint64_t(width), std::uint64_t(height))) return std::nullopt;
    PNGEncoder encoder;
    if (!encoder.png || !encoder.info) return std::nullopt;
    encoder.row.resize(std::size_t(width) * 4);
    if (!writePNG(encoder, {pixels, width, height, rowPixels, opaque ? 0xFF000000u : 0u})) return std::nullopt;
    return std::move(encoder.bytes);
}

} // namespace graphics
