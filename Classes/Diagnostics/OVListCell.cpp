/*
 * Lays out and colours one row of the diagnostics pages. A layout pass places the arrow first, so
 * that detailRightEdge() can measure from its frame, then runs the base layout and sets the
 * warning stripe. All of this is done from left to right, and a right-to-left row is mirrored as a
 * whole at the end. The background follows from selection, highlight and the warning flag.
 */
#include "Classes/Diagnostics/OVListCell.h"

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "controls/Categories/ImageTinting.h"
#include "controls/Categories/ViewRightToLeft.h"
#include "controls/Categories/ViewSafeAreaInsets.h"
#include "controls/Helpers/OVDResources.h"

#include <cmath>

namespace {

constexpr double kMargin = 10;
constexpr double kFontSize = 15;
constexpr graphics::Color kArrowColor = graphics::Color::white(0.7);
constexpr graphics::Color kPressedColor = graphics::Color::white(0, 0.1);

// The disclosure arrow, in a light grey, pointing the way the row reads.
graphics::ImagePtr arrowImage() {
    const auto image = OVDResources::imageNamed("TableArrow");
    // Null when the resource is missing; the row then shows no arrow.
    return image ? OVImageFlippedForRightToLeftLayoutDirection(*tintWithColor(*image, kArrowColor)) : nullptr;
}

} // namespace

OVListCell::OVListCell(const graphics::Rect& frame)
    : LYListCell(frame), rightAccessoryView_(std::make_shared<ui::ImageView>()),
      warningView_(std::make_shared<ui::View>()) {
    titleLabel()->setFont(graphics::Font::systemFont(kFontSize));
    detailLabel()->setFont(graphics::Font::systemFont(kFontSize));
    contentView()->addSubview(rightAccessoryView_);
    warningView_->setBackgroundColor(WarningColor);
    contentView()->addSubview(warningView_);
    // Called from the constructor, this runs the version in this class even for a derived cell.
    reloadColor();
}

void OVListCell::setShowWarningView(bool shows) {
    showWarningView_ = shows;
    setNeedsLayout();
    reloadColor();
}

void OVListCell::reloadColor() {
    // Being pressed or selected takes precedence over the warning tint; the stripe stays visible.
    if (isSelected() || isHighlighted()) setBackgroundColor(kPressedColor);
    else setBackgroundColor(showWarningView_ ? WarningColor.withAlpha(0.1) : graphics::Color::white());
}

void OVListCell::layoutSubviews() {
    const graphics::Rect safe = safeBounds(*this);
    const bool rightToLeft = OVIsRightToLeft(*this);
    layoutAccessory(safe);
    LYListCell::layoutSubviews();
    warningView_->setFrame(showWarningView_ ? graphics::Rect{0, 0, WarningStripeWidth, safe.height()}
                                            : graphics::Rect{});
    if (!rightToLeft) return detailLabel()->setTextAlignment(graphics::TextAlignment::Right);
    // Has to come after every frame is set, or a view placed later would stay on the unmirrored
    // side.
    OVFlipSubviewsRightToLeft(*contentView());
    // The mirrored detail keeps to its far side, away from the title.
    detailLabel()->setTextAlignment(graphics::TextAlignment::Left);
}

void OVListCell::layoutAccessory(const graphics::Rect& safe) {
    if (!showActionIndicator_) {
        // Clears what an earlier layout may have left when the cell showed an arrow.
        rightAccessoryView_->setImage(nullptr);
        rightAccessoryView_->setFrame({});
        return;
    }
    rightAccessoryView_->setImage(arrowImage());
    rightAccessoryView_->sizeToFit();
    const graphics::Size size = rightAccessoryView_->frame().size;
    // In a safe area of 320 by 44 from the origin, an arrow of 8 by 13 goes to x = 320 - 8 - 10 =
    // 302 and y = 16, rounded from 15.5 to a whole point.
    rightAccessoryView_->setFrame({safe.maxX() - size.width - kMargin,
                                   safe.minY() + std::round((safe.height() - size.height) / 2), size.width,
                                   size.height});
}

double OVListCell::detailRightEdge(const graphics::Rect& safe) const {
    if (!showActionIndicator_) return LYListCell::detailRightEdge(safe);
    // Keeps the same margin before the arrow: with the arrow at 302 the detail ends at 292.
    return rightAccessoryView_->frame().minX() - kMargin;
}
