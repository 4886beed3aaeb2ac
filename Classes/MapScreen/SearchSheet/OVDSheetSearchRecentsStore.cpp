/*
 * Keeps the recent search items of one application in user defaults and prepares the search that
 * finds their objects again. A write decodes what is stored, merges the new item, sorts, trims and
 * stores the whole array anew, so an entry that could not be decoded is gone after the next write.
 * The query and the ordering of its results are static and share no state: the caller passes the
 * same items to both.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsStore.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/MapScreen/SearchSheet/OVDRecentItemFactory.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

using foundation::JSON;

const char* const kSheetSearchRecentsDefaultKeyFormat = "OVDSheetSearchRecents-%@";

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAlphanumeric(char c) { return isHexDigit(c) || (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z'); }

// The server's identifiers: letters, digits, "-", "_" and ".".
bool isIdentifier(std::string_view key) {
    // The empty check is needed because all_of holds for an empty range, which would let through a
    // term without a key.
    return !key.empty() && std::all_of(key.begin(), key.end(),
                                       [](char c) { return isAlphanumeric(c) || c == '-' || c == '_' || c == '.'; });
}

// A tag's MAC address: hexadecimal digits, perhaps grouped by ":" or "-".
bool isMACAddress(std::string_view key) {
    // At least one digit is required, so that separators alone are refused: "04:A3" passes, "::"
    // does not.
    return std::any_of(key.begin(), key.end(), isHexDigit) &&
           std::all_of(key.begin(), key.end(), [](char c) { return isHexDigit(c) || c == ':' || c == '-'; });
}

// The search term that finds the item's object; none for a key that is
// not of its kind. The key is quoted: what it may hold can neither end the
// term nor add an operator.
std::optional<std::string> termForItem(const OVDSheetSearchRecentItem& item) {
    // A tag with key 04:A3 gives mac:"04:A3", another item with key a1 gives id:"a1". Neither
    // accepted character set contains a quote, a space or a parenthesis, so a key such as a" OR b
    // is refused instead of escaped.
    const bool tag = item.type() == OVDSheetSearchRecentTypeTag;
    if (tag ? isMACAddress(item.key()) : isIdentifier(item.key()))
        return (tag ? "mac:\"" : "id:\"") + item.key() + "\"";
    OVLogWarn("A stored recent is left out of the recents search: its key is not %s",
              tag ? "a MAC address" : "an identifier");
    return std::nullopt;
}

// Either identifier is enough for a match; a result without a key object can still match by its
// search identifier.
bool isResultOfItem(const OVDSearchResultDisplayable& result, const OVDSheetSearchRecentItem& item) {
    const auto key = result.key();
    if (key && key->identifier() == item.key()) return true;
    const auto unique = result.searchUniqueIdentifier();
    return unique && *unique == item.key();
}

// Newest first; an item without a time after every item with one.
bool isNewer(const OVDSheetSearchRecentItemPtr& a, const OVDSheetSearchRecentItemPtr& b) {
    // Two items without a time compare as equal, which keeps this a valid strict ordering for the
    // sort.
    if (!b->timestamp()) return a->timestamp().has_value();
    return a->timestamp() && *a->timestamp() > *b->timestamp();
}

} // namespace

OVDSheetSearchRecentsStore::OVDSheetSearchRecentsStore(const std::shared_ptr<const OVEditorKey>& appKey,
                                                       std::shared_ptr<foundation::UserDefaults> defaults)
    : appKey_(appKey ? appKey->copy() : nullptr), defaults_(std::move(defaults)) {
    // The initializer has already run by now, so it tests appKey itself before copying; a missing
    // key arrives here as a null member and is refused.
    if (!appKey_)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Invalid parameter not satisfying: appKey");
}

std::string OVDSheetSearchRecentsStore::derivedRecentsKey() const {
    // Reading, writing and clearing all take the name from here, so they meet at the same entry,
    // one for each application identifier.
    return foundation::stringWithRuntimeFormat(kSheetSearchRecentsDefaultKeyFormat, appKey_->identifier());
}

std::vector<OVDSheetSearchRecentItemPtr> OVDSheetSearchRecentsStore::getPersistedRecentsItems() const {
    const auto stored = defaults_->arrayForKey(derivedRecentsKey());
    if (!stored) return {};
    return decodeStoredRecents(*stored, *OVDRecentItemFactory::shared()->recentItemClass().coding);
}

std::vector<OVDSheetSearchRecentItemPtr>
OVDSheetSearchRecentsStore::decodeStoredRecents(const JSON& stored, const foundation::CodingClass& itemClass) {
    std::vector<OVDSheetSearchRecentItemPtr> items;
    if (!stored.is_array()) return items;
    for (const JSON& element : stored) {
        const auto archive = foundation::UserDefaults::dataOfValue(element);
        foundation::ErrorPtr error;
        // Without data there is nothing to unarchive and the object stays null; the cast below
        // then fails just as it does for an object of another type, so one branch handles every
        // unusable element.
        auto object =
            archive ? foundation::KeyedUnarchiver::unarchivedObjectOfClasses({&itemClass}, *archive, &error) : nullptr;
        if (auto item = std::dynamic_pointer_cast<OVDSheetSearchRecentItem>(object)) {
            items.push_back(std::move(item));
            continue;
        }
        OVLogWarn("A stored recent that is not a %@ archive is skipped: %@", itemClass.name,
                  error ? error->localizedDescription() : std::string(archive ? "no usable item" : "not data"));
    }
    return items;
}

void OVDSheetSearchRecentsStore::persistRecent(const OVDSheetSearchRecentItemPtr& item) {
    if (!item) return;
    auto items = getPersistedRecentsItems();
    // Equal items go first; a repeated choice would otherwise take two of the few places.
    std::erase_if(items, [&](const OVDSheetSearchRecentItemPtr& stored) { return stored->isEqual(*item); });
    // In front, so that the new choice wins a tie in time.
    items.insert(items.begin(), item);
    // Stability matters, since equal times must keep the order made by the insertion. With stored
    // times 50, 40, 30, 20, 10 and a new item of 45, the result is 50, 45, 40, 30, 20 and the 10
    // is cut. A new item without a time sorts last and is itself cut when five timed ones are
    // stored.
    std::stable_sort(items.begin(), items.end(), isNewer);
    if (items.size() > kSheetSearchRecentsMaxCount) items.resize(kSheetSearchRecentsMaxCount);

    JSON archives = JSON::array();
    for (const auto& recent : items) {
        foundation::ErrorPtr error;
        // A failure costs only the item concerned; the others are still written.
        if (auto archive = foundation::KeyedArchiver::archivedDataWithRootObject(*recent, &error))
            archives.push_back(foundation::UserDefaults::valueOfData(*archive));
        else
            OVLogError("error serializing recent %@:\n%@", recent,
                       error ? error->localizedDescription() : std::string());
    }
    defaults_->setObject(archives, derivedRecentsKey());
}

void OVDSheetSearchRecentsStore::clearRecentItems() { defaults_->removeObjectForKey(derivedRecentsKey()); }

std::optional<std::string>
OVDSheetSearchRecentsStore::resolvingQuery(const std::vector<OVDSheetSearchRecentItemPtr>& items) {
    std::string terms;
    for (const auto& item : items) {
        if (!item || item->key().empty()) continue;
        const auto term = termForItem(*item);
        if (!term) continue;
        // The separator depends on the text so far, not on the item's position, so skipped items
        // leave no stray OR: (id:"a1" OR mac:"04:A3").
        if (!terms.empty()) terms += " OR ";
        terms += *term;
    }
    // No query at all is returned here, so that the caller can skip the search instead of sending
    // empty parentheses.
    if (terms.empty()) return std::nullopt;
    return "(" + terms + ")";
}

std::vector<OVDSearchResultDisplayablePtr>
OVDSheetSearchRecentsStore::orderedResults(const std::vector<OVDSheetSearchRecentItemPtr>& items,
                                           const std::vector<OVDSearchResultDisplayablePtr>& results) {
    std::vector<OVDSearchResultDisplayablePtr> ordered;
    // Walking the items, not the results, gives the order: items a, b, c with results b, a yield
    // a, b.
    for (const auto& item : items) {
        if (!item) continue;
        const auto found = std::find_if(results.begin(), results.end(), [&](const OVDSearchResultDisplayablePtr& r) {
            return r && isResultOfItem(*r, *item);
        });
        if (found != results.end()) ordered.push_back(*found);
    }
    // The server may send objects that match no item; they are not shown.
    if (ordered.size() != results.size())
        OVLogWarn("The recents search found %lu objects, of which %lu match a stored recent",
                  static_cast<unsigned long>(results.size()), static_cast<unsigned long>(ordered.size()));
    return ordered;
}
