#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The notes of one read of a plan (what the reader passes over, data it
// cannot use), kept so that the log stays small whatever the plan holds:
// each kind of note is logged once, when first met, naming what met it;
// when the read ends, each kind met again gets one more line saying how
// many more times, naming the first few. A plan of a million unknown names
// writes a few lines, not a million.
//
// A read makes its notes the current ones of its thread while it runs (the
// reader and its elements note on that thread); SVGLog::note hands them
// here.
class SVGReadNotes {
public:
    // How many more details the closing line of a kind names, and how many
    // bytes of a detail (a name from the plan) any line shows.
    static constexpr std::size_t namedAgain = 8;
    static constexpr std::size_t detailBytes = 64;
    // Kinds kept apart in one read; notes of further kinds are counted
    // together.
    static constexpr std::size_t maximumKinds = 64;

    SVGReadNotes();
    ~SVGReadNotes();
    SVGReadNotes(const SVGReadNotes&) = delete;
    SVGReadNotes& operator=(const SVGReadNotes&) = delete;

    // The notes of the read running on this thread; nullptr outside a read.
    static SVGReadNotes* current();

    // A note of `kind`, a fixed text whose "%@" stands for `detail`.
    void note(std::string_view kind, std::string_view detail);
    // Logs the closing line of every kind met again, in the order the kinds
    // were first met; the notes start over.
    void finish();

    // `kind` with its "%@" replaced by `detail`, cut to detailBytes.
    static std::string text(std::string_view kind, std::string_view detail);

private:
    struct Kind {
        std::size_t order = 0;
        std::string first;
        std::size_t again = 0;
        // The first distinct details met again, and whether others came.
        std::vector<std::string> named;
        bool moreNamed = false;
    };

    static std::string closingLine(std::string_view kind, const Kind& notes);

    std::map<std::string, Kind, std::less<>> kinds_;
    std::size_t otherNotes_ = 0;
    SVGReadNotes* previous_;
};
