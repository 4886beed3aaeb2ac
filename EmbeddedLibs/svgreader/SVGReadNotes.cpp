/*
 * Logs the first note of a kind at once and only counts the repeats, which finish turns into one
 * closing line per kind. Objects chain through a thread-local pointer: the constructor puts the
 * new one in front and the destructor restores the one before, so nested reads on a thread must
 * end in reverse order. The destructor logs nothing, so finish has to be called before it or the
 * counts are lost.
 */
#include "EmbeddedLibs/svgreader/SVGReadNotes.h"

#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <utility>

namespace {

thread_local SVGReadNotes* currentNotes = nullptr;

const std::string_view kDetail = "%@";

// At most SVGReadNotes::detailBytes bytes, cut before a UTF-8 sequence
// that would not fit whole.
std::string shortened(std::string_view detail) {
    if (detail.size() <= SVGReadNotes::detailBytes) return std::string(detail);
    // detail[end] is the first byte left out; while it continues a character, the cut moves back.
    // With a two-byte character at bytes 63 and 64, end goes from 64 to 63 and the whole character
    // is dropped.
    std::size_t end = SVGReadNotes::detailBytes;
    while (end > 0 && (static_cast<unsigned char>(detail[end]) & 0xC0) == 0x80) --end;
    return std::string(detail.substr(0, end)) + "…";
}

// What a kind is called in its closing line: its text before the detail.
std::string_view labelOf(std::string_view kind) {
    std::string_view label = kind.substr(0, kind.find(kDetail));
    while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.remove_suffix(1);
    return label;
}

std::string times(std::size_t count) {
    return foundation::stringWithFormat("%lu more time%@", static_cast<unsigned long>(count), count == 1 ? "" : "s");
}

} // namespace

SVGReadNotes::SVGReadNotes() : previous_(currentNotes) { currentNotes = this; }

SVGReadNotes::~SVGReadNotes() { currentNotes = previous_; }

SVGReadNotes* SVGReadNotes::current() { return currentNotes; }

std::string SVGReadNotes::text(std::string_view kind, std::string_view detail) {
    std::string text(kind);
    if (const auto at = text.find(kDetail); at != std::string::npos)
        text.replace(at, kDetail.size(), shortened(detail));
    return text;
}

void SVGReadNotes::note(std::string_view kind, std::string_view detail) {
    if (const auto known = kinds_.find(kind); known != kinds_.end()) {
        Kind& notes = known->second;
        ++notes.again;
        // The repeat is counted already; a detail that is empty or was named before just adds no
        // name.
        if (detail.empty() || detail == notes.first || std::ranges::find(notes.named, detail) != notes.named.end())
            return;
        if (notes.named.size() < namedAgain) notes.named.emplace_back(detail);
        else notes.moreNamed = true;
        return;
    }
    if (kinds_.size() >= maximumKinds) {
        ++otherNotes_;
        return;
    }
    Kind& notes = kinds_[std::string(kind)];
    // The new kind is in the map by now, so orders start at 1.
    notes.order = kinds_.size();
    notes.first = std::string(detail);
    SVGLog::logNow(text(kind, detail));
}

void SVGReadNotes::finish() {
    // Holds pointers into kinds_, which therefore must not change before the clear below.
    std::vector<std::pair<const std::string*, const Kind*>> again;
    for (const auto& [kind, notes] : kinds_)
        if (notes.again > 0) again.emplace_back(&kind, &notes);
    std::ranges::sort(again, {}, [](const auto& entry) { return entry.second->order; });
    for (const auto& [kind, notes] : again) SVGLog::logNow(closingLine(*kind, *notes));
    if (otherNotes_ > 0)
        SVGLog::logNow(foundation::stringWithFormat("%lu more notes of other kinds in this plan.",
                                                    static_cast<unsigned long>(otherNotes_)));
    kinds_.clear();
    otherNotes_ = 0;
}

std::string SVGReadNotes::closingLine(std::string_view kind, const Kind& notes) {
    // A kind "Skipped: %@" met four times gives "Skipped: 3 more times in this plan".
    std::string line = std::string(labelOf(kind)) + ": " + times(notes.again) + " in this plan";
    if (!notes.named.empty()) {
        line += " (";
        for (std::size_t i = 0; i < notes.named.size(); ++i) line += (i ? ", " : "") + shortened(notes.named[i]);
        line += notes.moreNamed ? ", …)" : ")";
    }
    return line + ".";
}
