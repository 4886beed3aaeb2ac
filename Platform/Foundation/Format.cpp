/*
 * Expands printf-style formats, extended by an object conversion, over an array of typed
 * arguments. formatArgs() walks the format, has each directive parsed, and passes it with the next
 * argument to convert(), which picks a formatter by conversion and argument kind. Numbers go
 * through snprintf with a rebuilt directive whose length modifier fits the value actually passed,
 * so a wrong modifier in the format cannot misread an argument. Arguments that do not suit their
 * conversion are printed as their description.
 */
#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace foundation::format_detail {

namespace {

// A runtime format must not be able to make one conversion allocate without
// bound, so larger widths and precisions make the conversion malformed.
constexpr int kMaximumFieldSize = 4096;

// Flags, width, precision and length modifier of one conversion.
struct Field {
    std::string flags;
    // -1 means not given, which differs from an explicit precision of 0.
    int width = -1;
    int precision = -1;
    std::string_view length;

    bool leftAligned() const { return flags.find('-') != std::string::npos; }
};

// Reads digits from position `i` on. The limit is checked after every digit, so `number` never
// passes 40969 and cannot overflow; 4096 is accepted and 4097 refused. No digits at all give 0,
// which makes "%.f" mean precision 0 as in C.
bool readNumber(std::string_view body, std::size_t& i, int& number) {
    number = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
        number = number * 10 + (body[i++] - '0');
        if (number > kMaximumFieldSize) return false;
    }
    return true;
}

// `body` is the text between '%' and the conversion character.
std::optional<Field> parseField(std::string_view body) {
    Field field;
    std::size_t i = 0;
    // Leading zeros are taken as flags here, so "05" becomes flag '0' and width 5.
    while (i < body.size() && std::string_view("-+ #0'").find(body[i]) != std::string_view::npos)
        field.flags += body[i++];
    // Called only when a digit follows, because readNumber() would otherwise turn a missing width
    // into 0.
    if (i < body.size() && body[i] >= '0' && body[i] <= '9' && !readNumber(body, i, field.width)) return std::nullopt;
    if (i < body.size() && body[i] == '.') {
        ++i;
        if (!readNumber(body, i, field.precision)) return std::nullopt;
    }
    // What is left must be a known length modifier. A '*' width ends up here and makes the
    // directive malformed. The view points into the caller's format string, which outlives the
    // field.
    field.length = body.substr(i);
    for (std::string_view known : {"", "hh", "h", "l", "ll", "q", "j", "z", "t", "L"}) {
        if (field.length == known) return field;
    }
    return std::nullopt;
}

// The C printf directive that formats one value as `field` asks, with the
// given length modifier and conversion.
std::string cDirective(const Field& field, std::string_view length, char conversion) {
    // `length` replaces the modifier in the field, because callers have already converted the
    // value. Flag '-', width 8 and precision 2 with "ll" and 'd' give "%-8.2lld".
    std::string directive = "%" + field.flags;
    if (field.width >= 0) directive += std::to_string(field.width);
    if (field.precision >= 0) {
        directive += '.';
        directive += std::to_string(field.precision);
    }
    directive += length;
    directive += conversion;
    return directive;
}

// The type of `value` must match the directive, which the compiler cannot check for a string built
// at run time.
template <class T>
std::string cFormat(const std::string& directive, T value) {
    char small[128];
    int size = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (size < 0) return {};
    if (static_cast<std::size_t>(size) < sizeof small) return std::string(small, static_cast<std::size_t>(size));
    // snprintf reports the length without the terminator, so from 128 characters on the text is
    // printed again into a string of exact size; the extra byte is the string's own terminator.
    std::string text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, directive.c_str(), value);
    return text;
}

// Width pads with spaces; precision (for %s) cuts the text, never inside a
// UTF-8 sequence.
std::string fitText(std::string text, const Field& field, bool usePrecision) {
    if (usePrecision && field.precision >= 0 && text.size() > static_cast<std::size_t>(field.precision)) {
        std::size_t cut = static_cast<std::size_t>(field.precision);
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    if (field.width > 0 && text.size() < static_cast<std::size_t>(field.width)) {
        std::string padding(static_cast<std::size_t>(field.width) - text.size(), ' ');
        text = field.leftAligned() ? text + padding : padding + text;
    }
    return text;
}

std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(pointer));
    return text;
}

