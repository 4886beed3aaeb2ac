/*
 * Ties the size of a sheet's content view to the sheet that holds it. The content controller is
 * looked up on the responder chain, and the sheet is that controller's parent. Layout then writes
 * one minimum height to both, while added subviews are announced to the content alone.
 */
#include "controls/Views/OVDBottomSheet/OVDView.h"

#include "Platform/UI/Controllers/ViewController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <limits>

OVDView::OVDView() : overrideMinimumHeight_(std::numeric_limits<double>::min()) {}

OVDView::OVDView(const graphics::Rect& frame) : ui::View(frame) {}

std::shared_ptr<OVDBottomSheetAbstractController> OVDView::viewController() const {
    for (std::shared_ptr<ui::Responder> responder = const_cast<OVDView*>(this)->sharedSelf<ui::Responder>(); responder;
         responder = responder->nextResponder()) {
        if (auto content = std::dynamic_pointer_cast<OVDBottomSheetAbstractController>(responder)) return content;
    }
    return nullptr;
}

void OVDView::didAddSubview(const ui::ViewPtr& subview) {
    ui::View::didAddSubview(subview);
    if (const auto content = viewController()) content->contentUpdated();
}

// A point in a gap between subviews counts as outside, so the touch can reach what lies behind the
// sheet.
bool OVDView::pointInside(graphics::Point point, const ui::Event* event) const {
    for (const auto& subview : subviews()) {
        if (subview->hitTest(subview->convertPointFromView(point, this), event)) return true;
    }
    return false;
}

void OVDView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto content = viewController();
    if (!content || subviews().empty()) return;
    const auto sheet = std::dynamic_pointer_cast<OVDBottomSheetViewController>(content->parentViewController());
    if (!sheet) return;
    double height = overrideMinimumHeight_;
    bool expandable = false;
    if (height <= 0) {
        height = frame().height();
        if (const auto host = sheet->parentViewController(); host && host->isViewLoaded())
            height += host->view()->safeAreaInsets().bottom;
        // The measured height is capped at 0.36 of the sheet's maximum. With a maximum of 800 the
        // cap is 288: a 300 high view over a 34 inset gives 334, so the minimum becomes 288 and
        // the content turns expandable.
        const double cap = 0.36 * sheet->maximumHeight();
        if (height > cap) {
            expandable = true;
            height = cap;
        } else if (height <= 0) {
            height = cap;
        }
    }
    if (content->isFixedSize()) height = content->fixedHeight();
    content->setMinimumHeight(height);
    sheet->setMinimumHeight(height);
    if (expandable) content->setIsExpandable(true);
}
