#pragma once

// printf-style formatting with the "%@" conversion, which prints an object's
// description (or a string as it is). Used by OVLog and every message text.
//
//   stringWithFormat("Loaded %lu maps of %@", count, app);
//
// A literal format is checked at compile time: the number of conversions must
// match the arguments and each argument must suit its conversion (integers
// for %d %i %u %x %X %o %c, numbers for %f %e %g %a, text for %s, pointers
// for %p, anything describable for %@). Flags, width, precision and the
// length modifiers h hh l ll q j z t L are accepted; "*" width is not.
// Formats only known at run time (localized texts) go through
// stringWithRuntimeFormat, which checks while formatting and never reads
// past its arguments: a missing argument prints "(null)", an unsuitable one
// is converted where that makes sense (a number for %d or %f) and otherwise
// prints its description.

#include "Platform/Foundation/JSON.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace foundation {

namespace format_detail {

enum class Kind : std::uint8_t { Signed, Unsigned, Floating, Text, Pointer, Described };

template <class T>
struct IsSharedPtr : std::false_type {};
template <class U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};

template <class T>
concept HasDescription = requires(const T& v) {
    { v.description() } -> std::convertible_to<std::string>;
};

// nullptr converts to string_view through const char*, but is no text.
template <class T>
concept TextLike = std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, std::nullptr_t>;

template <class T>
constexpr bool isDescribable() {
    using U = std::remove_cvref_t<T>;
    if constexpr (TextLike<U> || std::is_arithmetic_v<U> || std::is_enum_v<U> || std::is_same_v<U, std::nullptr_t> ||
                  std::is_same_v<U, JSON> || HasDescription<U>) {
        return true;
    } else if constexpr (IsSharedPtr<U>::value) {
        return isDescribable<typename U::element_type>();
    } else if constexpr (IsOptional<U>::value) {
        return isDescribable<typename U::value_type>();
    } else if constexpr (std::is_pointer_v<U>) {
        return HasDescription<std::remove_cv_t<std::remove_pointer_t<U>>>;
    } else {
        return false;
    }
}

template <class T>
constexpr Kind kindOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) return Kind::Signed;
    else if constexpr (std::is_enum_v<U>)
        return std::is_signed_v<std::underlying_type_t<U>> ? Kind::Signed : Kind::Unsigned;
    else if constexpr (std::is_integral_v<U>) return std::is_signed_v<U> ? Kind::Signed : Kind::Unsigned;
    else if constexpr (std::is_floating_point_v<U>) return Kind::Floating;
    else if constexpr (TextLike<U>) return Kind::Text;
    else if constexpr (std::is_pointer_v<U> && !HasDescription<std::remove_cv_t<std::remove_pointer_t<U>>>)
        return Kind::Pointer;
    else return Kind::Described;
}

// What a conversion character accepts.
enum class Conversion : std::uint8_t { Integer, Character, Floating, Text, Pointer, Object };

constexpr bool accepts(Conversion c, Kind k, bool describable) {
    switch (c) {
    case Conversion::Integer:
    case Conversion::Character: return k == Kind::Signed || k == Kind::Unsigned;
    case Conversion::Floating: return k == Kind::Signed || k == Kind::Unsigned || k == Kind::Floating;
    case Conversion::Text: return k == Kind::Text;
    case Conversion::Pointer: return k == Kind::Pointer;
    case Conversion::Object: return describable;
    }
    return false;
}

// One parsed directive (from '%' through its conversion character): where it
// lies in the format and what it converts.
struct Directive {
    std::size_t begin = 0; // index of '%'
    std::size_t end = 0;   // one past the conversion character
    char conversion = 0;   // 'd', 'f', '@', '%', ...
    bool valid = true;     // false: unknown or unsupported conversion
};

// Parses the directive starting at format[pos] == '%'.
constexpr Directive parseDirective(std::string_view format, std::size_t pos) {
    Directive directive;
    directive.begin = pos;
    std::size_t i = pos + 1;
    while (i < format.size() && std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    if (i < format.size() && format[i] == '.') {
        ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    }
    while (i < format.size() && std::string_view("hlqjztL").find(format[i]) != std::string_view::npos) ++i;
    if (i >= format.size()) {
        directive.valid = false;
        directive.end = format.size();
        return directive;
    }
    directive.conversion = format[i];
    directive.end = i + 1;
    directive.valid = std::string_view("diouxXcfFeEgGaAsp@%").find(directive.conversion) != std::string_view::npos;
    return directive;
}

constexpr Conversion conversionOf(char c) {
    switch (c) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X': return Conversion::Integer;
    case 'c': return Conversion::Character;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': return Conversion::Floating;
    case 's': return Conversion::Text;
    case 'p': return Conversion::Pointer;
    default: return Conversion::Object;
    }
}

// Reached only in a constant evaluation when a format does not fit its
// arguments; calling a non-constexpr function there is the compile error.
void formatStringDoesNotMatchItsArguments();

// A type-erased argument for the formatter.
struct Arg {
    Kind kind = Kind::Described;
    long long i = 0;
    unsigned long long u = 0;
    long double d = 0;
    std::string_view text;
    const void* pointer = nullptr;
    std::string (*describe)(const void*) = nullptr;
};

