#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/MapView/OVLevelsControlDelegate.h"
#include "Classes/MapView/OVLevelsGestureRecognizer.h"
#include "Classes/MapView/OVMapButton.h"
#include "Classes/MapView/OVMapControlBackgroundView.h"
#include "Platform/UI/Controls/ActivityIndicatorView.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/View.h"

#include <cstdint>
#include <memory>
#include <vector>

// A small floating control for choosing a floor of one building: a 35-point
// square with the levels button that opens, downwards, a list of the map
// group's floors (44 points a row, never beyond the control's own frame;
// in a frame too short for them all, as many whole rows as fit, the list
// scrolling by whole rows; it opens with the selected floor's row in
// sight), the selected floor in blue bold. It loads the
// group's maps itself from the key it is given, showing a spinner
// meanwhile, and tells its delegate what arrived and which floor the user
// chose. Touches on its empty area pass through to the views behind.
//
// A failed load is logged at INFO, stops the spinner, gives the button its
// image back and forgets the key, so that setting the same key again
// retries. A request that a newer key replaced changes nothing when it
// answers (its cancellation, a failure, is only logged).
//
// The cancel recognizer is made here, disabled, and enabled while the list
// is open; the host attaches it where a touch should close the list.
//
// Make it with create(); main thread only.
class OVLevelsControl : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double ControlSize = 35;
    static constexpr double RowHeight = 44;
    static constexpr double TouchMargin = 20;
    static constexpr double ExpandDuration = 0.25;
    static constexpr const char* CellIdentifier = "OVLevelsControlCell";

    static std::shared_ptr<OVLevelsControl> create(const graphics::Rect& frame);

    const OVEditorKeyPtr& mapGroupKey() const { return mapGroupKey_; }
    // Loads the group's maps, unless the key equals the current one.
    void setMapGroupKey(const OVEditorKeyPtr& key);
    std::weak_ptr<OVLevelsControlDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVLevelsControlDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<OVMapPtr>& maps() const { return maps_; }
    // The button is enabled only for more than one map.
    void setMaps(std::vector<OVMapPtr> maps);
    // Selects the row of the first map with this key; an unknown key changes nothing.
    void selectLevelForMap(const std::shared_ptr<const OVEditorKey>& mapKey);
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded) { setExpanded(expanded, false); }
    // Animated, the list flashes its scroll indicators once open.
    void setExpanded(bool expanded, bool animated);
    // The spinner turns in place of the button's image.
    void setSpinning(bool spinning);
    // Height of the open control, from the last layout.
    double maxHeight() const { return maxHeight_; }

    const OVSessionOperationPtr& mapGroupLoadOperation() const { return mapGroupLoadOperation_; }
    // Cancels the operation held before.
    void setMapGroupLoadOperation(OVSessionOperationPtr operation);

    const OVMapButtonPtr& button() const { return button_; }
    const std::shared_ptr<OVMapControlBackgroundView>& container() const { return container_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<OVLevelsGestureRecognizer>& cancelRecognizer() const { return cancelRecognizer_; }

    // The button's action: opens or closes the list, unless loading.
    void buttonTapped();
    // The cancel recognizer's action: closes the list.
    void cancelAction();

    graphics::Size sizeThatFits(graphics::Size size) const override;
    void layoutSubviews() override;
    ui::ViewPtr hitTest(graphics::Point point, const ui::Event* event) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // A drag comes to rest on a whole row.
    void scrollViewWillEndDragging(ui::ScrollView& scrollView, graphics::Point velocity,
                                   graphics::Point& targetContentOffset) override;
    // A glide that ends beyond the last row (the frame grew meanwhile)
    // goes back to it.
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    explicit OVLevelsControl(const graphics::Rect& frame);
    void bringSelectedRowIntoSight();
    void addParts();
    void addDivider(double lineWidth);
    void didLoadMaps(const std::vector<OVMapPtr>& maps);
    void didFailLoading();
    graphics::ImagePtr buttonImage() const;

    OVEditorKeyPtr mapGroupKey_;
    std::weak_ptr<OVLevelsControlDelegate> delegate_;
    std::vector<OVMapPtr> maps_;
    int selectedIndex_ = 0;
    bool expanded_ = false;
    double maxHeight_ = 0;
    OVSessionOperationPtr mapGroupLoadOperation_;
    // Counts the loads started, so that the answers of a replaced one are
    // told apart (its cancellation arrives as a failure).
    std::uint64_t loadSerial_ = 0;
    OVMapButtonPtr button_;
    std::shared_ptr<OVMapControlBackgroundView> container_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ActivityIndicatorView> spinner_;
    std::shared_ptr<OVLevelsGestureRecognizer> cancelRecognizer_;
};

using OVLevelsControlPtr = std::shared_ptr<OVLevelsControl>;
