#pragma once

#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Views/View.h"

#include <cfloat>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ui {

// How a stack view sizes its arranged views along its axis, in the
// platform's numbering.
enum class StackViewDistribution {
    // The views fill the stack; extra room goes to the view that hugs least,
    // a shortage is taken from the one that resists compression least.
    // Between equals the arranged index decides: the first view grows first
    // and shrinks last.
    Fill = 0,
    // The views fill the stack, all of one size.
    FillEqually,
    // The views fill the stack, in proportion to their intrinsic sizes.
    FillProportionally,
    // The views keep their sizes; the gaps between them are equal.
    EqualSpacing,
    // The views keep their sizes; their centres are equally far apart.
    EqualCentering,
};

// How a stack view places its arranged views across its axis, in the
// platform's numbering. Leading/Top and Trailing/Bottom are one value each;
// the baselines apply to horizontal stacks (a vertical stack fills).
enum class StackViewAlignment {
    Fill = 0,
    Leading = 1,
    Top = 1,
    FirstBaseline = 2,
    Center = 3,
    Trailing = 4,
    Bottom = 4,
    LastBaseline = 5,
};

// Custom spacing that falls back to the stack's spacing (what
// customSpacingAfterView answers when none is set); as the stack's own
// spacing, the default 0.
inline constexpr double StackViewSpacingUseDefault = FLT_MAX;
// The standard space between siblings (8 points).
inline constexpr double StackViewSpacingUseSystem = FLT_MIN;

// A row or column of arranged views laid out by constraints the stack view
// generates and owns (identified "UISV-…" as on the platform). Arranged
// views are subviews that stop translating their autoresizing masks; a
// hidden arranged view collapses to nothing along the axis and the spacing
// after it is dropped; shown again, it comes back (inside a view animation
// block the other views move with the block's animation). The stack view
// has no intrinsic size of its own: its size follows from its arranged
// views through the constraints, unless others constrain it.
//
// The views given to the constructor become subviews as soon as the stack
// view is shared: at its first use or when it joins a superview. The
// constraints follow changes in the next constraints pass (the start of a
// layout pass, updateConstraintsIfNeeded, systemLayoutSizeFittingSize).
//
// Create with std::make_shared. Main thread only.
class StackView : public View {
public:
    explicit StackView(std::vector<ViewPtr> views = {});

    const std::vector<ViewPtr>& arrangedSubviews() const;
    // Appends the view to the arranged views (adding it as the last subview
    // when it is not a subview); an arranged view moves to the end.
    void addArrangedSubview(const ViewPtr& view);
    // `index` up to the number of arranged views (counted without `view`);
    // beyond that throws foundation::Exception (InvalidArgumentException).
    void insertArrangedSubviewAt(const ViewPtr& view, std::size_t index);
    // The view leaves the arrangement but stays a subview (removeFromSuperview
    // takes it out of both). Nothing for a view that is not arranged.
    void removeArrangedSubview(const ViewPtr& view);

    // Horizontal by default.
    LayoutConstraintAxis axis() const { return axis_; }
    void setAxis(LayoutConstraintAxis axis);
    // Fill by default.
    StackViewDistribution distribution() const { return distribution_; }
    void setDistribution(StackViewDistribution distribution);
    // Fill by default.
    StackViewAlignment alignment() const { return alignment_; }
    void setAlignment(StackViewAlignment alignment);
    // Between neighbours (the least gap for the equal distributions); 0 by
    // default, StackViewSpacingUseSystem for the standard space.
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    // Spacing after one arranged view instead of `spacing`;
    // StackViewSpacingUseDefault goes back to `spacing`. Views that are not
    // arranged are ignored; a view taken out of the arrangement loses it.
    void setCustomSpacing(double spacing, const ViewPtr& afterView);
    double customSpacingAfterView(const ViewPtr& view) const;
    // Whether the views are arranged within the layout margins rather than
    // the bounds; false by default.
    bool isLayoutMarginsRelativeArrangement() const { return layoutMarginsRelativeArrangement_; }
    void setLayoutMarginsRelativeArrangement(bool relative);

    void updateConstraints() override;
    void layoutSubviews() override;
    void willMoveToSuperview(const ViewPtr& newSuperview) override;
    void willRemoveSubview(const ViewPtr& subview) override;

protected:
    void subviewHiddenDidChange(View& subview) override;
    void subviewIntrinsicContentSizeDidChange(View& subview) override;

private:
    // The arranged views given to the constructor become subviews here, once
    // the stack view is owned by a shared pointer.
    void attachArrangedSubviewsIfNeeded() const;
    bool isArranged(const View& view) const;
    void arrangementDidChange();
    void rebuildArrangement();
    std::vector<double> proportionalWeights() const;
    double spacingAfter(const View& view) const;

    std::vector<ViewPtr> arrangedSubviews_;
    std::unordered_set<const View*> arranged_;
    bool attached_ = false;
    // The constraints follow the arrangement in the next constraints pass
    // (updateConstraints), once however many changes came.
    bool needsRebuild_ = false;
    LayoutConstraintAxis axis_ = LayoutConstraintAxis::Horizontal;
    StackViewDistribution distribution_ = StackViewDistribution::Fill;
    StackViewAlignment alignment_ = StackViewAlignment::Fill;
    double spacing_ = 0;
    std::unordered_map<const View*, double> customSpacings_;
    bool layoutMarginsRelativeArrangement_ = false;

    std::vector<LayoutConstraintPtr> arrangement_;
    std::vector<LayoutGuidePtr> guides_;
    // The intrinsic sizes the proportional constraints were made from.
    std::vector<double> weights_;
};

} // namespace ui
