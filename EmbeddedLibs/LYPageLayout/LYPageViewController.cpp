/*
 * Shows a page as a collection view with one section per LYSection and a single item in each.
 * setPage and a page's own pageDidUpdate take the same path: load the view, apply the bar contents
 * and the refresh control, then let reloadSections merge the page's new sections into sections_.
 * The collection view's callbacks look sections up there by index. The sections' operations go to
 * opQueue_, which is suspended except between viewDidAppear and viewDidDisappear. The controller
 * hands itself out as a delegate through weakSelf and sharedSelf, so a shared_ptr must own it
 * before a page is set.
 */
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"

#include "EmbeddedLibs/LYPageLayout/CollectionViewLYAdditions.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayout.h"
#include "EmbeddedLibs/LYPageLayout/LYEqualObjects.h"
#include "EmbeddedLibs/LYPageLayout/UIKitLYAdditions.h"
#include "EmbeddedLibs/LYPageLayout/WLCollectionViewLayoutInvalidationContext.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/AccessibilityNotifications.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <set>
#include <typeinfo>

namespace {

// Measuring cells start at this size, whatever their class.
constexpr graphics::Rect kSizingCellFrame{0, 0, 10, 10};

} // namespace

LYPageViewController::LYPageViewController() : opQueue_(foundation::OperationQueue::create("LYPageViewController")) {
    // The page starts below the navigation bar, which does not add to the
    // safe area of the views beneath it.
    setEdgesForExtendedLayout(ui::RectEdgeNone);
    opQueue_->setMaxConcurrentOperationCount(MaxConcurrentOperations);
    // Operations queued while the sections are first built wait here until viewDidAppear.
    opQueue_->setSuspended(true);
}

LYPageViewController::~LYPageViewController() {
    // The view is null if it was never loaded.
    if (!collectionView_) return;
    collectionView_->setDelegate({});
    collectionView_->setDataSource({});
}

// The page is set after make_shared rather than in the constructor, because setPage needs the
// shared owner for weakSelf. Setting it also loads the view and builds the first sections, so the
// controller returned for a page is already filled.
std::shared_ptr<LYPageViewController> LYPageViewController::create(LYPagePtr page) {
    auto controller = std::make_shared<LYPageViewController>();
    controller->setPage(std::move(page));
    return controller;
}

void LYPageViewController::includeCategories() { UIKitLYAdditionsCategoriesInclude(); }

void LYPageViewController::setPage(LYPagePtr page) {
    foundation::assertMainThread();
    // Stored before pageDidUpdate, which may load the view, and loadView reads the page's
    // background colour. A null page stops at the check below, leaving the sections in place until
    // the next reload.
    page_ = std::move(page);
    if (!page_) return;
    page_->setDelegate(weakSelf<LYPageViewController>());
    pageDidUpdate(*page_);
}

// ---- View

void LYPageViewController::loadView() {
    auto collectionView =
        std::make_shared<ui::CollectionView>(graphics::Rect{}, std::make_shared<LYCollectionViewLayout>());
    const auto self = sharedSelf<LYPageViewController>();
    collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    collectionView->setAlwaysBounceVertical(true);
    const auto background = page_ ? page_->backgroundColor() : std::nullopt;
    collectionView->setBackgroundColor(background.value_or(graphics::Color::white()));
    collectionView->setKeyboardDismissMode(ui::ScrollViewKeyboardDismissMode::OnDrag);
    // The member and view() are the same object; the member keeps the collection view's own type
    // for the calls made on it later.
    collectionView_ = collectionView;
    setView(collectionView);
}

ui::StatusBarStyle LYPageViewController::preferredStatusBarStyle() const {
    const auto style = page_ ? page_->preferredStatusBarStyle() : std::nullopt;
    return style.value_or(ViewController::preferredStatusBarStyle());
}

void LYPageViewController::viewWillTransitionToSize(graphics::Size size,
                                                    const std::shared_ptr<ui::TransitionCoordinator>& coordinator) {
    ViewController::viewWillTransitionToSize(size, coordinator);
    // Row sizes depend on the view's width, so the layout is invalidated as part of the rotation
    // or resize animation. The weak capture does not keep the controller alive for the transition.
    coordinator->animateAlongsideTransition(
        [weak = weakSelf<LYPageViewController>()](const ui::TransitionCoordinator&) {
            const auto controller = weak.lock();
            if (controller && controller->collectionView_)
                controller->collectionView_->collectionViewLayout()->invalidateLayout();
        },
        nullptr);
}

