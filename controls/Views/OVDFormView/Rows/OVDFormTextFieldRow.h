/*
 * Adds placeholders and a secure-entry flag to the shared row state. The text lives in the base
 * class as the row's value, so edits go through setValue and leave the initial value as it was.
 */
#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "controls/Views/OVDFormView/Rows/OVDFormRow.h"

#include <memory>
#include <optional>
#include <string>

// A one-line text row: type 1, or type 2 (secure entry) from the secure
// constructors. Its value is the field's text.
class OVDFormTextFieldRow : public OVDFormRow {
public:
    // A bare std::nullopt as placeholder fits this overload and the attributed one equally well,
    // so the call would not compile; pass a typed empty optional instead.
    static std::shared_ptr<OVDFormTextFieldRow>
    textFieldRowWithTitle(std::string title, std::optional<std::string> placeholder, std::optional<std::string> text);
    static std::shared_ptr<OVDFormTextFieldRow>
    textFieldRowWithTitle(std::string title, std::optional<graphics::AttributedText> attributedPlaceholder,
                          std::optional<std::string> text);
    static std::shared_ptr<OVDFormTextFieldRow>
    textFieldRowWithSecureInputTitle(std::string title, std::optional<std::string> placeholder);
    static std::shared_ptr<OVDFormTextFieldRow>
    textFieldRowWithSecureInputTitle(std::string title, std::optional<graphics::AttributedText> attributedPlaceholder);

    // Public because std::make_shared needs it. It stores the type as given and leaves
    // secureEntry_ false, even for type 2; makeSecure sets both.
    OVDFormTextFieldRow(std::string title, unsigned long type);

    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder) { placeholder_ = std::move(placeholder); }
    const std::optional<graphics::AttributedText>& attributedPlaceholder() const { return attributedPlaceholder_; }
    // Does not clear the plain placeholder, which still takes precedence until it is set to none.
    void setAttributedPlaceholder(std::optional<graphics::AttributedText> placeholder) {
        attributedPlaceholder_ = std::move(placeholder);
    }
    // The plain placeholder when there is one, else the attributed one.
    std::optional<OVDFormPlaceholder> placeholderValue() const override;
    bool secureEntry() const { return secureEntry_; }
    // Changes the flag only: type() stays the same, and the data source picks the cell by type.
    void setSecureEntry(bool secure) { secureEntry_ = secure; }

private:
    static std::shared_ptr<OVDFormTextFieldRow> make(std::string title, std::optional<std::string> text);
    static std::shared_ptr<OVDFormTextFieldRow> makeSecure(std::string title);

    std::optional<std::string> placeholder_;
    std::optional<graphics::AttributedText> attributedPlaceholder_;
    bool secureEntry_ = false;
};
