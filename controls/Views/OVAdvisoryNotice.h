#pragma once

#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ui {
class Button;
class Label;
} // namespace ui

// A one-line banner across the top of the map: white text on the theme's
// primary colour, opaque so that the text reads over any floor plan, with a
// small white cross at its left that fades the banner out. Its owner sets the text, the alpha and the frame;
// the banner lays out its two subviews and never leaves its superview.
// A text too long to read on one line wraps onto a second.
//
// Main thread only.
class OVAdvisoryNotice : public ui::View {
public:
    static std::shared_ptr<OVAdvisoryNotice> create(const graphics::Rect& frame);
    ~OVAdvisoryNotice() override;

    // The text line: white, its font shrinking to fit the width down to a
    // size that stays readable; past that, two lines.
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    // The kit's "IconX" tinted white, with 15 points to tap around it.
    const std::shared_ptr<ui::Button>& dismissButton() const { return dismissButton_; }

    // The label's text.
    std::optional<std::string> text() const;
    void setText(std::optional<std::string> text);

    // Fades the banner out over 0.5 s, then clears the text (also a text set
    // meanwhile) and tells the owner; shown again meanwhile (its alpha set
    // above 0), it stays as shown. Sent by the button on touch up inside.
    void dismiss();
    // Run once a dismissal has faded the banner out and cleared its text
    // (once for taps that came during the fade), so that its owner can give
    // the band's room back.
    using DismissalHandler = std::function<void()>;
    void setDismissalHandler(DismissalHandler handler) { dismissalHandler_ = std::move(handler); }

    // The button at the left, centred vertically; the label from 2 points
    // right of it to 6 points before the right edge, full height. Sizes come
    // from the safe bounds, positions from the bounds' own origin. The label
    // takes a second line when one line would shrink its text below the
    // readable size.
    void layoutSubviews() override;

private:
    explicit OVAdvisoryNotice(const graphics::Rect& frame);
    void buildSubviews();

    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::Button> dismissButton_;
    DismissalHandler dismissalHandler_;
    bool dismissing_ = false;
};
