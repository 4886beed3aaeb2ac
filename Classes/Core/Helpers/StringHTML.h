#pragma once

#include "Platform/Foundation/AttributedString.h"

#include <string>

// Styled text of an HTML fragment (bold, italic, links). The reader runs on
// the main thread only: called elsewhere it logs a warning and returns the
// text unchanged, tags and all.
foundation::AttributedString attributedStringByConvertingHTML(const std::string& html);
// The characters of that styled text.
std::string stringByConvertingHTML(const std::string& html);