std::string describeText(std::string_view text);
std::string describeNull();

template <class T>
std::string describeValue(const T& value);

template <class T>
std::string describeErased(const void* p) {
    return describeValue(*static_cast<const T*>(p));
}

std::string describeNumber(long long v);
std::string describeNumber(unsigned long long v);
std::string describeNumber(long double v);
// Shortest text that reads back as the same float (0.1f prints "0.1").
std::string describeNumber(float v);

template <class T>
std::string describeValue(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::nullptr_t>) return describeNull();
    else if constexpr (TextLike<U>) {
        if constexpr (std::is_pointer_v<U>) {
            if (value == nullptr) return describeNull();
        }
        return describeText(std::string_view(value));
    } else if constexpr (std::is_same_v<U, bool>) return describeNumber(static_cast<long long>(value));
    else if constexpr (std::is_enum_v<U>) return describeValue(static_cast<std::underlying_type_t<U>>(value));
    else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>)
        return describeNumber(static_cast<long long>(value));
    else if constexpr (std::is_integral_v<U>) return describeNumber(static_cast<unsigned long long>(value));
    else if constexpr (std::is_same_v<U, float>) return describeNumber(value);
    else if constexpr (std::is_floating_point_v<U>) return describeNumber(static_cast<long double>(value));
    else if constexpr (std::is_same_v<U, JSON>) return describeJSON(value);
    else if constexpr (HasDescription<U>) return value.description();
    else if constexpr (IsSharedPtr<U>::value || std::is_pointer_v<U>)
        return value ? describeValue(*value) : describeNull();
    else if constexpr (IsOptional<U>::value) return value ? describeValue(*value) : describeNull();
    else static_assert(isDescribable<U>(), "value cannot be printed with %@");
}

template <class T>
Arg makeArg(const T& value) {
    using U = std::remove_cvref_t<T>;
    Arg arg;
    arg.kind = kindOf<U>();
    if constexpr (std::is_same_v<U, bool> || std::is_enum_v<U> || (std::is_integral_v<U> && std::is_signed_v<U>)) {
        arg.i = static_cast<long long>(value);
        arg.u = static_cast<unsigned long long>(arg.i);
        arg.d = static_cast<long double>(arg.i);
    } else if constexpr (std::is_integral_v<U>) {
        arg.u = static_cast<unsigned long long>(value);
        arg.i = static_cast<long long>(arg.u);
        arg.d = static_cast<long double>(arg.u);
    } else if constexpr (std::is_floating_point_v<U>) {
        arg.d = value;
    } else if constexpr (TextLike<U>) {
        if constexpr (std::is_pointer_v<U>) {
            if (value == nullptr) {
                arg.kind = Kind::Described;
                arg.describe = [](const void*) { return describeNull(); };
                return arg;
            }
        }
        arg.text = std::string_view(value);
    } else if constexpr (std::is_pointer_v<U> && kindOf<U>() == Kind::Pointer) {
        arg.pointer = static_cast<const void*>(value);
    }
    if constexpr (isDescribable<U>()) {
        arg.pointer = arg.pointer ? arg.pointer : static_cast<const void*>(&value);
        if (arg.kind != Kind::Pointer) arg.describe = &describeErased<U>;
    }
    return arg;
}

std::string formatArgs(std::string_view format, const Arg* args, std::size_t count);

} // namespace format_detail

// A format string checked against its argument types at compile time.
template <class... Args>
class FormatString {
public:
    template <class S>
    requires std::is_convertible_v<const S&, std::string_view>
    consteval FormatString(const S& literal) : text_(literal) { check(); }
    constexpr std::string_view text() const { return text_; }

private:
    consteval void check() const {
        using namespace format_detail;
        constexpr std::size_t count = sizeof...(Args);
        constexpr Kind kinds[count + 1] = {kindOf<Args>()..., Kind::Described};
        constexpr bool describable[count + 1] = {isDescribable<Args>()..., false};
        std::size_t next = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] != '%') continue;
            Directive directive = parseDirective(text_, i);
            if (!directive.valid) formatStringDoesNotMatchItsArguments();
            i = directive.end - 1;
            if (directive.conversion == '%') continue;
            if (next >= count) formatStringDoesNotMatchItsArguments();
            if (!accepts(conversionOf(directive.conversion), kinds[next], describable[next]))
                formatStringDoesNotMatchItsArguments();
            ++next;
        }
        if (next != count) formatStringDoesNotMatchItsArguments();
    }

    std::string_view text_;
};

template <class... Args>
std::string stringWithFormat(FormatString<std::type_identity_t<Args>...> format, const Args&... args) {
    const format_detail::Arg erased[sizeof...(Args) + 1] = {format_detail::makeArg(args)..., {}};
    return format_detail::formatArgs(format.text(), erased, sizeof...(Args));
}

template <class... Args>
std::string stringWithRuntimeFormat(std::string_view format, const Args&... args) {
    const format_detail::Arg erased[sizeof...(Args) + 1] = {format_detail::makeArg(args)..., {}};
    return format_detail::formatArgs(format, erased, sizeof...(Args));
}

// The "%@" text of any describable value.
template <class T>
std::string describe(const T& value) {
    return format_detail::describeValue(value);
}

} // namespace foundation
