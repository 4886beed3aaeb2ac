/*
 * Runs a floor picker that starts as a square button and grows into a list by changing the height
 * of one clipping container. Setting a group key starts a load; its answer is sorted, stored by
 * setMaps and passed to the delegate, while a serial number keeps out the answers of replaced
 * loads. Layout derives the open height from the number of floors and the room in the frame, and
 * setExpanded then uses that height. The selected index is shared state: it decides how rows are
 * drawn and where the list stands when it opens.
 */
#include "Classes/MapView/OVLevelsControl.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/MapView/OVLevelsControlCell.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Categories/ViewSafeAreaInsets.h"
#include "controls/Helpers/OVDTheme.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kFontSize = 16;
constexpr double kShadowOpacity = 0.35;
constexpr double kShadowRadius = 4;
constexpr graphics::Color kSelectedColor = graphics::Color::rgba(21 / 255.0, 125 / 255.0, 251 / 255.0);
constexpr graphics::Color kDividerColor = graphics::Color::white(0, 0.3);
// The list reaches 20 points past the square on either side, the scroll
// indicator kept inside it.
constexpr graphics::Rect kListFrame{-20, OVLevelsControl::ControlSize, 75, 200};
constexpr graphics::EdgeInsets kListIndicatorInsets{0, 0, 0, 20};

// The map's own label wins; without one the row shows the level number, so level 2 reads "2".
std::string levelText(const OVMap& map) {
    if (map.levelLabel()) return *map.levelLabel();
    return std::to_string(map.level());
}

} // namespace

std::shared_ptr<OVLevelsControl> OVLevelsControl::create(const graphics::Rect& frame) {
    std::shared_ptr<OVLevelsControl> control(new OVLevelsControl(frame));
    // The parts take shared and weak references to the control, which exist only once a shared_ptr
    // owns it, so they can't be made in the constructor.
    control->addParts();
    return control;
}

OVLevelsControl::OVLevelsControl(const graphics::Rect& frame) : ui::View(frame) {}

void OVLevelsControl::addParts() {
    const double size = ControlSize;
    // The container is the button's background, and casts the shadow: the
    // button's own would show as a band inside the clipped square.
    button_ = OVMapButton::buttonWithImage(OVResources::imageNamed("IconLevels"));
    button_->setFrame({0, 0, size, size});
    button_->backgroundView()->removeFromSuperview();
    // In the theme's colour of the other map buttons, not the window's tint.
    if (const auto theme = OVDTheme::sharedTheme()) button_->setTintColor(theme->secondaryColor());
    if (const auto& shadow = button_->shadowView()) shadow->removeFromSuperview();
    button_->addTarget(sharedSelf<OVLevelsControl>(), &OVLevelsControl::buttonTapped, ui::ControlEventTouchUpInside);

    container_ = OVMapControlBackgroundView::create({0, 0, size, size});
    // Clipping is what hides the list while closed: the list keeps its full height below the
    // square and only the container's height changes.
    container_->setClipsToBounds(true);

    tableView_ = std::make_shared<ui::TableView>(kListFrame, ui::TableViewStyle::Plain);
    // Must use the same identifier as the dequeue in cellForRowAtIndexPath.
    tableView_->registerClass<OVLevelsControlCell>(CellIdentifier);
    tableView_->setRowHeight(RowHeight);
    // Weak, because the control owns the table; strong references back would keep both alive for
    // ever.
    tableView_->setDataSource(weakSelf<OVLevelsControl>());
    tableView_->setDelegate(weakSelf<OVLevelsControl>());
    tableView_->setScrollIndicatorInsets(kListIndicatorInsets);
    tableView_->setBackgroundColor(graphics::Color::clear());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

    // One physical pixel: at a screen scale of 2 the line is 0.5 points wide.
    addDivider(1 / graphics::Screen::main()->scale());

    spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    spinner_->setHidesWhenStopped(true);

    cancelRecognizer_ =
        std::make_shared<OVLevelsGestureRecognizer>(sharedSelf<OVLevelsControl>(), &OVLevelsControl::cancelAction);
    cancelRecognizer_->setEnabled(false);

    // The square, and the list below it once open, cast one soft shadow.
    layer()->setShadowColor(graphics::Color::black());
    // Set on the control's own layer, since the container clips and would cut its own shadow off.
    layer()->setShadowOpacity(kShadowOpacity);
    layer()->setShadowRadius(kShadowRadius);
    layer()->setShadowOffset({0, kShadowRadius / 2});

    container_->addSubview(button_);
    container_->addSubview(tableView_);
    // Added last, so that it draws above the button whose image it stands in for.
    container_->addSubview(spinner_);
    addSubview(container_);
}

