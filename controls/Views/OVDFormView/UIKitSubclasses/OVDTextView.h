#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Text/TextView.h"
#include "Platform/UI/Text/TextViewDelegate.h"

#include <memory>
#include <optional>
#include <string>

// A text view with a placeholder: a grey label over the empty text that
// fades in (alpha 1) while there is no text and out (alpha 0) once there is,
// over 0.25 s. Rounded corners (6 points), its text inset by 5 points.
//
// The view is its own platform delegate, so that it sees every change of
// its text first; the delegate set with setDelegate (held weakly) hears
// every delegate call after it. Use create().
class OVDTextView : public ui::TextView, public ui::TextViewDelegate {
public:
    static constexpr double Inset = 5;
    static constexpr double FadeDuration = 0.25;

    static std::shared_ptr<OVDTextView> create();
    OVDTextView();

    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder);
    const std::optional<graphics::AttributedText>& attributedPlaceholder() const { return attributedPlaceholder_; }
    void setAttributedPlaceholder(std::optional<graphics::AttributedText> placeholder);
    const std::shared_ptr<ui::Label>& placeholderLabel() const { return placeholderLabel_; }

    // Fades the placeholder in, unless there is text.
    void showPlaceholderLabel();
    void hidePlaceholderLabel();

    // The platform's setters, then the placeholder shows exactly while the
    // text is empty.
    void setText(std::string text);
    void setAttributedText(graphics::AttributedText text);

    // The delegate that hears the view's delegate calls (the platform's
    // delegate stays the view itself).
    std::weak_ptr<ui::TextViewDelegate> passedDelegate() const { return passedDelegate_; }
    void setDelegate(std::weak_ptr<ui::TextViewDelegate> delegate) { passedDelegate_ = std::move(delegate); }

    // ---- ui::TextViewDelegate, passed on to the passed delegate
    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    void textViewDidBeginEditing(ui::TextView& textView) override;
    bool textViewShouldEndEditing(ui::TextView& textView) override;
    void textViewDidEndEditing(ui::TextView& textView) override;
    bool textViewShouldChangeTextInRange(ui::TextView& textView, ui::TextRange range,
                                         const std::string& replacement) override;
    // Updates the placeholder, then passes the call on.
    void textViewDidChange(ui::TextView& textView) override;

private:
    void setUp();
    void updatePlaceholder();
    void fadePlaceholder(double alpha);

    std::optional<std::string> placeholder_;
    std::optional<graphics::AttributedText> attributedPlaceholder_;
    std::shared_ptr<ui::Label> placeholderLabel_ = std::make_shared<ui::Label>();
    std::weak_ptr<ui::TextViewDelegate> passedDelegate_;
};
