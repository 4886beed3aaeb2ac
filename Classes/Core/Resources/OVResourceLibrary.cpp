/*
 * Looks up images, data and placemark icons by key, reading files from the configured bundle when
 * the cache has no answer. An image name goes through the shared cache first, then over the
 * screen's file scales, and the outcome, found or not, is stored back under the name. Texture
 * requests add a size check to that path; icon requests take a separate one, drawing a font glyph
 * into an image under the icon lock and checking the size afterwards. The cache lock is held just
 * for single map operations, so a slow file read does not block other lookups.
 */
#include "Classes/Core/Resources/OVResourceLibrary.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Screen.h"

#include <algorithm>

namespace {

// Both glyph lookups fall back to this type with at(), which throws std::out_of_range when a glyph
// table lacks it.
constexpr const char* kGenericType = "generic";
constexpr const char* kDefaultImageType = "png";
// The glyph fills this share of the icon's height (a single-precision constant).
constexpr double kGlyphSizeRatio = static_cast<double>(0.8f);

// Encodes a code point in one, two or three bytes. 0x58 stays the single byte 58, while 0xE905
// becomes EE A4 85: the top four bits, then six, then the last six. Three bytes reach up to
// 0xFFFF, which covers the table below, where the highest value is 0xE907; a larger code point
// needs a fourth byte and a further branch.
std::string utf8(char32_t codePoint) {
    std::string text;
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return text;
}

// The name's base and its extension (after the last dot of its last path
// component), the extension "png" when it has none.
std::pair<std::string, std::string> baseAndExtension(const std::string& name) {
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    // A dot counts only inside the last path component and not as its first character.
    // "maps.v2/floor" (dot at 4, slash at 7) and "icons/.hidden" (dot at 6, slash at 5) therefore
    // have no extension, while "icons/floor.jpg" splits into "icons/floor" and "jpg".
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) && dot > 0;
    std::string base = hasDot ? name.substr(0, dot) : name;
    std::string extension = hasDot ? name.substr(dot + 1) : std::string();
    // This also catches a name ending in a dot: "floor." gives the base "floor" and the extension
    // "png".
    if (extension.empty()) extension = kDefaultImageType;
    return {std::move(base), std::move(extension)};
}

// Type, width, height and colour as one text; the parts cannot run into
// one another.
std::string iconKey(const std::string& type, graphics::Size size, const std::optional<graphics::Color>& color) {
    // For "bar" at 18 × 16 without a colour the key is "bar|18|16|none". The word "none" keeps an
    // icon drawn without a colour apart from one drawn in an explicit black.
    return foundation::stringWithFormat("%@|%g|%g|", type, size.width, size.height) +
           (color ? color->description() : std::string("none"));
}

} // namespace

OVResourceLibrary::OVResourceLibrary(Settings settings) : settings_(std::move(settings)) {
    // The block captures this without owning it, so the token must be kept for the destructor to
    // end the observation.
    memoryWarningObserver_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        foundation::ApplicationDidReceiveMemoryWarningNotification, nullptr, nullptr,
        [this](const foundation::Notification&) { emptyImageCache(); });
}

OVResourceLibrary::~OVResourceLibrary() {
    foundation::NotificationCenter::defaultCenter()->removeObserver(memoryWarningObserver_);
}

std::shared_ptr<foundation::Bundle> OVResourceLibrary::bundle() const {
    return settings_.bundle ? settings_.bundle() : nullptr;
}

// ---- Images

graphics::ImagePtr OVResourceLibrary::imageNamed(const std::string& name) {
    // A hit of whatever kind ends the lookup. A remembered miss gives nullptr without touching the
    // bundle, and so does data registered under the same name, which hides an image file of that
    // name until the cache is emptied.
    if (auto entry = cached(name)) {
        auto* image = std::get_if<graphics::ImagePtr>(&*entry);
        return image ? *image : nullptr;
    }
    // Two threads missing the same name both load it; the later store wins.
    graphics::ImagePtr image;
    // The order of the scales is the order of preference: with {1, 2} the "@2x" file is tried only
    // after the plain one has failed.
    for (int scale : settings_.imageScales(graphics::Screen::main()->scale())) {
        image = imageNamedForScale(name, scale);
        if (image) break;
    }
    // A missing bundle is remembered as a miss too, so a bundle that turns up later is noticed
    // only after the cache is emptied. An image registered under this name while the files were
    // loading is replaced here.
    store(name, image ? CacheEntry(image) : CacheEntry(Missing{}));
    return image;
}

