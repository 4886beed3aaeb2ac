// libFuzzer target for the search sheet's stored recents: the input is read
// both as one recent item's keyed archive and, as JSON, as the stored list
// of archives (OVDSheetSearchRecentsStore::decodeStoredRecents). Checks
// what the readers promise: only usable items come back (a key with text,
// a known kind of object, a time that is a number), an item archives again
// to an equal one, and the query that finds the items' objects is made of
// quoted id: and mac: terms alone, whatever the keys hold.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/RecentItemArchiveFuzz -max_total_time=60 build/fuzz/corpus/RecentItemArchive
//       Tests/Fuzz/corpus/RecentItemArchive

#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentItem.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsStore.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

using fuzzing::check;

namespace {

void checkItem(const OVDSheetSearchRecentItem& item) {
    check(ov_isStringWithAnyText(item.key()), "the key has text");
    check(item.type() != OVDSheetSearchRecentTypeUnknown, "a known kind of object");
    check(!item.timestamp() || std::isfinite(item.timestamp()->timeIntervalSince1970()), "the time is a number");
    const auto archive = foundation::KeyedArchiver::archivedDataWithRootObject(item);
    check(archive.has_value(), "an item read archives again");
    const auto again = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVDSheetSearchRecentItem>(*archive);
    check(again && again->isEqual(item) && again->type() == item.type() && again->timestamp() == item.timestamp(),
          "and reads back the same");
    check(!item.mapKey() || (again->mapKey() && again->mapKey()->isEqualToKey(item.mapKey())), "with its map key");
}

// "(" term (" OR " term)* ")", each term id:"…" or mac:"…" holding no quote.
bool isTermList(std::string_view query) {
    if (query.size() < 2 || query.front() != '(' || query.back() != ')') return false;
    query = query.substr(1, query.size() - 2);
    for (;;) {
        if (query.starts_with("id:\"")) query.remove_prefix(4);
        else if (query.starts_with("mac:\"")) query.remove_prefix(5);
        else return false;
        const auto close = query.find('"');
        if (close == std::string_view::npos || close == 0) return false;
        for (char c : query.substr(0, close))
            if (c == ' ' || c == '(' || c == ')' || c == '\\') return false;
        query.remove_prefix(close + 1);
        if (query.empty()) return true;
        if (!query.starts_with(" OR ")) return false;
        query.remove_prefix(4);
    }
}

} // namespace

ORVANE_FUZZ_TARGET(RecentItemArchive) {
    std::vector<OVDSheetSearchRecentItemPtr> items;
    const foundation::Data bytes(data, size);
    if (auto item = foundation::KeyedUnarchiver::unarchivedObjectOfClass<OVDSheetSearchRecentItem>(bytes)) {
        checkItem(*item);
        items.push_back(item);
    }
    if (const auto json = fuzzing::jsonOf(data, size)) {
        for (auto& item :
             OVDSheetSearchRecentsStore::decodeStoredRecents(*json, OVDSheetSearchRecentItem::codingClass())) {
            check(item != nullptr, "no empty items");
            checkItem(*item);
            items.push_back(item);
        }
    }
    // The input itself as a key, and every key read as a key of either kind.
    const std::string text(fuzzing::textOf(data, size));
    if (!text.empty())
        items.push_back(std::make_shared<OVDSheetSearchRecentItem>(text, OVDSheetSearchRecentTypePlacemark));
    const std::size_t read = items.size();
    for (std::size_t i = 0; i < read; ++i)
        items.push_back(std::make_shared<OVDSheetSearchRecentItem>(
            items[i]->key(), items[i]->type() == OVDSheetSearchRecentTypeTag ? OVDSheetSearchRecentTypePlacemark
                                                                             : OVDSheetSearchRecentTypeTag));
    if (const auto query = OVDSheetSearchRecentsStore::resolvingQuery(items))
        check(isTermList(*query), "the query is quoted terms alone");
    return 0;
}
