#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"
#include "controls/Views/OVIntroPageView/OVDIntroPage.h"
#include "controls/Views/OVIntroPageView/OVDIntroPageViewDelegate.h"

#include <memory>
#include <vector>

// Shows one intro page on white: a vertical stack, within the layout
// margins, of a spacer, the picture, the text, the button and a second
// spacer, centred and evenly spread 24 points apart at least: the picture,
// the text and the button a quarter, a half and three quarters down. A page
// without a button hides it and puts a placeholder view at the end of the
// stack instead; the picture and text stay where they are and the button's
// place is left empty. Laid out by constraints: whoever holds the view constrains
// it. Use introPageViewWithPage() or create().
class OVDIntroPageView : public ui::View {
public:
    static constexpr double Spacing = 24;
    static constexpr double ButtonCornerRadius = 4;

    static std::shared_ptr<OVDIntroPageView> introPageViewWithPage(std::shared_ptr<OVDIntroPage> page);
    static std::shared_ptr<OVDIntroPageView> introPageViewWithPage(std::shared_ptr<OVDIntroPage> page,
                                                                   std::weak_ptr<OVDIntroPageViewDelegate> delegate);
    // The view with its parts in place and no page.
    static std::shared_ptr<OVDIntroPageView> create(const graphics::Rect& frame);
    explicit OVDIntroPageView(const graphics::Rect& frame = {});

    const std::shared_ptr<ui::StackView>& stackView() const { return stackView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::Button>& button() const { return button_; }
    const ui::ViewPtr& placeholderView() const { return placeholderView_; }
    // Made anew on every read: the stack's edges on the layout margins.
    std::vector<ui::LayoutConstraintPtr> stackViewConstraints();
    // Made anew on every read: the button as wide as the label.
    ui::LayoutConstraintPtr buttonWidthConstraint();

    const std::shared_ptr<OVDIntroPage>& introPage() const { return introPage_; }
    void setIntroPage(std::shared_ptr<OVDIntroPage> page);
    std::weak_ptr<OVDIntroPageViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDIntroPageViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The button's action: tells the delegate, if any.
    void buttonTapped();

private:
    void setUp();

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::Button> button_;
    ui::ViewPtr placeholderView_;
    std::shared_ptr<ui::StackView> stackView_;
    std::shared_ptr<OVDIntroPage> introPage_;
    std::weak_ptr<OVDIntroPageViewDelegate> delegate_;
};