// "floor.jpg" at scale 2 asks the bundle for "floor@2x" of type "jpg"; at scale 1 it asks for
// "floor". The suffix goes between base and extension, which is why the name is split first.
graphics::ImagePtr OVResourceLibrary::imageNamedForScale(const std::string& name, int scale) const {
    auto resources = bundle();
    if (!resources) return nullptr;
    auto [base, extension] = baseAndExtension(name);
    const std::string suffix = scale <= 1 ? std::string() : foundation::stringWithFormat("@%dx", scale);
    auto path = resources->pathForResource(base + suffix, extension);
    return path ? graphics::Image::contentsOfFile(*path) : nullptr;
}

// Replaces whatever the key held, a remembered miss included, so a registered image is also what
// imageNamed answers for that name.
void OVResourceLibrary::registerImage(const graphics::ImagePtr& image, const std::string& key) {
    if (key.empty() || !image) return;
    store(key, image);
}

// Reads the cache alone and loads no file. It also finds images that imageNamed cached, and
// answers nullptr for a key that holds data or a miss.
graphics::ImagePtr OVResourceLibrary::imageForKey(const std::string& key) const {
    if (key.empty()) return nullptr;
    auto entry = cached(key);
    auto* image = entry ? std::get_if<graphics::ImagePtr>(&*entry) : nullptr;
    return image ? *image : nullptr;
}

void OVResourceLibrary::registerData(const std::optional<foundation::Data>& data, const std::string& key) {
    if (key.empty() || !data) return;
    store(key, *data);
}

// The variant check keeps the two kinds apart: a key holding an image answers nullopt here.
std::optional<foundation::Data> OVResourceLibrary::dataForKey(const std::string& key) const {
    if (key.empty()) return std::nullopt;
    auto entry = cached(key);
    auto* data = entry ? std::get_if<foundation::Data>(&*entry) : nullptr;
    return data ? std::optional<foundation::Data>(*data) : std::nullopt;
}

// Leaves icons_ alone, so drawn icons outlive a memory warning.
void OVResourceLibrary::emptyImageCache() {
    foundation::MutexLock lock(cacheMutex_);
    cache_.clear();
}

// Returns a copy made under the lock; a reference into the map could be left dangling by a flush
// on another thread. nullopt means the key has no entry, whereas a Missing entry means the image
// was already looked for in vain.
std::optional<OVResourceLibrary::CacheEntry> OVResourceLibrary::cached(const std::string& key) const {
    foundation::MutexLock lock(cacheMutex_);
    auto found = cache_.find(key);
    if (found == cache_.end()) return std::nullopt;
    return found->second;
}

void OVResourceLibrary::store(const std::string& key, CacheEntry entry) {
    foundation::MutexLock lock(cacheMutex_);
    cache_.insert_or_assign(key, std::move(entry));
}

// ---- Textures and icons

bool OVResourceLibrary::isLargerThan(const graphics::ImagePtr& image, double side) const {
    // The limit itself is allowed: with a limit of 150 an image of 150 × 40 passes and one of 151
    // × 40 does not. No image counts as not too large, so a missing one passes through the callers
    // as nullptr instead of throwing.
    return image && std::max(image->size().width, image->size().height) > side;
}

std::string OVResourceLibrary::tooLargeReason(const char* what, const std::string& name, double side) const {
    return foundation::stringWithFormat("Image for map %@ \"%@\" is larger than %d pixels in width or height.", what,
                                        name, static_cast<int>(side));
}

