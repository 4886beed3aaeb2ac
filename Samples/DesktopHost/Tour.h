#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// One step of a screen tour.
struct TourStep {
    enum class Kind {
        Shot,
        TapPlacemark,
        TapText,
        TapAt,
        Drag,
        Hold,
        Type,
        Key,
        WaitStill,
        WaitText,
        WaitSeconds,
        Level
    };
    Kind kind = Kind::WaitStill;
    std::string text;            // the shot's name, the title, the text or the key's name
    std::vector<double> numbers; // window coordinates, then seconds
    int line = 0;                // 1-based line in the tour
};

// A scripted walk through the desktop host's screens, read from a text
// file, one step a line:
//
//   shot NAME                  a picture of the window, NAME.png
//   tap placemark TEXT         the marker of the placemark of that title
//   tap text TEXT              the topmost visible view showing exactly TEXT
//   tap at X Y                 a window point (0 to 10000 each)
//   drag X1 Y1 X2 Y2           one finger
//   hold X Y SECONDS           two fingers held still, 0 < SECONDS <= 10
//   type TEXT
//   key escape|return|backspace|d   (d: the host's directions to the kitchen)
//   wait still                 until nothing animates and nothing loads
//   wait text TEXT             until a visible view shows TEXT
//   wait seconds N             0 < N <= 60
//   level TEXT                 the floor of that name
//
// Words are separated by spaces or tabs; a word may be a double-quoted
// string with \" and \\ escapes. Numbers are decimals (120, -3.5). Blank
// lines and lines starting with '#' are skipped. The tour comes from
// outside: a shot's name is a plain file name (a-z, 0-9 and '-', see
// isShotName), never a path, and a tour that breaks any rule is refused
// whole, with the line and the reason.
class Tour {
public:
    static constexpr std::size_t MaximumLineLength = 1024;
    static constexpr std::size_t MaximumSteps = 10000;
    static constexpr double MaximumHoldSeconds = 10;
    static constexpr double MaximumWaitSeconds = 60;
    // Window points run from 0 to this.
    static constexpr double MaximumCoordinate = 10000;

    // The tour, or nullopt with "line N: <why>" in `error`.
    static std::optional<Tour> parse(std::string_view text, std::string* error);
    // The tour in `file`, or nullopt with the reason in `error` ("cannot
    // read <path>" when the file cannot be read).
    static std::optional<Tour> load(const std::filesystem::path& file, std::string* error);

    // 1 to 64 of a-z, 0-9 and '-', not starting with '-'.
    static bool isShotName(std::string_view name);

    const std::vector<TourStep>& steps() const { return steps_; }
    // The names of the shots, in order (each is taken once).
    std::vector<std::string> shots() const;

private:
    std::vector<TourStep> steps_;
};

} // namespace desktop
