/*
 * Turns SVG path data into a path in one pass. run() cuts the text at command letters and hands
 * each command's arguments to a read method, which parses them into numbers_ and appends to path_.
 * The methods depend on each other through the current point, the start of the subpath and the
 * last curve, so each one leaves these ready for the next command.
 */
#include "EmbeddedLibs/svgreader/SVGPathDataReader.h"

#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGNumbers.h"
#include "Platform/Foundation/Exception.h"

#include <string>

namespace {

// The exponent letter "e" is not in this list, so a number such as "1e2" is not cut in two.
constexpr std::string_view kCommandLetters = "MmLlCcVvHhAaSsQqTtZz";

bool isCommandLetter(char c) { return c != '\0' && kCommandLetters.find(c) != std::string_view::npos; }

[[noreturn]] void invalidCoordinate() {
    throw foundation::Exception(foundation::InvalidArgumentException, "invalid coord");
}

std::size_t skipWhitespace(std::string_view text, std::size_t position) {
    while (position < text.size() && OV_SVGIsWhitespace(text[position])) ++position;
    return position;
}

} // namespace

graphics::Path SVGPathDataReader::read(std::string_view data) { return SVGPathDataReader(data).run(); }

graphics::Path SVGPathDataReader::run() {
    std::size_t position = 0;
    for (;;) {
        position = skipWhitespace(data_, position);
        // Only the start of the data can fail the letter test: after a command, position stands at
        // the next command letter or at the end.
        if (position == data_.size() || !isCommandLetter(data_[position])) break;
        const char command = data_[position++];
        std::size_t end = position;
        while (end < data_.size() && !isCommandLetter(data_[end])) ++end;
        const std::string_view arguments = data_.substr(position, end - position);
        position = end;
        // In ASCII the lower-case letters follow all the upper-case ones, so one comparison finds
        // the relative form.
        const bool relative = command >= 'a';
        switch (command) {
        case 'Z':
        case 'z': readClose(); break;
        case 'M':
        case 'm': readMoveto(arguments, relative); break;
        case 'L':
        case 'l': readLineto(arguments, relative); break;
        case 'H':
        case 'h': readHorizontalLineto(arguments, relative); break;
        case 'V':
        case 'v': readVerticalLineto(arguments, relative); break;
        case 'C':
        case 'c': readCurveto(arguments, relative); break;
        case 'S':
        case 's': readSmoothCurveto(arguments, relative); break;
        // The current point and the last curve stay as they were, so a relative command that
        // follows starts from the point before the skipped one.
        default: SVGLog::note("unsupported command %@", std::string_view(&command, 1)); break;
        }
    }
    // A member is not moved implicitly on return; without std::move the whole path would be
    // copied.
    return std::move(path_);
}

// The result refers to numbers_, which the next call overwrites and pointAt() reads too.
const std::vector<float>& SVGPathDataReader::readArguments(std::string_view arguments, std::size_t groupSize) {
    numbers_.clear();
    std::size_t position = skipWhitespace(arguments, 0);
    while (position < arguments.size()) {
        const auto number = OV_SVGScanNumber(arguments, position);
        if (!number) invalidCoordinate();
        numbers_.push_back(*number);
        position = skipWhitespace(arguments, position);
        if (position < arguments.size() && arguments[position] == ',')
            position = skipWhitespace(arguments, position + 1);
    }
    // "L 1 2 3" leaves a remainder of 1 and throws before the command draws anything. No numbers
    // at all pass, and the command then does nothing.
    if (numbers_.size() % groupSize != 0) invalidCoordinate();
    return numbers_;
}

// Needs index + 1 within numbers_, which the group check in readArguments() ensures.
graphics::Point SVGPathDataReader::pointAt(std::size_t index, graphics::Point origin) const {
    return {origin.x + numbers_[index], origin.y + numbers_[index + 1]};
}

void SVGPathDataReader::readMoveto(std::string_view arguments, bool relative) {
    const auto& numbers = readArguments(arguments, 2);
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        const graphics::Point point = pointAt(i, relative ? current_ : graphics::Point{});
        // Only the first pair moves; the rest are lines. "m10 10 5 0" from the origin moves to
        // (10, 10), then draws to (15, 10).
        if (i == 0) {
            path_.moveTo(point);
            subpathStart_ = point;
        } else {
            path_.lineTo(point);
        }
        current_ = point;
    }
    // Forgets the last curve, so that a following S starts from the current point and not from an
    // outdated control point.
    if (!numbers.empty()) previousCurve_.reset();
}

void SVGPathDataReader::readLineto(std::string_view arguments, bool relative) {
    const auto& numbers = readArguments(arguments, 2);
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        current_ = pointAt(i, relative ? current_ : graphics::Point{});
        path_.lineTo(current_);
    }
    if (!numbers.empty()) previousCurve_.reset();
}

void SVGPathDataReader::readHorizontalLineto(std::string_view arguments, bool relative) {
    const auto& numbers = readArguments(arguments, 1);
    for (float x : numbers) {
        current_.x = relative ? current_.x + x : x;
        path_.lineTo(current_);
    }
    if (!numbers.empty()) previousCurve_.reset();
}

void SVGPathDataReader::readVerticalLineto(std::string_view arguments, bool relative) {
    const auto& numbers = readArguments(arguments, 1);
    for (float y : numbers) {
        current_.y = relative ? current_.y + y : y;
        path_.lineTo(current_);
    }
    if (!numbers.empty()) previousCurve_.reset();
}

void SVGPathDataReader::readCurveto(std::string_view arguments, bool relative) {
    const auto& numbers = readArguments(arguments, 6);
    for (std::size_t i = 0; i < numbers.size(); i += 6) {
        // All three points of a group are relative to the point where its curve starts, so
        // current_ changes only after the group.
        const graphics::Point origin = relative ? current_ : graphics::Point{};
        const SVGCurve curve{pointAt(i, origin), pointAt(i + 2, origin), pointAt(i + 4, origin)};
        path_.curveTo(curve.c1, curve.c2, curve.p);
        previousCurve_ = curve;
        current_ = curve.p;
    }
}

void SVGPathDataReader::readSmoothCurveto(std::string_view arguments, bool relative) {
    const auto& numbers = readArguments(arguments, 4);
    for (std::size_t i = 0; i < numbers.size(); i += 4) {
        const graphics::Point origin = relative ? current_ : graphics::Point{};
        // The first control point mirrors the previous c2 about the previous end: c2 (15, 15) and
        // end (15, 5) give (15, -5). With no previous curve, or a zero one, it is the current
        // point.
        const graphics::Point first = previousCurve_ && *previousCurve_ != OV_SVGCurveZero()
                                          ? graphics::Point{2 * previousCurve_->p.x - previousCurve_->c2.x,
                                                            2 * previousCurve_->p.y - previousCurve_->c2.y}
                                          : current_;
        const SVGCurve curve{first, pointAt(i, origin), pointAt(i + 2, origin)};
        path_.curveTo(curve.c1, curve.c2, curve.p);
        previousCurve_ = curve;
        current_ = curve.p;
    }
}

void SVGPathDataReader::readClose() {
    path_.closeSubpath();
    // Later relative commands count from the subpath's start: "M10 10 h5 z l0 5" ends at (10, 15).
    current_ = subpathStart_;
    previousCurve_.reset();
}
