#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/SearchIndex/SearchableItem.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace searchindex {

// The storage of a SearchableIndex: one SQLite database file holding the
// items and a full-text index (FTS5) of their title, display name, content
// description and keywords. Not thread-safe: its owner serialises the calls.
//
// The connection opens on first use. A failure that leaves the file
// unusable (corrupt, not a database, I/O) closes it, so the next call tries
// again; deleteAllItems() checks the whole file first, builds the full-text
// index afresh, and replaces a corrupt file, or a database whose tables are
// not an index's, with a new, empty one.
// Items whose expiration date is not after `now` are never returned, and
// every write removes them from the file.
class IndexStore {
public:
    explicit IndexStore(std::string path);
    ~IndexStore();
    IndexStore(const IndexStore&) = delete;
    IndexStore& operator=(const IndexStore&) = delete;

    // Whether this SQLite library offers FTS5.
    static bool fullTextSearchAvailable();

    // All or nothing: an invalid item (none, no unique identifier, no
    // attribute set) fails the whole call before anything is written.
    foundation::ErrorPtr indexItems(const std::vector<SearchableItemPtr>& items, foundation::Date now);
    foundation::ErrorPtr deleteItemsWithIdentifiers(const std::vector<std::string>& identifiers, foundation::Date now);
    // A domain also covers its subdomains: "a.b" deletes "a.b" and "a.b.c",
    // not "a.bc". Empty domain identifiers are ignored.
    foundation::ErrorPtr deleteItemsWithDomainIdentifiers(const std::vector<std::string>& domains,
                                                          foundation::Date now);
    foundation::ErrorPtr deleteAllItems();

    std::vector<SearchableItemPtr> search(const std::string& text, foundation::Date now, foundation::ErrorPtr* error);
    SearchableItemPtr itemWithIdentifier(const std::string& identifier, foundation::Date now,
                                         foundation::ErrorPtr* error);
    std::size_t itemCount(foundation::Date now, foundation::ErrorPtr* error);

private:
    foundation::ErrorPtr open();
    void close();
    // The error for a failed SQLite call; closes the connection when the
    // failure leaves it unusable.
    foundation::ErrorPtr failure(int result);
    // Runs `body` (answering an SQLite result code) in one write transaction.
    foundation::ErrorPtr inTransaction(const std::function<int()>& body);
    int purgeExpired(foundation::Date now);

    std::string path_;
    sqlite3* db_ = nullptr;
    int lastFailure_ = 0;
};

} // namespace searchindex
