/*
 * Serves images, data and map icons through two process-wide caches. Named images come from the
 * resource bundle and share one cache with registered images and data, where a failed lookup is
 * remembered too. Icons are drawn from a font glyph chosen by type and kept in a second cache
 * under its own lock. The map variants put a size limit on top of these paths and either throw or
 * log and return null when it is exceeded. A memory warning empties the first cache and leaves the
 * drawn icons in place.
 */
#include "Classes/Core/OVResources.h"

#include "Classes/Core/OVAnalyticsSetup.h"
#include "Classes/Core/OVLog.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Screen.h"

#include <map>
#include <mutex>
#include <variant>

namespace {

constexpr double kMaximumMapImageSide = 150;
constexpr const char* kGenericType = "generic";

// An entry of the image cache: an image, registered data, or the marker of
// an image that was looked for and not found.
struct Missing {};
using CacheEntry = std::variant<graphics::ImagePtr, foundation::Data, Missing>;

// mutex guards cache and iconMutex guards icons, so a slow icon drawing does not hold up image and
// data lookups.
struct State {
    std::mutex mutex;
    std::map<std::string, CacheEntry> cache;
    std::mutex iconMutex; // one icon drawn at a time
    std::map<std::string, graphics::ImagePtr> icons;
    foundation::ObserverToken memoryWarningObserver;
};

State& state() {
    // Set up once, with the memory-warning observer; lives for the process.
    static State* shared = [] {
        auto* created = new State();
        // The callback reaches state() itself, so it must not run on this thread before the
        // initializer ends: re-entering the initialization of a static is undefined.
        created->memoryWarningObserver = foundation::NotificationCenter::defaultCenter()->addObserver(
            foundation::ApplicationDidReceiveMemoryWarningNotification, nullptr, nullptr,
            [](const foundation::Notification&) { OVResources::didReceiveMemoryWarning(); });
        return created;
    }();
    return *shared;
}

// Returns a copy, so the entry stays usable after the lock is released and the cache is cleared.
// No value means the key has no entry, which differs from an entry holding Missing.
std::optional<CacheEntry> cached(const std::string& key) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto found = s.cache.find(key);
    if (found == s.cache.end()) return std::nullopt;
    return found->second;
}

// Replaces whatever the key held, of either kind: registering data under an image's key displaces
// the image, and registering an image after a failed lookup displaces the Missing marker.
void store(const std::string& key, CacheEntry entry) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.cache.insert_or_assign(key, std::move(entry));
}

// Encodes in one to three bytes, which covers code points up to U+FFFF and so the whole glyph
// table. For example 0xE905 becomes EE A4 85. A table entry above that range would need a
// four-byte branch.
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

// Maps placemark types to characters of the icon font. Several types may share one character, as
// "cafe", "cafeteria" and "restaurant" do. The "generic" entry must stay: it is fetched with at(),
// which throws when the key is absent.
const std::map<std::string, char32_t>& glyphTable() {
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

// A side of exactly 150 passes and 151 does not. Null counts as not too large, so a missing image
// reaches the caller as null and not as a size error.
bool tooLarge(const graphics::ImagePtr& image) {
    return image && std::max(image->size().width, image->size().height) > kMaximumMapImageSide;
}

[[noreturn]] void throwTooLarge(const char* what, const std::string& name) {
    throw foundation::Exception("Exception",
                                foundation::stringWithFormat("Image for map %@ \"%@\" is larger than %d pixels in "
                                                             "width or height.",
                                                             what, name, static_cast<int>(kMaximumMapImageSide)));
}

// Draws the type's glyph of the icon font centred in an image of `size`,
// once per type, size and colour.
graphics::ImagePtr drawnIcon(const std::string& type, graphics::Size size, const std::optional<graphics::Color>& color) {
    const std::string key = foundation::stringWithFormat("%@%g%g", type, size.width, size.height) +
                            (color ? color->description() : std::string());
    State& s = state();
    // Held from the lookup to the insertion, so a second caller wanting the same icon waits and
    // then finds it in the map.
    std::lock_guard lock(s.iconMutex);
    if (auto found = s.icons.find(key); found != s.icons.end()) return found->second;

    auto resources = OVResources::bundle();
    auto fontPath = resources ? resources->pathForResource(OVResources::iconFontName(), "ttf") : std::nullopt;
    // A height of 16 asks for a font size of about 12.8.
    auto font = fontPath ? graphics::Font::fromFile(*fontPath, size.height * static_cast<double>(0.8f)) : std::nullopt;
    // The failure is not cached, so the next request looks for the font again and logs again.
    if (!font) {
        OVLogError("The icon font %@ is missing", OVResources::iconFontName());
        return nullptr;
    }
    graphics::Context context(size, graphics::Screen::main().scale());
    if (color) context.setFillColor(*color);
    const auto& table = glyphTable();
    const char32_t codePoint = table.contains(type) ? table.at(type) : table.at(kGenericType);
    // If the font lacks the character, the image is left without a glyph but is still cached and
    // returned.
    if (auto glyph = font->glyphForCharacter(codePoint)) {
        auto box = font->boundingRectForGlyph(*glyph).integral();
        // Subtracting the box's minimum centres the visible box and not the glyph's origin. In a
        // width of 18, a box 10 wide starting at x = 1 gives an origin of 4 - 1 = 3, so the box
        // begins at 4 and leaves 4 on both sides.
        graphics::Point origin{(size.width - box.width()) / 2 - box.minX(), (size.height - box.height()) / 2 - box.minY()};
        context.drawGlyph(*font, *glyph, origin);
    }
    auto icon = context.makeImage();
    s.icons[key] = icon;
    return icon;
}

} // namespace

