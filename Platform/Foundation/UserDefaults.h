#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"

#include <memory>
#include <optional>
#include <string>

namespace foundation {

// A persistent store of property-list values by key, one per suite, kept as
// a JSON file at <Container::libraryPath()>/Preferences/<suite>.json.
//
// Reads and writes work on memory (the file is read on first use); changes
// reach the file on synchronize(), about a second after the first unsaved
// change, and when the store goes away. A file that cannot be read as a
// dictionary is never written over: it is moved aside to
// <stem>.unreadable-<UTC time, e.g. 20250615T150640Z>[-<n>]<extension>
// beside it (an error is logged) and the store starts empty; while it cannot
// be moved, nothing is saved. A file that cannot be read now (no file
// descriptor left, no permission) is left as it is: the store keeps its
// changes in memory, saves nothing, and reads the file again on next use,
// laying those changes over its values. Opening the store removes the
// temporary files of writes that were killed before they finished.
// All members may be called from any thread.
//
// Values are stored as JSON; data is stored as {"$data": "<base64>"} so that
// it reads back as data and never as a string. A value that would not read
// back as it was set (nested deeper than the JSON reader goes, a NaN or
// infinite number, text or a key that is not UTF-8) is refused with a logged
// error, and the key keeps what it had.
class UserDefaults {
public:
    // The host application's own defaults (suite "standard").
    static std::shared_ptr<UserDefaults> standardUserDefaults();
    // The store of the named suite; the same instance for the same name
    // (and container) within the process.
    static std::shared_ptr<UserDefaults> suite(const std::string& name);

    // A store kept in `filePath`, for callers that choose the place.
    UserDefaults(std::string suiteName, std::string filePath);
    // Writes pending changes.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& suiteName() const { return suiteName_; }
    const std::string& filePath() const { return filePath_; }

    // Numbers and flags convert into each other; strings are read as
    // numbers ("12" is 12, "yes" is true). Missing or other values give
    // false / 0.
    bool boolForKey(const std::string& key) const;
    long integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // A string, or the text of a number; nullopt for anything else.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<JSON> arrayForKey(const std::string& key) const;
    std::optional<JSON> dictionaryForKey(const std::string& key) const;
    // The stored value as it is (data in its {"$data": ...} form).
    std::optional<JSON> objectForKey(const std::string& key) const;

    void setBool(bool value, const std::string& key);
    void setInteger(long value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void setString(const std::string& value, const std::string& key);
    void setData(const Data& value, const std::string& key);
    // A property-list value (numbers, strings, flags, arrays, dictionaries);
    // null removes the key.
    void setObject(const JSON& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Data as an element of an array or dictionary value, in its stored
    // form, and back (nullopt for an element that is not data).
    static JSON valueOfData(const Data& data);
    static std::optional<Data> dataOfValue(const JSON& value);

    // Writes unsaved changes now; false when the file could not be written
    // (the changes stay pending).
    bool synchronize();

    struct State;

private:
    std::string suiteName_;
    std::string filePath_;
    std::shared_ptr<State> state_;
};

} // namespace foundation