// The image is cached before its size is checked, so asking again for one that is too large throws
// again without reading the file.
graphics::ImagePtr OVResourceLibrary::mapTextureNamed(const std::string& name) {
    auto image = imageNamed(name);
    if (isLargerThan(image, settings_.maximumTextureSide))
        throw foundation::Exception("Exception", tooLargeReason("texture", name, settings_.maximumTextureSide));
    return image;
}

// nullptr stands for both a missing and an oversized image; the log line is written for the
// oversized one.
graphics::ImagePtr OVResourceLibrary::mapTextureNamed(const std::string& name, std::nothrow_t) {
    auto image = imageNamed(name);
    if (!isLargerThan(image, settings_.maximumTextureSide)) return image;
    OVLogError("%@", tooLargeReason("texture", name, settings_.maximumTextureSide));
    return nullptr;
}

graphics::ImagePtr OVResourceLibrary::mapIconNamed(const std::string& type, graphics::Size size,
                                                   const std::optional<graphics::Color>& color) {
    auto icon = drawnIcon(type, size, color);
    if (isLargerThan(icon, settings_.maximumIconSide))
        throw foundation::Exception("Exception", tooLargeReason("icon", type, settings_.maximumIconSide));
    return icon;
}

graphics::ImagePtr OVResourceLibrary::mapIconNamed(const std::string& type, graphics::Size size,
                                                   const std::optional<graphics::Color>& color, std::nothrow_t) {
    auto icon = drawnIcon(type, size, color);
    if (!isLargerThan(icon, settings_.maximumIconSide)) return icon;
    OVLogError("%@", tooLargeReason("icon", type, settings_.maximumIconSide));
    return nullptr;
}

graphics::ImagePtr OVResourceLibrary::drawnIcon(const std::string& type, graphics::Size size,
                                                const std::optional<graphics::Color>& color) {
    const std::string key = iconKey(type, size, color);
    // Held from the lookup to the store, so two threads asking for the same new icon draw it once.
    // The second waits and finds the first one's result.
    foundation::MutexLock lock(iconMutex_);
    if (auto found = icons_.find(key); found != icons_.end()) return found->second;

    auto resources = bundle();
    auto fontPath = resources ? resources->pathForResource(iconFontName(), "ttf") : std::nullopt;
    // The font size follows the height alone: an icon 16 high gets a font size of about 12.8,
    // whatever its width.
    auto font = fontPath ? graphics::Font::fromFile(*fontPath, size.height * kGlyphSizeRatio) : std::nullopt;
    // Returns before anything is stored, so a later request tries the font again.
    if (!font) {
        OVLogError("The icon font %@ is missing", iconFontName());
        return nullptr;
    }
    graphics::Context context(size, graphics::Screen::main()->scale());
    if (color) context.setFillColor(*color);
    const auto& glyphs = settings_.glyphs;
    auto entry = glyphs.find(type);
    // An unknown type gets the generic glyph but is stored under its own name, so each unknown
    // type adds its own entries to icons_.
    const char32_t codePoint = entry != glyphs.end() ? entry->second : glyphs.at(kGenericType);
    // If the font has no glyph for the code point, the icon stays blank and is cached as such.
    if (auto glyph = font->glyphForCharacter(codePoint)) {
        auto box = font->boundingRectForGlyph(*glyph);
        if (settings_.roundsGlyphBoxOutward) box = box.integral();
        // The context is y-down with the glyph's origin on its baseline, so
        // this puts the ink box in the middle of the icon.
        graphics::Point origin{(size.width - box.width()) / 2 - box.minX(),
                               (size.height - box.height()) / 2 - box.minY()};
        // Subtracting the box's own offset is what centres the ink. In an icon 18 wide, a box 10
        // wide starting at 1 gives (18 - 10) / 2 - 1 = 3, so the ink runs from 4 to 14 with 4 on
        // each side.
        context.drawGlyph(*font, *glyph, origin);
    }
    auto icon = context.makeImage();
    icons_[key] = icon;
    return icon;
}

