#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {
class KeyedUnarchiver;
}

// What kind of object a recent search item names.
using OVDSheetSearchRecentType = std::int64_t;
inline constexpr OVDSheetSearchRecentType OVDSheetSearchRecentTypeUnknown = 0;
inline constexpr OVDSheetSearchRecentType OVDSheetSearchRecentTypePlacemark = 1;
inline constexpr OVDSheetSearchRecentType OVDSheetSearchRecentTypeTag = 2;
inline constexpr OVDSheetSearchRecentType OVDSheetSearchRecentTypeWhitelabel = 3;

// The keys of an item's archive.
extern const char* const kSheetSearchRecentItemKeyKey;       // "key"
extern const char* const kSheetSearchRecentItemKeyMapKey;    // "mapKey"
extern const char* const kSheetSearchRecentItemKeyType;      // "type"
extern const char* const kSheetSearchRecentItemKeyTimestamp; // "timestamp"

class OVDSheetSearchRecentItem;
using OVDSheetSearchRecentItemPtr = std::shared_ptr<OVDSheetSearchRecentItem>;

// A search result the user chose, remembered by the search sheet: the
// object's identifier (a placemark's identifier, a tag's MAC address), its
// kind and when it was chosen. Immutable; two items with the same key are
// equal, whatever their kind and time.
//
// A host may make items of its own subclass (see OVDRecentItemFactory). A
// subclass inherits the constructor, may hide typeForResult() with its own
// static, and publishes its own codingClass() (a name of its own and
// decodeWithCoder<T>) and codingClassName() so that its archives come back
// as its own items.
class OVDSheetSearchRecentItem : public foundation::Object, public foundation::Coding {
public:
    // The fields as given; the factories below check them.
    OVDSheetSearchRecentItem(std::string key, OVDSheetSearchRecentType type,
                             std::optional<foundation::Date> timestamp = std::nullopt,
                             const std::shared_ptr<const OVEditorKey>& mapKey = nullptr);

    // An item of class T for a chosen result: keyed by the identifier of the
    // result's key, else by its searchUniqueIdentifier() when that has text;
    // none when the result has neither. The type is T::typeForResult().
    template <class T = OVDSheetSearchRecentItem>
    static std::shared_ptr<T> itemWithResult(const OVDSearchResultDisplayable& result, foundation::Date timestamp) {
        auto key = keyForResult(result);
        if (!key) return nullptr;
        return std::make_shared<T>(std::move(*key), T::typeForResult(result), timestamp);
    }
    // An item of class T, or none (with an ERROR line) for type 0 or a key
    // without text.
    template <class T = OVDSheetSearchRecentItem>
    static std::shared_ptr<T> itemWithKey(const std::optional<std::string>& key, OVDSheetSearchRecentType type,
                                          std::optional<foundation::Date> timestamp = std::nullopt) {
        if (!isUsable(key, type)) return nullptr;
        return std::make_shared<T>(*key, type, timestamp);
    }
    // 1 for a placemark, 2 for a tag, 0 for anything else.
    static OVDSheetSearchRecentType typeForResult(const OVDSearchResultDisplayable& result);

    const std::string& key() const { return key_; }
    // Only items read back from an archive may have one.
    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    OVDSheetSearchRecentType type() const { return type_; }
    const std::optional<foundation::Date>& timestamp() const { return timestamp_; }

    // Keyed coding: "key", "mapKey" (when set), "type" and "timestamp"
    // (seconds since 1970, when set). An archive without a key, of type 0
    // or with a key without text gives no item.
    static const foundation::CodingClass& codingClass();
    static constexpr bool supportsSecureCoding() { return true; }
    std::string_view codingClassName() const override;
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    // The decoding of an archived item as an item of class T.
    template <class T>
    static std::shared_ptr<foundation::Object> decodeWithCoder(foundation::KeyedUnarchiver& coder) {
        auto fields = decodeFields(coder);
        if (!fields) return nullptr;
        return std::make_shared<T>(std::move(fields->key), fields->type, fields->timestamp, fields->mapKey);
    }

    // Equal keys, for items of this class or a subclass.
    bool isEqual(const foundation::Object& other) const override;
    std::size_t hash() const override;
    // "<OVDSheetSearchRecentItem id:<key> type:<kind>>"
    std::string description() const override;

private:
    struct Fields {
        std::string key;
        OVDSheetSearchRecentType type = OVDSheetSearchRecentTypeUnknown;
        std::optional<foundation::Date> timestamp;
        OVEditorKeyPtr mapKey;
    };
    static std::optional<std::string> keyForResult(const OVDSearchResultDisplayable& result);
    static bool isUsable(const std::optional<std::string>& key, OVDSheetSearchRecentType type);
    static std::optional<Fields> decodeFields(foundation::KeyedUnarchiver& coder);

    std::string key_;
    OVEditorKeyPtr mapKey_;
    OVDSheetSearchRecentType type_;
    std::optional<foundation::Date> timestamp_;
};