std::shared_ptr<foundation::Bundle> OVResources::bundle() { return foundation::Bundle::kitResources(); }

graphics::ImagePtr OVResources::imageNamed(const std::string& name) {
    if (auto entry = cached(name)) {
        // Any entry ends the search here. A remembered miss gives null without touching the
        // bundle, and so does data registered under this name.
        auto* image = std::get_if<graphics::ImagePtr>(&*entry);
        return image ? *image : nullptr;
    }
    // Splits at the last point: "a.b.jpg" gives base "a.b" and extension "jpg", while "pin" has no
    // point and takes "png".
    auto dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "png" : name.substr(dot + 1);
    const double scale = graphics::Screen::main().scale();
    graphics::ImagePtr image;
    if (auto resources = bundle()) {
        auto load = [&](const std::string& fileBase) -> graphics::ImagePtr {
            auto path = resources->pathForResource(fileBase, extension);
            return path ? graphics::Image::contentsOfFile(*path) : nullptr;
        };
        // At scale 1 the plain file is preferred and "@2x" is the fallback; at other scales only
        // the "@2x" file is tried.
        image = load(scale != 1 ? base + "@2x" : base);
        if (!image && scale == 1) image = load(base + "@2x");
    }
    // Remembering a miss saves repeated bundle searches. It lasts until something is registered
    // under the name or a memory warning clears the cache.
    store(name, image ? CacheEntry(image) : CacheEntry(Missing{}));
    return image;
}

// Looks in the cache alone, so a bundle image that has not been loaded yet is reported as absent.
bool OVResources::hasImageForKey(const std::string& key) { return imageForKey(key) != nullptr; }

void OVResources::registerImage(const graphics::ImagePtr& image, const std::string& key) {
    if (key.empty() || !image) return;
    // The cache is the one imageNamed reads first, so an image registered under a file's name is
    // returned in place of that file.
    store(key, image);
}

graphics::ImagePtr OVResources::imageForKey(const std::string& key) {
    if (key.empty()) return nullptr;
    auto entry = cached(key);
    auto* image = entry ? std::get_if<graphics::ImagePtr>(&*entry) : nullptr;
    return image ? *image : nullptr;
}

bool OVResources::hasDataForKey(const std::string& key) { return dataForKey(key).has_value(); }

void OVResources::registerData(const std::optional<foundation::Data>& data, const std::string& key) {
    if (key.empty() || !data) return;
    store(key, *data);
}

std::optional<foundation::Data> OVResources::dataForKey(const std::string& key) {
    if (key.empty()) return std::nullopt;
    auto entry = cached(key);
    auto* data = entry ? std::get_if<foundation::Data>(&*entry) : nullptr;
    return data ? std::optional<foundation::Data>(*data) : std::nullopt;
}

graphics::ImagePtr OVResources::mapTextureNamed(const std::string& name) {
    auto image = imageNamed(name);
    // The check follows the caching done by imageNamed, so an oversized image stays available
    // there, while this method throws again on the next call.
    if (tooLarge(image)) throwTooLarge("texture", name);
    return image;
}

graphics::ImagePtr OVResources::mapTextureNamed(const std::string& name, std::nothrow_t) {
    auto image = imageNamed(name);
    if (!tooLarge(image)) return image;
    OVLogError("Image for map texture \"%@\" is larger than %d pixels in width or height.", name,
               static_cast<int>(kMaximumMapImageSide));
    return nullptr;
}

graphics::ImagePtr OVResources::mapIconNamed(const std::string& type, graphics::Size size,
                                             const std::optional<graphics::Color>& color) {
    // The limit applies to the finished image, after drawnIcon has drawn and cached it.
    auto icon = drawnIcon(type, size, color);
    if (tooLarge(icon)) throwTooLarge("icon", type);
    return icon;
}

graphics::ImagePtr OVResources::mapIconNamed(const std::string& type, graphics::Size size,
                                             const std::optional<graphics::Color>& color, std::nothrow_t) {
    auto icon = drawnIcon(type, size, color);
    if (!tooLarge(icon)) return icon;
    OVLogError("Image for map icon \"%@\" is larger than %d pixels in width or height.", type,
               static_cast<int>(kMaximumMapImageSide));
    return nullptr;
}

graphics::ImagePtr OVResources::mapIconNamed(const std::string& type, graphics::Size size) {
    // Without a colour, drawnIcon leaves the context's own fill colour in place.
    return mapIconNamed(type, size, std::nullopt);
}

graphics::ImagePtr OVResources::mapIconNamed(const std::string& type) {
    // The report is skipped when no analytics are installed; the icon is returned either way.
    if (auto analytics = OVAnalyticsSetup::installed()) analytics->reportDeprecation("+[OVResources mapIconNamed:]");
    return mapIconNamed(type, {18, 16});
}

// Gives the icon as text to be set in the icon font: "aed" yields "8", the character 0x38. An
// unknown type yields the generic icon's character.
std::string OVResources::iconStringForPlacemarkType(const std::string& type) {
    const auto& table = glyphTable();
    auto found = table.find(type);
    return utf8(found != table.end() ? found->second : table.at(kGenericType));
}

graphics::Color OVResources::brannoxColor() { return graphics::Color::rgba(46 / 255.0, 124 / 255.0, 190 / 255.0, 1); }

// Drops registered images and data together with loaded files and remembered misses. Files are
// read again on their next use, but registered entries are gone until they are registered again.
void OVResources::didReceiveMemoryWarning() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.cache.clear();
}
