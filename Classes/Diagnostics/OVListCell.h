#pragma once

#include "EmbeddedLibs/LYPageLayout/LYListCell.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The row of the diagnostics pages: the list row in 15-point type, with an
// optional disclosure arrow at the trailing edge and an optional warning
// (a red stripe along the leading edge and a red tint). Mirrored in a
// right-to-left layout.
class OVListCell : public LYListCell {
public:
    static constexpr graphics::Color WarningColor = graphics::Color::rgba(253 / 255.0, 78 / 255.0, 30 / 255.0, 1);
    static constexpr double WarningStripeWidth = 4;

    explicit OVListCell(const graphics::Rect& frame);

    const std::shared_ptr<ui::ImageView>& rightAccessoryView() const { return rightAccessoryView_; }
    const ui::ViewPtr& warningView() const { return warningView_; }
    bool showActionIndicator() const { return showActionIndicator_; }
    // Read at the next layout pass.
    void setShowActionIndicator(bool shows) { showActionIndicator_ = shows; }
    bool showWarningView() const { return showWarningView_; }
    // Lays out again and tints the background at once.
    void setShowWarningView(bool shows);

    void layoutSubviews() override;

protected:
    void reloadColor() override;
    double detailRightEdge(const graphics::Rect& safe) const override;

private:
    void layoutAccessory(const graphics::Rect& safe);

    std::shared_ptr<ui::ImageView> rightAccessoryView_;
    ui::ViewPtr warningView_;
    bool showActionIndicator_ = false;
    bool showWarningView_ = false;
};
