/*
 * Reads keyed archives back into objects, checking the whole text before any value is handed out.
 * The constructor tests size, nesting, JSON syntax, document header and grammar in that order, and
 * only then makes "$top" the current container. Decoders look up keys in the innermost container;
 * for an object, decodeObjectValue picks an allowed class, makes the object's "$keys" current and
 * runs the factory, which decodes its own members through the same unarchiver. The first error is
 * kept in error_ and makes later lookups find nothing.
 */
#include "Platform/Foundation/KeyedUnarchiver.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyedArchiver.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace foundation {

namespace {

// Invalid covers whatever matches no shape of the grammar, a bare JSON null included; nulls are
// accepted only as elements of an object array, where isWellFormed tests for them separately.
enum class ValueKind { Invalid, String, Integer, Double, Bool, Data, PropertyList, Array, Object };

// The kind of an archive value by its shape alone (members not checked).
ValueKind kindOf(const JSON& value) {
    switch (value.type()) {
    case JSON::value_t::string: return ValueKind::String;
    case JSON::value_t::boolean: return ValueKind::Bool;
    case JSON::value_t::number_integer: return ValueKind::Integer;
    // The parser stores non-negative integers as unsigned, so the int64 range is checked here:
    // 9223372036854775807 is an Integer, 9223372036854775808 is Invalid. decodeInteger relies on
    // this when it converts.
    case JSON::value_t::number_unsigned:
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? ValueKind::Integer
                   : ValueKind::Invalid;
    case JSON::value_t::number_float: return ValueKind::Double;
    case JSON::value_t::object: break;
    default: return ValueKind::Invalid;
    }
    // A tag counts only as the sole member; {"$data":"","x":1} has two members and falls through
    // to Invalid.
    if (value.size() == 1) {
        const std::string& tag = value.begin().key();
        const JSON& content = value.begin().value();
        if (tag == "$data" && content.is_string()) return ValueKind::Data;
        if (tag == "$plist") return ValueKind::PropertyList;
        if (tag == "$array" && content.is_array()) return ValueKind::Array;
        if (tag == "$double" && (content == "nan" || content == "inf" || content == "-inf")) return ValueKind::Double;
    }
    // The contains() tests must come before the lookups, because operator[] on a const JSON object
    // requires the key to exist. With exactly two members, finding both names also rules out extra
    // ones.
    if (value.size() == 2 && value.contains("$class") && value["$class"].is_string() && value.contains("$keys") &&
        value["$keys"].is_object())
        return ValueKind::Object;
    return ValueKind::Invalid;
}

// Declared ahead because the two checks call each other: an object's keys hold values, and those
// values may be objects.
bool isWellFormed(const JSON& value);

// Iterating a JSON object visits its values, so key names are not restricted. An empty dictionary
// passes.
bool areWellFormed(const JSON& keys) { return std::all_of(keys.begin(), keys.end(), isWellFormed); }

// Whether the value, and everything inside it, follows the archive grammar.
// Recursion is bounded by the nesting check done before parsing.
bool isWellFormed(const JSON& value) {
    switch (kindOf(value)) {
    case ValueKind::Invalid: return false;
    // The Base64 is decoded here just to test it, so bad text fails the whole archive up front
    // instead of a later decodeData.
    case ValueKind::Data: return Data::fromBase64(value["$data"].get_ref<const std::string&>()).has_value();
    case ValueKind::PropertyList: return KeyedArchiver::isPropertyList(value["$plist"]);
    case ValueKind::Array:
        return std::all_of(value["$array"].begin(), value["$array"].end(), [](const JSON& element) {
            // Elements must be null or object values; {"$array":[1]} and an array directly inside
            // an array are refused.
            return element.is_null() || (kindOf(element) == ValueKind::Object && isWellFormed(element));
        });
    case ValueKind::Object: return areWellFormed(value["$keys"]);
    // Strings, integers, doubles and booleans were fully checked by kindOf.
    default: return true;
    }
}

// The deepest nesting of objects and arrays in JSON text, counted without
// parsing so that hostile input cannot drive a parser deep. Stops counting
// once past `limit`.
int nestingDepth(const Data& data, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    // Brackets inside strings must not count, and an escaped quote must not end the string:
    // {"a":"\"[["} has depth 1.
    for (std::uint8_t byte : data.vector()) {
        if (inString) {
            if (escaped) escaped = false;
            else if (byte == '\\') escaped = true;
            else if (byte == '"') inString = false;
        } else if (byte == '"') {
            inString = true;
        } else if (byte == '{' || byte == '[') {
            deepest = std::max(deepest, ++depth);
            // At the first bracket past the limit the result is limit + 1, which is enough for the
            // caller's comparison.
            if (deepest > limit) break;
        } else if (byte == '}' || byte == ']') {
            // An unmatched closer can take the count below zero; the parser rejects such text no
            // later than at that closer.
            --depth;
        }
    }
    return deepest;
}

bool isArchiveDocument(const JSON& document) {
    // Three members and three required names leave no room for others. The integer test is needed
    // besides the comparison, since a version written as 1.0 would also compare equal to 1.
    return document.is_object() && document.size() == 3 && document.contains("$archiver") &&
           document["$archiver"] == "OrvaneKeyedArchive" && document.contains("$version") &&
           document["$version"].is_number_integer() && document["$version"] == 1 && document.contains("$top") &&
           document["$top"].is_object();
}

std::string allowedClassNames(const CodingClasses& allowed) {
    std::string names;
    for (const CodingClass* codingClass : allowed) {
        if (!codingClass) continue;
        // Builds a quoted list such as 'A', 'B'; null entries are skipped, and a list without
        // names gives (none).
        names += names.empty() ? "'" : ", '";
        names += codingClass->name + "'";
    }
    return names.empty() ? "(none)" : names;
}

// Keeps `keys` the current container while a factory runs, also when it throws.
class ContainerScope {
public:
    ContainerScope(std::vector<const JSON*>& containers, const JSON& keys) : containers_(containers) {
        containers_.push_back(&keys);
    }
    ~ContainerScope() { containers_.pop_back(); }
    // A copy would pop the container a second time.
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;

private:
    std::vector<const JSON*>& containers_;
};

} // namespace

