#pragma once

#include "EmbeddedLibs/svgreader/SVGCurve.h"
#include "Platform/Graphics/Path.h"

#include <optional>
#include <string_view>
#include <vector>

// Reads SVG path data ("d") into a path: the commands M, L, H, V, C, S and
// Z in absolute (upper case) and relative (lower case) form. A, Q and T are
// not supported: each logs "unsupported command %@" and its arguments are
// skipped. Numbers are single precision, apart by blanks, an optional single
// comma, or their own sign or point ("10-5", "0.5.5").
//
// Reading stops, keeping what was drawn, at a character that is no command
// letter where a command is due. Arguments that stop inside a coordinate
// pair or group, or that hold anything but numbers and separators, throw
// foundation::Exception with the reason "invalid coord".
class SVGPathDataReader {
public:
    static graphics::Path read(std::string_view data);

private:
    explicit SVGPathDataReader(std::string_view data) : data_(data) {}

    graphics::Path run();
    // The arguments of one command as numbers, in groups of `groupSize`.
    const std::vector<float>& readArguments(std::string_view arguments, std::size_t groupSize);
    graphics::Point pointAt(std::size_t index, graphics::Point origin) const;

    void readMoveto(std::string_view arguments, bool relative);
    void readLineto(std::string_view arguments, bool relative);
    void readHorizontalLineto(std::string_view arguments, bool relative);
    void readVerticalLineto(std::string_view arguments, bool relative);
    void readCurveto(std::string_view arguments, bool relative);
    void readSmoothCurveto(std::string_view arguments, bool relative);
    void readClose();

    std::string_view data_;
    graphics::Path path_;
    graphics::Point current_;
    graphics::Point subpathStart_;
    std::optional<SVGCurve> previousCurve_;
    std::vector<float> numbers_;
};
