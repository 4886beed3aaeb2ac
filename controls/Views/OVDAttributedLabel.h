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
// the delegate; taps elsewhere do nothing. Use create().
class OVDAttributedLabel : public ui::Label {
public:
    static std::shared_ptr<OVDAttributedLabel> create(const graphics::Rect& frame);

    std::weak_ptr<OVDAttributedLabelDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDAttributedLabelDelegate> delegate) { delegate_ = std::move(delegate); }
    // The URL of the link drawn at `point` (label coordinates), if any.
    std::optional<std::string> linkAtPoint(graphics::Point point) const;

    explicit OVDAttributedLabel(const graphics::Rect& frame);

private:
    void tapped(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer);

    std::weak_ptr<OVDAttributedLabelDelegate> delegate_;
};
