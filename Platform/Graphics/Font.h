#pragma once

#include "Platform/Graphics/FontTextStyle.h"
#include "Platform/Graphics/Rect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace graphics {

class FontDescriptor;
class FontFace;

// Weights as OpenType numbers them.
enum class FontWeight {
    UltraLight = 100,
    Thin = 200,
    Light = 300,
    Regular = 400,
    Medium = 500,
    Semibold = 600,
    Bold = 700,
    Heavy = 800,
    Black = 900,
};

// A face of a font family at a size in points. Fonts are plain values; the
// face behind them is found through FontRegistry's fonts (the nearest face
// when the family lacks the weight or slant asked for).
class Font {
public:
    // Open Sans.
    static Font systemFont(double size, FontWeight weight = FontWeight::Regular);
    static Font boldSystemFont(double size);
    static Font italicSystemFont(double size);
    // Inconsolata.
    static Font monospacedFont(double size, FontWeight weight = FontWeight::Regular);
    // The font of a text style at a content size category: the system
    // family at the style's size, semibold for Headline.
    static Font preferredFontForTextStyle(FontTextStyle style,
                                          ContentSizeCategory category = ContentSizeCategory::Large);
    // A face by PostScript name ("OpenSans-Bold") or a family by name
    // ("Open Sans", its regular face), either letter case; then the
    // platform's names ("HelveticaNeue-Medium", "Menlo", ".SFUIText-Bold",
    // system names) on the nearest installed face. nullopt when no
    // registered font has that name.
    static std::optional<Font> fontWithName(const std::string& name, double size);
    // The face nearest to the descriptor; `size` > 0 overrides the descriptor's.
    static Font fontWithDescriptor(const FontDescriptor& descriptor, double size = 0);
    // Registers the file (see FontRegistry::registerFontFile) and returns
    // its first face; nullopt when the file is no font.
    static std::optional<Font> fromFile(const std::string& path, double size);

    // The family text asks for; the face's own family when it was found.
    const std::string& familyName() const { return family_; }
    // The face's PostScript name; empty when no face was found.
    std::string fontName() const;
    double pointSize() const { return size_; }
    FontWeight weight() const { return weight_; }
    bool isItalic() const { return italic_; }

    // Family, size, weight and traits (bold from semibold up, italic, monospace).
    FontDescriptor fontDescriptor() const;

    // The text style the font was made for (preferredFontForTextStyle, or
    // scaled for a style), which lets text follow the content size
    // category; nullopt for other fonts.
    std::optional<FontTextStyle> textStyle() const { return textStyle_; }
    Font withTextStyle(std::optional<FontTextStyle> style) const;

    Font withSize(double size) const;
    // The face of the same family nearest to the weight and slant.
    Font withWeight(FontWeight weight) const;
    Font withItalic(bool italic) const;

    // In points: ascender above the baseline, descender below it (negative),
    // leading the extra space between lines, lineHeight = ascender −
    // descender + leading.
    double ascender() const;
    double descender() const;
    double leading() const;
    double lineHeight() const;
    double capHeight() const;
    double xHeight() const;

    // The face's glyph for a Unicode code point, or nullopt when it has none.
    std::optional<std::uint32_t> glyphForCharacter(char32_t character) const;
    // The glyph's ink box in points, relative to its origin on the baseline
    // (y down, so a glyph standing on the baseline has a negative minY);
    // Rect::null() for unknown glyphs.
    Rect boundingRectForGlyph(std::uint32_t glyph) const;
    // How far the glyph moves the pen, in points; 0 for unknown glyphs.
    double advanceForGlyph(std::uint32_t glyph) const;

    // Same face (or the same family, weight and slant when none was found) and size.
    bool operator==(const Font& other) const;

    // "Open Sans 17 (OpenSans-Regular)"
    std::string description() const;

    // For the drawing code of this library; nullptr when no face was found.
    const std::shared_ptr<const FontFace>& face() const { return face_; }

private:
    // By PostScript or family name among the registered fonts.
    static std::optional<Font> registeredFontWithName(const std::string& name, double size);
    Font(std::string family, FontWeight weight, bool italic, double size);
    Font(std::shared_ptr<const FontFace> face, double size);
    // Points per font unit.
    double unitScale() const;

    std::string family_;
    FontWeight weight_;
    bool italic_;
    double size_;
    std::shared_ptr<const FontFace> face_;
    std::optional<FontTextStyle> textStyle_;
};

} // namespace graphics
