#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutDelegate.h"
#include "EmbeddedLibs/LYPageLayout/LYPage.h"
#include "EmbeddedLibs/LYPageLayout/LYPageDelegate.h"
#include "EmbeddedLibs/LYPageLayout/LYSection.h"
#include "EmbeddedLibs/LYPageLayout/LYSectionDelegate.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controls/RefreshControl.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewDataSource.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Shows one page: a collection view laid out by LYCollectionViewLayout with
// one cell per section (collection view section i is the page's section i,
// item 0). The navigation bar's contents come from the page, the
// appearance callbacks are forwarded to it, and the sections' operations
// run on a queue of at most 5 that runs only while the page is on screen.
//
// When the page changes it tells the controller pageDidUpdate; the
// controller then keeps the shown sections that take over a newer one of
// their class in place (updateWithSection), sets up the new ones, cancels
// the operations of those that left and reloads. A section object that the
// page hands out again stays as it is.
//
// Create with create(page), or std::make_shared then setPage. Main thread
// only, except the sections' operations.
class LYPageViewController : public ui::ViewController,
                             public ui::CollectionViewDataSource,
                             public LYCollectionViewLayoutDelegate,
                             public LYPageDelegate,
                             public LYSectionDelegate {
public:
    static constexpr long MaxConcurrentOperations = 5;

    LYPageViewController();
    ~LYPageViewController() override;
    static std::shared_ptr<LYPageViewController> create(LYPagePtr page);

    const LYPagePtr& page() const { return page_; }
    // Makes the controller the page's delegate and applies the page.
    void setPage(LYPagePtr page);

    // The sections shown, in collection view section order.
    const std::vector<LYSectionPtr>& sections() const { return sections_; }
    // One off-screen cell per cell class seen, for measuring only; it only grows.
    const std::map<std::string, ui::CollectionViewCellPtr>& sizingCells() const { return sizingCells_; }
    const foundation::OperationQueuePtr& opQueue() const { return opQueue_; }
    // nullptr until the view is loaded.
    const ui::CollectionViewPtr& collectionView() const { return collectionView_; }
    // The page's refresh control, once placed in the collection view.
    const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }

    // Rebuilds the shown sections from the page.
    void reloadSections();

    // Names the library's view additions, so that they are always linked.
    static void includeCategories();

    // ---- ViewController
    void loadView() override;
    ui::StatusBarStyle preferredStatusBarStyle() const override;
    void viewWillTransitionToSize(graphics::Size size,
                                  const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // ---- Collection view
    int numberOfSectionsInCollectionView(ui::CollectionView& collectionView) override;
    int collectionViewNumberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                   const ui::IndexPath& indexPath) override;
    std::optional<graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                             ui::CollectionViewLayout& layout,
                                                                             const ui::IndexPath& indexPath) override;
    LYCollectionViewBehaviorPtr collectionViewLayoutBehaviorForSectionAtIndex(ui::CollectionView& collectionView,
                                                                              LYCollectionViewLayout& layout,
                                                                              int section) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView& collectionView,
                                                const ui::IndexPath& indexPath) override;

    // ---- LYPageDelegate: the argument is not read, the controller's page is.
    void pageDidUpdate(LYPage& page) override;
    ui::ViewControllerPtr parentViewControllerForPage(LYPage& page) override;

    // ---- LYSectionDelegate
    ui::ViewControllerPtr parentViewControllerForSection(LYSection& section) override;
    ui::CollectionViewCellPtr visibleCellForSection(LYSection& section) override;
    // Nothing for a section that is not shown.
    void reloadSection(LYSection& section) override;

private:
    std::optional<int> indexOfSection(const LYSection& section) const;
    LYSection* sectionAt(int index) const;
    void applyBarContents();
    void applyRefreshControl();
    // Sets up a section that joins the shown ones.
    void startSection(const LYSectionPtr& section);
    void registerCellClass(const LYSection::CellClass& cellClass);
    bool isTopOfNavigation() const;

    LYPagePtr page_;
    std::vector<LYSectionPtr> sections_;
    std::map<std::string, ui::CollectionViewCellPtr> sizingCells_;
    foundation::OperationQueuePtr opQueue_;
    ui::CollectionViewPtr collectionView_;
    std::shared_ptr<ui::RefreshControl> refreshControl_;
};
