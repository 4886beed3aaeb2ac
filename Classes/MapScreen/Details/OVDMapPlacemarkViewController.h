#pragma once

#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/Details/OVDAnnotationDetailsController.h"
#include "Classes/MapScreen/Details/OVDAnnotationTableDataSource.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewControllerDelegate.h"
#include "Classes/MapScreen/Details/OVDPlacemarkSheetDataSourceDelegate.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Data.h"
#include "Platform/UI/Gestures/GestureRecognizerDelegate.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Lists/TableViewDelegate.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Controls/OVDButton.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"

#include <map>
#include <memory>
#include <string>

// The sheet content's minimum height.
extern const double OVDMapPlacemarkMinimumHeightNoImage; // 130
// The estimated height of a details row.
extern const double OVDMapPlacemarkTableCellHeight; // 50
// The "separatorMargin" metric of the layout.
extern const double OVDMapPlacemarkSeparatorMargin; // 0
// The reuse identifier of the hero image row.
extern const char* const OVDDetailReusableIdentifer; // "OVDBottomSheetImageCell"

// The details sheet of a placemark: its name in the sheet's top area, a
// Directions button, and below them a details table whose rows come from a
// data source the host supplies. The sheet loads the placemark's picture
// and hands it to the data source as the hero image. At its smallest height
// only the name and the button show; taller, the table fades in, and at
// the top of the table a downward drag moves the sheet instead.
//
// Create with std::make_shared; set the delegate and the data source before
// the sheet's container adds it. Main thread only.
class OVDMapPlacemarkViewController : public OVDBottomSheetAbstractController,
                                      public OVDAnnotationDetailsController,
                                      public OVDPlacemarkSheetDataSourceDelegate,
                                      public ui::TableViewDelegate,
                                      public ui::GestureRecognizerDelegate {
public:
    // Close enabled, 130 points at least, 60 per cent of the container at most.
    explicit OVDMapPlacemarkViewController(OVPlacemarkPtr placemark);
    ~OVDMapPlacemarkViewController() override;

    const OVPlacemarkPtr& placemark() const { return placemark_; }
    std::weak_ptr<OVDMapPlacemarkViewControllerDelegate> delegate() const { return delegate_; }
    // Shows the Directions button with a delegate, hides it without one.
    void setDelegate(std::weak_ptr<OVDMapPlacemarkViewControllerDelegate> delegate);
    const OVDAnnotationTableDataSourcePtr& annotationTableDataSource() const { return dataSource_; }
    // A new data source fills the table and starts loading the picture.
    void setAnnotationTableDataSource(OVDAnnotationTableDataSourcePtr dataSource);

    // Made with the sheet, so that a host can register its cells before
    // the sheet is shown.
    const std::shared_ptr<ui::TableView>& placemarkTable() const { return placemarkTable_; }
    // Made with the view.
    const std::shared_ptr<ui::Label>& placemarkNameLabel() const { return placemarkNameLabel_; }
    const ui::ViewPtr& placemarkTableDivider() const { return placemarkTableDivider_; }
    // Made on first use.
    const OVDButtonPtr& directionsButton();
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }

    // ---- OVDAnnotationDetailsController
    OVAnnotationPtr detailedAnnotation() const override { return placemark_; }
    bool deselectsAnnotationWhenRemoved() const override { return true; }
    bool connectToHost(const ui::ViewControllerPtr& host, const TableDataSourceSupplier& supplier) override;

    // ---- OVDPlacemarkSheetDataSourceDelegate
    // The data source's rows have loaded: the sheet may grow, and a
    // placemark with details chooses how the hero image fills its row.
    void dataLoadedWithError(const OVPlacemarkPtr& data, const foundation::ErrorPtr& error) override;

    // ---- Sheet content
    long preferredInitialSelectionState() const override;
    double peekHeightOffset() const override;
    // Also dims the name and the button (only once the view is loaded).
    void setIsLoading(bool loading) override;
    bool scrollStateDidChangeToEnabled(bool enabled) override;
    void sheetHeightDidChangeToCompletion(double completion) override;

    // ---- Table and scrolling
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double heightForFooterInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForFooterInSection(ui::TableView& tableView, int section) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    bool gestureRecognizerShouldRecognizeSimultaneouslyWith(ui::GestureRecognizer& recognizer,
                                                            ui::GestureRecognizer& other) override;

    // ---- Actions
    void directions();
    void dragGesture(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildViews();
    void buildConstraints();
    void loadImage();
    void decodeHeroImage(const foundation::Data& data);
    // The picture's load has ended (an error also when it was no image).
    void heroImageLoaded(const foundation::ErrorPtr& error);
    // What both loads end in.
    void dataLoaded(const foundation::ObjectPtr& data, const foundation::ErrorPtr& error);
    void fadeTable(double alpha);

    OVPlacemarkPtr placemark_;
    std::weak_ptr<OVDMapPlacemarkViewControllerDelegate> delegate_;
    OVDAnnotationTableDataSourcePtr dataSource_;
    std::shared_ptr<ui::TableView> placemarkTable_;
    std::shared_ptr<ui::Label> placemarkNameLabel_;
    OVDButtonPtr directionsButton_;
    ui::ViewPtr placemarkTableDivider_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    OVSessionOperationPtr imageRequest_;
    // From the picture's request until its decoded image (or failure) is in.
    bool imageLoadUnderway_ = false;
    // What the data source reported loaded, once it has.
    OVPlacemarkPtr rowsLoaded_;
};