// ---- Appearance

void LYPageViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Clears the row that was left selected when its action pushed another page.
    if (collectionView_) LYDeselectAllItems(*collectionView_);
    if (!page_) return;
    page_->pageWillAppear();
    const auto navigation = navigationController();
    // Only hiding happens this early; showing the bar waits for the block queued in viewDidAppear.
    if (navigation && page_->hidesNavigationBar().value_or(false)) navigation->setNavigationBarHidden(true, animated);
}

void LYPageViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (page_) page_->pageDidAppear();
    // Releases the operations that startSection queued before the page was on screen, and those
    // held back since the last viewDidDisappear.
    opQueue_->setSuspended(false);
    if (!page_) return;
    if (const auto item = page_->initialAccessibilityItem()) {
        // The cells are in place by the time the page is on screen.
        if (const auto window = collectionView_->window()) window->layoutIfNeeded();
        // std::nullopt skips this block altogether, while a null section or one that is not
        // visible still posts the notification, with no cell.
        const auto cell = *item ? visibleCellForSection(**item) : nullptr;
        ui::AccessibilityNotifications::post(ui::AccessibilityNotifications::Kind::ScreenChanged, cell);
    }
    // After the appearance transition: a page that does not hide the bar
    // shows it, even when the page before it hid it.
    foundation::DispatchQueue::main()->async([weak = weakSelf<LYPageViewController>()] {
        // Everything is looked up again when the block runs, as the controller may be gone or its
        // page replaced by then.
        const auto controller = weak.lock();
        if (!controller || !controller->page_) return;
        if (const auto navigation = controller->navigationController())
            navigation->setNavigationBarHidden(controller->page_->hidesNavigationBar().value_or(false), false);
    });
}

void LYPageViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (!page_) return;
    page_->pageWillDisappear();
    const auto navigation = navigationController();
    // The bar returns only when another controller has become the top one. While this one is still
    // on top, for instance under a presented screen, the bar stays hidden.
    if (navigation && page_->hidesNavigationBar().value_or(false) && !isTopOfNavigation())
        navigation->setNavigationBarHidden(false, animated);
}

void LYPageViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    if (page_) page_->pageDidDisappear();
    // Suspended, not cancelled: the next viewDidAppear resumes the queue.
    opQueue_->setSuspended(true);
}

// ---- Collection view

int LYPageViewController::numberOfSectionsInCollectionView(ui::CollectionView&) { return int(sections_.size()); }

// One item per section, so a section's index in sections_ identifies its row and the index paths
// built here use item 0.
int LYPageViewController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) { return 1; }

ui::CollectionViewCellPtr LYPageViewController::collectionViewCellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                                     const ui::IndexPath& indexPath) {
    LYSection* section = sectionAt(indexPath.section);
    if (!section) return nullptr;
    // The class name is the reuse identifier, so registerCellClass must have run for it before the
    // reload that leads here.
    auto cell = collectionView.dequeueReusableCellWithReuseIdentifier(section->cellClass().name, indexPath);
    section->configureCell(*cell);
    return cell;
}

// Measures with the class's sizing cell, not with a cell on screen. That cell is shared by the
// sections of its class, so a section whose size depends on its content has to configure it first.
// Returns std::nullopt for an index out of range or a class that is not registered.
std::optional<graphics::Size> LYPageViewController::collectionViewLayoutSizeForItemAtIndexPath(
    ui::CollectionView& collectionView, ui::CollectionViewLayout&, const ui::IndexPath& indexPath) {
    LYSection* section = sectionAt(indexPath.section);
    if (!section) return std::nullopt;
    const auto sizingCell = sizingCells_.find(section->cellClass().name);
    if (sizingCell == sizingCells_.end()) return std::nullopt;
    const graphics::Rect frame = view()->frame();
    const graphics::EdgeInsets insets = collectionView.adjustedContentInset();
    // The height left between the insets: a frame 800 high with insets of 44 and 34 offers 722.
    const graphics::Size available{frame.size.width, frame.size.height - insets.top - insets.bottom};
    return section->sizeThatFits(available, *sizingCell->second);
}

