#pragma once

#include "Platform/Foundation/Observable.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractDelegate.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetDelegate.h"
#include "controls/Views/OVDBottomSheet/OVDView.h"

#include <memory>

class OVDBottomSheetViewController;

// The base of every sheet content: builds the inner layout (an optional close
// button, an optional top content view, the content view subclasses fill,
// a loading view), carries the height rules and preferences the container
// reads, computes the container's snap points, keeps scroll views inside
// the content in step with the sheet's state, and forwards close requests
// and drags to the container.
//
// Create with std::make_shared (subclasses too). Main thread only.
class OVDBottomSheetAbstractController : public ui::ViewController, public OVDBottomSheetDelegate {
public:
    // The designated initialiser: `maximumHeight` is a whole percentage of
    // the container's height (0: the default ratio).
    OVDBottomSheetAbstractController(bool closeEnabled, double minimumHeight, long maximumHeight);
    explicit OVDBottomSheetAbstractController(bool closeEnabled = false, double minimumHeight = 0);
    // A content of fixed height.
    static std::shared_ptr<OVDBottomSheetAbstractController> withFixedHeight(bool closeEnabled, double fixedHeight);
    ~OVDBottomSheetAbstractController() override;

    // ---- What the container reads
    bool closeEnabled() const { return closeEnabled_; }
    virtual double minimumHeight() const { return minimumHeight_; }
    void setMinimumHeight(double height) { minimumHeight_ = height; }
    long heightPercentage() const { return heightPercentage_; }
    void setHeightPercentage(long percentage) { heightPercentage_ = percentage; }
    double fixedHeight() const { return fixedHeight_; }
    void setFixedHeight(double height) { fixedHeight_ = height; }
    bool isFixedSize() const { return fixedHeight_ > 0; }
    // The stored flag, and not of fixed size.
    bool isExpandable() const { return expandable_ && !isFixedSize(); }
    // Tells the observers of isExpandableObservable the new isExpandable.
    void setIsExpandable(bool expandable);
    foundation::Observable<bool>& isExpandableObservable() { return isExpandableNotice_; }
    bool shouldShowBehindTabBar() const { return shouldShowBehindTabBar_; }
    void setShouldShowBehindTabBar(bool behind) { shouldShowBehindTabBar_ = behind; }
    bool startsHidden() const { return startsHidden_; }
    void setStartsHidden(bool hidden) { startsHidden_ = hidden; }
    virtual bool shouldBeSticky() const { return shouldBeSticky_; }
    void setShouldBeSticky(bool sticky) { shouldBeSticky_ = sticky; }
    virtual long preferredInitialSelectionState() const { return preferredInitialSelectionState_; }
    void setPreferredInitialSelectionState(long state) { preferredInitialSelectionState_ = state; }
    long preferredStateAfterKeyboardAppears() const { return preferredStateAfterKeyboardAppears_; }
    void setPreferredStateAfterKeyboardAppears(long state) { preferredStateAfterKeyboardAppears_ = state; }
    long preferredStateAfterKeyboardDisappears() const { return preferredStateAfterKeyboardDisappears_; }
    void setPreferredStateAfterKeyboardDisappears(long state) { preferredStateAfterKeyboardDisappears_ = state; }
    virtual double peekHeightOffset() const { return 30; }
    // How high the map's controls keep above the screen's bottom while this
    // content is in a sheet docked there: not at all, unless the content
    // keeps one height there.
    virtual double dockedMapControlsInset(const ui::TraitCollection& /*traits*/) const { return 0; }
    virtual bool wantsTopContentView() const { return true; }
    bool isAdjustingHeightForKeyboard() const { return adjustingHeightForKeyboard_; }
    void setAdjustingHeightForKeyboard(bool adjusting) { adjustingHeightForKeyboard_ = adjusting; }
    double contentViewBottomPadding() const { return contentViewBottomPadding_; }
    void setContentViewBottomPadding(double padding);

