/*
 * Builds a form row for multi-line text and measures how tall that text is. The four factories
 * wrap their optional text as an optional form value and pass it through make, which stores it as
 * both the initial and the current value. Each factory then sets one kind of placeholder. The
 * height is worked out afresh on each call from the value the row holds at that moment.
 */
#include "controls/Views/OVDFormView/Rows/OVDFormTextViewRow.h"

#include "Platform/UI/Text/FontMetrics.h"

#include <limits>

namespace {

// Keeps missing text apart from empty text: std::nullopt stays std::nullopt, while an empty string
// becomes a value holding "". T picks the variant's alternative, so styled text arrives as styled
// text.
template <class T>
std::optional<OVDFormValue> optionalValue(const std::optional<T>& text) {
    if (!text) return std::nullopt;
    return OVDFormValue(*text);
}

} // namespace

OVDFormTextViewRow::OVDFormTextViewRow(std::string title) : OVDFormRow(std::move(title), OVDFormRowTypeTextView) {}

std::shared_ptr<OVDFormTextViewRow> OVDFormTextViewRow::make(std::string title, std::optional<OVDFormValue> text) {
    auto row = std::make_shared<OVDFormTextViewRow>(std::move(title));
    // Must come before the next line, which moves from text; in the other order the initial value
    // would be taken from a moved-from optional.
    row->setInitialValue(text);
    row->setValue(std::move(text));
    return row;
}

std::shared_ptr<OVDFormTextViewRow> OVDFormTextViewRow::textViewRowWithTitle(std::string title,
                                                                             std::optional<std::string> placeholder,
                                                                             std::optional<std::string> text) {
    auto row = make(std::move(title), optionalValue(text));
    row->setPlaceholder(std::move(placeholder));
    return row;
}

std::shared_ptr<OVDFormTextViewRow> OVDFormTextViewRow::textViewRowWithTitle(
    std::string title, std::optional<graphics::AttributedText> attributedPlaceholder, std::optional<std::string> text) {
    auto row = make(std::move(title), optionalValue(text));
    row->setAttributedPlaceholder(std::move(attributedPlaceholder));
    return row;
}

std::shared_ptr<OVDFormTextViewRow>
OVDFormTextViewRow::textViewRowWithTitle(std::string title, std::optional<std::string> placeholder,
                                         std::optional<graphics::AttributedText> text) {
    auto row = make(std::move(title), optionalValue(text));
    row->setPlaceholder(std::move(placeholder));
    return row;
}

std::shared_ptr<OVDFormTextViewRow>
OVDFormTextViewRow::textViewRowWithTitle(std::string title,
                                         std::optional<graphics::AttributedText> attributedPlaceholder,
                                         std::optional<graphics::AttributedText> text) {
    auto row = make(std::move(title), optionalValue(text));
    row->setAttributedPlaceholder(std::move(attributedPlaceholder));
    return row;
}

std::optional<OVDFormPlaceholder> OVDFormTextViewRow::placeholderValue() const {
    // Both placeholders can be set, because neither setter clears the other. The plain one then
    // wins, so an attributed placeholder shows through only while placeholder_ is std::nullopt.
    if (placeholder_) return OVDFormPlaceholder(*placeholder_);
    if (attributedPlaceholder_) return OVDFormPlaceholder(*attributedPlaceholder_);
    return std::nullopt;
}

double OVDFormTextViewRow::heightOfRowConstrainedToWidth(double width) const {
    std::string text;
    if (const auto current = value()) {
        // A value of another kind, such as a bool or an index, matches neither branch and is
        // measured as empty text.
        if (const auto* plain = std::get_if<std::string>(&*current)) text = *plain;
        else if (const auto* styled = std::get_if<graphics::AttributedText>(&*current)) text = styled->string();
    }
    graphics::TextAttributes attributes;
    attributes.font = ui::preferredFontForTextStyle(graphics::FontTextStyle::Body);
    const graphics::AttributedText measured(text, attributes);
    // The practically unlimited height leaves the width as the only constraint, so long text wraps
    // and counts in full.
    return measured.boundingRect({width, std::numeric_limits<double>::max()}).height();
}
