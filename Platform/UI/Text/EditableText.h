#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextAttributes.h"
#include "Platform/UI/Text/KeyInput.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

// The text of a text field or text view: attributed UTF-8 text edited a
// range at a time.
//
// A character here is what a user deletes with one key press: a base with
// its combining marks, variation selectors and skin-tone modifiers, emoji
// joined by zero-width joiners, or a flag (a pair of regional
// indicators). Bytes that are not valid UTF-8 count one each.
class EditableText {
public:
    explicit EditableText(const graphics::Font& font);

    const graphics::AttributedText& attributedText() const { return text_; }
    const std::string& string() const { return text_.string(); }
    bool empty() const { return text_.empty(); }

    // The input's font, colour and alignment: the attributes of a plain
    // string set and of typing at the start. Black, natural alignment.
    const graphics::TextAttributes& typingAttributes() const { return typing_; }
    // Each changes the typing attributes and every run alike.
    void setFont(const graphics::Font& font);
    void setColor(const graphics::Color& color);
    void setAlignment(graphics::TextAlignment alignment);

    // The string in the typing attributes.
    void setString(std::string_view string) { text_ = graphics::AttributedText(string, typing_); }
    void setAttributedText(graphics::AttributedText text) { text_ = std::move(text); }

    // The last character; {size, 0} for empty text.
    TextRange lastCharacterRange() const;
    std::size_t characterCount() const;
    // Replaces `range` (clamped to the text) with `replacement`, which takes
    // the attributes of the character before the range, or the typing
    // attributes at the start.
    void replaceRange(TextRange range, std::string_view replacement);

    // The offset where the character ending at `end` starts (0 at 0).
    static std::size_t characterStart(std::string_view text, std::size_t end);
    // `text` with `change` applied to the attributes of every run.
    static graphics::AttributedText restyled(const graphics::AttributedText& text,
                                             const std::function<void(graphics::TextAttributes&)>& change);

private:
    void restyle(const std::function<void(graphics::TextAttributes&)>& change);

    graphics::AttributedText text_;
    graphics::TextAttributes typing_;
};

} // namespace ui
