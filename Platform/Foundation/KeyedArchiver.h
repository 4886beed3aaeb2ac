#pragma once

// Keyed archives: codable objects written as named values, read back by
// KeyedUnarchiver with the classes each read accepts.
//
// Archive format (UTF-8 JSON text, stable across runs and builds):
//
//     {"$archiver":"OrvaneKeyedArchive","$version":1,"$top":{<key>:<value>,...}}
//
// The conveniences store their root under the key "root". A <value> is one of
//
//     string          a JSON string
//     integer         a JSON integer in the int64 range
//     double          a JSON number written with a fraction or an exponent
//                     (5.0, 0.1, 1e+300, -0.0): the shortest text that reads
//                     back the same bits, and never taken for an integer;
//                     NaN and the infinities as {"$double":"nan"|"inf"|"-inf"}
//     boolean         true / false
//     data            {"$data":"<RFC 4648 Base64 with padding>"}
//     property list   {"$plist":<JSON made of objects, arrays, strings,
//                     finite numbers and booleans>}
//     object array    {"$array":[<object value or null>,...]}
//     object          {"$class":"<coding class name>","$keys":{<key>:<value>,...}}
//
// Tagged values have exactly the members shown. Object keys live in their own
// "$keys" dictionary, so any key (also one starting with "$") is allowed.
// Readers refuse archives larger than maximumArchiveLength, nested deeper
// than maximumNestingDepth (counting every JSON object and array), or holding
// anything outside this grammar; the archiver refuses to write them.

#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Error codes of CocoaErrorDomain used by keyed archives.
inline constexpr long CoderReadCorruptError = 4864;  // unreadable archive, refused class
inline constexpr long CoderInvalidValueError = 4866; // value that cannot be archived

class KeyedArchiver {
public:
    static constexpr std::size_t maximumArchiveLength = std::size_t{256} * 1024 * 1024;
    static constexpr int maximumNestingDepth = 512;

    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // The archive of one root object, or of an array of root objects.
    static std::optional<Data> archivedDataWithRootObject(const Coding& root, ErrorPtr* error = nullptr);
    static std::optional<Data> archivedDataWithRootObject(const std::vector<const Coding*>& roots,
                                                          ErrorPtr* error = nullptr);
    template <class T>
    static std::optional<Data> archivedDataWithRootObject(const std::vector<std::shared_ptr<T>>& roots,
                                                          ErrorPtr* error = nullptr) {
        return archivedDataWithRootObject(codingPointers(roots), error);
    }

    // Archives the root and writes it to `path` atomically. The temporary
    // files that earlier writes of `path` left when their process was killed
    // before the rename are removed first.
    static bool archiveRootObject(const Coding& root, const std::string& path, ErrorPtr* error = nullptr);
    static bool archiveRootObject(const std::vector<const Coding*>& roots, const std::string& path,
                                  ErrorPtr* error = nullptr);
    template <class T>
    static bool archiveRootObject(const std::vector<std::shared_ptr<T>>& roots, const std::string& path,
                                  ErrorPtr* error = nullptr) {
        return archiveRootObject(codingPointers(roots), path, error);
    }

    // Encoders write into the object being encoded (at the top level, into
    // the archive's top dictionary). A second value for a key replaces the
    // first. A null object is not written and decodes as absent.
    void encodeObject(const Coding* object, const std::string& key);
    template <class T>
    void encodeObject(const std::shared_ptr<T>& object, const std::string& key) {
        encodeObject(static_cast<const Coding*>(object.get()), key);
    }
    // Null elements are kept and decode as null elements.
    void encodeArrayOfObjects(const std::vector<const Coding*>& objects, const std::string& key);
    template <class T>
    void encodeArrayOfObjects(const std::vector<std::shared_ptr<T>>& objects, const std::string& key) {
        encodeArrayOfObjects(codingPointers(objects), key);
    }
    void encodeString(std::string_view value, const std::string& key);
    void encodeInteger(std::int64_t value, const std::string& key);
    void encodeDouble(double value, const std::string& key);
    void encodeBool(bool value, const std::string& key);
    void encodeData(const Data& value, const std::string& key);
    // A value that is not a property list (see isPropertyList) fails the archive.
    void encodePropertyList(const JSON& value, const std::string& key);

    // The first failure while encoding; encoding after it does nothing.
    const ErrorPtr& error() const { return error_; }
    // The archive text, or nullopt (and `error`) when encoding failed.
    std::optional<Data> encodedData(ErrorPtr* error = nullptr);

    // True for JSON built only from objects, arrays, strings, finite numbers
    // and booleans.
    static bool isPropertyList(const JSON& value);

private:
    template <class T>
    static std::vector<const Coding*> codingPointers(const std::vector<std::shared_ptr<T>>& objects) {
        std::vector<const Coding*> pointers;
        pointers.reserve(objects.size());
        for (const auto& object : objects) pointers.push_back(object.get());
        return pointers;
    }

    static bool writeArchive(const Data& data, const std::string& path, ErrorPtr* error);
    // Stores `value` under `key` in the current container.
    void store(const std::string& key, JSON value);
    // The archive value of `object`, with its keys; null after a failure.
    JSON objectValue(const Coding& object);
    // Reserves `levels` of nesting below the current container; fails the
    // archive when that would pass maximumNestingDepth.
    bool canNest(int levels, const std::string& key);
    void fail(const std::string& reason);

    std::unique_ptr<JSON> top_;
    std::vector<JSON*> containers_; // "$keys" dictionaries being filled, innermost last
    int depth_ = 2;                 // nesting depth of containers_.back() in the document
    ErrorPtr error_;
};

} // namespace foundation
