/*
 * Cuts text at a marker and returns copies, which outlive the viewed text.
 */
#include "EmbeddedLibs/Socket.IO/SIOSubstringHelpers.h"

std::optional<std::string> sio_substringFromString(std::string_view text, std::string_view marker) {
    auto position = text.find(marker);
    if (position == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(position));
}

std::string sio_substringToString(std::string_view text, std::string_view marker) {
    // A missing marker gives npos, which substr() clamps to the whole text.
    return std::string(text.substr(0, text.find(marker)));
}

std::string sio_substringToLastOccuranceOfString(std::string_view text, std::string_view marker) {
    auto position = text.rfind(marker);
    if (position == std::string_view::npos) return std::string(text);
    // Keeps one character of the marker: "{a}x" cut at "}" gives "{a}".
    return std::string(text.substr(0, position + 1));
}

void NSStringSIOCategoriesInclude() {}
