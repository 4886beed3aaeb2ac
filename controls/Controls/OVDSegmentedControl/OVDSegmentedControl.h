#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/StackView.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A segmented control in the kit's style: a row of plain title buttons of
// equal width, a 2-point indicator line in the theme's primary colour under
// the selected title (sliding and resizing to a newly selected one over
// 0.2 s), and a 1-point light grey line across the whole width below it.
// The indicator and the line hang below the control's bounds (3 points).
//
// A selection made by a tap or by setSelectedSegmentIndex is stored when
// the indicator's move completes, and only then is the value-changed event
// sent; a first selection made from no selection moves at once and sends
// nothing. Segments are inserted and removed by index, optionally animated.
// A removed button stays hidden in the view tree, out of the arrangement.
//
// Colours are read from the shared theme when the views are made. Main
// thread only.
class OVDSegmentedControl : public ui::Control {
public:
    // The value of selectedSegmentIndex when no segment is selected.
    static constexpr long NoSegment = -1;
    // Seconds of the indicator's and the buttons' animations.
    static constexpr double AnimationDuration = 0.2;

    // No segments, nothing selected.
    static std::shared_ptr<OVDSegmentedControl> create();
    // One segment per title, the first selected (no event is sent).
    static std::shared_ptr<OVDSegmentedControl> create(const std::vector<std::string>& items);

    // ---- Segments
    const std::vector<std::string>& segmentTitles() const { return segmentTitles_; }
    std::size_t numberOfSegments() const { return segmentTitles_.size(); }
    // nullopt when the index is negative or not below numberOfSegments.
    std::optional<std::string> titleForSegmentAtIndex(long index) const;
    // `index` up to numberOfSegments; beyond that throws foundation::Exception
    // (InvalidArgumentException) and changes nothing. A selection at or after
    // the index moves on by one, as a new selection (with its event); with
    // nothing selected, the first segment becomes selected.
    void insertSegmentWithTitle(const std::string& title, std::size_t index, bool animated);
    // Nothing for an index at or beyond numberOfSegments. Removing the
    // selected segment selects its left neighbour (the new first segment
    // when it was the first); removing one before it moves the selected
    // index down by one, so it keeps naming the same segment.
    void removeSegmentAtIndex(std::size_t index, bool animated);
    // From the last to the first, without animation; then hides the indicator.
    void removeAllSegments();

    // ---- Selection
    long selectedSegmentIndex() const { return selectedSegmentIndex_; }
    // The current index: nothing. NoSegment: stores it, nothing moves, no
    // event. An index of a button: as a tap on it. Any other: nothing.
    void setSelectedSegmentIndex(long index);

    // ---- Parts
    const std::shared_ptr<ui::StackView>& buttonStackView() const { return buttonStackView_; }
    const ui::ViewPtr& lowerIndicator() const { return lowerIndicator_; }
    // The indicator's horizontal position: its leading edge on the first
    // title's at first, its centre on the selected title's once a segment
    // was tapped or selected.
    const ui::LayoutConstraintPtr& leadingConstraint() const { return leadingConstraint_; }
    const ui::LayoutConstraintPtr& widthConstraint() const { return widthConstraint_; }

    // The action of every segment button (touch up inside).
    void segmentButtonTapped(const std::shared_ptr<ui::Button>& button);

private:
    OVDSegmentedControl() = default;

    void buildViews(const std::vector<std::string>& items);
    std::shared_ptr<ui::Button> semiConfiguredStackButtonWithTitle(const std::string& title) const;
    // Takes the hidden button out of the arrangement and, when it was the
    // selected one, selects its neighbour.
    void finishRemoval(const ui::ViewPtr& button, bool removedSelected);

    long selectedSegmentIndex_ = 0;
    std::vector<std::string> segmentTitles_;
    std::shared_ptr<ui::StackView> buttonStackView_;
    ui::ViewPtr lowerIndicator_;
    ui::LayoutConstraintPtr leadingConstraint_;
    ui::LayoutConstraintPtr widthConstraint_;
};
