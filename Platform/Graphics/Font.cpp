/*
 * Turns font requests (family, weight, slant, a name, a file or a descriptor) into Font values
 * backed by faces that fontconfig finds. Requests by style go through matchFace, which asks
 * fontconfig for the nearest face and keeps the answer in a cache shared by all threads under the
 * FontRegistry lock. Names and files are looked up among the registered fonts first. A Font whose
 * match fails still keeps its family, weight and slant, and its metrics are then estimated from
 * the point size. With a face, metrics are the face's design units scaled to points.
 */
#include "Platform/Graphics/Font.h"

#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/FontFace.h"
#include "Platform/Graphics/FontRegistry.h"
#include "Platform/Graphics/Point.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>
#include <utility>

namespace graphics {

namespace {

const char* const systemFamily = "Open Sans";
const char* const monospacedFamily = "Inconsolata";

// The pattern owns the characters it hands out, so they are copied into a std::string that stays
// valid after the pattern is destroyed. Only the first value of the property is read, and a
// missing one gives an empty string.
std::string stringValue(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch) return {};
    return reinterpret_cast<const char*>(value);
}

int intValue(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    // The result code can be ignored: when the property is absent or has another type, fontconfig
    // leaves `value` alone and the fallback stands.
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

std::shared_ptr<const FontFace> faceFromPattern(FcPattern* pattern) {
    std::string file = stringValue(pattern, FC_FILE);
    if (file.empty()) return nullptr;
    // Fontconfig has a weight scale of its own, so its values are converted before they reach
    // FontFace: its regular, 80, becomes 400.
    int weight = FcWeightToOpenType(intValue(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR));
    // Anything but roman counts as italic, so oblique faces do too.
    bool italic = intValue(pattern, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    return FontFace::load(file, intValue(pattern, FC_INDEX, 0), stringValue(pattern, FC_FAMILY),
                          stringValue(pattern, FC_POSTSCRIPT_NAME), weight, italic);
}

bool equalIgnoringCase(const std::string& a, const FcChar8* b) {
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), b) == 0;
}

// The face fontconfig (and so Pango) picks for a family, weight and slant.
std::shared_ptr<const FontFace> matchFace(const std::string& family, int weight, bool italic) {
    using Key = std::tuple<std::string, int, bool>;
    // Never destroyed (nor the maps below): text may still be laid out on a
    // worker thread while the process exits.
    static auto& cache = *new std::map<Key, std::shared_ptr<const FontFace>>;
    // Read and written under the registry lock, like the cache. A generation that differs from the
    // registry's empties the cache, since the same query may now find another face.
    static unsigned cachedGeneration = 0;
    auto guard = FontRegistry::lock();
    if (cachedGeneration != FontRegistry::generation()) {
        cache.clear();
        cachedGeneration = FontRegistry::generation();
    }
    Key key{family, weight, italic};
    // A null face counts as found as well: a query that failed once is not tried again until the
    // generation changes.
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    FcConfig* config = FontRegistry::configuration();
    FcPattern* query = FcPatternCreate();
    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(query, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(query, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects a query that has been through both substitutions: the first applies the
    // configuration's rules, such as family aliases, and the second fills in the properties still
    // unset.
    FcConfigSubstitute(config, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result;
    // The match is the nearest font, not necessarily one of the family asked for. It is a new
    // pattern, separate from the query, and has to be destroyed here too.
    FcPattern* match = FcFontMatch(config, query, &result);
    FcPatternDestroy(query);
    std::shared_ptr<const FontFace> face = match ? faceFromPattern(match) : nullptr;
    if (match) FcPatternDestroy(match);
    cache.emplace(key, face);
    return face;
}

std::string lowercased(std::string text) {
    // std::tolower is undefined for negative values, which a plain char may hold for bytes outside
    // ASCII, hence the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The installed family standing in for a platform family, or "" for none.
std::string installedFamilyFor(const std::string& platformFamily) {
    // Keys must be in lower case, because the name is lowercased before the lookup.
    static const auto& families = *new std::map<std::string, std::string>{
        {"helvetica", systemFamily},
        {"helveticaneue", systemFamily},
        {"helvetica neue", systemFamily},
        {"arial", systemFamily},
        {"arialmt", systemFamily},
        {".sfuitext", systemFamily},
        {".sfuidisplay", systemFamily},
        {".sfui", systemFamily},
        {".sfnstext", systemFamily},
        {".sfnsdisplay", systemFamily},
        {".applesystemuifont", systemFamily},
        {"system", systemFamily},
        {"menlo", monospacedFamily},
        {"courier", monospacedFamily},
        {"courier new", monospacedFamily},
        {"couriernewpsmt", monospacedFamily},
    };
    auto found = families.find(lowercased(platformFamily));
    return found == families.end() ? std::string() : found->second;
}

// The weight and slant a platform face name's style part stands for
// ("Medium", "BoldItalic", "LightOblique"); nullopt for an unknown style.
std::optional<std::pair<FontWeight, bool>> platformStyle(std::string style) {
    style = lowercased(style);
    bool italic = false;
    for (const char* slant : {"italic", "oblique"}) {
        std::string suffix = slant;
        if (style.size() >= suffix.size() && style.compare(style.size() - suffix.size(), suffix.size(), suffix) == 0) {
            italic = true;
            // What is left names the weight alone: "BoldItalic" leaves "bold", and "Italic" leaves
            // "", which the table maps to Regular.
            style.erase(style.size() - suffix.size());
        }
    }
    static const auto& weights = *new std::map<std::string, FontWeight>{
        {"", FontWeight::Regular},          {"regular", FontWeight::Regular},
        {"roman", FontWeight::Regular},     {"ultralight", FontWeight::UltraLight},
        {"thin", FontWeight::Thin},         {"light", FontWeight::Light},
        {"medium", FontWeight::Medium},     {"semibold", FontWeight::Semibold},
        {"demibold", FontWeight::Semibold}, {"bold", FontWeight::Bold},
        {"heavy", FontWeight::Heavy},       {"black", FontWeight::Black},
    };
    auto found = weights.find(style);
    if (found == weights.end()) return std::nullopt;
    return std::pair{found->second, italic};
}

// A platform font name ("HelveticaNeue-Medium", "Menlo", ".SFUIText-Bold")
// on the nearest installed face.
std::shared_ptr<const FontFace> platformFace(const std::string& name) {
    // The search starts at the second character, so a leading hyphen does not split the name.
    // Without a hyphen, `dash` is npos: substr then takes the whole name as the family, and the
    // empty style means regular and upright.
    std::size_t dash = name.find('-', 1);
    std::string family = installedFamilyFor(name.substr(0, dash));
    if (family.empty()) return nullptr;
    auto style = platformStyle(dash == std::string::npos ? std::string() : name.substr(dash + 1));
    if (!style) return nullptr;
    return matchFace(family, static_cast<int>(style->first), style->second);
}

// The first registered font that lists the family, under any of its names and in any case, decides
// for the whole family. A font that states no spacing counts as proportional, and so does an
// unknown family.
bool isMonospacedFamily(const std::string& family) {
    // Held for the whole walk, because the font set and its patterns belong to the configuration
    // and are not copied.
    auto guard = FontRegistry::lock();
    FcFontSet* fonts = FcConfigGetFonts(FontRegistry::configuration(), FcSetApplication);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* pattern = fonts->fonts[i];
        FcChar8* value = nullptr;
        bool inFamily = false;
        for (int n = 0; !inFamily && FcPatternGetString(pattern, FC_FAMILY, n, &value) == FcResultMatch; ++n)
            inFamily = equalIgnoringCase(family, value);
        if (inFamily) return intValue(pattern, FC_SPACING, FC_PROPORTIONAL) == FC_MONO;
    }
    return false;
}

FontWeight nearestWeight(int weight) {
    // Rounds to the nearest hundred with halves going up, then clamps: 349 gives 300, 350 gives
    // 400, 20 gives 100 and 1000 gives 900.
    int rounded = std::clamp((weight + 50) / 100 * 100, 100, 900);
    return static_cast<FontWeight>(rounded);
}

} // namespace

Font::Font(std::string family, FontWeight weight, bool italic, double size)
    : family_(std::move(family)), weight_(weight), italic_(italic), size_(size) {}

// `face` must not be null. Members are initialised in the order they are declared, so face_ has to
// stay declared after those read from `face`, which the move empties. The family is the one the
// face reports, which can differ from the one requested.
Font::Font(std::shared_ptr<const FontFace> face, double size)
    : family_(face->familyName()), weight_(nearestWeight(face->weight())), italic_(face->isItalic()), size_(size),
      face_(std::move(face)) {}

Font Font::systemFont(double size, FontWeight weight) {
    if (auto face = matchFace(systemFamily, static_cast<int>(weight), false)) return Font(face, size);
    return Font(systemFamily, weight, false, size);
}

Font Font::boldSystemFont(double size) { return systemFont(size, FontWeight::Bold); }

// Matches twice: the upright face first, then an italic one in the family that match returned.
Font Font::italicSystemFont(double size) { return systemFont(size).withItalic(true); }

Font Font::monospacedFont(double size, FontWeight weight) {
    if (auto face = matchFace(monospacedFamily, static_cast<int>(weight), false)) return Font(face, size);
    return Font(monospacedFamily, weight, false, size);
}

Font Font::preferredFontForTextStyle(FontTextStyle style, ContentSizeCategory category) {
    FontWeight weight = style == FontTextStyle::Headline ? FontWeight::Semibold : FontWeight::Regular;
    return systemFont(pointSizeForTextStyle(style, category), weight).withTextStyle(style);
}

std::optional<Font> Font::fontWithName(const std::string& name, double size) {
    if (auto font = registeredFontWithName(name, size)) return font;
    if (auto face = platformFace(name)) return Font(face, size);
    return std::nullopt;
}

// Looks for a PostScript name and a family name in one pass. A PostScript match returns at once,
// while a family match is only noted, since a later font may still have the name as its PostScript
// name. A family name then gives its regular, upright face.
std::optional<Font> Font::registeredFontWithName(const std::string& name, double size) {
    // Still held when matchFace takes the lock again below, so the registry's lock must allow the
    // same thread to take it twice.
    auto guard = FontRegistry::lock();
    FcFontSet* fonts = FcConfigGetFonts(FontRegistry::configuration(), FcSetApplication);
    bool isFamily = false;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* pattern = fonts->fonts[i];
        FcChar8* value = nullptr;
        if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch &&
            equalIgnoringCase(name, value)) {
            // When this face cannot be loaded, the scan goes on to the remaining fonts.
            if (auto face = faceFromPattern(pattern)) return Font(face, size);
        }
        for (int n = 0; !isFamily && FcPatternGetString(pattern, FC_FAMILY, n, &value) == FcResultMatch; ++n)
            isFamily = equalIgnoringCase(name, value);
    }
    if (!isFamily) return std::nullopt;
    auto face = matchFace(name, static_cast<int>(FontWeight::Regular), false);
    if (!face) return std::nullopt;
    return Font(face, size);
}

std::optional<Font> Font::fromFile(const std::string& path, double size) {
    // Registration has to come before the search, which finds the file's face among the
    // configuration's application fonts.
    auto families = FontRegistry::registerFontFile(path);
    if (families.empty()) return std::nullopt;
    auto guard = FontRegistry::lock();
    FcFontSet* fonts = FcConfigGetFonts(FontRegistry::configuration(), FcSetApplication);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* pattern = fonts->fonts[i];
        // Paths are compared as exact strings. Index 0 picks the first face of a file that holds
        // several.
        if (stringValue(pattern, FC_FILE) == path && intValue(pattern, FC_INDEX, 0) == 0)
            if (auto face = faceFromPattern(pattern)) return Font(face, size);
    }
    return std::nullopt;
}

