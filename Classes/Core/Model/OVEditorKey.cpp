/*
 * Builds, compares, hashes, prints and archives keys that form a chain through their parent
 * pointers, ending at a root that has none. The factories funnel into create(), and the
 * constructor goes through setParent(), so a key built that way owns a private copy of the chain
 * above it; decoding assigns the parent directly instead. Equality and hash both cover the
 * identifier and the whole chain, so a change to one must be matched in the other.
 */
#include "Classes/Core/Model/OVEditorKey.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr const char* kIdentifierKey = "id";
constexpr const char* kParentKey = "parent";
constexpr const char* kNilParentReason = "+[OVEditorKey keyWithIdentifier:parent:] called with a nil parent!";

} // namespace

OVEditorKey::OVEditorKey(std::string identifier, const std::shared_ptr<const OVEditorKey>& parent)
    : identifier_(std::move(identifier)) {
    setParent(parent);
}

OVEditorKeyPtr OVEditorKey::create(const std::optional<std::string>& identifier,
                                   const std::shared_ptr<const OVEditorKey>& parent) {
    if (!identifier) return nullptr;
    return std::make_shared<OVEditorKey>(*identifier, parent);
}

OVEditorKeyPtr OVEditorKey::keyWithIdentifier(const std::optional<std::string>& identifier) {
    return create(identifier, nullptr);
}

OVEditorKeyPtr OVEditorKey::keyWithIdentifier(const std::optional<std::string>& identifier,
                                              const std::shared_ptr<const OVEditorKey>& parent) {
    // Tested before the identifier, so a missing parent throws even when the identifier is missing
    // too.
    if (!parent) throw foundation::Exception(foundation::InvalidArgumentException, kNilParentReason);
    return create(identifier, parent);
}

OVEditorKeyPtr OVEditorKey::keyForMap(const std::optional<std::string>& mapIdentifier,
                                      const std::optional<std::string>& appIdentifier) {
    // Without an application identifier the inner call gives nullptr, which the two-argument
    // overload then rejects by throwing.
    return keyWithIdentifier(mapIdentifier, keyWithIdentifier(appIdentifier));
}

OVEditorKeyPtr OVEditorKey::keyForPlacemark(const std::optional<std::string>& placemarkIdentifier,
                                            const std::shared_ptr<const OVEditorKey>& mapKey) {
    return keyWithIdentifier(placemarkIdentifier, mapKey);
}

void OVEditorKey::setParent(const std::shared_ptr<const OVEditorKey>& parent) {
    // copy() runs the constructor, which comes back here for the next ancestor, so the recursion
    // goes one level deeper per ancestor and stops at the root.
    parent_ = parent ? parent->copy() : nullptr;
}

OVEditorKeyPtr OVEditorKey::copy() const {
    // The constructor copies the parent's chain in turn.
    return std::make_shared<OVEditorKey>(identifier_, parent_);
}

bool OVEditorKey::isEqualToKey(const OVEditorKey* other) const {
    if (!other) return false;
    if (this == other) return true;
    return identifier_ == other->identifier_ && foundation::objectsEqual(parent_.get(), other->parent_.get());
}

bool OVEditorKey::isEqual(const foundation::Object& other) const {
    // The cast gives nullptr for an object of another class, which then compares unequal.
    const auto* key = dynamic_cast<const OVEditorKey*>(&other);
    return key && isEqualToKey(key);
}

std::size_t OVEditorKey::hash() const {
    // Each ancestor's own hash is worked out once, from the root down:
    // asking every ancestor for its hash in turn repeats the work of its own
    // ancestors, which doubles with every level of a chain (a stored key may
    // have hundreds).
    std::vector<const OVEditorKey*> chain; // this key first, the root last
    for (const OVEditorKey* key = this; key; key = key->parent_.get()) chain.push_back(key);
    std::vector<std::uint64_t> hashes(chain.size());
    // Goes from the root down to this key because each hash needs those of its ancestors, which
    // sit at higher indexes.
    for (std::size_t i = chain.size(); i-- > 0;) {
        std::uint64_t h = std::hash<std::string>{}(chain[i]->identifier_);
        // For the chain 12/34/56, the root's hash is H(12), the middle one is H(34) plus the
        // root's shifted by 2, and the last is H(56) plus the middle one shifted by 2 and the
        // root's shifted by 3. The remainder keeps the shift below 64, as a shift by the full
        // width is undefined; an ancestor 63 levels up is therefore added unshifted.
        for (std::size_t j = i + 1; j < chain.size(); ++j) h += hashes[j] << ((j - i + 1) % 64);
        hashes[i] = h;
    }
    return static_cast<std::size_t>(hashes.front());
}

std::string OVEditorKey::path() const {
    std::string path = identifier_;
    // Walks upwards and prepends, so "56" becomes "34/56" and then "12/34/56".
    for (const OVEditorKey* ancestor = parent_.get(); ancestor; ancestor = ancestor->parent_.get())
        path.insert(0, ancestor->identifier_ + "/");
    return path;
}

std::string OVEditorKey::description() const { return "<OVEditorKey " + path() + ">"; }

std::string_view OVEditorKey::codingClassName() const { return codingClass().name; }

const foundation::CodingClass& OVEditorKey::codingClass() {
    // Built once, on the first call, and kept for the life of the process, so the returned
    // reference stays valid.
    static const foundation::CodingClass coding{"OVEditorKey", &OVEditorKey::initWithCoder};
    return coding;
}

void OVEditorKey::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString(identifier_, kIdentifierKey);
    coder.encodeObject(parent_, kParentKey);
}

std::shared_ptr<foundation::Object> OVEditorKey::initWithCoder(foundation::KeyedUnarchiver& coder) {
    auto identifier = coder.decodeString(kIdentifierKey);
    if (!identifier) return nullptr;
    auto key = std::make_shared<OVEditorKey>(*identifier);
    // The decoded chain belongs to this key alone: no copy needed.
    key->parent_ = coder.decodeObjectOfClass<OVEditorKey>(kParentKey);
    return key;
}