// Any early return leaves containers_ empty and error_ set, so the decoders then report absent
// values instead of touching a missing document.
KeyedUnarchiver::KeyedUnarchiver(const Data& data) {
    if (data.length() > KeyedArchiver::maximumArchiveLength) {
        failWithFormatError("the archive is larger than " + std::to_string(KeyedArchiver::maximumArchiveLength) +
                            " bytes");
        return;
    }
    // This has to run before the parse and the grammar check, since isWellFormed recurses once or
    // more per level.
    if (nestingDepth(data, KeyedArchiver::maximumNestingDepth) > KeyedArchiver::maximumNestingDepth) {
        failWithFormatError("the archive is nested deeper than " + std::to_string(KeyedArchiver::maximumNestingDepth) +
                            " levels");
        return;
    }
    JSON document;
    try {
        // With exceptions turned off, malformed text yields a discarded value; an exception the
        // library still raises is turned into the same value, so both end in one error.
        document = JSON::parse(data.vector().begin(), data.vector().end(), nullptr, false);
    } catch (const JSON::exception&) {
        document = JSON(JSON::value_t::discarded);
    }
    if (document.is_discarded()) {
        failWithFormatError("the archive is not valid JSON");
        return;
    }
    if (!isArchiveDocument(document)) {
        failWithFormatError("the data is not a keyed archive of version 1");
        return;
    }
    if (!areWellFormed(document["$top"])) {
        failWithFormatError("the archive holds a value of unknown form");
        return;
    }
    // containers_ keeps pointers into this document, so it must stay in place and unchanged while
    // the unarchiver is in use.
    archive_ = std::make_unique<JSON>(std::move(document));
    containers_.push_back(&(*archive_)["$top"]);
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

ObjectPtr KeyedUnarchiver::unarchivedObjectOfClasses(const CodingClasses& allowed, const Data& data, ErrorPtr* error) {
    KeyedUnarchiver unarchiver(data);
    const JSON* value = unarchiver.valueForKey("root");
    // The calls below need no early return: after a failure decoding gives null, and further
    // failures do not replace the first.
    if (!value || kindOf(*value) != ValueKind::Object) unarchiver.failWithFormatError("the archive has no root object");
    ObjectPtr root = unarchiver.decodeObjectOfClasses("root", allowed);
    // Takes effect when the factory returned null without reporting an error, so a null result
    // comes with a reason.
    if (!root) unarchiver.failWithFormatError("the root object could not be decoded");
    // On success this stores a null error, clearing whatever the caller's variable held.
    if (error) *error = unarchiver.error_;
    return unarchiver.error_ ? nullptr : root;
}

std::optional<std::vector<ObjectPtr>>
KeyedUnarchiver::unarchivedArrayOfObjectsOfClasses(const CodingClasses& allowed, const Data& data, ErrorPtr* error) {
    KeyedUnarchiver unarchiver(data);
    const JSON* value = unarchiver.valueForKey("root");
    if (!value || kindOf(*value) != ValueKind::Array) unarchiver.failWithFormatError("the archive has no root array");
    // Single elements may be null here without failing the archive, unlike the root of the
    // single-object form.
    auto roots = unarchiver.decodeArrayOfObjects("root", allowed);
    if (error) *error = unarchiver.error_;
    if (unarchiver.error_) return std::nullopt;
    return roots;
}

void KeyedUnarchiver::failWithError(ErrorPtr error) {
    if (!error_) error_ = std::move(error);
}

bool KeyedUnarchiver::containsValueForKey(const std::string& key) const { return valueForKey(key) != nullptr; }

ObjectPtr KeyedUnarchiver::decodeObjectOfClasses(const std::string& key, const CodingClasses& allowed) {
    const JSON* value = valueForKey(key);
    // An absent key or a value of another kind gives null without an error, whereas an object of a
    // class not allowed fails the whole unarchiver.
    if (!value || kindOf(*value) != ValueKind::Object) return nullptr;
    return decodeObjectValue(*value, key, allowed);
}

std::optional<std::vector<ObjectPtr>> KeyedUnarchiver::decodeArrayOfObjects(const std::string& key,
                                                                            const CodingClasses& allowed) {
    const JSON* value = valueForKey(key);
    if (!value || kindOf(*value) != ValueKind::Array) return std::nullopt;
    std::vector<ObjectPtr> objects;
    for (const JSON& element : (*value)["$array"]) {
        // A null element means either a stored null or a factory that returned null without an
        // error.
        objects.push_back(element.is_null() ? nullptr : decodeObjectValue(element, key, allowed));
        // One failed element discards the whole array, so callers do not get a partial list.
        if (error_) return std::nullopt;
    }
    return objects;
}

std::optional<std::string> KeyedUnarchiver::decodeString(const std::string& key) const {
    const JSON* value = valueForKey(key);
    if (!value || kindOf(*value) != ValueKind::String) return std::nullopt;
    return value->get<std::string>();
}

std::int64_t KeyedUnarchiver::decodeInteger(const std::string& key) const {
    const JSON* value = valueForKey(key);
    // Doubles are not converted: a stored 5.0 reads as 0 here. An absent key also gives 0, and
    // containsValueForKey tells it from a stored 0.
    if (!value || kindOf(*value) != ValueKind::Integer) return 0;
    return value->get<std::int64_t>();
}

double KeyedUnarchiver::decodeDouble(const std::string& key) const {
    const JSON* value = valueForKey(key);
    if (!value) return 0;
    switch (kindOf(*value)) {
    // Integers are accepted as doubles but can lose precision beyond 2^53: 9007199254740993
    // becomes 9007199254740992.
    case ValueKind::Integer: return double(value->get<std::int64_t>());
    case ValueKind::Double: break;
    default: return 0;
    }
    // A Double has two shapes, a plain JSON number or the {"$double":...} object handled below.
    if (value->is_number()) return value->get<double>();
    const JSON& name = (*value)["$double"];
    if (name == "nan") return std::numeric_limits<double>::quiet_NaN();
    return name == "inf" ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
}

bool KeyedUnarchiver::decodeBool(const std::string& key) const {
    const JSON* value = valueForKey(key);
    // Numbers do not count as booleans, so a stored 1 reads as false.
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<Data> KeyedUnarchiver::decodeData(const std::string& key) const {
    const JSON* value = valueForKey(key);
    if (!value || kindOf(*value) != ValueKind::Data) return std::nullopt;
    return Data::fromBase64((*value)["$data"].get_ref<const std::string&>());
}

std::optional<JSON> KeyedUnarchiver::decodePropertyList(const std::string& key) const {
    const JSON* value = valueForKey(key);
    if (!value || kindOf(*value) != ValueKind::PropertyList) return std::nullopt;
    // Returns a copy that does not depend on the unarchiver. It cannot be JSON null, because the
    // grammar check refuses that inside "$plist".
    return (*value)["$plist"];
}

ErrorPtr KeyedUnarchiver::classMismatchError(const std::string& className) {
    // Only builds the error; it takes effect once passed to failWithError.
    return Error::withDescription(CocoaErrorDomain, CoderReadCorruptError,
                                  "the factory of class '" + className + "' built an object of another class");
}

const JSON* KeyedUnarchiver::valueForKey(const std::string& key) const {
    // Testing error_ here is what makes the decoders return null, nullopt, 0 or false after the
    // first failure.
    if (error_ || containers_.empty()) return nullptr;
    // The search stays in the innermost container, so a factory cannot read the keys of an
    // enclosing object by accident.
    const JSON& keys = *containers_.back();
    auto found = keys.find(key);
    return found == keys.end() ? nullptr : &*found;
}

ObjectPtr KeyedUnarchiver::decodeObjectValue(const JSON& value, const std::string& key, const CodingClasses& allowed) {
    const auto& className = value["$class"].get_ref<const std::string&>();
    auto codingClass = std::find_if(allowed.begin(), allowed.end(), [&](const CodingClass* candidate) {
        // The archived name is only compared with the allowed list, and a candidate without a
        // factory counts as not allowed. With duplicate names the first usable entry wins.
        return candidate && candidate->name == className && candidate->factory;
    });
    if (codingClass == allowed.end()) {
        failWithError(Error::withDescription(CocoaErrorDomain, CoderReadCorruptError,
                                             "value for key '" + key + "' was of unexpected class '" + className +
                                                 "'. Allowed classes are " + allowedClassNames(allowed) + "."));
        return nullptr;
    }
    ObjectPtr object;
    {
        // The block ends the scope as soon as the factory returns, so the caller's next lookup is
        // back in its own container.
        ContainerScope scope(containers_, value["$keys"]);
        object = (*codingClass)->factory(*this);
    }
    // An error raised while the factory ran, also by a nested object, discards what it returned.
    return error_ ? nullptr : object;
}

void KeyedUnarchiver::failWithFormatError(const std::string& detail) {
    // The description is the same for every format problem; `detail` goes under a separate key to
    // tell them apart.
    failWithError(
        Error::make(CocoaErrorDomain, CoderReadCorruptError,
                    {{LocalizedDescriptionKey, "The data couldn’t be read because it isn’t in the correct format."},
                     {"NSDebugDescription", detail}}));
}

} // namespace foundation
