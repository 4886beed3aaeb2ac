// The sheets the map view opens itself, through a recording presenter that
// puts real bottom sheets into the host's controller: the map picker, the
// detail sheet of a selection, and what they tell the map view back; the
// assertions when the host gives no controller for them; the debug menu.

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Annotations/OVPlacemarkAnnotationView.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDebugMenuPresenter.h"
#include "Classes/MapView/OVMapViewSheetPresenter.h"
#include "Classes/MapView/OVReadyMadeMapScreen.h"
#include "Platform/Foundation/Exception.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "Tests/Support/LogCapture.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

namespace {

// A host that also hears of the picker the map view opened.
struct SheetHost : mapviewtests::RecordingMapViewDelegate {
    void mapPickerDidPickMap(const OVMapPtr& map) override { picked.push_back(map); }
    // The answer decides who shows the picker: with true the map view opens no sheet of its own. A
    // request is noted just when it is answered with true, so an empty pickerRequests does not
    // prove that the host was not asked.
    bool mapViewDidRequestMapPickerForMapKey(OVMapView&, const OVEditorKeyPtr& mapKey) override {
        if (handlesPicker) pickerRequests.push_back(mapKey);
        return handlesPicker;
    }
    // Without a text the answer is nullopt, which the map view hands on to the picker as an empty
    // string.
    std::optional<std::string> mapPickerDetailStringForMap(const OVMapPtr&) override { return detail; }

    bool handlesPicker = false;
    std::optional<std::string> detail;
    std::vector<OVEditorKeyPtr> pickerRequests;
    std::vector<OVMapPtr> picked;
};

// Stands in for the map screen library's sheet manager: records each call
// and adds a real sheet to the given controller. As the sheet manager does,
// an annotation leading to another map gets none, and the map view listens
// to a detail sheet.
struct RecordingSheets : OVMapViewSheetPresenter {
    // One record serves both kinds of call, and the fields that do not belong to a kind stay null.
    // The pointers are strong, so the map view and controllers in a record live at least as long
    // as the record.
    struct Call {
        std::string kind;
        OVEditorKeyPtr mapKey;
        std::shared_ptr<OVMapPickerDelegate> pickerDelegate;
        OVAnnotationViewPtr view;
        std::shared_ptr<OVMapView> mapView;
        ui::ViewControllerPtr viewController;
        // Filled in by addSheet after the record is stored. It stays null for a call that led to
        // no sheet, such as one for stairs.
        std::shared_ptr<OVDBottomSheetAbstractController> content;
    };

    std::shared_ptr<OVDBottomSheetViewController>
    showMapPickerBottomSheetForKey(const OVEditorKeyPtr& mapKey, const std::shared_ptr<OVMapPickerDelegate>& delegate,
                                   const ui::ViewControllerPtr& viewController) override {
        // The record goes in before addSheet runs, because addSheet writes its content into the
        // last record.
        calls.push_back({"picker", mapKey, delegate, nullptr, nullptr, viewController, nullptr});
        return addSheet(viewController);
    }
    std::shared_ptr<OVDBottomSheetViewController>
    showBottomSheetForAnnotationView(const OVAnnotationViewPtr& view, const std::shared_ptr<OVMapView>& mapView,
                                     const ui::ViewControllerPtr& viewController) override {
        calls.push_back({"detail", nullptr, nullptr, view, mapView, viewController, nullptr});
        // This check comes after the recording, so an annotation that gets no sheet still counts
        // as a call. Tests can thus tell "asked and refused" from "not asked".
        const auto placemark = std::dynamic_pointer_cast<OVPlacemark>(view->annotation());
        if (placemark && placemark->relatedMapKey()) return nullptr;
        const auto sheet = addSheet(viewController);
        // Through this the map view hears that the sheet closed and can end the selection. The
        // picker path has no such line: there the map view has to register itself, which the
        // picker test checks.
        sheet->mediator()->addBottomSheetDelegate(mapView);
        return sheet;
    }
    // Needs a record in calls already, since back() on an empty vector is undefined. The content
    // is kept in the record so that a test can later speak to the picker's delegate in its name.
    std::shared_ptr<OVDBottomSheetViewController> addSheet(const ui::ViewControllerPtr& viewController) {
        calls.back().content = std::make_shared<OVDBottomSheetAbstractController>(true, 120);
        const auto sheet = OVDBottomSheetViewController::addSheetController(calls.back().content, viewController);
        sheet->showAtState(1, false, nullptr);
        return sheet;
    }

