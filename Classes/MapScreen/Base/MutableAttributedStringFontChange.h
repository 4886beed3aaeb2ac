#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"

// Re-fonts `text` in place: every run takes the family and size of `font`
// and keeps the traits of its own font, so bold stays bold and italic stays
// italic.
void ov_setFontFace(graphics::AttributedText& text, const graphics::Font& font);
