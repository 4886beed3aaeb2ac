#pragma once

#include <cstddef>
#include <string>

namespace ui {

// A stretch of edited text, in bytes of its UTF-8 string (a range always
// starts and ends on character boundaries).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    bool operator==(const TextRange&) const = default;
};

// Keyboard traits of a text input, in the platform's numbering.
enum class KeyboardType {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
    Twitter = 9,
    WebSearch = 10,
    ASCIICapableNumberPad = 11,
};

enum class ReturnKeyType {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Yahoo = 8,
    Done = 9,
    EmergencyCall = 10,
    Continue = 11,
};

enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };

enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };

// A responder that takes typing. While the first responder of a window is
// one, the window's keyboard is up (see Keyboard). Typing reaches the
// input with insertText (the return key is "\n") and deleteBackward.
// The input's keyboard traits are kept only: the keyboard stand-in has one
// layout.
class KeyInput {
public:
    virtual ~KeyInput() = default;

    virtual bool hasText() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;

    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    // Sentences by default.
    TextAutocapitalizationType autocapitalizationType() const { return autocapitalizationType_; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { autocapitalizationType_ = type; }
    TextAutocorrectionType autocorrectionType() const { return autocorrectionType_; }
    void setAutocorrectionType(TextAutocorrectionType type) { autocorrectionType_ = type; }

private:
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    TextAutocapitalizationType autocapitalizationType_ = TextAutocapitalizationType::Sentences;
    TextAutocorrectionType autocorrectionType_ = TextAutocorrectionType::Default;
};

} // namespace ui
