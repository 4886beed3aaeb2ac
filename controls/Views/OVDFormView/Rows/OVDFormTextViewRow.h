#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "controls/Views/OVDFormView/Rows/OVDFormRow.h"

#include <memory>
#include <optional>
#include <string>

// A multi-line text row (type 3). Its value is plain or styled text as
// created, and plain text after the first edit.
class OVDFormTextViewRow : public OVDFormRow {
public:
    static std::shared_ptr<OVDFormTextViewRow>
    textViewRowWithTitle(std::string title, std::optional<std::string> placeholder, std::optional<std::string> text);
    static std::shared_ptr<OVDFormTextViewRow>
    textViewRowWithTitle(std::string title, std::optional<graphics::AttributedText> attributedPlaceholder,
                         std::optional<std::string> text);
    static std::shared_ptr<OVDFormTextViewRow> textViewRowWithTitle(std::string title,
                                                                    std::optional<std::string> placeholder,
                                                                    std::optional<graphics::AttributedText> text);
    static std::shared_ptr<OVDFormTextViewRow>
    textViewRowWithTitle(std::string title, std::optional<graphics::AttributedText> attributedPlaceholder,
                         std::optional<graphics::AttributedText> text);

    explicit OVDFormTextViewRow(std::string title);

    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder) { placeholder_ = std::move(placeholder); }
    const std::optional<graphics::AttributedText>& attributedPlaceholder() const { return attributedPlaceholder_; }
    void setAttributedPlaceholder(std::optional<graphics::AttributedText> placeholder) {
        attributedPlaceholder_ = std::move(placeholder);
    }
    // The plain placeholder when there is one, else the attributed one.
    std::optional<OVDFormPlaceholder> placeholderValue() const override;

    // The height the row's text (its plain characters; none counts as
    // empty) takes at `width` in the user's body font, not rounded.
    double heightOfRowConstrainedToWidth(double width) const;

private:
    static std::shared_ptr<OVDFormTextViewRow> make(std::string title, std::optional<OVDFormValue> text);

    std::optional<std::string> placeholder_;
    std::optional<graphics::AttributedText> attributedPlaceholder_;
};
