#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace graphics {

// An sRGB colour with straight (not premultiplied) alpha, components 0…1.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    static constexpr Color rgba(double red, double green, double blue, double alpha = 1) {
        return {red, green, blue, alpha};
    }
    static constexpr Color white(double level, double alpha = 1) { return {level, level, level, alpha}; }
    // "#RRGGBB", "#RRGGBBAA" or "#RGB", the '#' optional, either letter case;
    // nullopt for anything else.
    static std::optional<Color> fromHex(std::string_view text);

    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color yellow() { return {1, 1, 0, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color orange() { return {1, 0.5, 0, 1}; }
    static constexpr Color purple() { return {0.5, 0, 0.5, 1}; }
    static constexpr Color brown() { return {0.6, 0.4, 0.2, 1}; }

    // {r, g, b, a}
    constexpr std::array<double, 4> components() const { return {r, g, b, a}; }
    constexpr Color withAlpha(double newAlpha) const { return {r, g, b, newAlpha}; }

    // Equal when every component differs by at most 1/512 (less than half an 8-bit step).
    bool operator==(const Color& other) const;

    // "rgba(1, 0.5, 0, 1)"
    std::string description() const;
};

} // namespace graphics
