#pragma once

#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>

class OVDBottomSheetAbstractController;

// The view a sheet content fills. It announces changes of its subviews,
// lets touches through where it has no subview, and in its layout pass
// derives the sheet's minimum height and expandability from its own height.
class OVDView : public ui::View {
public:
    // overrideMinimumHeight starts at the smallest positive double, which
    // counts as set.
    OVDView();
    // overrideMinimumHeight starts at 0, unset.
    explicit OVDView(const graphics::Rect& frame);

    // Above 0: taken as the sheet's minimum height.
    double overrideMinimumHeight() const { return overrideMinimumHeight_; }
    void setOverrideMinimumHeight(double height) { overrideMinimumHeight_ = height; }
    // The nearest sheet content on the responder chain, from the view itself.
    std::shared_ptr<OVDBottomSheetAbstractController> viewController() const;

    void didAddSubview(const ui::ViewPtr& subview) override;
    bool pointInside(graphics::Point point, const ui::Event* event) const override;
    void layoutSubviews() override;

private:
    double overrideMinimumHeight_ = 0;
};

using OVDViewPtr = std::shared_ptr<OVDView>;