Font Font::fontWithDescriptor(const FontDescriptor& descriptor, double size) {
    // A size of zero or less stands for the descriptor's own size.
    if (size <= 0) size = descriptor.pointSize();
    std::string family = descriptor.familyName();
    if (family.empty()) family = descriptor.isMonospace() ? monospacedFamily : systemFamily;
    else if (std::string installed = installedFamilyFor(family); !installed.empty()) family = installed;
    FontWeight weight = descriptor.weight();
    // Semibold and heavier are bold already.
    if (descriptor.isBold() && weight < FontWeight::Semibold) weight = FontWeight::Bold;
    if (auto face = matchFace(family, static_cast<int>(weight), descriptor.isItalic())) return Font(face, size);
    return Font(family, weight, descriptor.isItalic(), size);
}

FontDescriptor Font::fontDescriptor() const {
    unsigned traits = 0;
    // Semibold counts as bold here, yet the descriptor also carries the exact weight, so
    // fontWithDescriptor gives Semibold back rather than Bold.
    if (weight_ >= FontWeight::Semibold) traits |= FontDescriptorTraitBold;
    if (italic_) traits |= FontDescriptorTraitItalic;
    if (isMonospacedFamily(family_)) traits |= FontDescriptorTraitMonoSpace;
    return FontDescriptor(family_, size_, weight_, traits);
}

