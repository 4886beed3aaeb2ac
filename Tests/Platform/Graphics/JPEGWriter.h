#pragma once

#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <functional>
#include <jpeglib.h>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;
// Fills row y of a picture: RGBA bytes for PNG, RGB bytes for JPEG.
using RowWriter = std::function<void(int y, std::uint8_t* row)>;

// An RGB JPEG written with libjpeg, a row at a time, Huffman-coded unless
// told otherwise.
inline Bytes writeJPEG(int width, int height, const RowWriter& rowAt, bool progressive = false,
                       bool arithmetic = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    info.arith_code = arithmetic;
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        rowAt(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

} // namespace testsupport
