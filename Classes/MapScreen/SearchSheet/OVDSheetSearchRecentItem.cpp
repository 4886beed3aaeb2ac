/*
 * Turns a chosen search result into a small record of key, type and time, and moves that record to
 * and from a keyed archive. Creation through the factories and decoding both pass the same check,
 * isUsable(), while the constructor takes its arguments as they are. The key alone carries
 * identity: equality and hash ignore the other fields. Decoding first gathers plain fields, which
 * the header's template then builds into the requested class.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentItem.h"

#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Live/OVTag.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <cmath>
#include <functional>

// These strings are the archive format: changing one makes the values in archives already written
// under the old name unfindable.
const char* const kSheetSearchRecentItemKeyKey = "key";
const char* const kSheetSearchRecentItemKeyMapKey = "mapKey";
const char* const kSheetSearchRecentItemKeyType = "type";
const char* const kSheetSearchRecentItemKeyTimestamp = "timestamp";

namespace {

std::optional<std::string> nameOfType(OVDSheetSearchRecentType type) {
    switch (type) {
    case OVDSheetSearchRecentTypeUnknown: return "unknown";
    case OVDSheetSearchRecentTypePlacemark: return "placemark";
    case OVDSheetSearchRecentTypeTag: return "tag";
    case OVDSheetSearchRecentTypeWhitelabel: return "whitelabel";
    default: return std::nullopt;
    }
}

} // namespace

// The map key is copied, so the item does not share the caller's object; null stays null.
OVDSheetSearchRecentItem::OVDSheetSearchRecentItem(std::string key, OVDSheetSearchRecentType type,
                                                   std::optional<foundation::Date> timestamp,
                                                   const std::shared_ptr<const OVEditorKey>& mapKey)
    : key_(std::move(key)), mapKey_(mapKey ? mapKey->copy() : nullptr), type_(type), timestamp_(timestamp) {}

// The order matters for identity: a result with a key is always recorded under that key's
// identifier, even if it also has a search identifier.
std::optional<std::string> OVDSheetSearchRecentItem::keyForResult(const OVDSearchResultDisplayable& result) {
    if (const auto key = result.key()) return key->identifier();
    auto identifier = result.searchUniqueIdentifier();
    if (identifier && ov_isStringWithAnyText(*identifier)) return identifier;
    return std::nullopt;
}

// Type 0 is the only number refused. An unlisted one such as 7 passes, and description() then logs
// an error and prints an empty type.
bool OVDSheetSearchRecentItem::isUsable(const std::optional<std::string>& key, OVDSheetSearchRecentType type) {
    if (type != OVDSheetSearchRecentTypeUnknown && key && ov_isStringWithAnyText(*key)) return true;
    OVLogError("tried to instantiate a recent of with bad data");
    return false;
}

OVDSheetSearchRecentType OVDSheetSearchRecentItem::typeForResult(const OVDSearchResultDisplayable& result) {
    // Any object a host's search or item class hands in: its class is its type.
    if (dynamic_cast<const OVPlacemark*>(&result)) return OVDSheetSearchRecentTypePlacemark;
    // Whitelabel is never derived here; such an item gets its type from a caller of itemWithKey(),
    // from an archive or from a subclass's own typeForResult().
    if (dynamic_cast<const OVTag*>(&result)) return OVDSheetSearchRecentTypeTag;
    return OVDSheetSearchRecentTypeUnknown;
}

const foundation::CodingClass& OVDSheetSearchRecentItem::codingClass() {
    // Built on first use and kept for the rest of the run, so the returned reference and the name
    // taken from it stay valid.
    static const foundation::CodingClass coding{"OVDSheetSearchRecentItem",
                                                &OVDSheetSearchRecentItem::decodeWithCoder<OVDSheetSearchRecentItem>};
    return coding;
}

std::string_view OVDSheetSearchRecentItem::codingClassName() const { return codingClass().name; }

void OVDSheetSearchRecentItem::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString(key_, kSheetSearchRecentItemKeyKey);
    coder.encodeObject(mapKey_, kSheetSearchRecentItemKeyMapKey);
    coder.encodeInteger(type_, kSheetSearchRecentItemKeyType);
    // A missing time is left out rather than written as 0, which would read back as the start of
    // 1970.
    if (timestamp_) coder.encodeDouble(timestamp_->timeIntervalSince1970(), kSheetSearchRecentItemKeyTimestamp);
}

std::optional<OVDSheetSearchRecentItem::Fields>
OVDSheetSearchRecentItem::decodeFields(foundation::KeyedUnarchiver& coder) {
    auto key = coder.decodeString(kSheetSearchRecentItemKeyKey);
    if (!key) return std::nullopt;
    const auto type = coder.decodeInteger(kSheetSearchRecentItemKeyType);
    if (!isUsable(key, type)) return std::nullopt;
    Fields fields{std::move(*key), type, std::nullopt,
                  coder.decodeObjectOfClass<OVEditorKey>(kSheetSearchRecentItemKeyMapKey)};
    // Items are ordered by time: a time that is not a number counts as none.
    const double seconds = coder.decodeDouble(kSheetSearchRecentItemKeyTimestamp);
    // The presence test separates an absent time from a stored 0, a valid date. NaN would break
    // the ordering of items, since it compares false with everything.
    if (coder.containsValueForKey(kSheetSearchRecentItemKeyTimestamp) && std::isfinite(seconds))
        fields.timestamp = foundation::Date(seconds);
    return fields;
}

bool OVDSheetSearchRecentItem::isEqual(const foundation::Object& other) const {
    const auto* item = dynamic_cast<const OVDSheetSearchRecentItem*>(&other);
    // An item with an empty key equals nothing, not even itself.
    return item && !key_.empty() && item->key_ == key_;
}

// Hashes just what isEqual() compares, so equal items land in the same bucket whatever their type
// and time.
std::size_t OVDSheetSearchRecentItem::hash() const { return std::hash<std::string>()(key_); }

std::string OVDSheetSearchRecentItem::description() const {
    auto name = nameOfType(type_);
    if (!name) OVLogError("unknown recent type");
    return foundation::stringWithFormat("<OVDSheetSearchRecentItem id:%@ type:%@>", key_, name.value_or(""));
}
