#pragma once

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenityItem.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRoundView.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchTitledRoundViewDelegate.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// An amenity shortcut: the item's icon in a 55-point circle with its title
// centred under it in up to three lines. The circle shows a grey highlight
// while touched, and a recognised tap anywhere on the view goes to the
// delegate. A padding item's view keeps its place but is invisible and
// takes no touches. Built once per item; use create(). Main thread only.
class OVDSheetSearchTitledRoundView : public ui::View {
public:
    static constexpr double CircleRadius = 27.5;
    static constexpr double TitleSpacing = 10;
    static constexpr double TitleMaximumWidth = 70;
    static constexpr int TitleMaximumLines = 3;

    static std::shared_ptr<OVDSheetSearchTitledRoundView> create(const OVDSheetSearchAmenityItem& item);
    OVDSheetSearchTitledRoundView();

    std::shared_ptr<OVDSheetSearchRoundView> roundedView() const { return roundedView_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::weak_ptr<OVDSheetSearchTitledRoundViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDSheetSearchTitledRoundViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }

    // As wide as the wider of circle and title; both high, with the spacing.
    graphics::Size intrinsicContentSize() const override;
    // The title's baselines, so that a row aligned on them keeps its circles level.
    ui::ViewPtr viewForFirstBaselineLayout() override;
    ui::ViewPtr viewForLastBaselineLayout() override;

    void touchesBegan(const ui::TouchList& touches, const std::shared_ptr<ui::Event>& event) override;
    void touchesEnded(const ui::TouchList& touches, const std::shared_ptr<ui::Event>& event) override;
    void touchesCancelled(const ui::TouchList& touches, const std::shared_ptr<ui::Event>& event) override;

private:
    void setupViewsWithItem(const OVDSheetSearchAmenityItem& item);
    void addTitle(const OVDSheetSearchAmenityItem& item, const ui::ViewPtr& circle);
    void setCircleHighlighted(bool highlighted);
    void tapped(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer);

    std::weak_ptr<OVDSheetSearchRoundView> roundedView_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<OVDSheetSearchTitledRoundViewDelegate> delegate_;
    std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer_;
};
