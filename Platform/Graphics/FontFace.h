#pragma once

#include "Platform/Foundation/Mutex.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct _cairo_font_face;
struct FT_FaceRec_;

namespace graphics {

// One face of a font file, loaded once and shared by every Font using it.
// Used by Font and the drawing code of this library.
class FontFace {
public:
    // A glyph's ink box in font units, y up from the baseline.
    struct Box {
        long xMin = 0;
        long yMin = 0;
        long xMax = 0;
        long yMax = 0;
    };

    // The face `index` of the file; nullptr when it cannot be loaded.
    // Faces are cached: the same file and index give the same object.
    static std::shared_ptr<const FontFace> load(const std::string& path, int index, std::string familyName,
                                                std::string postScriptName, int weight, bool italic);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return path_; }
    int index() const { return index_; }
    const std::string& familyName() const { return familyName_; }
    const std::string& postScriptName() const { return postScriptName_; }
    // 100 (thin) to 900 (black), 400 regular.
    int weight() const { return weight_; }
    bool isItalic() const { return italic_; }

    // Vertical metrics in font units: ascender above the baseline
    // (positive), descender below it (negative), extra gap between lines.
    int unitsPerEm() const { return unitsPerEm_; }
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }
    int lineGap() const { return lineGap_; }
    int capHeight() const { return capHeight_; }
    int xHeight() const { return xHeight_; }

    std::optional<std::uint32_t> glyphForCharacter(char32_t character) const;
    // nullopt for glyph ids beyond the face.
    std::optional<Box> glyphBox(std::uint32_t glyph) const;
    std::optional<long> glyphAdvance(std::uint32_t glyph) const;

    _cairo_font_face* cairoFontFace() const { return cairoFace_; }

private:
    FontFace() = default;
    bool open();

    std::string path_;
    int index_ = 0;
    std::string familyName_;
    std::string postScriptName_;
    int weight_ = 400;
    bool italic_ = false;
    int unitsPerEm_ = 1000;
    int ascender_ = 0;
    int descender_ = 0;
    int lineGap_ = 0;
    int capHeight_ = 0;
    int xHeight_ = 0;
    // Cairo opens the file on its own; this face serves the queries above.
    FT_FaceRec_* face_ PT_GUARDED_BY(mutex_) = nullptr;
    _cairo_font_face* cairoFace_ = nullptr;
    // Guards: face_ (loading a glyph changes the face's glyph slot).
    mutable foundation::Mutex mutex_;
};

} // namespace graphics
