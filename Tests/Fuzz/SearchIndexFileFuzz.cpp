// libFuzzer target for the search index store opened on a damaged file:
// whatever the bytes, every call answers (an error is an answer), and
// deleteAllItems(), which replaces a file that is of no use, leaves an
// empty index that holds what is indexed next and finds it.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/SearchIndexFileFuzz -max_total_time=60 build/fuzz/corpus/SearchIndexFile
//       Tests/Fuzz/corpus/SearchIndexFile

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Date.h"
#include "Platform/SearchIndex/IndexStore.h"
#include "Platform/SearchIndex/SearchableItemAttributeSet.h"
#include "Tests/Fuzz/FuzzTarget.h"
#include "Tests/Fuzz/ScratchDirectory.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

using fuzzing::check;

namespace {

namespace fs = std::filesystem;

const fuzzing::ScratchDirectory& scratch() {
    static const fuzzing::ScratchDirectory directory("index");
    return directory;
}

searchindex::SearchableItemPtr item() {
    auto attributes = std::make_shared<searchindex::SearchableItemAttributeSet>("public.item");
    attributes->setTitle("Fuzzed coffee");
    return std::make_shared<searchindex::SearchableItem>("fuzz-item", "fuzz.domain", std::move(attributes));
}

} // namespace

ORVANE_FUZZ_TARGET(SearchIndexFile) {
    scratch().empty();
    const fs::path path = scratch().path() / "index.sqlite";
    check(foundation::Data(data, size).writeToFile(path.string(), false), "the fuzz input is written");
    const foundation::Date now(1'750'000'000);

    searchindex::IndexStore store(path.string());
    foundation::ErrorPtr error;
    store.itemCount(now, &error);
    store.search("coffee", now, &error);
    store.itemWithIdentifier("a", now, &error);
    store.deleteItemsWithDomainIdentifiers({"fuzz"}, now);
    store.indexItems({item()}, now);

    check(!store.deleteAllItems(), "deleting all items succeeds on any file");
    check(store.itemCount(now, nullptr) == 0, "deleting all leaves an empty index");
    check(!store.indexItems({item()}, now), "an emptied index takes an item");
    error = nullptr;
    const auto found = store.search("coffee", now, &error);
    check(!error && found.size() == 1 && found[0]->uniqueIdentifier() == "fuzz-item", "the item is found");
    return 0;
}
