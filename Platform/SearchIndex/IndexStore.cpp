/*
 * Keeps searchable items in an SQLite file and finds them by the words of their text. Calls open
 * the database on first use, and writes run in one transaction through inTransaction. Triggers
 * carry inserts and deletes on items over to the full-text table that search matches against.
 * SQLite failures after opening go through failure(), which records the code and closes a
 * connection that is no longer usable, so that the next call reopens it. deleteAllItems reads the
 * recorded code to decide whether to replace the file.
 */
#include "Platform/SearchIndex/IndexStore.h"

#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/SearchIndex/IndexError.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace searchindex {

namespace {

// At most this many words of the user's text take part in a search.
constexpr std::size_t kMaximumSearchTokens = 32;

// Run at each opening; the IF NOT EXISTS clauses leave existing tables alone. There is no trigger
// for UPDATE, so a changed row must be deleted and inserted again, or its full-text row goes
// stale. checkSchema compares the stored SQL text, so even a change of spacing inside a CREATE
// statement makes existing files differ from it.
constexpr const char* Schema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS items(
    id INTEGER PRIMARY KEY,
    unique_identifier TEXT NOT NULL UNIQUE,
    domain_identifier TEXT NOT NULL,
    expiration_date REAL,
    content_type TEXT NOT NULL,
    title TEXT NOT NULL,
    display_name TEXT NOT NULL,
    content_description TEXT NOT NULL,
    keywords TEXT NOT NULL,
    thumbnail_data BLOB,
    latitude REAL,
    longitude REAL);
CREATE INDEX IF NOT EXISTS items_by_domain ON items(domain_identifier);
CREATE INDEX IF NOT EXISTS items_by_expiration ON items(expiration_date) WHERE expiration_date IS NOT NULL;
CREATE VIRTUAL TABLE IF NOT EXISTS items_text USING fts5(
    title, display_name, content_description, keywords,
    tokenize = 'unicode61 remove_diacritics 2');
CREATE TRIGGER IF NOT EXISTS items_text_insert AFTER INSERT ON items BEGIN
    INSERT INTO items_text(rowid, title, display_name, content_description, keywords)
    VALUES (new.id, new.title, new.display_name, new.content_description,
            (SELECT group_concat(value, char(10)) FROM json_each(new.keywords)));
END;
CREATE TRIGGER IF NOT EXISTS items_text_delete AFTER DELETE ON items BEGIN
    DELETE FROM items_text WHERE rowid = old.id;
END;
PRAGMA user_version = 1;
COMMIT;
)sql";

// The order is fixed by itemFromRow, which reads these columns by position.
constexpr const char* ItemColumns =
    "items.unique_identifier, items.domain_identifier, items.expiration_date, items.content_type, items.title, "
    "items.display_name, items.content_description, items.keywords, items.thumbnail_data, items.latitude, "
    "items.longitude";

// Takes the current time as ?1, so the queries that use it number their own values from ?2. An
// item expiring exactly now counts as expired, in line with purgeExpired. Reads need this test
// because expired rows stay in the table until a later write purges them.
constexpr const char* NotExpired = "(items.expiration_date IS NULL OR items.expiration_date > ?1)";