// A hairline under the button, just below the closed square: seen only
// while the list is open.
void OVLevelsControl::addDivider(double lineWidth) {
    const double size = ControlSize;
    graphics::Path path;
    // The stroke is centred on its path, so half a line width puts its upper edge exactly at the
    // square's bottom. With a 0.5 point line the path runs at 35.25 and covers 35 to 35.5, which
    // the closed container clips away.
    path.moveTo({lineWidth, size + lineWidth / 2});
    path.lineTo({size - lineWidth, size + lineWidth / 2});
    auto divider = std::make_shared<ui::ShapeLayer>();
    divider->setContentsScale(graphics::Screen::main()->scale());
    divider->setFrame({0, 0, size, size});
    divider->setFillColor(std::nullopt);
    divider->setStrokeColor(kDividerColor);
    divider->setLineWidth(lineWidth);
    divider->setPath(path);
    container_->layer()->addSublayer(divider);
}

// ---- Loading

void OVLevelsControl::setMapGroupKey(const OVEditorKeyPtr& key) {
    foundation::assertMainThread();
    if (OVEditorKeyEqual()(key, mapGroupKey_)) return;
    mapGroupKey_ = key;
    setSpinning(true);
    // Both callbacks keep this number and act only while it is still the latest. If key A starts
    // load 1 and key B then starts load 2, A's answer finds 2 in loadSerial_ and is dropped, so it
    // can neither replace B's floors nor clear B's key.
    const std::uint64_t serial = ++loadSerial_;
    const auto weak = weakSelf<OVLevelsControl>();
    // Storing the new operation cancels the previous one. The serial has already moved on by then,
    // so the failure caused by that cancellation doesn't reach didFailLoading.
    setMapGroupLoadOperation(OVMap::getMapGroup(
        key,
        [weak, serial](const std::vector<OVMapPtr>& maps) {
            const auto control = weak.lock();
            if (control && control->loadSerial_ == serial) control->didLoadMaps(maps);
        },
        [weak, serial](const foundation::ErrorPtr& error) {
            OVLogInfo("Error loading map group: %@", error->localizedDescription());
            const auto control = weak.lock();
            if (control && control->loadSerial_ == serial) control->didFailLoading();
        }));
}

void OVLevelsControl::didLoadMaps(const std::vector<OVMapPtr>& maps) {
    setSpinning(false);
    // Sorted in a copy, as the answer is const. The stable sort leaves maps of equal level in the
    // order they arrived.
    std::vector<OVMapPtr> sorted = maps;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const OVMapPtr& a, const OVMapPtr& b) { return a->compareByLevel(*b) < 0; });
    setMaps(std::move(sorted));
    // Told last, with the stored maps: the sorted vector has been moved from, and a delegate can
    // call selectLevelForMap right here and find its floor.
    if (const auto delegate = delegate_.lock()) delegate->levelsControlDidLoadLevels(*this, maps_);
}

void OVLevelsControl::didFailLoading() {
    setSpinning(false);
    mapGroupKey_ = nullptr;
}

void OVLevelsControl::setMapGroupLoadOperation(OVSessionOperationPtr operation) {
    foundation::assertMainThread();
    if (mapGroupLoadOperation_ && mapGroupLoadOperation_ != operation) mapGroupLoadOperation_->cancel();
    mapGroupLoadOperation_ = std::move(operation);
}

// ---- Floors

void OVLevelsControl::setMaps(std::vector<OVMapPtr> maps) {
    foundation::assertMainThread();
    maps_ = std::move(maps);
    button_->setEnabled(maps_.size() > 1);
    tableView_->reloadData();
    // The list's height and the open height depend on the number of floors, so layoutSubviews has
    // to work them out again.
    setNeedsLayout();
}

void OVLevelsControl::selectLevelForMap(const std::shared_ptr<const OVEditorKey>& mapKey) {
    foundation::assertMainThread();
    const auto found = std::find_if(maps_.begin(), maps_.end(),
                                    [&](const OVMapPtr& map) { return OVEditorKeyEqual()(map->key(), mapKey); });
    if (found != maps_.end()) setSelectedIndex(int(found - maps_.begin()));
}

void OVLevelsControl::setSelectedIndex(int index) {
    foundation::assertMainThread();
    // The index isn't checked against the floors. One outside them leaves no row highlighted, and
    // bringSelectedRowIntoSight ignores it.
    selectedIndex_ = index;
    tableView_->reloadData();
}