Font Font::withTextStyle(std::optional<FontTextStyle> style) const {
    Font font = *this;
    font.textStyle_ = style;
    return font;
}

std::string Font::fontName() const { return face_ ? face_->postScriptName() : std::string(); }

// Needs no new match, since a face does not depend on the size. The text style is kept too.
Font Font::withSize(double size) const {
    Font font = *this;
    font.size_ = size;
    return font;
}

// Matches again from the family, because another weight is another face. The new Font starts from
// a constructor that is not given the text style, so it is carried over by hand. withItalic works
// the same way.
Font Font::withWeight(FontWeight weight) const {
    auto face = matchFace(family_, static_cast<int>(weight), italic_);
    Font font = face ? Font(face, size_) : Font(family_, weight, italic_, size_);
    return font.withTextStyle(textStyle_);
}

Font Font::withItalic(bool italic) const {
    auto face = matchFace(family_, static_cast<int>(weight_), italic);
    Font font = face ? Font(face, size_) : Font(family_, weight_, italic, size_);
    return font.withTextStyle(textStyle_);
}

// Points per design unit: at size 20, a face with 1000 units per em gives 0.02.
double Font::unitScale() const { return face_ ? size_ / face_->unitsPerEm() : 0; }

double Font::ascender() const { return face_ ? face_->ascender() * unitScale() : size_ * 0.8; }

