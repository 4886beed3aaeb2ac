#pragma once

#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class OVEditorKey;
using OVEditorKeyPtr = std::shared_ptr<OVEditorKey>;

// The name of an object of the editor service: its identifier plus the key
// of the object it belongs to. An application (location) key has no parent,
// a map key has the application key as parent, a placemark key the map key,
// and so on. Keys are values: storing a parent stores a copy of its chain,
// and once a key is built nobody changes it.
class OVEditorKey : public foundation::Object, public foundation::Coding {
public:
    OVEditorKey(std::string identifier, const std::shared_ptr<const OVEditorKey>& parent = nullptr);

    // A key, or nullptr when there is no identifier; the parent may be none.
    static OVEditorKeyPtr create(const std::optional<std::string>& identifier,
                                 const std::shared_ptr<const OVEditorKey>& parent);
    // A root key, or nullptr when there is no identifier.
    static OVEditorKeyPtr keyWithIdentifier(const std::optional<std::string>& identifier);
    // A key under `parent`, or nullptr when there is no identifier. A missing
    // parent is misuse: throws InvalidArgumentException.
    static OVEditorKeyPtr keyWithIdentifier(const std::optional<std::string>& identifier,
                                            const std::shared_ptr<const OVEditorKey>& parent);

    // The key of map `mapIdentifier` under the root key of `appIdentifier`;
    // nullptr without a map identifier. Without an application identifier
    // there is no parent, which throws as keyWithIdentifier(identifier, parent).
    static OVEditorKeyPtr keyForMap(const std::optional<std::string>& mapIdentifier,
                                    const std::optional<std::string>& appIdentifier);
    // The key of a placemark under `mapKey` (nullptr without an identifier;
    // a missing map key throws).
    static OVEditorKeyPtr keyForPlacemark(const std::optional<std::string>& placemarkIdentifier,
                                          const std::shared_ptr<const OVEditorKey>& mapKey);

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    const std::shared_ptr<const OVEditorKey>& parent() const { return parent_; }
    // Stores a copy of the parent's chain.
    void setParent(const std::shared_ptr<const OVEditorKey>& parent);

    // A copy of the key and of its whole chain.
    OVEditorKeyPtr copy() const;

    // Equal identifiers and equal parents, all the way up the chain.
    bool isEqualToKey(const OVEditorKey* other) const;
    bool isEqualToKey(const std::shared_ptr<const OVEditorKey>& other) const { return isEqualToKey(other.get()); }
    bool operator==(const OVEditorKey& other) const { return isEqualToKey(&other); }
    // True only for another OVEditorKey (or subclass) with an equal chain.
    bool isEqual(const foundation::Object& other) const override;
    // The identifier's hash plus each ancestor's own hash shifted left by
    // 2, 3, … bits (the parent by 2), in wrapping 64-bit arithmetic.
    std::size_t hash() const override;

    // "<OVEditorKey 12/34/56>": the identifiers from the root down.
    std::string description() const override;
    // "12/34/56"
    std::string path() const;

    // Keyed coding: the identifier under "id", the parent under "parent".
    // Decoding without "id" gives no key.
    static const foundation::CodingClass& codingClass();
    static constexpr bool supportsSecureCoding() { return true; }
    std::string_view codingClassName() const override;
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;

private:
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder);

    std::string identifier_;
    std::shared_ptr<const OVEditorKey> parent_;
};

// Hash and equality of keys held by pointer, for unordered containers keyed
// by OVEditorKeyPtr: keys with equal chains are one entry. Null pointers are
// equal to each other only.
struct OVEditorKeyHash {
    std::size_t operator()(const std::shared_ptr<const OVEditorKey>& key) const { return key ? key->hash() : 0; }
};
struct OVEditorKeyEqual {
    bool operator()(const std::shared_ptr<const OVEditorKey>& a, const std::shared_ptr<const OVEditorKey>& b) const {
        return a == b || (a && a->isEqualToKey(b));
    }
};

template <>
struct std::hash<OVEditorKey> {
    std::size_t operator()(const OVEditorKey& key) const { return key.hash(); }
};
