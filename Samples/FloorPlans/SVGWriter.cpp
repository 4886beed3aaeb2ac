/*
 * Builds an SVG document as text in three strings, the head, the CSS rules and the body, and joins
 * them only when the caller asks for the result. Rules may therefore be added after shapes and
 * still come out before them. Groups and elements join the body in call order, indented by a
 * shared depth count.
 */
#include "Samples/FloorPlans/SVGWriter.h"

#include <charconv>

namespace samples {

SVGWriter::SVGWriter(double width, double height, std::string_view title, std::string_view description) {
    head_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
            number(width) + "\" height=\"" + number(height) + "\">\n";
    head_ += "  <title>" + escaped(title) + "</title>\n";
    head_ += "  <description>" + escaped(description) + "</description>\n";
}

void SVGWriter::addClass(std::string_view name, const Attributes& declarations) {
    styles_ += "      .";
    styles_ += name;
    styles_ += " {";
    for (const auto& [property, value] : declarations) styles_ += " " + property + ": " + value + ";";
    styles_ += " }\n";
}

void SVGWriter::beginGroup(std::string_view identifier, std::string_view styleClass) {
    indent();
    body_ += "<g id=\"" + escaped(identifier) + "\"";
    if (!styleClass.empty()) body_ += " class=\"" + escaped(styleClass) + "\"";
    body_ += ">\n";
    ++depth_;
}

void SVGWriter::endGroup() {
    // Lowered before indenting, so that the closing tag lines up with its opening one.
    --depth_;
    indent();
    body_ += "</g>\n";
}

void SVGWriter::addElement(std::string_view name, const Attributes& attributes) {
    indent();
    body_ += "<";
    body_ += name;
    appendAttributes(attributes);
    body_ += "/>\n";
}

void SVGWriter::addTextElement(std::string_view name, const Attributes& attributes, std::string_view text) {
    indent();
    body_ += "<";
    body_ += name;
    appendAttributes(attributes);
    body_ += ">" + escaped(text) + "</";
    body_ += name;
    body_ += ">\n";
}

// Open groups are not closed here, so each beginGroup needs its endGroup first.
std::string SVGWriter::finish() {
    std::string text = head_;
    text += "  <defs>\n    <style type=\"text/css\">\n" + styles_ + "    </style>\n  </defs>\n";
    text += body_;
    text += "</svg>\n";
    return text;
}

// Without a precision, to_chars picks the shorter of plain and exponent form, so 100000 becomes
// "1e+05". The longest double takes 24 characters, which the buffer holds.
std::string SVGWriter::number(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Apostrophes pass unchanged, so attribute values must stand in double quotes, as appendAttributes
// writes them.
std::string SVGWriter::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void SVGWriter::indent() { body_.append(static_cast<std::size_t>(2 * depth_), ' '); }

void SVGWriter::appendAttributes(const Attributes& attributes) {
    for (const auto& [name, value] : attributes) body_ += " " + name + "=\"" + escaped(value) + "\"";
}

} // namespace samples