    std::vector<Call> calls;
};

struct RecordingDebugMenu : OVMapViewDebugMenuPresenter {
    void presentDebugMenu(const std::shared_ptr<OVMapView>& mapView,
                          const std::vector<OVMapViewDebugItemPtr>& debugItems) override {
        // The pair holds its own copy of the item list, so a record keeps what was passed even if
        // the map view's items change afterwards.
        shown.emplace_back(mapView, debugItems);
    }
    std::vector<std::pair<std::shared_ptr<OVMapView>, std::vector<OVMapViewDebugItemPtr>>> shown;
};

// The kit's ready-made map screen, as far as the map view can tell.
struct MapScreen : ui::ViewController, OVReadyMadeMapScreen {};

class MapViewSheetsTest : public mapviewtests::MapViewFixture {
protected:
    // The host is swapped before the base set-up, so that everything done there with a host is
    // done with this one. The window lines come after it because they use what it builds. The root
    // view gets the window's size so that sheets are laid out in a real area.
    void SetUp() override {
        host = sheetHost;
        MapViewFixture::SetUp();
        window->setRootViewController(root);
        root->view()->setFrame(window->bounds());
    }

    // Selects a placemark marker of the shown floor the way a tap does.
    OVAnnotationPtr selectAPlacemark() {
        OVAnnotationPtr placemark;
        // There is no break, so the last placemark in the list wins. A floor must be shown with
        // its placemarks loaded before this is called, or there is nothing to select.
        for (const auto& annotation : mapView->annotationManager()->annotations())
            if (std::dynamic_pointer_cast<OVPlacemark>(annotation)) placemark = annotation;
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(placemark);
        mapView->selectAnnotation(placemark, false);
        settle();
        EXPECT_EQ(mapView->selectedAnnotation(), placemark);
        return placemark;
    }
    // Tells the map view of a selection directly, as its annotation controller does.
    void didSelect(const OVAnnotationPtr& annotation) {
        // Calls the callback itself, without going through the annotation manager. The annotation
        // therefore need not be on the map, no floor need be shown, and an exception thrown by the
        // map view reaches the calling test directly.
        const auto controller = mapView->annotationController();
        mapView->annotationControllerDidSelectAnnotationView(
            *controller, std::make_shared<OVPlacemarkAnnotationView>(annotation, "OVPlacemark"));
    }
    void wantsPicker() { mapView->mapControlsViewWantsMapPickerForMapKey(*mapView->controlsView(), map("floor-2")); }
    // A closed sheet is still a live object in the map view's field, so a non-null pointer says
    // nothing about the screen. What counts is whether the sheet still has a parent controller;
    // null counts as not shown.
    static bool isShown(const std::shared_ptr<OVDBottomSheetViewController>& sheet) {
        return sheet && sheet->parentViewController();
    }

