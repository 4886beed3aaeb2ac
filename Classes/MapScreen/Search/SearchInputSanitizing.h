#pragma once

#include <optional>
#include <string>

// The search bar's text as the sheet searches for it, on each keystroke and
// on a retry alike: every "(" and ")" removed and every " -" (blank, hyphen)
// made "-"; nothing trimmed. None when no character but white space and line
// breaks is left.
std::optional<std::string> sanitizeSearchInput(const std::string& text);
