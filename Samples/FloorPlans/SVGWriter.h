#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace samples {

// Writes SVG text as the editor service serves floor plans: an svg element
// with the plan's size, a title and description, a definitions element
// holding the CSS classes, then groups of shapes.
class SVGWriter {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    SVGWriter(double width, double height, std::string_view title, std::string_view description);

    // Adds one CSS class rule (".name { ... }" with its declarations).
    void addClass(std::string_view name, const Attributes& declarations);

    // Opens a group; `styleClass` empty for none.
    void beginGroup(std::string_view identifier, std::string_view styleClass);
    void endGroup();
    // An empty element (<rect .../>) or one with text (<text ...>label</text>).
    void addElement(std::string_view name, const Attributes& attributes);
    void addTextElement(std::string_view name, const Attributes& attributes, std::string_view text);

    // The whole document.
    std::string finish();

    // The shortest text that reads back as the number ("12.5", "400").
    static std::string number(double value);
    // Text with &, <, > and " escaped.
    static std::string escaped(std::string_view text);

private:
    void indent();
    void appendAttributes(const Attributes& attributes);

    std::string head_;
    std::string styles_;
    std::string body_;
    int depth_ = 1;
};

} // namespace samples
