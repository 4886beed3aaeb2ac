#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/SearchIndex/SearchableItem.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace searchindex {

class IndexStore;

// The system search index of the host: a durable store of searchable items
// that the device's search looks through. Here it is an SQLite database with
// a full-text index; search() plays the part of the device's search.
//
// Indexing and deleting run in call order on the index's own serial queue;
// each call's completion runs on the main queue with nullptr, or with an
// error in IndexErrorDomain when the call failed (then it changed nothing).
// An index stays alive until its queued calls have finished.
class SearchableIndex : public foundation::Object {
public:
    using CompletionHandler = std::function<void(foundation::ErrorPtr)>;

    // The host's index: <container>/Library/SearchIndex/index.sqlite, the
    // directory made with mode 0700 and the file with 0600. The same object
    // for as long as the container's root stays the same.
    static std::shared_ptr<SearchableIndex> defaultSearchableIndex();
    // Whether indexing works in this build (SQLite offers full-text search).
    static bool isIndexingAvailable();

    // An index kept in the database file at `databasePath` (made, with its
    // missing directories, on first use).
    explicit SearchableIndex(std::string databasePath);
    ~SearchableIndex() override;

    const std::string& databasePath() const { return databasePath_; }

    // Adds the items; an item whose unique identifier the index holds
    // replaces that entry. The items are copied at the call. An item that is
    // none or has no unique identifier or no attribute set fails the whole
    // call (IndexErrorCodeInvalidItemError).
    void indexSearchableItems(const std::vector<SearchableItemPtr>& items, CompletionHandler completion = {});
    void deleteSearchableItemsWithIdentifiers(std::vector<std::string> identifiers, CompletionHandler completion = {});
    // Deletes the items of each domain and of its subdomains ("a.b" also
    // covers "a.b.c", not "a.bc"). Empty domain identifiers name no domain.
    void deleteSearchableItemsWithDomainIdentifiers(std::vector<std::string> domainIdentifiers,
                                                    CompletionHandler completion = {});
    // Deletes every item. A corrupt database file is replaced by a new one.
    void deleteAllSearchableItems(CompletionHandler completion = {});

    // The items whose title, display name, content description or keywords
    // hold every word of `text` (each word matched as a word prefix, case and
    // accents ignored), best first: matches in the title and display name
    // rank above those in keywords and then the description. `text` is taken
    // literally (quotes, operators and SQL in it are only words); at most 32
    // words count. Text without words finds nothing. Expired items (the
    // expiration date not after the clock's now) are never found. Waits for
    // a running index call to finish. On failure: empty, and `error` is set.
    std::vector<SearchableItemPtr> search(const std::string& text, foundation::ErrorPtr* error = nullptr) const;
    // The unexpired item with that unique identifier, or nullptr.
    SearchableItemPtr itemWithIdentifier(const std::string& uniqueIdentifier,
                                         foundation::ErrorPtr* error = nullptr) const;
    // The number of unexpired items.
    std::size_t itemCount(foundation::ErrorPtr* error = nullptr) const;

    std::string description() const override;

    struct State;

private:
    void perform(std::function<foundation::ErrorPtr(IndexStore&)> work, CompletionHandler completion);

    std::string databasePath_;
    std::shared_ptr<State> state_;
};

using SearchableIndexPtr = std::shared_ptr<SearchableIndex>;

} // namespace searchindex