// ---- Opening and closing

graphics::ImagePtr OVLevelsControl::buttonImage() const {
    return OVResources::imageNamed(expanded_ ? "IconX" : "IconLevels");
}

void OVLevelsControl::setExpanded(bool expanded, bool animated) {
    foundation::assertMainThread();
    if (expanded == expanded_) return;
    // Changed before buttonImage() is asked, which picks the cross or the levels icon by this
    // flag.
    expanded_ = expanded;
    button_->setImage(buttonImage());
    // Done before the container grows, so that the list opens already scrolled to the selected
    // floor.
    if (expanded) bringSelectedRowIntoSight();
    graphics::Rect frame = container_->frame();
    // The open height comes from the last layout pass; closed, the container shrinks to the button
    // alone.
    frame.size.height = expanded ? maxHeight_ : button_->frame().height();
    if (animated) {
        const auto container = container_;
        const std::weak_ptr<ui::TableView> list = tableView_;
        ui::ViewAnimation::animateWithDuration(
            ExpandDuration, [container, frame] { container->setFrame(frame); },
            [list](bool) {
                // Held weakly, so that a pending animation doesn't keep the list alive after the
                // control is gone.
                if (const auto table = list.lock()) table->flashScrollIndicators();
            });
    } else {
        container_->setFrame(frame);
    }
    // Off while closed, so that touches where the host attached it are left alone.
    cancelRecognizer_->setEnabled(expanded);
}

// The list scrolled by the least whole rows that show the selected floor's
// row (its top, in less than a row's room).
void OVLevelsControl::bringSelectedRowIntoSight() {
    if (selectedIndex_ < 0 || std::size_t(selectedIndex_) >= maps_.size()) return;
    const double shown = tableView_->frame().height();
    const double top = selectedIndex_ * RowHeight;
    const graphics::Point offset = tableView_->contentOffset();
    double y = offset.y;
    if (top < y) y = top;
    else if (top + RowHeight > y + shown) y = shown >= RowHeight ? top + RowHeight - shown : top;
    const double lastOffset = std::max(0.0, RowHeight * double(maps_.size()) - shown);
    tableView_->setContentOffset({offset.x, std::clamp(y, 0.0, lastOffset)});
}

void OVLevelsControl::setSpinning(bool spinning) {
    foundation::assertMainThread();
    if (spinning) {
        button_->setImage(nullptr);
        spinner_->startAnimating();
    } else {
        spinner_->stopAnimating();
        // Picked from the current state, so a load that ends while the list is open brings back
        // the cross.
        button_->setImage(buttonImage());
    }
}

void OVLevelsControl::buttonTapped() {
    // The running spinner doubles as the loading flag, so taps are ignored until the load has
    // ended.
    if (spinner_->isAnimating()) return;
    setExpanded(!expanded_, true);
}

void OVLevelsControl::cancelAction() { setExpanded(false, true); }

// ---- Layout and touches

graphics::Size OVLevelsControl::sizeThatFits(graphics::Size /*size*/) const { return {ControlSize, ControlSize}; }

// A frame too short for every row shows as many whole rows as fit (part of
// one when not even one does), and the list scrolls by whole rows: no row
// stands cut at the list's edge with its name hidden. Open, the list
// follows a frame that changed.
void OVLevelsControl::layoutSubviews() {
    ui::View::layoutSubviews();
    const double listHeight = RowHeight * double(maps_.size());
    const double buttonHeight = button_->frame().height();
    const double room = std::max(0.0, frame().height() - buttonHeight);
    const double wholeRows = std::floor(room / RowHeight) * RowHeight;
    // In a frame 200 points high the button leaves 165, room for three whole rows or 132 points.
    // Five floors need 220, so 132 are shown and the open height is 35 + 132 = 167. Two floors
    // need only 88 and are shown in full.
    const double shown = listHeight <= room ? listHeight : wholeRows > 0 ? wholeRows : room;
    maxHeight_ = buttonHeight + shown;
    graphics::Rect list = tableView_->frame();
    list.size.height = shown;
    tableView_->setFrame(list);
    const double lastOffset = listHeight - shown;
    // Pulls the list back when fewer rows can be scrolled than before, but not under a finger or
    // during a glide; scrollViewWillEndDragging and scrollViewDidEndDecelerating settle those.
    if (!tableView_->isTracking() && !tableView_->isDecelerating() && tableView_->contentOffset().y > lastOffset)
        tableView_->setContentOffset({tableView_->contentOffset().x, lastOffset});
    if (expanded_ && container_->frame().height() != maxHeight_) {
        graphics::Rect container = container_->frame();
        container.size.height = maxHeight_;
        container_->setFrame(container);
    }
    const graphics::Rect safe = safeBounds(*this);
    // A square as wide as the safe area, placed at its top, so the spinner stays over the button
    // however tall the frame is.
    spinner_->setFrame({safe.origin, {safe.width(), safe.width()}});
}