// A prepared statement; the first failure of preparing or binding is kept
// and answered by step().
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        // On failure stmt_ stays null, which sqlite3_finalize accepts, and the kept result stops
        // step() from running it.
        result_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the result of
        // keywordsText may be bound.
        return check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    Statement& bind(int index, double value) { return check(sqlite3_bind_double(stmt_, index, value)); }
    Statement& bind(int index, std::optional<double> value) {
        return value ? bind(index, *value) : check(sqlite3_bind_null(stmt_, index));
    }
    Statement& bind(int index, const foundation::Data& data) {
        // Empty data is stored as NULL, which blob() reads back as empty data.
        if (data.empty()) return check(sqlite3_bind_null(stmt_, index));
        return check(sqlite3_bind_blob64(stmt_, index, data.bytes(), data.length(), SQLITE_TRANSIENT));
    }

    // SQLITE_ROW, SQLITE_DONE or the failure.
    int step() {
        if (result_ != SQLITE_OK) return result_;
        return sqlite3_step(stmt_);
    }
    // Runs the statement to its end and makes it ready for new bindings.
    int run() {
        int result = step();
        while (result == SQLITE_ROW) result = sqlite3_step(stmt_);
        // Resetting lets indexItems and the delete loops reuse one statement for many values. A
        // failure to prepare or bind is not cleared, so later runs return it again.
        if (result_ == SQLITE_OK) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
        return result == SQLITE_DONE ? SQLITE_OK : result;
    }

    std::string text(int column) const {
        // The text is asked for before its size, so that the size is that of the UTF-8 form; using
        // the size keeps any NUL inside the text.
        auto bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }
    std::optional<double> number(int column) const {
        // sqlite3_column_double turns NULL into 0.0, a valid latitude or longitude, so NULL has to
        // be told apart first.
        if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_double(stmt_, column);
    }
    foundation::Data blob(int column) const {
        // SQLite gives a null pointer for NULL and for a blob of no bytes; both become empty data.
        const void* bytes = sqlite3_column_blob(stmt_, column);
        auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
        return bytes ? foundation::Data(bytes, length) : foundation::Data();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    Statement& check(int result) {
        // Keeps the first failure: later bindings are still tried, but cannot overwrite it.
        if (result_ == SQLITE_OK) result_ = result;
        return *this;
    }

    sqlite3_stmt* stmt_ = nullptr;
    int result_ = SQLITE_OK;
};