    std::shared_ptr<SheetHost> sheetHost = std::make_shared<SheetHost>();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<RecordingSheets> sheets = std::make_shared<RecordingSheets>();
    // Declared after sheets on purpose: members are initialised in order of declaration, so the
    // presenter exists when it is installed, and they are destroyed in reverse, so it is
    // uninstalled before it goes away.
    OVMapViewSheetPresenter::Slot::Scope sheetsScope{sheets};
};

TEST_F(MapViewSheetsTest, AHostWithItsOwnPickerGetsTheRequestAndNoSheetOpens) {
    // Both passes must end alike: once the host takes the request, it makes no difference whether
    // it could also supply a controller for a sheet.
    for (const bool suppliesController : {false, true}) {
        SCOPED_TRACE(suppliesController);
        sheetHost->handlesPicker = true;
        // Each pass starts from an empty list, so the size of 1 below means one request for this
        // press and not a sum over the passes.
        sheetHost->pickerRequests.clear();
        sheetHost->sheetController = suppliesController ? std::optional<ui::ViewControllerPtr>(root) : std::nullopt;
        wantsPicker();
        ASSERT_EQ(sheetHost->pickerRequests.size(), 1u);
        EXPECT_EQ(sheetHost->pickerRequests[0]->identifier(), "floor-2");
        EXPECT_TRUE(sheets->calls.empty());
        EXPECT_FALSE(mapView->bottomSheetController());
    }
}

TEST_F(MapViewSheetsTest, WithoutAControllerForItsSheetThePickerFailsItsAssertion) {
    struct Case {
        const char* name;
        bool delegate;
        // Two levels of absence: nullopt stands for a host that does not implement the method,
        // while an optional holding a null pointer stands for one that does and returns nothing.
        // The two lead to different reasons.
        std::optional<ui::ViewControllerPtr> answer;
        std::string reason;
    };
    const std::string missing =
        "`-viewControllerToAddSheetToForMapView:` must be implemented for showing the map picker in Orvane SDK 5.8.0";
    const std::string invalid = "`-viewControllerToAddSheetToForMapView:` Must return a valid UIViewController";
    // The first two rows share a reason, since a missing delegate and a delegate without the
    // method look the same to the map view. In the third row the default-made pointer fills the
    // optional, so it has a value, and that value is null.
    const Case cases[] = {{"no delegate", false, std::nullopt, missing},
                          {"not implemented", true, std::nullopt, missing},
                          {"answers none", true, ui::ViewControllerPtr(), invalid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both arms are spelled out as weak pointers because the conditional operator needs one
        // common type. The map view's delegate is replaced in each pass, so the order of the cases
        // does not matter.
        mapView->setDelegate(c.delegate ? std::weak_ptr<OVMapViewDelegate>(sheetHost)
                                        : std::weak_ptr<OVMapViewDelegate>());
        sheetHost->sheetController = c.answer;
        try {
            wantsPicker();
            // Reached just when nothing was thrown. ADD_FAILURE notes the failure and goes on, so
            // the remaining cases still run, where FAIL would leave the test.
            ADD_FAILURE() << "no assertion";
        } catch (const foundation::Exception& exception) {
            EXPECT_EQ(exception.name(), foundation::InternalInconsistencyException);
            EXPECT_EQ(exception.reason(), c.reason);
        }
        EXPECT_TRUE(sheets->calls.empty());
    }
}

// The picker closes the detail sheet first; it reports picks and asks for
// detail texts through the map view; its dismissal shows the map label again.
TEST_F(MapViewSheetsTest, ThePickerOpensInTheHostsControllerAndTalksToTheHostThroughTheMapView) {
    // Set before the selection, because the detail sheet needs the host's controller as much as
    // the picker does.
    sheetHost->sheetController = root;
    show("floor-1");
    selectAPlacemark();
    ASSERT_EQ(sheets->calls.size(), 1u);
    // Kept to be compared later: the map view has one field for its sheet, and the picker's sheet
    // will take this one's place in it.
    const auto detailSheet = mapView->bottomSheetController();
    ASSERT_TRUE(isShown(detailSheet));
    EXPECT_FALSE(mapView->controlsView()->showsWatermark());
    mapView->setShowsMapLabel(false);

    wantsPicker();
    ASSERT_EQ(sheets->calls.size(), 2u);
    // A reference into the vector, valid as long as no further call is recorded, since growing the
    // vector may move its elements. Nothing after this point opens another sheet.
    const auto& call = sheets->calls[1];
    EXPECT_EQ(call.kind, "picker");
    EXPECT_EQ(call.mapKey->identifier(), "floor-2");
    // The map view itself is the picker's delegate, not the host. That lets it turn the host's
    // missing detail text into an empty one and pass picks on.
    EXPECT_EQ(call.pickerDelegate, mapView);
    EXPECT_EQ(call.viewController, root);
    EXPECT_TRUE(mapView->controlsView()->showsWatermark()) << "restored before the picker opens";
    const auto picker = mapView->bottomSheetController();
    ASSERT_TRUE(isShown(picker));
    EXPECT_NE(picker, detailSheet);
    // The old sheet is looked at after settling, so its closing has time to run to the end. The
    // watermark above is checked before that, as it must be back at once.
    settle();
    EXPECT_FALSE(isShown(detailSheet)) << "the detail sheet was closed";

    const auto floor = mapView->map();
    EXPECT_EQ(call.pickerDelegate->mapPickerDetailStringForMap(*call.content, floor), "") << "the host has none";
    sheetHost->detail = "2 rooms free";
    EXPECT_EQ(call.pickerDelegate->mapPickerDetailStringForMap(*call.content, floor), "2 rooms free");
    EXPECT_TRUE(call.pickerDelegate->mapPickerDidPickMap(*call.content, floor));
    ASSERT_EQ(sheetHost->picked.size(), 1u);
    EXPECT_EQ(sheetHost->picked[0], floor);
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-1") << "switching maps is the host's business";

    // Hidden once more right before the picker closes. Otherwise the label could already be back
    // from the closing of the detail sheet, and the check below would prove nothing about the
    // picker.
    mapView->setShowsMapLabel(false);
    picker->closeAndRemove(true);
    settle();
    EXPECT_FALSE(isShown(picker));
    EXPECT_TRUE(mapView->showsMapLabel()) << "the map view listens to the picker's sheet";
    // A filled field therefore does not mean that a sheet is open; ask for its parent controller,
    // as isShown does.
    EXPECT_EQ(mapView->bottomSheetController(), picker) << "kept after it closed";
}

TEST_F(MapViewSheetsTest, ADetailSheetInTheHostsControllerClosesWithTheSelectionAndTheOtherWayRound) {
    sheetHost->sheetController = root;
    show("floor-1");
    testsupport::LogCapture logs;
    // The verbose level lets the map view's advice through to the capture. The capture starts
    // after the floor was shown, so the single message counted below belongs to the selection.
    OVLog::setLogLevel(OVLogLevelVerbose);

    const auto placemark = selectAPlacemark();
    ASSERT_EQ(sheets->calls.size(), 1u);
    EXPECT_EQ(sheets->calls[0].kind, "detail");
    EXPECT_EQ(sheets->calls[0].view->annotation(), placemark);
    EXPECT_EQ(sheets->calls[0].mapView, mapView);
    EXPECT_EQ(sheets->calls[0].viewController, root);
    EXPECT_EQ(logs.countContaining("Utilizing OVMapViewController is preferred to using OVMapViewDelegate now. "
                                   "Consider migrating to OVMapViewController to maintain supported functionality."),
              1u);
    const auto first = mapView->bottomSheetController();
    ASSERT_TRUE(isShown(first));

    // The selection ends: its sheet closes, and it keeps the field.
    mapView->setShowsMapLabel(false);
    mapView->deselectAnnotationAnimated(false);
    settle();
    EXPECT_FALSE(isShown(first));
    EXPECT_EQ(mapView->bottomSheetController(), first);
    EXPECT_TRUE(mapView->controlsView()->showsWatermark());
    EXPECT_TRUE(mapView->showsMapLabel());

    // The user closes the sheet: the selection ends.
    selectAPlacemark();
    const auto second = mapView->bottomSheetController();
    ASSERT_TRUE(isShown(second));
    EXPECT_NE(second, first);
    // Closes the sheet the way a user would, without touching the selection. The news travels from
    // the sheet's mediator to the map view, which was added as its delegate, and that ends the
    // selection.
    second->closeAndRemove(true);
    settle();
    EXPECT_FALSE(mapView->selectedAnnotation());
    EXPECT_FALSE(isShown(second));

    // Stairs to another floor get no sheet: none is stored.
    auto stairs = std::make_shared<OVPlacemark>(map("floor-1"), graphics::Point{10, 90});
    stairs->setRelatedMapKey(map("floor-2"));
    didSelect(stairs);
    // The third call, after the two placemark selections: the presenter was asked about the stairs
    // and returned null. That null replaces the second sheet in the field, unlike a closed sheet,
    // which stays there.
    EXPECT_EQ(sheets->calls.size(), 3u);
    EXPECT_FALSE(mapView->bottomSheetController());
}

// A bare map view whose host gives no controller for the detail sheet
// fails its assertion, naming the first controller above it; inside the
// ready-made map screen it leaves the sheet to the screen.
TEST_F(MapViewSheetsTest, WithoutAControllerForTheDetailSheetOnlyTheMapScreenMayHostTheMapView) {
    testsupport::LogCapture logs;
    OVLog::setLogLevel(OVLogLevelVerbose);
    const auto desk = std::make_shared<OVPlacemark>(map("floor-1"), graphics::Point{150, 40});
    const std::string reason = "The required OVMapViewDelegate method(s) are not implemented. "
                               "`viewControllerToAddSheetToForMapView:` must be implemented on View Controller ";
    // Turns both outcomes into a string, so that the place where the assertion must fail and the
    // one where it must not can be compared in the same way.
    auto failureOf = [&]() -> std::string {
        try {
            didSelect(desk);
        } catch (const foundation::Exception& exception) {
            EXPECT_EQ(exception.name(), foundation::InternalInconsistencyException);
            return exception.reason();
        }
        return "no assertion";
    };
    // No controller is found between the map view and the window, so the search ends with whatever
    // follows the window. That may be null, which the reason prints as "(null)".
    const auto beyondTheWindow = window->nextResponder();
    EXPECT_EQ(failureOf(), reason + (beyondTheWindow ? beyondTheWindow->description() : "(null)")) << "in the window";

    const auto hostsOwn = std::make_shared<ui::ViewController>();
    // A view has one superview, so this moves the map view out of its former place and gives it a
    // new chain of responders. The same selection then names another controller.
    hostsOwn->view()->addSubview(mapView);
    EXPECT_EQ(failureOf(), reason + hostsOwn->description()) << "in a controller of the host";

    // MapScreen has no members of its own: the map view can recognise it by its type alone.
    const auto screen = std::make_shared<MapScreen>();
    screen->view()->addSubview(mapView);
    EXPECT_EQ(failureOf(), "no assertion");
    // One message from three selections: the two before it failed their assertion and did not get
    // this far.
    EXPECT_EQ(logs.countContaining("Parent View Controller for this MapView is an OVMapViewController instance. "
                                   "Letting that handle annotation selection"),
              1u);
    EXPECT_TRUE(sheets->calls.empty());
    EXPECT_FALSE(mapView->bottomSheetController());
}

TEST_F(MapViewSheetsTest, WithNothingInstalledNoSheetOpensAndTheMapViewSaysSo) {
    // An empty scope covers the fixture's presenter until the end of this test. As a local it is
    // gone before the fixture's own scope is.
    OVMapViewSheetPresenter::Slot::Scope none;
    testsupport::LogCapture logs;
    OVLog::setLogLevel(OVLogLevelVerbose);
    sheetHost->sheetController = root;
    // Switched off by hand, since nothing is selected here. That it comes back shows that the
    // deselection ran although no picker could open.
    mapView->controlsView()->setShowsWatermark(false);
    wantsPicker();
    EXPECT_TRUE(mapView->controlsView()->showsWatermark()) << "the picker's deselection still runs";
    didSelect(std::make_shared<OVPlacemark>(map("floor-1"), graphics::Point{150, 40}));
    EXPECT_FALSE(mapView->bottomSheetController());
    // One message for the picker and one for the detail sheet; neither request throws.
    EXPECT_EQ(logs.countContaining("No sheet presenter is installed"), 2u);
}

TEST_F(MapViewSheetsTest, TheDebugMenuOpensOnALongDoublePressOnlyOnceTheHostTurnedItOn) {
    const auto menu = std::make_shared<RecordingDebugMenu>();
    OVMapViewDebugMenuPresenter::Slot::Scope menuScope(menu);
    // The press needs a content view, and setMapKey makes one at once, so there is no wait for the
    // floor plan.
    mapView->setMapKey(map("floor-1"));
    mapView->addDebugItem(OVMapViewDebugItem::debugItemWithEnabledTitle("On", "Off", nullptr, nullptr));
    auto longDoublePress = [&] { mapView->mapContentViewWasLongDoublePressed(*mapView->contentView()); };

    longDoublePress();
    EXPECT_TRUE(menu->shown.empty()) << "off by default";
    mapView->setDisableDebugMenu(false);
    longDoublePress();
    ASSERT_EQ(menu->shown.size(), 1u);
    EXPECT_EQ(menu->shown[0].first, mapView);
    // The lists hold shared pointers, so equality means that the very same items were handed over,
    // in the same order. The item added above keeps this from comparing two empty lists.
    EXPECT_EQ(menu->shown[0].second, mapView->debugItems());

    // Covers the recording menu with nothing. The debug menu is still turned on, so the press gets
    // as far as looking for a presenter and logs that there is none.
    OVMapViewDebugMenuPresenter::Slot::Scope none;
    testsupport::LogCapture logs;
    OVLog::setLogLevel(OVLogLevelVerbose);
    longDoublePress();
    EXPECT_EQ(logs.countContaining("No debug menu is installed"), 1u);
}

} // namespace
