#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentItem.h"
#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The user-defaults key of an application's recents, filled with the
// application key's identifier, and how many recents are kept.
extern const char* const kSheetSearchRecentsDefaultKeyFormat; // "OVDSheetSearchRecents-%@"
inline constexpr std::uint64_t kSheetSearchRecentsMaxCount = 5;

// The search sheet's recents of one application, kept in user defaults:
// under derivedRecentsKey() an array of at most kSheetSearchRecentsMaxCount
// keyed archives (data), one recent item each, newest first. Each archive
// is read back only as the item class of the shared OVDRecentItemFactory;
// one of another class, or one that does not decode, is skipped.
//
// Also builds the search that finds the stored items' objects on the
// server again, and puts what it found back into the items' order.
class OVDSheetSearchRecentsStore {
public:
    // The recents of application `appKey` (required: throws
    // InternalInconsistencyException without one) in `defaults`.
    explicit OVDSheetSearchRecentsStore(
        const std::shared_ptr<const OVEditorKey>& appKey,
        std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::standardUserDefaults());

    const OVEditorKeyPtr& appKey() const { return appKey_; }
    const std::shared_ptr<foundation::UserDefaults>& defaults() const { return defaults_; }

    // "OVDSheetSearchRecents-<application identifier>"
    std::string derivedRecentsKey() const;
    // The stored items, newest first; empty when none are stored.
    std::vector<OVDSheetSearchRecentItemPtr> getPersistedRecentsItems() const;
    // Stores `item` first, in place of a stored item with the same key, and
    // keeps the newest kSheetSearchRecentsMaxCount. An item that does not
    // archive is left out, with an ERROR line.
    void persistRecent(const OVDSheetSearchRecentItemPtr& item);
    // Forgets the application's stored recents.
    void clearRecentItems();

    // The items of a stored value (an array of archives) that decode as
    // `itemClass`, in order; anything else in it is skipped with a warning.
    static std::vector<OVDSheetSearchRecentItemPtr> decodeStoredRecents(const foundation::JSON& stored,
                                                                        const foundation::CodingClass& itemClass);

    // The query that finds the items' objects: "(" the items' terms joined
    // by " OR " ")", a term being mac:"<key>" for a tag and id:"<key>"
    // otherwise. A key that is not a MAC address (for a tag) or an
    // identifier is left out, with a warning, so that no stored key can add
    // to the query's clauses. None when no item is left.
    static std::optional<std::string> resolvingQuery(const std::vector<OVDSheetSearchRecentItemPtr>& items);
    // The found objects in the items' order: for each item the first result
    // whose key identifier, or unique search identifier, is the item's key.
    // Items whose object was not found are left out; results that match no
    // item are dropped with a warning.
    static std::vector<OVDSearchResultDisplayablePtr>
    orderedResults(const std::vector<OVDSheetSearchRecentItemPtr>& items,
                   const std::vector<OVDSearchResultDisplayablePtr>& results);

private:
    OVEditorKeyPtr appKey_;
    std::shared_ptr<foundation::UserDefaults> defaults_;
};
