// libFuzzer target for the desktop host's screen tours (desktop::Tour): any
// text is a tour or is refused with its line and reason; an accepted tour
// keeps the limits (its step count, shot names that are plain file names
// taken once, bounded durations), and written back, one step a line, reads
// as the same steps.

#include "Samples/DesktopHost/Tour.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <charconv>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

using desktop::Tour;
using desktop::TourStep;
using fuzzing::check;

namespace {

// By TourStep::Kind: how each kind of step is written, and its numbers.
constexpr const char* kWritten[] = {"shot", "tap placemark", "tap text",   "tap at",    "drag",         "hold",
                                    "type", "key",           "wait still", "wait text", "wait seconds", "level"};
constexpr std::size_t kNumbers[] = {0, 0, 0, 2, 4, 3, 0, 0, 0, 0, 1, 0};

std::string word(const std::string& text) {
    if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string number(double value) {
    char digits[400];
    const auto [end, failure] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    check(failure == std::errc(), "a number is finite");
    return std::string(digits, end);
}

std::string lineOf(const TourStep& step) {
    const auto kind = static_cast<std::size_t>(step.kind);
    std::string line = kWritten[kind];
    if (kNumbers[kind] == 0 && step.kind != TourStep::Kind::WaitStill) line += ' ' + word(step.text);
    for (const double value : step.numbers) line += ' ' + number(value);
    return line;
}

void checkLimits(const TourStep& step) {
    check(step.numbers.size() == kNumbers[static_cast<std::size_t>(step.kind)], "a step has its numbers");
    if (step.kind == TourStep::Kind::Hold)
        check(step.numbers[2] > 0 && step.numbers[2] <= Tour::MaximumHoldSeconds, "a hold is bounded");
    if (step.kind == TourStep::Kind::WaitSeconds)
        check(step.numbers[0] > 0 && step.numbers[0] <= Tour::MaximumWaitSeconds, "a wait is bounded");
    if (step.kind == TourStep::Kind::Shot) check(Tour::isShotName(step.text), "a shot's name is a plain file name");
}

} // namespace

ORVANE_FUZZ_TARGET(Tour) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto tour = Tour::parse(text, &error);
    if (!tour) {
        check(error.starts_with("line ") && error.find(": ") != std::string::npos, "a refusal names line and reason");
        return 0;
    }
    check(tour->steps().size() <= Tour::MaximumSteps, "a tour keeps the step limit");
    std::set<std::string> shots;
    std::string written;
    bool writable = true;
    int line = 0;
    for (const TourStep& step : tour->steps()) {
        check(step.line > line, "steps keep the order of their lines");
        line = step.line;
        checkLimits(step);
        if (step.kind == TourStep::Kind::Shot) check(shots.insert(step.text).second, "a shot is taken once");
        const std::string stepLine = lineOf(step);
        writable = writable && stepLine.size() <= Tour::MaximumLineLength;
        written += stepLine + '\n';
    }
    check(tour->shots().size() == shots.size(), "every shot is listed");
    if (!writable) return 0;
    const auto again = Tour::parse(written, &error);
    check(again && again->steps().size() == tour->steps().size(), "a tour written back reads again");
    for (std::size_t i = 0; i < tour->steps().size(); ++i) {
        const TourStep& before = tour->steps()[i];
        const TourStep& after = again->steps()[i];
        check(after.kind == before.kind && after.text == before.text && after.numbers == before.numbers &&
                  after.line == int(i) + 1,
              "a tour written back reads as the same steps");
    }
    return 0;
}
