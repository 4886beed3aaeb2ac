#pragma once

#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Details/OVDAnnotationDetailsController.h"
#include "Classes/MapScreen/Details/OVDMapTagDelegate.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/ImageView.h"
#include "controls/Controls/OVDButton.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"

#include <memory>
#include <string>

// The details sheet of one asset tag: its name beside the close button, a
// Directions button and, scrolling below it, the tag's picture (once it has
// loaded), its labels, when it was last heard and its external ID. The tag
// is read when the views are built; later changes of the tag do not reach a
// sheet on screen. Main thread only.
class OVDMapTagViewController : public OVDBottomSheetAbstractController, public OVDAnnotationDetailsController {
public:
    static constexpr double MinimumHeight = 136;
    static constexpr double PictureHeight = 120;

    // With the close button and a minimum height of 136 points.
    explicit OVDMapTagViewController(OVTagPtr tag);

    const OVTagPtr& tag() const { return tag_; }
    std::weak_ptr<OVDMapTagDelegate> delegate() const { return delegate_; }
    // Once the view has loaded, the Directions button shows only while there
    // is a delegate.
    void setDelegate(std::weak_ptr<OVDMapTagDelegate> delegate);

    // Each view is made on first read once the controller's view has loaded
    // (nullptr before), and goes into its place as it is made.
    const std::shared_ptr<ui::Label>& tagNameLabel();
    const OVDButtonPtr& directionsButton();
    const std::shared_ptr<ui::ScrollView>& scrollView();
    const std::shared_ptr<ui::StackView>& stackView();
    // The shadowed frame of the picture: hidden and 0 high until a picture
    // has loaded, then 120 high.
    const ui::ViewPtr& tagImageContainerView();
    const std::shared_ptr<ui::ImageView>& tagImageView() const { return tagImageView_; }
    const ui::LayoutConstraintPtr& imageViewContainerHeightConstraint() const { return imageHeightConstraint_; }
    const ui::ViewPtr& labelFormView();
    const ui::ViewPtr& lastHeardFormView();
    const ui::ViewPtr& externalIDFormView();

    OVAnnotationPtr detailedAnnotation() const override { return tag_; }
    bool deselectsAnnotationWhenRemoved() const override { return true; }
    bool connectToHost(const ui::ViewControllerPtr& host, const TableDataSourceSupplier& supplier) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Dims the name, the Directions button and the picture while loading.
    void setIsLoading(bool loading) override;
    // Sizes the details' scroll view to its rows, clear of a visible tab bar.
    bool scrollStateDidChangeToEnabled(bool enabled) override;
    // Middle (3) in a floating sheet, else peek (2).
    long preferredInitialSelectionState() const override;
    // 90 in a floating sheet, else 45.
    double peekHeightOffset() const override;

    // The Directions button's action: dims the sheet and asks the delegate
    // for directions; the sheet stays dimmed until it disappears.
    void directions();

private:
    bool isFloating() const;
    void addTagViews();
    void buildConstraints();
    void loadImage();
    void showImage(const foundation::Data& data);
    // Tells the container that the content has loaded.
    void reportLoadedData(foundation::ObjectPtr data);
    ui::ViewPtr newFormViewWithHeader(const std::string& header, const std::string& text);

    OVTagPtr tag_;
    std::weak_ptr<OVDMapTagDelegate> delegate_;
    std::shared_ptr<ui::Label> tagNameLabel_;
    OVDButtonPtr directionsButton_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::StackView> stackView_;
    ui::ViewPtr tagImageContainerView_;
    std::shared_ptr<ui::ImageView> tagImageView_;
    ui::LayoutConstraintPtr imageHeightConstraint_;
    ui::ViewPtr labelFormView_;
    ui::ViewPtr lastHeardFormView_;
    ui::ViewPtr externalIDFormView_;
};

using OVDMapTagViewControllerPtr = std::shared_ptr<OVDMapTagViewController>;