// Looks in the library's own glyph table from its settings, which need not be the one
// placemarkGlyphs returns.
std::string OVResourceLibrary::iconStringForPlacemarkType(const std::string& type) const {
    const auto& glyphs = settings_.glyphs;
    auto found = glyphs.find(type);
    return utf8(found != glyphs.end() ? found->second : glyphs.at(kGenericType));
}

graphics::Color OVResourceLibrary::brannoxColor() {
    return graphics::Color::rgba(46 / 255.0, 124 / 255.0, 190 / 255.0, 1);
}

const std::map<std::string, char32_t>& OVResourceLibrary::placemarkGlyphs() {
    // Built once, on the first call. Types may share a glyph, as "cafe", "cafeteria" and
    // "restaurant" do. Many values are plain ASCII, so the text for "atm" is the character "6" and
    // turns into the icon only when shown in the icon font.
    static const std::map<std::string, char32_t> table{
        {"aed", 0x0038},
        {"amusement_park", 0x0037},
        {"asset_beacon", 0xE905},
        {"atm", 0x0036},
        {"attraction", 0x0029},
        {"baggage", 0x0066},
        {"baggage_carts", 0x005F},
        {"bank", 0x0058},
        {"bar", 0x0035},
        {"bus", 0x0033},
        {"cafe", 0x0051},
        {"cafeteria", 0x0051},
        {"cashier", 0x003E},
        {"changing_room", 0xE904},
        {"changing_station", 0x0031},
        {"charging_station", 0x003F},
        {"clinic", 0xE900},
        {"club", 0x0035},
        {"coat_check", 0x0030},
        {"conference_room", 0x002F},
        {"currency_exchange", 0x0065},
        {"customer_service", 0x005A},
        {"desk", 0xE906},
        {"device_charging", 0xE907},
        {"elevator", 0x002E},
        {"emergency_dept", 0x002D},
        {"escalator", 0x002B},
        {"exhibit", 0x0029},
        {"exit", 0x002A},
        {"first_aid", 0x0028},
        {"fitness_center", 0x0027},
        {"fountain", 0x0026},
        {"gallery", 0x0025},
        {"gaming", 0x0024},
        {"garden", 0xE600},
        {"gate", 0x0023},
        {"generic", 0x0022},
        {"global_entry_office", 0x0064},
        {"handicap", 0x0021},
        {"information", 0x005A},
        {"kiosk", 0x003D},
        {"lab", 0xE901},
        {"laptop_lounge", 0x0032},
        {"location_beacon", 0xE624},
        {"lost_found", 0x0063},
        {"lounge", 0x0059},
        {"mailbox", 0x0062},
        {"museum", 0x0058},
        {"nursing_station", 0x0057},
        {"operating_room", 0xE902},
        {"paging_phone", 0x0054},
        {"parking", 0x0056},
        {"pet_relief", 0x0067},
        {"pharmacy", 0x0055},
        {"phone", 0x0054},
        {"play_area", 0x0053},
        {"printer", 0x0052},
        {"proximity_beacon", 0xE62E},
        {"registration", 0x003C},
        {"rental_cars", 0x0061},
        {"restaurant", 0x0051},
        {"restroom", 0x004E},
        {"restroom_ada", 0x005D},
        {"restroom_family", 0xE903},
        {"restroom_men", 0x0050},
        {"restroom_men_ada", 0x005B},
        {"restroom_women", 0x004F},
        {"restroom_women_ada", 0x0040},
        {"rewards", 0x003B},
        {"security", 0x003A},
        {"security_checkpoint", 0x004D},
        {"shoe_shine", 0x0060},
        {"shop", 0x004C},
        {"spa", 0x004B},
        {"stadium", 0x0022},
        {"stairs", 0x0049},
        {"swimming_pool", 0x0048},
        {"tag", 0xE905},
        {"taxi", 0x0047},
        {"theater", 0x0046},
        {"ticketing", 0x0034},
        {"tours", 0x005E},
        {"train", 0x0045},
        {"training", 0x0044},
        {"valet", 0x0039},
        {"vending_machines", 0x0043},
        {"water_fountain", 0x0042},
        {"wedding", 0x0041},
    };
    return table;
}