// The tables, indexes and triggers of `db`, each as its type, name, table
// and SQL text.
int readSchema(sqlite3* db, std::string& schema) {
    // Sorting makes the text independent of the order in which the objects were created.
    Statement query(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    int result;
    while ((result = query.step()) == SQLITE_ROW) {
        // The NUL after each field keeps neighbours apart: "ab", "c" and "a", "bc" would otherwise
        // read the same. A NULL sql, as the index behind UNIQUE has, reads as empty.
        for (int column = 0; column < 4; ++column) schema += query.text(column) + '\0';
    }
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

// SQLITE_OK when `db` holds exactly what Schema creates, SQLITE_ERROR when
// its tables are another's (even where every statement of the store still
// runs on them), or the failure of reading them.
int checkSchema(sqlite3* db) {
    // Built once per process by running Schema on a database in memory, so the expected text
    // follows any change to Schema.
    static const std::string expected = [] {
        sqlite3* fresh = nullptr;
        std::string schema;
        if (sqlite3_open_v2(":memory:", &fresh, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(fresh, Schema, nullptr, nullptr, nullptr) == SQLITE_OK)
            readSchema(fresh, schema);
        // Closed whether or not the opening worked, since SQLite can hand out a connection even
        // when it fails.
        sqlite3_close(fresh);
        return schema;
    }();
    std::string schema;
    int result = readSchema(db, schema);
    if (result != SQLITE_OK) return result;
    return schema == expected ? SQLITE_OK : SQLITE_ERROR;
}

// SQLITE_OK when SQLite finds every page of `db` whole and every index true
// to its table, SQLITE_CORRUPT when it does not: damage that the statements
// of deleteAllItems would pass over, only for later inserts to fail on it.
int checkIntegrity(sqlite3* db) {
    // The argument stops the check at the first problem; a sound database answers with the single
    // row "ok".
    Statement check(db, "PRAGMA integrity_check(1)");
    int result = check.step();
    if (result != SQLITE_ROW) return result;
    return check.text(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

// Failures after which the connection is closed (and reopened on next use).
bool leavesConnectionUnusable(int result) {
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (result & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY: return true;
    default: return false;
    }
}

// Damaged, or a database whose tables and triggers are not the index's:
// the store's own statements fail on it with an SQL error. A file that can
// be written, yet SQLite will not write, has a header naming a file format
// that no SQLite writes: damage too.
bool isUnusableFile(int result, const std::string& path) {
    switch (result & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    // Also the answer of checkSchema for tables that are not the index's.
    case SQLITE_ERROR: return true;
    // A file that the user may not write is a matter of permissions, not damage, and must not be
    // deleted for it.
    case SQLITE_READONLY: return ::access(path.c_str(), W_OK) == 0;
    default: return false;
    }
}

// Codes not listed, such as SQLITE_ERROR or SQLITE_CONSTRAINT, become the unknown error. A
// database still locked after the busy time-out counts as unavailable.
long errorCodeFor(int result) {
    switch (result & 0xff) {
    case SQLITE_FULL: return IndexErrorCodeQuotaExceeded;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_AUTH: return IndexErrorCodeIndexUnavailableError;
    default: return IndexErrorCodeUnknownError;
    }
}

// The FTS5 query for the user's text: each whitespace-separated word as a
// quoted string (inner quotes doubled, so no word can act as an operator,
// column filter or bracket), matched as a word prefix; all words must match.
// Empty when the text has no words.
std::string matchExpression(std::string_view text) {
    auto isSpace = [](char c) {
        // NUL separates words too, since FTS5 reads its query as a C string and would stop inside
        // an open quote. The bytes of multibyte UTF-8 characters are not in this set, so no
        // character is split.
        return c == '\0' || std::string_view(" \t\n\r\f\v").find(c) != std::string_view::npos;
    };
    std::string expression;
    std::size_t tokens = 0;
    std::size_t i = 0;
    while (tokens < kMaximumSearchTokens) {
        while (i < text.size() && isSpace(text[i])) ++i;
        // Trailing whitespace ends here, before an empty quoted string is begun.
        if (i == text.size()) break;
        if (!expression.empty()) expression += ' ';
        expression += '"';
        for (; i < text.size() && !isSpace(text[i]); ++i) {
            // The text say "hi becomes "say"* """hi"*, where the word's own quote is doubled
            // inside the enclosing pair. The space between the two strings means AND to FTS5.
            if (text[i] == '"') expression += '"';
            expression += text[i];
        }
        expression += "\"*";
        ++tokens;
    }
    return expression;
}

std::string keywordsText(const std::vector<std::string>& keywords) {
    // JSON keeps keywords apart whatever characters they contain, and the insert trigger takes
    // them out again with json_each.
    return foundation::serializeJSON(foundation::JSON(keywords));
}

std::vector<std::string> keywordsFromText(const std::string& text) {
    std::vector<std::string> keywords;
    auto value = foundation::parseJSON(text);
    // Text that is not a JSON array gives no keywords, and entries that are not strings are
    // skipped, so the rest of the item can still be read.
    if (!value || !value->is_array()) return keywords;
    for (const auto& keyword : *value)
        if (keyword.is_string()) keywords.push_back(keyword.get<std::string>());
    return keywords;
}

// The item of the current row of a statement selecting ItemColumns.
SearchableItemPtr itemFromRow(const Statement& row) {
    // The numbers are positions in ItemColumns and have to change with it.
    auto attributes = std::make_shared<SearchableItemAttributeSet>(row.text(3));
    attributes->setTitle(row.text(4));
    attributes->setDisplayName(row.text(5));
    attributes->setContentDescription(row.text(6));
    attributes->setKeywords(keywordsFromText(row.text(7)));
    attributes->setThumbnailData(row.blob(8));
    attributes->setLatitude(row.number(9));
    attributes->setLongitude(row.number(10));
    auto item = std::make_shared<SearchableItem>(row.text(0), row.text(1), std::move(attributes));
    // NULL means that the item does not expire, so the date is left unset.
    if (auto expiration = row.number(2)) item->setExpirationDate(foundation::Date(*expiration));
    return item;
}

} // namespace

// Touches no file; the database is opened by the first call that needs it.
IndexStore::IndexStore(std::string path) : path_(std::move(path)) {}

IndexStore::~IndexStore() { close(); }

bool IndexStore::fullTextSearchAvailable() {
    // Found out once per process by creating an FTS5 table in a database in memory, so the index
    // file is not involved.
    static const bool available = [] {
        sqlite3* db = nullptr;
        bool ok =
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "CREATE VIRTUAL TABLE probe USING fts5(text)", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }();
    return available;
}

// Does nothing when already open. Otherwise it makes the directory and the file, connects and runs
// Schema; db_ stays set only if all of that worked. Failures before SQLite is asked leave
// lastFailure_ as it was.
foundation::ErrorPtr IndexStore::open() {
    if (db_) return nullptr;
    if (!fullTextSearchAvailable()) return makeIndexError(IndexErrorCodeIndexingUnsupported, "SQLite lacks FTS5");
    // The path "/a/b/c.db" needs "/a/b". A bare name has no slash, and a file directly under the
    // root has it at 0; neither needs a directory.
    if (auto slash = path_.rfind('/'); slash != std::string::npos && slash > 0) {
        if (!foundation::Container::createDirectories(path_.substr(0, slash)))
            return makeIndexError(IndexErrorCodeIndexUnavailableError, "cannot create the index directory");
    }
    // Create the file ourselves so that it is private to the user; SQLite
    // gives its journal files the same mode.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_NOFOLLOW makes this fail when the last part of the path is a symbolic link. The mode
    // applies only to a file created here; an existing one keeps its own.
    if (fd < 0) return makeIndexError(IndexErrorCodeIndexUnavailableError, std::strerror(errno));
    ::close(fd);

    sqlite3* db = nullptr;
    // With SQLITE_OPEN_NOMUTEX SQLite does not lock the connection itself, so callers must not use
    // one store from two threads at once.
    int result = sqlite3_open_v2(
        path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    if (result != SQLITE_OK) {
        lastFailure_ = result;
        // The message belongs to the connection, so it is copied before closing. The connection is
        // null when SQLite could not allocate it.
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
        sqlite3_close(db);
        return makeIndexError(errorCodeFor(result), reason);
    }
    db_ = db;
    // From here on results may be extended codes, which is why the functions that sort them mask
    // the low byte.
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to 5000 milliseconds for another connection's lock before giving SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    result = sqlite3_exec(db_, Schema, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        auto error = makeIndexError(errorCodeFor(result), sqlite3_errmsg(db_));
        lastFailure_ = result;
        // Also ends the transaction that Schema leaves open when one of its statements fails.
        close();
        return error;
    }
    return nullptr;
}

void IndexStore::close() {
    if (!db_) return;
    // A failing search calls this while its Statement still exists. sqlite3_close would refuse
    // then, whereas the v2 call puts off freeing the connection until that statement is finalized.
    sqlite3_close_v2(db_); // rolls back an open transaction
    db_ = nullptr;
}

foundation::ErrorPtr IndexStore::failure(int result) {
    lastFailure_ = result;
    // The error is built first, because the message is lost once the connection closes.
    auto error = makeIndexError(errorCodeFor(result), db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result));
    if (leavesConnectionUnusable(result)) close();
    return error;
}

// Runs `body` between BEGIN and COMMIT; any result from it other than SQLITE_OK undoes its
// changes. The statements that a body declares are finalized when it returns, before COMMIT.
foundation::ErrorPtr IndexStore::inTransaction(const std::function<int()>& body) {
    if (auto error = open()) return error;
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
    // halfway through the body.
    int result = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) return failure(result);
    result = body();
    if (result == SQLITE_OK) result = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return nullptr;
    auto error = failure(result);
    // Comes after failure() so as not to replace the error message. If failure() closed the
    // connection, the transaction went with it. The result is ignored, as SQLite may have rolled
    // back by itself already, for example on a full disk.
    if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return error;
}

int IndexStore::purgeExpired(foundation::Date now) {
    // Runs in the caller's transaction, so the purge is undone too if the caller's work fails. The
    // delete trigger removes the full-text rows.
    Statement purge(db_, "DELETE FROM items WHERE expiration_date IS NOT NULL AND expiration_date <= ?1");
    return purge.bind(1, now.timeIntervalSince1970()).run();
}

foundation::ErrorPtr IndexStore::indexItems(const std::vector<SearchableItemPtr>& items, foundation::Date now) {
    // The whole batch is checked before the transaction begins, so one invalid item leaves the
    // index unchanged.
    for (const auto& item : items) {
        if (!item) return makeIndexError(IndexErrorCodeInvalidItemError, "no item");
        if (item->uniqueIdentifier().empty())
            return makeIndexError(IndexErrorCodeInvalidItemError, "an item has no unique identifier");
        if (!item->attributeSet())
            return makeIndexError(IndexErrorCodeInvalidItemError,
                                  "item " + item->uniqueIdentifier() + " has no attribute set");
    }
    return inTransaction([&] {
        int result = purgeExpired(now);
        if (result != SQLITE_OK) return result;
        // An explicit delete, because INSERT OR REPLACE fires delete triggers only with
        // recursive_triggers on, and the old full-text row would stay behind. When an identifier
        // occurs twice in a batch, the later item wins.
        Statement remove(db_, "DELETE FROM items WHERE unique_identifier = ?1");
        Statement insert(db_,
                         "INSERT INTO items(unique_identifier, domain_identifier, expiration_date, content_type, "
                         "title, display_name, content_description, keywords, thumbnail_data, latitude, longitude) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        for (const auto& item : items) {
            const auto& attributes = *item->attributeSet();
            // A date already past is accepted: the item is stored, but the reads hide it and the
            // next purge removes it.
            auto expiration = item->expirationDate();
            result = remove.bind(1, item->uniqueIdentifier()).run();
            if (result != SQLITE_OK) return result;
            result = insert.bind(1, item->uniqueIdentifier())
                         .bind(2, item->domainIdentifier())
                         .bind(3, expiration ? std::optional(expiration->timeIntervalSince1970()) : std::nullopt)
                         .bind(4, attributes.contentType())
                         .bind(5, attributes.title())
                         .bind(6, attributes.displayName())
                         .bind(7, attributes.contentDescription())
                         .bind(8, keywordsText(attributes.keywords()))
                         .bind(9, attributes.thumbnailData())
                         .bind(10, attributes.latitude())
                         .bind(11, attributes.longitude())
                         .run();
            if (result != SQLITE_OK) return result;
        }
        return SQLITE_OK;
    });
}

foundation::ErrorPtr IndexStore::deleteItemsWithIdentifiers(const std::vector<std::string>& identifiers,
                                                            foundation::Date now) {
    return inTransaction([&] {
        // A failed purge keeps the loop from starting, and its code is returned to roll back. An
        // identifier that is not in the index deletes nothing and is no error.
        int result = purgeExpired(now);
        Statement remove(db_, "DELETE FROM items WHERE unique_identifier = ?1");
        for (auto it = identifiers.begin(); result == SQLITE_OK && it != identifiers.end(); ++it)
            result = remove.bind(1, *it).run();
        return result;
    });
}

foundation::ErrorPtr IndexStore::deleteItemsWithDomainIdentifiers(const std::vector<std::string>& domains,
                                                                  foundation::Date now) {
    return inTransaction([&] {
        int result = purgeExpired(now);
        // Matches the domain and those below it. For "com.a" the first 5 + 1 characters are
        // compared with "com.a.", so "com.a.b" matches and "com.ab" does not. Unlike LIKE, this
        // gives % and _ no special meaning and heeds case.
        Statement remove(db_, "DELETE FROM items WHERE domain_identifier = ?1 "
                              "OR substr(domain_identifier, 1, length(?1) + 1) = ?1 || '.'");
        // An empty domain is skipped, as it would match the items stored without one.
        for (auto it = domains.begin(); result == SQLITE_OK && it != domains.end(); ++it)
            if (!it->empty()) result = remove.bind(1, *it).run();
        return result;
    });
}

// Empties the index in place when the file is sound and has the expected schema. If the checks,
// the deletion or the opening show it to be unusable, the file is replaced by a new one.
foundation::ErrorPtr IndexStore::deleteAllItems() {
    // open() can fail before it reaches SQLite, without setting this; a code left from an earlier
    // call could then get the file deleted.
    lastFailure_ = 0;
    auto error = inTransaction([&] {
        int result = checkIntegrity(db_);
        if (result == SQLITE_OK) result = checkSchema(db_);
        // The code passes through failure() into lastFailure_, where the test after the
        // transaction finds it.
        if (result != SQLITE_OK) return result;
        Statement remove(db_, "DELETE FROM items");
        result = remove.run();
        if (result != SQLITE_OK) return result;
        // Damage inside the full-text index's pages fails no delete, yet
        // hides what is indexed next: start that index afresh as well.
        Statement rebuild(db_, "INSERT INTO items_text(items_text) VALUES('rebuild')");
        return rebuild.run();
    });
    // Other failures, such as a lock held elsewhere or a full disk, are returned with the file
    // left in place.
    if (!error || !isUnusableFile(lastFailure_, path_)) return error;
    // The file is damaged beyond use: start again with an empty index.
    close();
    // The companion files go as well, since SQLite could apply a leftover journal to the new
    // database.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::string file = path_ + suffix;
        // ENOENT is no failure, because some of these files usually do not exist.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            return makeIndexError(IndexErrorCodeIndexUnavailableError, std::strerror(errno));
    }
    lastFailure_ = 0;
    // Creates the file and its tables anew, so success here means an empty index, and the earlier
    // error is dropped.
    return open();
}

// Returns the unexpired items that match every word taken from the text, best first. bm25 gives
// better matches lower values, so ascending order is right, and the id settles ties. Its weights
// follow the column order of items_text: title, display name, description, keywords. On success
// *error is not touched, so the caller has to clear it beforehand.
std::vector<SearchableItemPtr> IndexStore::search(const std::string& text, foundation::Date now,
                                                  foundation::ErrorPtr* error) {
    std::vector<SearchableItemPtr> items;
    if (auto failed = open()) {
        if (error) *error = failed;
        return items;
    }
    std::string expression = matchExpression(text);
    // Text without words finds nothing and is no error.
    if (expression.empty()) return items;
    // Title and display name weigh most, then keywords, then the description.
    Statement query(db_, std::string("SELECT ") + ItemColumns +
                             " FROM items_text JOIN items ON items.id = items_text.rowid"
                             " WHERE items_text MATCH ?2 AND " +
                             NotExpired + " ORDER BY bm25(items_text, 10.0, 8.0, 2.0, 5.0), items.id");
    query.bind(1, now.timeIntervalSince1970()).bind(2, expression);
    int result;
    while ((result = query.step()) == SQLITE_ROW) items.push_back(itemFromRow(query));
    if (result != SQLITE_DONE) {
        auto failed = failure(result);
        if (error) *error = failed;
        // Rows read before the failure are dropped, so a partial list is not taken for the full
        // result.
        items.clear();
    }
    return items;
}

// Null without an error means that the item is absent or expired. One step is enough, because
// unique_identifier is UNIQUE.
SearchableItemPtr IndexStore::itemWithIdentifier(const std::string& identifier, foundation::Date now,
                                                 foundation::ErrorPtr* error) {
    if (auto failed = open()) {
        if (error) *error = failed;
        return nullptr;
    }
    Statement query(db_, std::string("SELECT ") + ItemColumns + " FROM items WHERE unique_identifier = ?2 AND " +
                             NotExpired);
    query.bind(1, now.timeIntervalSince1970()).bind(2, identifier);
    int result = query.step();
    // The item holds copies of the column values, which SQLite frees when the statement is
    // finalized on return.
    if (result == SQLITE_ROW) return itemFromRow(query);
    if (result != SQLITE_DONE) {
        auto failed = failure(result);
        if (error) *error = failed;
    }
    return nullptr;
}

// Returns 0 both for an empty index and on failure; only *error tells them apart, and success
// leaves it as it was.
std::size_t IndexStore::itemCount(foundation::Date now, foundation::ErrorPtr* error) {
    if (auto failed = open()) {
        if (error) *error = failed;
        return 0;
    }
    Statement query(db_, std::string("SELECT count(*) FROM items WHERE ") + NotExpired);
    query.bind(1, now.timeIntervalSince1970());
    int result = query.step();
    if (result == SQLITE_ROW) return static_cast<std::size_t>(query.integer(0));
    // count(*) gives one row even for an empty table, so a first step without a row is treated as
    // a failure.
    auto failed = failure(result);
    if (error) *error = failed;
    return 0;
}

} // namespace searchindex
