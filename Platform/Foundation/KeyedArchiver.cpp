/*
 * Turns codable objects into the tagged JSON text of a keyed archive. The static entry points
 * create an archiver, encode under "root" and ask for the text. A nested object is built from the
 * inside out: objectValue makes a fresh dictionary current, the object's encodeWithCoder calls
 * encoders that store into it, and the finished value then goes into the enclosing container.
 * containers_ and depth_ must move together along this path. The first failure stays in error_,
 * turns later stores into no-ops and makes encodedData return nullopt.
 */
#include "Platform/Foundation/KeyedArchiver.h"

#include "Platform/Foundation/Error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace foundation {

namespace {

// Nesting levels a property list adds below its tag, or -1 when it holds
// something that is not a property-list value.
int propertyListDepth(const JSON& value) {
    switch (value.type()) {
    case JSON::value_t::object:
    case JSON::value_t::array: {
        // The result is the deepest child plus one for this container: {"a":[1]} gives 0 for the
        // number, 1 for the array and 2 for the object. An empty container gives 1, and one bad
        // element makes the whole value -1.
        int deepest = 0;
        for (const JSON& element : value) {
            int depth = propertyListDepth(element);
            if (depth < 0) return -1;
            deepest = std::max(deepest, depth);
        }
        return deepest + 1;
    }
    case JSON::value_t::string:
    case JSON::value_t::boolean:
    case JSON::value_t::number_integer:
    case JSON::value_t::number_unsigned: return 0;
    case JSON::value_t::number_float: return std::isfinite(value.get<double>()) ? 0 : -1;
    // JSON null lands here too, so a null anywhere inside disqualifies the whole value.
    default: return -1;
    }
}

// Makes `keys` the current container for the lifetime of the scope, also
// when an encoder throws.
class ContainerScope {
public:
    ContainerScope(std::vector<JSON*>& containers, int& depth, JSON& keys) : containers_(containers), depth_(depth) {
        containers_.push_back(&keys);
        // Two levels, because an object value wraps its "$keys" dictionary in an outer object.
        depth_ += 2;
    }
    ~ContainerScope() {
        containers_.pop_back();
        depth_ -= 2;
    }
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;

private:
    std::vector<JSON*>& containers_;
    int& depth_;
};

} // namespace

// top_ stays at the bottom of containers_, so store has a current container even when no object is
// being encoded.
KeyedArchiver::KeyedArchiver() : top_(std::make_unique<JSON>(JSON::object())) { containers_.push_back(top_.get()); }

// Defined here because the header sees JSON only as a forward declaration, and destroying top_
// needs the complete type.
KeyedArchiver::~KeyedArchiver() = default;

std::optional<Data> KeyedArchiver::archivedDataWithRootObject(const Coding& root, ErrorPtr* error) {
    KeyedArchiver archiver;
    archiver.encodeObject(&root, "root");
    return archiver.encodedData(error);
}

std::optional<Data> KeyedArchiver::archivedDataWithRootObject(const std::vector<const Coding*>& roots,
                                                              ErrorPtr* error) {
    KeyedArchiver archiver;
    archiver.encodeArrayOfObjects(roots, "root");
    return archiver.encodedData(error);
}

bool KeyedArchiver::archiveRootObject(const Coding& root, const std::string& path, ErrorPtr* error) {
    auto data = archivedDataWithRootObject(root, error);
    // Encoding finishes before the path is touched, so a failed encoding leaves an existing file
    // as it was.
    return data && writeArchive(*data, path, error);
}

bool KeyedArchiver::archiveRootObject(const std::vector<const Coding*>& roots, const std::string& path,
                                      ErrorPtr* error) {
    auto data = archivedDataWithRootObject(roots, error);
    return data && writeArchive(*data, path, error);
}

bool KeyedArchiver::writeArchive(const Data& data, const std::string& path, ErrorPtr* error) {
    // The temporaries of earlier writes of this path whose process died
    // before the rename (a writer still at work keeps its own locked).
    Data::removeStaleTemporaries(path);
    return data.writeToFile(path, true, error);
}