// What "%@" prints for an argument of any kind.
std::string textOf(const Arg* arg) {
    if (arg == nullptr) return describeNull();
    // The typed describer knows more than the erased value (a float stays a float).
    if (arg->describe) return arg->describe(arg->pointer);
    switch (arg->kind) {
    case Kind::Text: return describeText(arg->text);
    case Kind::Pointer: return pointerText(arg->pointer);
    case Kind::Signed: return describeNumber(arg->i);
    case Kind::Unsigned: return describeNumber(arg->u);
    case Kind::Floating: return describeNumber(arg->d);
    // A described argument without a describer has nothing to show and prints as null.
    case Kind::Described: break;
    }
    return describeNull();
}

bool isNumber(const Arg* arg) {
    return arg != nullptr && (arg->kind == Kind::Signed || arg->kind == Kind::Unsigned || arg->kind == Kind::Floating);
}

// The argument's value as the 64 bits C would have received; a floating
// value is truncated toward zero and saturates instead of overflowing.
unsigned long long integerBits(const Arg& arg) {
    if (arg.kind == Kind::Signed) return static_cast<unsigned long long>(arg.i);
    if (arg.kind == Kind::Unsigned) return arg.u;
    // The range is tested before each cast, since converting an out-of-range floating value to an
    // integer is undefined. NaN gives 0, -2.7 gives the bits of -2, and values from 2^63 up to
    // 2^64 keep their unsigned meaning.
    long double value = std::trunc(arg.d);
    if (std::isnan(value)) return 0;
    if (value >= 0x1p64L) return std::numeric_limits<unsigned long long>::max();
    if (value >= 0) return static_cast<unsigned long long>(value);
    if (value < -0x1p63L) return static_cast<unsigned long long>(std::numeric_limits<long long>::min());
    return static_cast<unsigned long long>(static_cast<long long>(value));
}

// Narrows the bits to the type the length modifier names, as a C callee
// reading that type would see them.
template <class S>
void narrow(unsigned long long bits, long long& asSigned, unsigned long long& asUnsigned) {
    // With S as signed char, the bits of 255 give -1 signed and 255 unsigned, while 300 gives 44
    // for both.
    asSigned = static_cast<S>(bits);
    asUnsigned = static_cast<std::make_unsigned_t<S>>(bits);
}

std::string formatInteger(char conversion, const Field& field, const Arg& arg) {
    unsigned long long bits = integerBits(arg);
    long long asSigned = 0;
    unsigned long long asUnsigned = 0;
    std::string_view length = field.length;
    // No modifier means int, so "%d" with 5000000000 prints 705032704, the low 32 bits.
    if (length == "") narrow<int>(bits, asSigned, asUnsigned);
    else if (length == "hh") narrow<signed char>(bits, asSigned, asUnsigned);
    else if (length == "h") narrow<short>(bits, asSigned, asUnsigned);
    else if (length == "l") narrow<long>(bits, asSigned, asUnsigned);
    else if (length == "j") narrow<std::intmax_t>(bits, asSigned, asUnsigned);
    else if (length == "z") narrow<std::make_signed_t<std::size_t>>(bits, asSigned, asUnsigned);
    else if (length == "t") narrow<std::ptrdiff_t>(bits, asSigned, asUnsigned);
    else narrow<long long>(bits, asSigned, asUnsigned); // ll, q, L
    // Both results are already narrowed and held as long long, so the directive says "ll" whatever
    // modifier the format had.
    std::string directive = cDirective(field, "ll", conversion);
    if (conversion == 'd' || conversion == 'i') return cFormat(directive, asSigned);
    return cFormat(directive, asUnsigned);
}

// Reads `d` for integer arguments too, so whoever builds an Arg must fill it for every numeric
// kind.
std::string formatFloating(char conversion, const Field& field, const Arg& arg) {
    if (field.length == "L") return cFormat(cDirective(field, "L", conversion), arg.d);
    return cFormat(cDirective(field, "", conversion), static_cast<double>(arg.d));
}

