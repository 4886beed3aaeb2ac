#pragma once

// Reads keyed archives (format in KeyedArchiver.h). Every object read names
// the classes it accepts; a stored object of any other class is refused
// without running any of its code, and the refusal fails the whole decode.

#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

class KeyedUnarchiver {
public:
    // Parses and checks the archive; on malformed input error() is set
    // (CocoaErrorDomain, CoderReadCorruptError) and every read finds nothing.
    explicit KeyedUnarchiver(const Data& data);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // The root object stored by KeyedArchiver::archivedDataWithRootObject.
    // nullptr, and `error` set, when the archive is malformed, its root is
    // not an object, or any object in it is refused or fails.
    static ObjectPtr unarchivedObjectOfClasses(const CodingClasses& allowed, const Data& data,
                                               ErrorPtr* error = nullptr);
    static std::optional<std::vector<ObjectPtr>>
    unarchivedArrayOfObjectsOfClasses(const CodingClasses& allowed, const Data& data, ErrorPtr* error = nullptr);
    template <class T>
    static std::shared_ptr<T> unarchivedObjectOfClass(const Data& data, ErrorPtr* error = nullptr) {
        auto object = unarchivedObjectOfClasses({&T::codingClass()}, data, error);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed && error) *error = classMismatchError(T::codingClass().name);
        return typed;
    }
    template <class T>
    static std::optional<std::vector<std::shared_ptr<T>>> unarchivedArrayOfObjectsOfClass(const Data& data,
                                                                                          ErrorPtr* error = nullptr) {
        auto objects = unarchivedArrayOfObjectsOfClasses({&T::codingClass()}, data, error);
        auto typed = objects ? castAll<T>(*objects) : std::nullopt;
        if (objects && !typed && error) *error = classMismatchError(T::codingClass().name);
        return typed;
    }

    // The first failure: malformed archive, refused class, or one passed to
    // failWithError. Once set, every read returns nothing.
    const ErrorPtr& error() const { return error_; }
    // Fails the decode (for a factory that finds its fields unusable); the
    // first error is kept.
    void failWithError(ErrorPtr error);

    // Reads of the object being decoded (at the top level, of the archive's
    // top dictionary). A missing key, or a value of another type, reads as
    // absent: nullptr, nullopt, 0, false.
    bool containsValueForKey(const std::string& key) const;

    // Runs the factory of the stored object's class when it is listed in
    // `allowed`; otherwise fails the decode. nullptr also when the factory
    // returns nullptr or a nested read fails.
    ObjectPtr decodeObjectOfClasses(const std::string& key, const CodingClasses& allowed);
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(const std::string& key) {
        auto object = decodeObjectOfClasses(key, {&T::codingClass()});
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed) failWithError(classMismatchError(T::codingClass().name));
        return typed;
    }
    // Every element checked against `allowed`; null elements stay null.
    std::optional<std::vector<ObjectPtr>> decodeArrayOfObjects(const std::string& key, const CodingClasses& allowed);
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeArrayOfObjectsOfClass(const std::string& key) {
        auto objects = decodeArrayOfObjects(key, {&T::codingClass()});
        auto typed = objects ? castAll<T>(*objects) : std::nullopt;
        if (objects && !typed) failWithError(classMismatchError(T::codingClass().name));
        return typed;
    }

    std::optional<std::string> decodeString(const std::string& key) const;
    std::int64_t decodeInteger(const std::string& key) const;
    // Also reads a stored integer.
    double decodeDouble(const std::string& key) const;
    bool decodeBool(const std::string& key) const;
    std::optional<Data> decodeData(const std::string& key) const;
    std::optional<JSON> decodePropertyList(const std::string& key) const;

private:
    // The error for a factory that built an object of another class than
    // the one it is registered for.
    static ErrorPtr classMismatchError(const std::string& className);

    // The elements as T, or nullopt when one is of another class.
    template <class T>
    static std::optional<std::vector<std::shared_ptr<T>>> castAll(const std::vector<ObjectPtr>& objects) {
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects.size());
        for (const auto& object : objects) {
            auto element = std::dynamic_pointer_cast<T>(object);
            if (object && !element) return std::nullopt;
            typed.push_back(std::move(element));
        }
        return typed;
    }

    const JSON* valueForKey(const std::string& key) const;
    ObjectPtr decodeObjectValue(const JSON& value, const std::string& key, const CodingClasses& allowed);
    void failWithFormatError(const std::string& detail);

    std::unique_ptr<JSON> archive_;
    std::vector<const JSON*> containers_; // "$keys" dictionaries being read, innermost last
    ErrorPtr error_;
};

} // namespace foundation
