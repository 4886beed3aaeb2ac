#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace foundation {

// Root of every class with identity. Objects live in std::shared_ptr; links
// that must not keep an object alive (delegates, observers, parents, timer
// targets) are std::weak_ptr obtained through weakSelf().
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    // Human-readable text of the object, as printed by "%@".
    virtual std::string description() const;
    // Identity by default; value classes compare their fields.
    virtual bool isEqual(const Object& other) const;
    virtual std::size_t hash() const;

    template <class T>
    std::shared_ptr<T> sharedSelf() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::weak_ptr<T> weakSelf() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

using ObjectPtr = std::shared_ptr<Object>;

// Equality of two possibly-absent objects: both absent, or both present and equal.
bool objectsEqual(const Object* a, const Object* b);

} // namespace foundation
