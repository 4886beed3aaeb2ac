#pragma once

#include "Platform/Foundation/Error.h"

#include <mutex>
#include <string>
#include <vector>

struct _FcConfig;
struct _PangoFontMap;
struct _cairo_font_options;

namespace graphics {

// The fonts text can use. They come from a fontconfig configuration of our
// own, not the machine's: the installed Open Sans, Inconsolata and DejaVu
// Sans files plus the files registered here, with none of the machine's
// rules, so text lays out and renders the same everywhere.
class FontRegistry {
public:
    // Makes the faces of a TrueType or OpenType file available to fonts and
    // text; returns their family names. Registering a file twice is
    // harmless. On failure returns an empty list and sets `error`
    // (CocoaErrorDomain, 260 for a missing file, 259 for a file that is no font).
    static std::vector<std::string> registerFontFile(const std::string& path, foundation::ErrorPtr* error = nullptr);
    // Sorted, without duplicates.
    static std::vector<std::string> familyNames();
    // The PostScript names of the faces of a family, sorted.
    static std::vector<std::string> fontNamesForFamily(const std::string& family);

    // For the text code of this library. Fontconfig and Pango objects are
    // not safe to share between threads, so every use holds this lock.
    static std::unique_lock<std::recursive_mutex> lock();
    static _FcConfig* configuration();
    static _PangoFontMap* fontMap();
    // Grows with every registration, telling caches of matched fonts to match again.
    static unsigned generation();
    // Grey-scale antialiasing without hinting: positions and shapes that
    // do not depend on the pixel grid, the same in measuring and drawing.
    static const _cairo_font_options* renderingOptions();
};

} // namespace graphics
