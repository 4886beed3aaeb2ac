#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <string>

class OVDAttributedLabel;

// Hears the link taps of an OVDAttributedLabel.
class OVDAttributedLabelDelegate {
public:
    virtual ~OVDAttributedLabelDelegate() = default;
    virtual void attributedLabelDidSelectLinkWithURL(OVDAttributedLabel& label, const std::string& url) = 0;
};

// A label of attributed text whose links (the runs with a link attribute)
// can be tapped: a tap on a character of a link reports the link's URL to
// the delegate; taps elsewhere do nothing. While the label is enabled, links
// are drawn in its tint colour and underlined, whatever colour the text
// gives them, so that they read as links. Use create().
class OVDAttributedLabel : public ui::Label {
public:
    static std::shared_ptr<OVDAttributedLabel> create(const graphics::Rect& frame);

    std::weak_ptr<OVDAttributedLabelDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDAttributedLabelDelegate> delegate) { delegate_ = std::move(delegate); }
    // The URL of the link drawn at `point` (label coordinates), if any.
    std::optional<std::string> linkAtPoint(graphics::Point point) const;

    explicit OVDAttributedLabel(const graphics::Rect& frame);

    void tintColorDidChange() override;

protected:
    void styleDrawnRun(graphics::TextAttributes& attributes) const override;

private:
    void tapped(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer);

    std::weak_ptr<OVDAttributedLabelDelegate> delegate_;
};