// Negative below the baseline, which is why lineHeight subtracts it: without a face, size 10 gives
// 8 - (-2) + 0 = 10.
double Font::descender() const { return face_ ? face_->descender() * unitScale() : -size_ * 0.2; }

double Font::leading() const { return face_ ? face_->lineGap() * unitScale() : 0; }

double Font::lineHeight() const { return ascender() - descender() + leading(); }

double Font::capHeight() const { return face_ ? face_->capHeight() * unitScale() : size_ * 0.7; }

double Font::xHeight() const { return face_ ? face_->xHeight() * unitScale() : size_ * 0.5; }

std::optional<std::uint32_t> Font::glyphForCharacter(char32_t character) const {
    return face_ ? face_->glyphForCharacter(character) : std::nullopt;
}

Rect Font::boundingRectForGlyph(std::uint32_t glyph) const {
    auto box = face_ ? face_->glyphBox(glyph) : std::nullopt;
    if (!box) return Rect::null();
    double s = unitScale();
    // Glyph boxes have y pointing up from the baseline and the rectangle has it pointing down, so
    // the top edge is -yMax. With yMax 700, yMin -200 and a scale of 0.01, y is -7 and the height
    // 9.
    return {box->xMin * s, -box->yMax * s, (box->xMax - box->xMin) * s, (box->yMax - box->yMin) * s};
}

double Font::advanceForGlyph(std::uint32_t glyph) const {
    auto advance = face_ ? face_->glyphAdvance(glyph) : std::nullopt;
    return advance ? *advance * unitScale() : 0;
}

bool Font::operator==(const Font& other) const {
    if (size_ != other.size_) return false;
    // Faces are compared by identity, not by content, and a font with a face never equals one
    // without. The text style plays no part in equality.
    if (face_ || other.face_) return face_ == other.face_;
    return family_ == other.family_ && weight_ == other.weight_ && italic_ == other.italic_;
}

std::string Font::description() const {
    std::string text = family_ + " " + formatCoordinate(size_);
    if (face_) text += " (" + face_->postScriptName() + ")";
    return text;
}

} // namespace graphics
