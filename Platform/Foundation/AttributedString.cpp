/*
 * Builds styled text by appending, recording a run only for styled pieces.
 */
#include "Platform/Foundation/AttributedString.h"

namespace foundation {

void AttributedString::append(std::string_view text) { string_.append(text); }

void AttributedString::append(std::string_view text, const Attributes& attributes) {
    if (text.empty()) return;
    std::size_t start = string_.size();
    string_.append(text);
    if (attributes.isPlain()) return;
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // Extends a touching run with equal attributes: bold "ab" then bold "cd" gives one run,
        // start 0, length 4.
        if (last.start + last.length == start && last.attributes == attributes) {
            last.length += text.size();
            return;
        }
    }
    runs_.push_back({start, text.size(), attributes});
}

} // namespace foundation
