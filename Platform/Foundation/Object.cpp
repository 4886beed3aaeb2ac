/*
 * Supplies what a class gets when it overrides nothing: a text made of the dynamic type and the
 * address, and equality and hash that both rest on the address, so equal objects hash alike.
 */
#include "Platform/Foundation/Object.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace foundation {

namespace {

std::string demangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status != 0 || name == nullptr) return type.name();
    std::string result(name);
    // __cxa_demangle allocates the name with malloc, so it is copied first and then freed.
    std::free(name);
    return result;
}

} // namespace

std::string Object::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string text = "<";
    text += demangledName(typeid(*this));
    text += ": ";
    text += address;
    text += '>';
    return text;
}

bool Object::isEqual(const Object& other) const { return this == &other; }

std::size_t Object::hash() const { return reinterpret_cast<std::size_t>(this); }

bool objectsEqual(const Object* a, const Object* b) {
    if (a == b) return true;
    // Just one can be null here, since two nulls matched above.
    if (a == nullptr || b == nullptr) return false;
    return a->isEqual(*b);
}

} // namespace foundation
