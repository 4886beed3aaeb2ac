#pragma once

#include "Classes/Live/OVFriend.h"
#include "Classes/MapScreen/Details/OVDAnnotationDetailsController.h"
#include "Classes/MapScreen/Details/OVDMapFriendDelegate.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Controls/OVDButton.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"

#include <memory>

// The details sheet of a friend who shares a location: the friend's name,
// a Directions button, and how long ago the location was heard. The texts
// are set when the view is built. Main thread only.
class OVDMapFriendViewController : public OVDBottomSheetAbstractController, public OVDAnnotationDetailsController {
public:
    static constexpr double MinimumHeight = 217;

    // With the close button and a minimum height of 217 points.
    explicit OVDMapFriendViewController(OVFriendPtr friendData);

    const OVFriendPtr& friendData() const { return friendData_; }
    std::weak_ptr<OVDMapFriendDelegate> delegate() const { return delegate_; }
    // Shows the Directions button with a delegate, hides it without one.
    void setDelegate(std::weak_ptr<OVDMapFriendDelegate> delegate);
    // Made with the view.
    const std::shared_ptr<ui::Label>& friendNameLabel() const { return friendNameLabel_; }
    const std::shared_ptr<ui::Label>& lastHeardLabel() const { return lastHeardLabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    // Made on first use.
    const OVDButtonPtr& directionsButton();

    // The Directions button's action: loading, then the delegate starts
    // directions; nothing without a delegate.
    void directions();
    // Also dims the button and the labels while loading.
    void setIsLoading(bool loading) override;

    OVAnnotationPtr detailedAnnotation() const override { return friendData_; }
    bool connectToHost(const ui::ViewControllerPtr& host, const TableDataSourceSupplier& supplier) override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    // How long ago the location was heard; none without a location.
    std::optional<std::string> lastHeardText() const;
    void buildConstraints();

    OVFriendPtr friendData_;
    std::weak_ptr<OVDMapFriendDelegate> delegate_;
    std::shared_ptr<ui::Label> friendNameLabel_;
    std::shared_ptr<ui::Label> lastHeardLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    OVDButtonPtr directionsButton_;
};