ui::ViewPtr OVLevelsControl::hitTest(graphics::Point point, const ui::Event* event) {
    // The margin makes the 35 point square easier to hit: closed, its area runs from -20 to 55
    // both ways.
    graphics::Rect buttonArea = button_->convertRectToView(button_->bounds(), this).insetBy(-TouchMargin, -TouchMargin);
    // Open, the button's area stops at its bottom edge, above the first row.
    if (expanded_) buttonArea.size.height -= TouchMargin;
    // Tested before the list, whose area also grows by the margin and so reaches 20 points up over
    // the button.
    if (buttonArea.containsPoint(point)) return button_;
    const graphics::Rect listArea =
        tableView_->convertRectToView(tableView_->bounds(), this).insetBy(-TouchMargin, -TouchMargin);
    // Only while open: the clipped list keeps its frame when closed and would otherwise take
    // touches meant for the views behind.
    if (expanded_ && listArea.containsPoint(point)) return tableView_;
    const ui::ViewPtr hit = ui::View::hitTest(point, event);
    // A hit on the control itself means its empty area, and returning nothing lets the touch pass
    // through.
    return hit.get() == this ? nullptr : hit;
}

// ---- The list

int OVLevelsControl::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) { return int(maps_.size()); }

ui::TableViewCellPtr OVLevelsControl::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Only the looks shared by every row are set here; the text and the selection are filled in by
    // willDisplayCell.
    const auto cell = tableView.dequeueReusableCellWithIdentifier(CellIdentifier, indexPath);
    cell->setBackgroundColor(graphics::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel()->setTextAlignment(graphics::TextAlignment::Center);
    return cell;
}

void OVLevelsControl::willDisplayCell(ui::TableView& /*tableView*/, ui::TableViewCell& cell,
                                      const ui::IndexPath& indexPath) {
    const auto& label = cell.textLabel();
    label->setText(levelText(*maps_.at(indexPath.row)));
    const bool selected = indexPath.row == selectedIndex_;
    // Colour and font are set in both cases, because a reused cell may still carry the look of the
    // selected floor.
    label->setTextColor(selected ? kSelectedColor : graphics::Color::black());
    label->setFont(selected ? graphics::Font::boldSystemFont(kFontSize) : graphics::Font::systemFont(kFontSize));
}

// A drag comes to rest on a whole row: onwards in the way it was flung,
// else the nearest.
void OVLevelsControl::scrollViewWillEndDragging(ui::ScrollView& scrollView, graphics::Point velocity,
                                                graphics::Point& targetContentOffset) {
    const double rows = targetContentOffset.y / RowHeight;
    // A target of 60 is 1.36 rows: flung onwards it becomes row 2 at 88 points, flung back or let
    // go at rest it becomes row 1 at 44.
    const double row = velocity.y > 0 ? std::ceil(rows) : velocity.y < 0 ? std::floor(rows) : std::round(rows);
    const double lastOffset = std::max(0.0, scrollView.contentSize().height - scrollView.bounds().height());
    // The clamp keeps a rounded-up row from going past the end of the list, and gives 0 when all
    // rows fit.
    targetContentOffset.y = std::clamp(row * RowHeight, 0.0, lastOffset);
}

void OVLevelsControl::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const graphics::Point offset = scrollView.contentOffset();
    const double lastOffset = std::max(0.0, scrollView.contentSize().height - scrollView.bounds().height());
    // Animated, so the rows slide back instead of jumping.
    if (offset.y > lastOffset) scrollView.setContentOffset({offset.x, lastOffset}, true);
}

void OVLevelsControl::didSelectRowAtIndexPath(ui::TableView& /*tableView*/, const ui::IndexPath& indexPath) {
    // The highlight moves before the delegate hears of the choice, so selectedIndex() is already
    // the new one there. The list isn't closed here.
    setSelectedIndex(indexPath.row);
    if (const auto delegate = delegate_.lock()) delegate->levelsControlDidSelectLevel(*this, maps_.at(indexPath.row));
}
