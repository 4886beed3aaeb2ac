/*
 * Demangles a type's name and cuts everything through the last "::".
 */
#include "Platform/Foundation/ClassName.h"

#include <cstdlib>
#include <cxxabi.h>

namespace foundation {

std::string bareClassName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // __cxa_demangle allocates with malloc; freeing nullptr after a failure does nothing.
    std::free(demangled);
    if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

} // namespace foundation