void KeyedArchiver::encodeObject(const Coding* object, const std::string& key) {
    // From the starting depth of 2, 255 objects can nest (2 + 2 * 255 = 512). Objects that encode
    // each other in a cycle through this method therefore end in an error instead of endless
    // recursion.
    if (error_ || !object || !canNest(2, key)) return;
    JSON value = objectValue(*object);
    if (!error_) store(key, std::move(value));
}

void KeyedArchiver::encodeArrayOfObjects(const std::vector<const Coding*>& objects, const std::string& key) {
    // {"$array":[ adds two levels; each element object two more.
    if (error_ || !canNest(objects.empty() ? 2 : 4, key)) return;
    JSON elements = JSON::array();
    // The tag object and its array take no keys of their own, so only depth_ moves here;
    // objectValue adds the two levels of an element itself.
    depth_ += 2;
    for (const Coding* object : objects) {
        elements.push_back(object ? objectValue(*object) : JSON());
        if (error_) break;
    }
    depth_ -= 2;
    if (!error_) store(key, {{"$array", std::move(elements)}});
}

void KeyedArchiver::encodeString(std::string_view value, const std::string& key) { store(key, value); }

void KeyedArchiver::encodeInteger(std::int64_t value, const std::string& key) { store(key, value); }

void KeyedArchiver::encodeDouble(double value, const std::string& key) {
    if (std::isfinite(value)) {
        store(key, value);
        return;
    }
    // JSON has no number for NaN or the infinities and dump() would write null, so they become a
    // tagged name, which costs one level.
    if (!canNest(1, key)) return;
    const char* name = std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    store(key, {{"$double", name}});
}

void KeyedArchiver::encodeBool(bool value, const std::string& key) { store(key, value); }

void KeyedArchiver::encodeData(const Data& value, const std::string& key) {
    if (canNest(1, key)) store(key, {{"$data", value.base64EncodedString()}});
}

void KeyedArchiver::encodePropertyList(const JSON& value, const std::string& key) {
    if (error_) return;
    int depth = propertyListDepth(value);
    if (depth < 0) {
        fail("the value for key '" + key + "' is not a property list");
        return;
    }
    // One level for the tag object plus the value's own: {"a":[1]} needs 1 + 2 = 3.
    if (canNest(1 + depth, key)) store(key, {{"$plist", value}});
}

std::optional<Data> KeyedArchiver::encodedData(ErrorPtr* error) {
    if (!error_) {
        // top_ is copied, not moved, so the archiver keeps its contents after this call.
        JSON document = {{"$archiver", "OrvaneKeyedArchive"}, {"$version", 1}, {"$top", *top_}};
        try {
            return Data::fromString(document.dump());
        } catch (const JSON::type_error&) {
            // dump() refuses strings and keys that are not valid UTF-8.
            fail("the archive holds text that is not valid UTF-8");
        }
    }
    if (error) *error = error_;
    return std::nullopt;
}

bool KeyedArchiver::isPropertyList(const JSON& value) { return propertyListDepth(value) >= 0; }

void KeyedArchiver::store(const std::string& key, JSON value) {
    if (!error_) (*containers_.back())[key] = std::move(value);
}

JSON KeyedArchiver::objectValue(const Coding& object) {
    JSON keys = JSON::object();
    {
        // The scope must end before `keys` is moved out below, since containers_ points at that
        // local until then.
        ContainerScope scope(containers_, depth_, keys);
        object.encodeWithCoder(*this);
    }
    if (error_) return nullptr;
    return {{"$class", std::string(object.codingClassName())}, {"$keys", std::move(keys)}};
}

bool KeyedArchiver::canNest(int levels, const std::string& key) {
    if (error_) return false;
    if (depth_ + levels <= maximumNestingDepth) return true;
    fail("the value for key '" + key + "' is nested deeper than " + std::to_string(maximumNestingDepth) + " levels");
    return false;
}

void KeyedArchiver::fail(const std::string& reason) {
    // Later failures are often consequences of the first, so the first reason is the one kept.
    if (error_) return;
    error_ = Error::make(CocoaErrorDomain, CoderInvalidValueError,
                         {{LocalizedDescriptionKey, "The data couldn’t be written because " + reason + "."}});
}

} // namespace foundation