    std::weak_ptr<OVDBottomSheetAbstractDelegate> changeDelegate() const { return changeDelegate_; }
    void setChangeDelegate(std::weak_ptr<OVDBottomSheetAbstractDelegate> delegate) {
        changeDelegate_ = std::move(delegate);
    }
    std::weak_ptr<OVDBottomSheetViewController> parentSheetViewController() const { return parentSheet_; }
    void setParentSheetViewController(std::weak_ptr<OVDBottomSheetViewController> sheet) {
        parentSheet_ = std::move(sheet);
    }

    // The container's state when the parent is a sheet container, else 0.
    long currentState() const;
    // Stores a private copy only.
    void setCurrentState(long state) { storedState_ = state; }

    OVDBottomSheetSnapPointsPtr snapPointsForContainerBounds(const graphics::Rect& bounds) override;

    // ---- Loading
    bool isLoading() const { return loading_; }
    // A change shows or hides the loading view; false (changed or not)
    // also lays the content out again.
    virtual void setIsLoading(bool loading);
    void showLoadingView(bool show);
    // Rebuilds the content view's height and bottom constraints.
    void contentUpdated();

    // ---- Scroll views
    // Scrolling only in state 4, or at a fixed size, or while the keyboard
    // adjusts the sheet; otherwise back to the top and not scrollable.
    void setScrollStateForScrollView(ui::ScrollView& scrollView, long state);
    bool containsScrollView();

    // ---- Actions
    // Ends editing and asks the container to close (animated).
    void closeSheet();
    // A pan handed on to the container's drag handling; anything else is ignored.
    void forwardDragGesture(const std::shared_ptr<ui::GestureRecognizer>& gesture);
    void enableCloseButton(bool enabled);
    void removeTopContentView();
    void setupTopContentConstraint();
    // Rounded top corners in compact width, all four otherwise.
    static void roundView(ui::View& view);

    // ---- Views
    const OVDViewPtr& contentView();
    // Made on first use when wantsTopContentView.
    ui::ViewPtr topContentView();
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    const ui::ViewPtr& loadingView() const { return loadingView_; }

    // ---- Controller life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void willMoveToParentViewController(const ui::ViewControllerPtr& parent) override;
    void didMoveToParentViewController(const ui::ViewControllerPtr& parent) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    std::shared_ptr<OVDBottomSheetViewController> sheet() const;
    void observeSheetState();
    void sheetStateDidChange(long state);
    void setTopContentView(ui::ViewPtr view);
    const ui::LayoutConstraintPtr& contentViewHeightConstraint();

    bool closeEnabled_ = false;
    double minimumHeight_ = 0;
    long heightPercentage_ = 0;
    double fixedHeight_ = 0;
    bool expandable_ = false;
    foundation::Observable<bool> isExpandableNotice_;
    bool shouldShowBehindTabBar_ = true;
    bool startsHidden_ = true;
    bool shouldBeSticky_ = false;
    long preferredInitialSelectionState_ = 1;
    long preferredStateAfterKeyboardAppears_ = 4;
    long preferredStateAfterKeyboardDisappears_ = 1;
    bool adjustingHeightForKeyboard_ = false;
    double contentViewBottomPadding_ = 0;
    bool loading_ = false;
    long storedState_ = 0;
    bool topContentViewChanged_ = false;
    std::weak_ptr<OVDBottomSheetAbstractDelegate> changeDelegate_;
    std::weak_ptr<OVDBottomSheetViewController> parentSheet_;

    OVDViewPtr contentView_;
    ui::ViewPtr topContentView_;
    std::shared_ptr<ui::Button> closeButton_;
    ui::ViewPtr loadingView_;
    ui::LayoutConstraintPtr contentViewTopConstraint_;
    ui::LayoutConstraintPtr contentViewHeightConstraint_;
    ui::LayoutConstraintPtr contentViewBottomConstraint_;
    ui::LayoutConstraintPtr closeButtonTopConstraint_;
    foundation::Observation stateObservation_;
    bool observingState_ = false;
};
