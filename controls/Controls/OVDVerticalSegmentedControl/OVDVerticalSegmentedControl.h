#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Views/VisualEffectView.h"
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalButton.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Width of the strip and of each separator.
extern const double OVDVerticalSegmentedControlWidth;
// Corner radius of the blurred background.
extern const double OVDVerticalSegmentedControlRadius;
// How far the drop-shadow image reaches beyond each edge of the strip.
extern const double OVDVerticalSegmentedDropShadow;

// An image segment with what comes with it.
struct OVDVerticalSegmentItem {
    // Required.
    graphics::ImagePtr image;
    // Runs on every tap of the segment; none when empty.
    std::function<void()> action;
    // Localized through the controls library's bundle for the button.
    std::optional<std::string> accessibilityLabel;
};

// One segment of a strip: a title, an image, or an image with an action.
// std::monostate stands for an element of any other kind, which is skipped.
using OVDVerticalSegment = std::variant<std::monostate, std::string, graphics::ImagePtr, OVDVerticalSegmentItem>;

// The narrow vertical strip of map buttons: a column of equal buttons
// (OVDVerticalButton, 48 × 40) separated by 1-point grey hairlines, on a
// frosted-glass background with a soft drop shadow (a plain white one when
// the host asks for reduced motion). Titles use the caption font of the
// user's text size; titles and images are drawn in themeColor, and dark
// grey while pressed. With n segments the strip is 48 wide and 49n + 1 high.
//
// In the stack, button i sits at position 2i with a separator between
// neighbours. Buttons carry tags of ⌊n / 2⌋ plus the hash of their title or
// image (n the segments before them), separators 1000 + 2n; tags are for
// finding views only, as different segments can share one: actions are
// kept per button.
//
// The strip keeps no selected look: a tap that changes selectedSegmentIndex
// sends the value-changed event, and every tap runs the segment's action.
//
// Main thread only.
class OVDVerticalSegmentedControl : public ui::Control {
public:
    using Action = std::function<void()>;

    // Throws foundation::Exception (InternalInconsistencyException) "Must
    // provide segments for this control to work" for no segments, and "Must
    // have at least an image key" for an item without an image.
    static std::shared_ptr<OVDVerticalSegmentedControl> create(const std::vector<OVDVerticalSegment>& segments);

    // ---- Segments
    // The number of segment buttons; -1 while no segment was ever added.
    long numberOfSegments() const;
    // Removes every segment, then adds the new ones (none: an empty strip).
    void updateSegments(const std::vector<OVDVerticalSegment>& segments);
    // Takes the segment, the separator next to it and its action away and
    // clears the selection (no event). Throws foundation::Exception
    // (InternalInconsistencyException) "Out of bounds segment request" for
    // an index outside the segments.
    void removeSegmentAtIndex(std::size_t index);
    // Starts or stops the spinner of the button at `index`; nothing for an
    // index outside the segments.
    void animateLoading(bool loading, long index);

    // ---- Selection
    // -1 when nothing is selected.
    long selectedSegmentIndex() const { return selectedSegmentIndex_; }
    // Stores the index; nothing else changes and no event is sent.
    void setSelectedSegmentIndex(long index) { selectedSegmentIndex_ = index; }

    // ---- Actions
    // Stores the action for the button's taps, replacing an earlier one.
    void addAction(Action action, const std::shared_ptr<OVDVerticalButton>& button);
    // The action stored for the button; empty when none.
    Action actionForButton(const OVDVerticalButton& button) const;

    // ---- Look
    bool isBlurEnabled() const { return blurEnabled_; }
    // Stores false whenever the host asks for reduced transparency. The
    // background, built once, does not change.
    void setBlurEnabled(bool enabled);
    // The shared theme's secondary colour, else dark grey.
    graphics::Color themeColor() const;

    // ---- Parts
    const std::shared_ptr<ui::StackView>& stackView() const { return stackView_; }
    // nullptr when built without blur.
    const ui::VisualEffectViewPtr& blurryView() const { return blurryView_; }
    const std::vector<std::shared_ptr<OVDVerticalButton>>& segmentButtons() const { return segmentButtons_; }

    // The action of every segment button (touch up inside).
    void segmentButtonTapped(const std::shared_ptr<OVDVerticalButton>& button);

private:
    OVDVerticalSegmentedControl() = default;

    void buildBackground();
    void buildLayout(const std::vector<OVDVerticalSegment>& segments);
    void addSegments(const std::vector<OVDVerticalSegment>& segments);
    void addSegment(const OVDVerticalSegment& segment);
    std::shared_ptr<OVDVerticalButton> makeButton();
    std::shared_ptr<OVDVerticalButton> addTitleSegment(const std::string& title);
    std::shared_ptr<OVDVerticalButton> addImageSegment(const graphics::ImagePtr& image);
    void addItemSegment(const OVDVerticalSegmentItem& item);
    // Appends the separator (when a segment precedes) and the button.
    void placeButton(const std::shared_ptr<OVDVerticalButton>& button);
    std::size_t segmentCount() const { return segmentButtons_.size(); }

    bool blurEnabled_ = false;
    long selectedSegmentIndex_ = -1;
    std::shared_ptr<ui::StackView> stackView_;
    ui::VisualEffectViewPtr blurryView_;
    std::vector<std::shared_ptr<OVDVerticalButton>> segmentButtons_;
    // Whether segmentButtons_ was ever used (numberOfSegments answers -1 until then).
    bool segmentButtonsMade_ = false;
    std::map<const OVDVerticalButton*, Action> actions_;
};