// A break out of the switch means that the argument does not suit the conversion: "%5d" with the
// text "abc" prints its description padded to 5. A missing argument is a null pointer and prints
// as "(null)".
std::string convert(char conversion, const Field& field, const Arg* arg) {
    switch (conversionOf(conversion)) {
    case Conversion::Integer:
        if (isNumber(arg)) return formatInteger(conversion, field, *arg);
        break;
    case Conversion::Floating:
        if (isNumber(arg)) return formatFloating(conversion, field, *arg);
        break;
    case Conversion::Character:
        // Only the lowest byte is kept, so a character conversion yields exactly one byte before
        // padding.
        if (isNumber(arg) && arg->kind != Kind::Floating)
            return fitText(std::string(1, static_cast<char>(integerBits(*arg))), field, false);
        break;
    case Conversion::Text: return fitText(textOf(arg), field, true);
    case Conversion::Pointer:
    case Conversion::Object: break;
    }
    return fitText(textOf(arg), field, false);
}

// The shortest decimal text that reads back as `value`, laid out like
// "%.<maxDigits>g": positional unless the exponent is below -4 or reaches
// maxDigits.
template <class F>
std::string shortestText(F value, int maxDigits, F (*parse)(const char*, char**)) {
    // Handled first because NaN never equals its parsed copy and neither special value has an
    // exponent to look for below.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[128];
    int digits = 1;
    // Tries 1, 2, 3... significant digits until the text parses back to the same value. The last
    // count, maxDigits, is used without a test, so it must be large enough for type F.
    for (; digits < maxDigits; ++digits) {
        std::snprintf(text, sizeof text, "%.*Le", digits - 1, static_cast<long double>(value));
        if (parse(text, nullptr) == value) break;
    }
    std::snprintf(text, sizeof text, "%.*Le", digits - 1, static_cast<long double>(value));
    int exponent = std::atoi(std::strchr(text, 'e') + 1);
    if (exponent < -4 || exponent >= maxDigits) return text;
    // Digits after the point are the significant ones not used up before it. 1500 is found as
    // "1.5e+03": 2 - 1 - 3 is negative, so 0 decimals and "1500". 0.1 is "1e-01": 1 - 1 + 1 gives
    // one decimal.
    std::snprintf(text, sizeof text, "%.*Lf", std::max(digits - 1 - exponent, 0), static_cast<long double>(value));
    return text;
}

} // namespace

std::string describeText(std::string_view text) { return std::string(text); }

std::string describeNull() { return "(null)"; }

std::string describeNumber(long long v) { return std::to_string(v); }

std::string describeNumber(unsigned long long v) { return std::to_string(v); }

std::string describeNumber(long double v) {
    auto asDouble = static_cast<double>(v);
    // A value that is exactly a double is described as one; at long double precision the double
    // 0.1 would need many more digits. NaN is tested separately because it equals nothing, itself
    // included.
    if (static_cast<long double>(asDouble) == v || std::isnan(v)) return shortestText(asDouble, 17, &std::strtod);
    return shortestText(v, 21, &std::strtold);
}

// Parsed back as float, so 0.1f prints as "0.1" and not with the digits it gains when widened.
std::string describeNumber(float v) { return shortestText(v, 9, &std::strtof); }

std::string formatArgs(std::string_view format, const Arg* args, std::size_t count) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, percent - i));
        Directive directive = parseDirective(format, percent);
        // The loop advances only through this, so parseDirective() must return an end beyond the
        // percent sign.
        i = directive.end;
        std::optional<Field> field;
        // Cuts off the '%' and the conversion character: "%5.2f" at position 0 ends at 5, which
        // leaves "5.2".
        if (directive.valid) field = parseField(format.substr(percent + 1, directive.end - percent - 2));
        if (!field) {
            // A malformed directive is copied as it stands and uses up no argument, so later
            // directives keep theirs.
            out.append(format.substr(percent, directive.end - percent));
            continue;
        }
        if (directive.conversion == '%') {
            out += '%';
            continue;
        }
        // Running out of arguments is no error: the directive gets a null pointer instead of
        // reading past the array.
        const Arg* arg = next < count ? &args[next] : nullptr;
        ++next;
        out += convert(directive.conversion, *field, arg);
    }
    return out;
}

} // namespace foundation::format_detail