LYCollectionViewBehaviorPtr LYPageViewController::collectionViewLayoutBehaviorForSectionAtIndex(ui::CollectionView&,
                                                                                                LYCollectionViewLayout&,
                                                                                                int section) {
    LYSection* shown = sectionAt(section);
    // A section without a behaviour answers null here, just like an index out of range.
    return shown ? shown->behavior() : nullptr;
}

void LYPageViewController::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& collectionView,
                                                                  const ui::IndexPath& indexPath) {
    if (indexPath.section < 0 || indexPath.section >= int(sections_.size())) return;
    // The action may reload the page and so drop the section.
    const LYSectionPtr section = sections_[indexPath.section];
    section->select();
    // An action that pushed a page leaves the row selected until this page
    // comes back.
    if (isTopOfNavigation()) LYDeselectAllItems(collectionView);
}

// ---- LYPageDelegate

void LYPageViewController::pageDidUpdate(LYPage&) {
    foundation::assertMainThread();
    // Comes first because the steps below use collectionView_, which loadView creates.
    loadViewIfNeeded();
    if (!page_) return;
    applyBarContents();
    applyRefreshControl();
    reloadSections();
}

ui::ViewControllerPtr LYPageViewController::parentViewControllerForPage(LYPage&) {
    return sharedSelf<LYPageViewController>();
}

// A std::nullopt from the page leaves the present value alone, so a title set earlier stays until
// a page supplies another. Buttons and title view are assigned only when they differ from what the
// item already has.
void LYPageViewController::applyBarContents() {
    const auto& item = navigationItem();
    if (const auto title = page_->title()) item->setTitle(*title);
    if (const auto right = page_->rightBarButtonItems(); right && !LYEqualObjects(item->rightBarButtonItems(), *right))
        item->setRightBarButtonItems(*right);
    if (const auto left = page_->leftBarButtonItems(); left && !LYEqualObjects(item->leftBarButtonItems(), *left))
        item->setLeftBarButtonItems(*left);
    if (const auto titleView = page_->titleView(); titleView && !LYEqualObjects(item->titleView(), *titleView))
        item->setTitleView(*titleView);
    if (const auto hides = page_->hidesBackButton()) item->setHidesBackButton(*hides);
    if (const auto enabled = page_->scrollEnabled()) collectionView_->setScrollEnabled(*enabled);
}

void LYPageViewController::applyRefreshControl() {
    const auto control = page_->refreshControl();
    // std::nullopt keeps the current control, whereas an optional holding a null pointer removes
    // it.
    if (!control || *control == refreshControl_) return;
    if (refreshControl_) refreshControl_->removeFromSuperview();
    refreshControl_ = *control;
    // Index 0 puts the control behind the other subviews.
    if (refreshControl_) collectionView_->insertSubviewAt(refreshControl_, 0);
}

// ---- Sections

