/*
 * Opens a face of a font file twice: with FreeType for metrics and glyph queries, and through a
 * fontconfig pattern for Cairo to draw with. load looks in a process-wide cache and runs open only
 * on a miss. Creating and freeing FreeType faces is serialised by libraryMutex, while each face's
 * mutex_ covers the queries on that face.
 */
#include "Platform/Graphics/FontFace.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <map>

namespace graphics {

namespace {

// Serialises FT_New_Face and FT_Done_Face, which change the shared library().
foundation::Mutex libraryMutex;

FT_Library library() REQUIRES(libraryMutex) {
    static FT_Library shared = [] {
        FT_Library created = nullptr;
        FT_Init_FreeType(&created);
        return created;
    }();
    return shared;
}

} // namespace

std::shared_ptr<const FontFace> FontFace::load(const std::string& path, int index, std::string familyName,
                                               std::string postScriptName, int weight, bool italic) {
    // Never destroyed: text may still be laid out on a worker thread while
    // the process exits.
    static auto* const cacheMutex = new foundation::Mutex;
    static auto* const cache PT_GUARDED_BY(*cacheMutex) =
        new std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>>;
    foundation::MutexLock guard(*cacheMutex);
    auto key = std::make_pair(path, index);
    // A hit returns the face as it was first loaded; the names, weight and slant passed this time
    // are ignored. The cache holds a strong reference, so a cached face stays open.
    if (auto found = cache->find(key); found != cache->end()) return found->second;
    std::shared_ptr<FontFace> face(new FontFace);
    face->path_ = path;
    face->index_ = index;
    face->familyName_ = std::move(familyName);
    face->postScriptName_ = std::move(postScriptName);
    face->weight_ = weight;
    face->italic_ = italic;
    // On failure the destructor releases whatever open had obtained. Nothing is cached, so the
    // next call tries the file again.
    if (!face->open()) return nullptr;
    cache->emplace(key, face);
    return face;
}

bool FontFace::open() {
    {
        foundation::MutexLock guard(libraryMutex);
        FT_Library lib = library();
        if (!lib || FT_New_Face(lib, path_.c_str(), index_, &face_) != 0) return false;
    }
    const TT_OS2* os2;
    {
        // This lock ends with the block, before the fallback below calls glyphForCharacter and
        // glyphBox, which take mutex_ themselves.
        foundation::MutexLock guard(mutex_);
        unitsPerEm_ = face_->units_per_EM > 0 ? face_->units_per_EM : 1000;
        ascender_ = face_->ascender;
        descender_ = face_->descender;
        // FreeType's height is the distance between baselines, so the gap is what ascender and
        // descender leave over: 1200 - 900 + (-200) = 100. A height smaller than their sum gives
        // 0.
        lineGap_ = std::max(0, face_->height - face_->ascender + face_->descender);
        os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    }
    // The table belongs to the FreeType face and lives as long as it does, so it may be read after
    // the lock is gone.
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0) {
        capHeight_ = os2->sCapHeight;
        xHeight_ = os2->sxHeight;
    } else {
        // Older tables lack these; the letters themselves tell.
        auto height = [this](char32_t c) {
            auto glyph = glyphForCharacter(c);
            auto box = glyph ? glyphBox(*glyph) : std::nullopt;
            return box ? static_cast<int>(box->yMax) : 0;
        };
        capHeight_ = height(U'H');
        xHeight_ = height(U'x');
    }
    // The pattern names the file and index, so Cairo gets exactly this face and not one matched by
    // family.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path_.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, index_);
    FcPatternAddBool(pattern, FC_HINTING, FcFalse);
    FcPatternAddBool(pattern, FC_ANTIALIAS, FcTrue);
    FcPatternAddInteger(pattern, FC_RGBA, FC_RGBA_NONE);
    cairoFace_ = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    return cairoFace_ != nullptr;
}

FontFace::~FontFace() {
    if (cairoFace_) cairo_font_face_destroy(cairoFace_);
    if (face_) {
        foundation::MutexLock guard(libraryMutex);
        FT_Done_Face(face_);
    }
}

std::optional<std::uint32_t> FontFace::glyphForCharacter(char32_t character) const {
    foundation::MutexLock guard(mutex_);
    FT_UInt glyph = FT_Get_Char_Index(face_, character);
    // FreeType answers 0, the missing-glyph shape, for characters the face does not map.
    if (glyph == 0) return std::nullopt;
    return glyph;
}

std::optional<FontFace::Box> FontFace::glyphBox(std::uint32_t glyph) const {
    foundation::MutexLock guard(mutex_);
    if (glyph >= static_cast<std::uint32_t>(face_->num_glyphs)) return std::nullopt;
    // FT_LOAD_NO_SCALE keeps coordinates in font units, so the face needs no size set.
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // A glyph without points, such as a space, is known but has no ink: it gets an empty box,
        // not nullopt.
        if (slot->outline.n_points == 0) return Box{};
        FT_BBox box;
        FT_Outline_Get_BBox(&slot->outline, &box);
        return Box{box.xMin, box.yMin, box.xMax, box.yMax};
    }
    // Without an outline the metrics give the box. horiBearingY is the top edge, so a top of 700
    // and a height of 710 put yMin at -10.
    const FT_Glyph_Metrics& m = slot->metrics;
    return Box{m.horiBearingX, m.horiBearingY - m.height, m.horiBearingX + m.width, m.horiBearingY};
}

std::optional<long> FontFace::glyphAdvance(std::uint32_t glyph) const {
    foundation::MutexLock guard(mutex_);
    if (glyph >= static_cast<std::uint32_t>(face_->num_glyphs)) return std::nullopt;
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
    return face_->glyph->metrics.horiAdvance;
}

} // namespace graphics
