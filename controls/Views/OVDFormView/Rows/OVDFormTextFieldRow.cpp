/*
 * Builds plain and secure text rows, each in two versions that differ only in the kind of
 * placeholder. The public factories leave title, type and text to make or makeSecure, then add the
 * placeholder. Only plain rows can start with text.
 */
#include "controls/Views/OVDFormView/Rows/OVDFormTextFieldRow.h"

namespace {

// Keeps missing text apart from empty text: none gives a row without a value, which data() leaves
// out, while "" gives a real value that appears under the row's title.
std::optional<OVDFormValue> textValue(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return OVDFormValue(*text);
}

} // namespace

OVDFormTextFieldRow::OVDFormTextFieldRow(std::string title, unsigned long type) : OVDFormRow(std::move(title), type) {}

std::shared_ptr<OVDFormTextFieldRow> OVDFormTextFieldRow::make(std::string title, std::optional<std::string> text) {
    auto row = std::make_shared<OVDFormTextFieldRow>(std::move(title), OVDFormRowTypeTextField);
    // Both values come from the same text, so a new row reports no changes.
    row->setInitialValue(textValue(text));
    row->setValue(textValue(text));
    return row;
}

std::shared_ptr<OVDFormTextFieldRow> OVDFormTextFieldRow::makeSecure(std::string title) {
    // Neither value is set, so a secure row is absent from the section's data until setValue gives
    // it one. With no initial value to compare against, hasChanges() is then true for whatever
    // value it holds, even an empty string.
    auto row = std::make_shared<OVDFormTextFieldRow>(std::move(title), OVDFormRowTypeSecureTextField);
    row->setSecureEntry(true);
    return row;
}

std::shared_ptr<OVDFormTextFieldRow> OVDFormTextFieldRow::textFieldRowWithTitle(std::string title,
                                                                                std::optional<std::string> placeholder,
                                                                                std::optional<std::string> text) {
    auto row = make(std::move(title), std::move(text));
    row->setPlaceholder(std::move(placeholder));
    return row;
}

std::shared_ptr<OVDFormTextFieldRow> OVDFormTextFieldRow::textFieldRowWithTitle(
    std::string title, std::optional<graphics::AttributedText> attributedPlaceholder, std::optional<std::string> text) {
    auto row = make(std::move(title), std::move(text));
    row->setAttributedPlaceholder(std::move(attributedPlaceholder));
    return row;
}

std::shared_ptr<OVDFormTextFieldRow>
OVDFormTextFieldRow::textFieldRowWithSecureInputTitle(std::string title, std::optional<std::string> placeholder) {
    auto row = makeSecure(std::move(title));
    row->setPlaceholder(std::move(placeholder));
    return row;
}

std::shared_ptr<OVDFormTextFieldRow>
OVDFormTextFieldRow::textFieldRowWithSecureInputTitle(std::string title,
                                                      std::optional<graphics::AttributedText> attributedPlaceholder) {
    auto row = makeSecure(std::move(title));
    row->setAttributedPlaceholder(std::move(attributedPlaceholder));
    return row;
}

std::optional<OVDFormPlaceholder> OVDFormTextFieldRow::placeholderValue() const {
    // Plain text wins when both kinds are set.
    if (placeholder_) return OVDFormPlaceholder(*placeholder_);
    if (attributedPlaceholder_) return OVDFormPlaceholder(*attributedPlaceholder_);
    return std::nullopt;
}