void LYPageViewController::reloadSections() {
    foundation::assertMainThread();
    loadViewIfNeeded();
    std::vector<LYSectionPtr> updated = page_ ? page_->sections() : std::vector<LYSectionPtr>{};
    // A section object the page hands out again is still shown: it stays as
    // it is, without a second setup or a second queueing of its work.
    std::set<const LYSection*> stillShown;
    // Takes [A, B, C] shown and [A, D, E] handed out, with C accepting D's content. A is still
    // shown, so B and C remain in old. C takes D's place and leaves old, E finds no keeper and is
    // noted as added, and B's operations are cancelled. The result is [A, C, E], and only E is
    // started.
    for (const auto& shown : sections_)
        if (std::find(updated.begin(), updated.end(), shown) != updated.end()) stillShown.insert(shown.get());
    // Empties sections_ until it is assigned below, so a section that calls back from
    // updateWithSection is not found by indexOfSection.
    std::vector<LYSectionPtr> old = std::move(sections_);
    std::erase_if(old, [&stillShown](const LYSectionPtr& shown) { return stillShown.contains(shown.get()); });
    std::vector<std::size_t> added;
    for (std::size_t i = 0; i < updated.size(); ++i) {
        if (stillShown.contains(updated[i].get())) continue;
        LYSection& candidate = *updated[i];
        // Only an object of exactly the candidate's class may take its place.
        const auto keeper = std::find_if(old.begin(), old.end(), [&candidate](const LYSectionPtr& shown) {
            LYSection& kept = *shown;
            // The types are compared first, so updateWithSection sees only its own class.
            // Returning true means the shown section has taken over the candidate's content; the
            // search ends at the first that does.
            return typeid(kept) == typeid(candidate) && kept.updateWithSection(candidate);
        });
        if (keeper == old.end()) {
            // Indices are kept because the sections may start only once sections_ holds the new
            // list.
            added.push_back(i);
            continue;
        }
        updated[i] = *keeper;
        // A keeper leaves old, so it can neither stand in for a second candidate nor have its
        // operations cancelled below.
        old.erase(keeper);
    }
    for (const auto& left : old)
        for (const auto& operation : left->operations()) operation->cancel();
    sections_ = std::move(updated);
    // After the assignment, so that a section calling its delegate from setup can be found, and
    // before reloadData, which needs the cell classes registered.
    for (const std::size_t i : added) startSection(sections_[i]);
    collectionView_->collectionViewLayout()->invalidateLayoutWithContext(WLCollectionViewLayoutInvalidationContext());
    collectionView_->reloadData();
}

// The order matters: the delegate is there for setup to use, and the operations are read after
// setup, which may be what creates them. Runs once for a section that stays shown across reloads.
void LYPageViewController::startSection(const LYSectionPtr& section) {
    section->setDelegate(std::static_pointer_cast<LYSectionDelegate>(sharedSelf<LYPageViewController>()));
    section->setup();
    for (const auto& operation : section->operations()) opQueue_->addOperation(operation);
    registerCellClass(section->cellClass());
}

void LYPageViewController::registerCellClass(const LYSection::CellClass& cellClass) {
    // The name alone is the key: each one is registered once and keeps its single sizing cell for
    // later reloads.
    if (sizingCells_.contains(cellClass.name)) return;
    collectionView_->registerClass(cellClass.make, cellClass.name);
    sizingCells_[cellClass.name] = cellClass.make(kSizingCellFrame);
}

// ---- LYSectionDelegate

ui::ViewControllerPtr LYPageViewController::parentViewControllerForSection(LYSection&) {
    return sharedSelf<LYPageViewController>();
}

ui::CollectionViewCellPtr LYPageViewController::visibleCellForSection(LYSection& section) {
    const auto index = indexOfSection(section);
    if (!index || !collectionView_) return nullptr;
    const auto path = ui::IndexPath::forItem(0, *index);
    const auto visible = collectionView_->indexPathsForVisibleItems();
    // A row scrolled out of view answers null, as does a section that is not in sections_.
    if (std::find(visible.begin(), visible.end(), path) == visible.end()) return nullptr;
    return collectionView_->cellForItemAtIndexPath(path);
}

void LYPageViewController::reloadSection(LYSection& section) {
    const auto index = indexOfSection(section);
    // A section that has already been replaced is ignored.
    if (!index || !collectionView_) return;
    collectionView_->reloadItemsAtIndexPaths({ui::IndexPath::forItem(0, *index)});
}

// ---- Helpers

std::optional<int> LYPageViewController::indexOfSection(const LYSection& section) const {
    // Compares addresses, so another section with the same content does not match.
    const auto found = std::find_if(sections_.begin(), sections_.end(),
                                    [&section](const LYSectionPtr& shown) { return shown.get() == &section; });
    if (found == sections_.end()) return std::nullopt;
    return int(found - sections_.begin());
}

LYSection* LYPageViewController::sectionAt(int index) const {
    if (index < 0 || index >= int(sections_.size())) return nullptr;
    // The pointer is borrowed from sections_ and may dangle after a reload; a caller that can
    // trigger one must hold the shared_ptr instead, as the selection callback does.
    return sections_[index].get();
}

bool LYPageViewController::isTopOfNavigation() const {
    const auto navigation = navigationController();
    // False when there is no navigation controller.
    return navigation && navigation->topViewController().get() == this;
}
