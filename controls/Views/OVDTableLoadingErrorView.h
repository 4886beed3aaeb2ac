#pragma once

#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Controls/OVDButton.h"

#include <memory>
#include <string>

// What a table shows when loading failed: the message and a "Retry" button
// in a vertical stack. The owner adds its own action to the button. The
// button is 0.344 of the superview's width.
class OVDTableLoadingErrorView : public ui::StackView {
public:
    // Use create().
    OVDTableLoadingErrorView();
    static std::shared_ptr<OVDTableLoadingErrorView> create();
    // With `message` in the message label.
    static std::shared_ptr<OVDTableLoadingErrorView> create(const std::string& message);

    std::shared_ptr<ui::Label> messageLabel() const { return messageLabel_.lock(); }
    OVDButtonPtr retryButton() const { return retryButton_.lock(); }
    const ui::LayoutConstraintPtr& retryWidthRatioConstraint() const { return retryWidthRatioConstraint_; }

    void didMoveToSuperview() override;

private:
    void setupArrangedViews();
    void positionViews();

    std::weak_ptr<ui::Label> messageLabel_;
    std::weak_ptr<OVDButton> retryButton_;
    ui::LayoutConstraintPtr retryWidthRatioConstraint_;
};
