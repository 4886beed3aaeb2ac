/*
 * Runs a placemark's bottom sheet: a name, a Directions button and a details table filled by a
 * data source that the host supplies. Two loads feed it, the data source's rows and the
 * placemark's picture, and both end in dataLoaded, which lets the sheet grow, reloads the table
 * and ends the dimmed loading look. The picture travels from loadImage through decodeHeroImage to
 * heroImageLoaded. The table and the sheet share vertical drags: scrolling belongs to the table
 * until it is pulled down at its top, then dragGesture passes the movement to the sheet. Callbacks
 * need an object owned by a shared_ptr.
 */
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"

#include "Classes/Annotations/OVURLImageView.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/MapScreen/Details/OVDPlacemarkDetails.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "controls/Categories/ButtonTheme.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"
#include "controls/Views/OVDImageTableViewCell.h"

#include <limits>

const double OVDMapPlacemarkMinimumHeightNoImage = 130.0;
const double OVDMapPlacemarkTableCellHeight = 50.0;
const double OVDMapPlacemarkSeparatorMargin = 0.0;
const char* const OVDDetailReusableIdentifer = "OVDBottomSheetImageCell";

namespace {

constexpr long kMaximumHeightPercentage = 60;
// The alpha of the name and the button while loading.
constexpr double kDimmedAlpha = 0.1;
constexpr double kTableFadeDuration = 0.3;
// A downward drag past this many points at the table's top moves the sheet.
constexpr double kDragHandOff = 10;
// The name gets a second line from this height fraction on.
constexpr double kTwoLinesFrom = 0.4;

const graphics::Color kDividerColor = graphics::Color::rgba(0.35, 0.42, 0.49, 0.3);
const graphics::Color kNameColor = graphics::Color::rgba(0.13, 0.13, 0.13, 1);

// A placemark without a name is shown by its type name, so the label is blank only when both are
// empty.
std::string nameOf(const OVPlacemark& placemark) {
    return placemark.name().empty() ? placemark.typeName() : placemark.name();
}

} // namespace

// The placemark must not be null, since building the views and loading the picture dereference it
// unchecked. The table is made here, not in buildViews, because connectToHost passes it to the
// supplier, which can happen before the view is loaded.
OVDMapPlacemarkViewController::OVDMapPlacemarkViewController(OVPlacemarkPtr placemark)
    : OVDBottomSheetAbstractController(true, OVDMapPlacemarkMinimumHeightNoImage, kMaximumHeightPercentage),
      placemark_(std::move(placemark)),
      placemarkTable_(std::make_shared<ui::TableView>(graphics::Rect{}, ui::TableViewStyle::Plain)) {}

OVDMapPlacemarkViewController::~OVDMapPlacemarkViewController() {
    // The handle is set only while a request runs, as its completion clears it. A completion that
    // still arrives finds its weak pointer expired and does nothing.
    if (imageRequest_) imageRequest_->cancel();
}

bool OVDMapPlacemarkViewController::connectToHost(const ui::ViewControllerPtr& host,
                                                  const TableDataSourceSupplier& supplier) {
    // The host's controller adopts the sheet's delegate protocol at its choice.
    if (auto delegate = std::dynamic_pointer_cast<OVDMapPlacemarkViewControllerDelegate>(host)) setDelegate(delegate);
    // The delegate is set before the rows are asked for and stays set when there are none. A false
    // result means no data source was attached and no load was started here; on true, the
    // picture's load has already been set off.
    auto dataSource = supplier ? supplier(placemarkTable(), placemark()) : nullptr;
    if (!dataSource) return false;
    setAnnotationTableDataSource(std::move(dataSource));
    return true;
}

void OVDMapPlacemarkViewController::setDelegate(std::weak_ptr<OVDMapPlacemarkViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
    // Whether the delegate is alive is checked only at this call. One that goes away later leaves
    // the button as it is, and directions() then does nothing. The call also creates the button if
    // the view has not been built yet.
    directionsButton()->setHidden(delegate_.expired());
}

const OVDButtonPtr& OVDMapPlacemarkViewController::directionsButton() {
    if (directionsButton_) return directionsButton_;
    directionsButton_ = OVDButton::buttonWithType(ui::ButtonType::System);
    ov_themeAsBottomSheetDirectionsButton(*directionsButton_);
    // sharedSelf needs a shared_ptr owner, so the button cannot be made from the constructor.
    // Making it on first use lets setDelegate reach it before buildViews adds it to the content.
    directionsButton_->addTarget(sharedSelf<OVDMapPlacemarkViewController>(),
                                 &OVDMapPlacemarkViewController::directions, ui::ControlEventTouchUpInside);
    directionsButton_->addDefaultFeedback();
    directionsButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    return directionsButton_;
}

void OVDMapPlacemarkViewController::setAnnotationTableDataSource(OVDAnnotationTableDataSourcePtr dataSource) {
    foundation::assertMainThread();
    // Setting the same data source again neither reloads the table nor starts another picture
    // load.
    if (dataSource == dataSource_) return;
    dataSource_ = std::move(dataSource);
    placemarkTable_->setDataSource(dataSource_);
    placemarkTable_->reloadData();
    // Loading must be switched on before loadImage: without a picture URL, loadImage ends the
    // loading state before it returns, and the reverse order would leave the sheet dimmed. Before
    // the view is loaded this call has no effect, and viewWillAppear repeats it.
    setIsLoading(true);
    loadImage();
    if (dataSource_)
        dataSource_->setCallbackDelegate(
            std::static_pointer_cast<OVDPlacemarkSheetDataSourceDelegate>(sharedSelf<OVDMapPlacemarkViewController>()));
}

// MARK: - Views

void OVDMapPlacemarkViewController::viewDidLoad() {
    OVDBottomSheetAbstractController::viewDidLoad();
    placemarkTable_->setTableFooterView(std::make_shared<ui::View>());
    // The views come first: the constraints refer to the label and divider made there, and
    // activating them needs the views to be in a common hierarchy already.
    buildViews();
    buildConstraints();
}

void OVDMapPlacemarkViewController::buildViews() {
    placemarkNameLabel_ = std::make_shared<ui::Label>();
    placemarkNameLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto font = ovd_openSansSemiBold();
    // Falls back to the bold system font at the same 20 points when the custom font is not
    // available.
    placemarkNameLabel_->setFont(font ? font->withSize(20) : graphics::Font::boldSystemFont(20));
    placemarkNameLabel_->setTextColor(kNameColor);
    placemarkNameLabel_->setNumberOfLines(1);
    placemarkNameLabel_->setText(nameOf(*placemark_));
    topContentView()->addSubview(placemarkNameLabel_);

    contentView()->addSubview(directionsButton());

    // The table and its divider start invisible and are shown by sheetHeightDidChangeToCompletion
    // once the sheet rises above its smallest height. That method compares the alpha with exactly
    // 0 and 1, so a start value in between would keep the table from ever fading.
    placemarkTable_->setAlpha(0);
    placemarkTableDivider_ = std::make_shared<ui::View>();
    placemarkTableDivider_->setTranslatesAutoresizingMaskIntoConstraints(false);
    placemarkTableDivider_->setBackgroundColor(kDividerColor);
    placemarkTableDivider_->setAlpha(0);
    contentView()->addSubview(placemarkTableDivider_);

    const auto& table = placemarkTable_;
    table->setTranslatesAutoresizingMaskIntoConstraints(false);
    table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(sharedSelf<OVDMapPlacemarkViewController>()));
    table->setBackgroundColor(graphics::Color::white());
    table->setSeparatorColor(kDividerColor);
    table->setSeparatorInsetReference(ui::TableViewSeparatorInsetReference::FromAutomaticInsets);
    table->setSeparatorInset({});
    table->setCellLayoutMarginsFollowReadableWidth(false);
    table->setEstimatedRowHeight(OVDMapPlacemarkTableCellHeight);
    table->setRowHeight(ui::TableViewAutomaticDimension);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setBounces(true);
    table->setDelaysContentTouches(true);
    table->registerClass<ui::TableViewCell>("DefaultCell");
    contentView()->addSubview(table);
}

void OVDMapPlacemarkViewController::buildConstraints() {
    const auto& content = contentView();
    const auto top = topContentView();
    const std::map<std::string, ui::ViewPtr> views{{"topContentView", top},
                                                   {"directionsButton", directionsButton()},
                                                   {"placemarkTableDivider", placemarkTableDivider_},
                                                   {"placemarkTable", placemarkTable_}};
    const std::map<std::string, double> metrics{{"topMargin", 20},
                                                {"placemarkLabelHeight", 27},
                                                {"directionsTopMargin", 10},
                                                {"directionsButtonHeight", 54},
                                                {"placemarkTableTopMargin", 12},
                                                {"bottomMargin", 20},
                                                {"separatorMargin", OVDMapPlacemarkSeparatorMargin}};
    std::vector<ui::LayoutConstraintPtr> constraints;
    const auto add = [&](const std::string& format) {
        for (auto& constraint : ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views))
            constraints.push_back(std::move(constraint));
    };
    // The button and the table keep the standard margin at both sides, while the divider below
    // runs from edge to edge.
    add("H:|-[directionsButton]-|");
    add("H:|-[placemarkTable]-|");
    add("H:|[placemarkTableDivider]|");
    const auto& label = placemarkNameLabel_;
    const auto& button = directionsButton();
    // The label fills the top area's full height, so the area grows with the label when the name
    // gets its second line.
    constraints.push_back(label->topAnchor()->constraintEqualToAnchor(top->topAnchor()));
    constraints.push_back(label->bottomAnchor()->constraintEqualToAnchor(top->bottomAnchor()));
    constraints.push_back(label->leadingAnchor()->constraintEqualToAnchor(top->leadingAnchor(), 16));
    constraints.push_back(label->trailingAnchor()->constraintEqualToAnchor(top->trailingAnchor(), -16));
    constraints.push_back(placemarkTableDivider_->heightAnchor()->constraintEqualToConstant(0.5));
    constraints.push_back(
        placemarkTableDivider_->bottomAnchor()->constraintEqualToAnchor(placemarkTable_->topAnchor()));
    // From the content's top: a gap of 10, the button's 54, another gap of 10, so the table starts
    // at 74 and takes the rest down to the bottom. The divider is tied to the table's top and lies
    // within that second gap, from 73.5 to 74.
    constraints.push_back(button->topAnchor()->constraintEqualToAnchor(content->topAnchor(), 10));
    constraints.push_back(button->heightAnchor()->constraintEqualToConstant(54));
    constraints.push_back(placemarkTable_->topAnchor()->constraintEqualToAnchor(button->bottomAnchor(), 10));
    constraints.push_back(placemarkTable_->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor()));
    ui::LayoutConstraint::activateConstraints(constraints);
}

void OVDMapPlacemarkViewController::viewWillAppear(bool animated) {
    OVDBottomSheetAbstractController::viewWillAppear(animated);
    // The recognizer is made once and kept, so a sheet that appears again does not collect a
    // second one. It starts disabled, and scrollStateDidChangeToEnabled switches it on together
    // with the table's scrolling.
    if (!panGesture_) {
        panGesture_ = std::make_shared<ui::PanGestureRecognizer>(
            sharedSelf<OVDMapPlacemarkViewController>(), ui::Selector(&OVDMapPlacemarkViewController::dragGesture));
        panGesture_->setDelegate(
            std::static_pointer_cast<ui::GestureRecognizerDelegate>(sharedSelf<OVDMapPlacemarkViewController>()));
        panGesture_->setEnabled(false);
        view()->addGestureRecognizer(panGesture_);
    }
    if (!dataSource_) return;
    // The view exists by now, so this dims the sheet even if the data source was set earlier. Each
    // appearance asks for the picture again unless a load is still underway, in which case that
    // load's end clears the dimming.
    setIsLoading(true);
    loadImage();
    placemarkTable_->setDataSource(dataSource_);
    placemarkTable_->reloadData();
}

// MARK: - Loading

// One load at a time: the host's rows start one and the sheet's appearing
// another, and each load's end settles the sheet at its preferred height, so
// a second load would pull down a sheet pulled up once the picture came.
void OVDMapPlacemarkViewController::loadImage() {
    if (imageLoadUnderway_) return;
    const auto& url = placemark_->imageURL();
    if (!url) {
        // Without a picture the sheet is as loaded as its rows: rows that
        // came before the sheet was put up (while the sheet it replaces went
        // down) keep it expandable, as rows that come after it make it.
        setIsLoading(false);
        dataLoaded(rowsLoaded_, nullptr);
        return;
    }
    // Set before anything can complete, because the completion may run within this very call when
    // there is no manager. It stays set through decoding and is cleared in heroImageLoaded, so
    // every path from here on has to end there or later loads are refused.
    imageLoadUnderway_ = true;
    const auto manager = OVEditorRequestManager::manager();
    auto request = manager ? manager->GET(url->absoluteString(), nullptr, OVResponseEncodingImage) : std::nullopt;
    // The picture's URL comes from the server: the editor's credentials go
    // with it only to the editor service itself.
    if (request) OVEditorRequestManager::confineCredentialsToBaseOrigin(*request);
    // The completion holds the sheet weakly, so a pending request does not keep a dismissed sheet
    // alive.
    const std::weak_ptr<OVDMapPlacemarkViewController> weak = sharedSelf<OVDMapPlacemarkViewController>();
    auto completion = [weak](const OVResponseObject& object, const net::URLResponsePtr&,
                             const foundation::ErrorPtr& error) {
        const auto self = weak.lock();
        if (!self) return;
        // The transfer is over, so there is nothing left for the destructor to cancel, although
        // the load still counts as underway until the picture is decoded.
        self->imageRequest_ = nullptr;
        const foundation::Data* data = object.data();
        // An error wins even if data came with it. Missing data without an error is turned into
        // one, so that dataLoaded does not take it for a success.
        if (!data || error) return self->heroImageLoaded(error ? error : ErrorHelpers::_networkIncompleteDataFound());
        self->decodeHeroImage(*data);
    };
    // Without a manager the load fails at once through the same completion, which clears the
    // underway flag and ends the loading state.
    if (!manager) return completion(OVResponseObject(), nullptr, ErrorHelpers::_networkIncompleteDataFound());
    imageRequest_ = manager->sendRequest(request, true, false, std::move(completion));
}

// Decoded off the main thread, no larger than the hero row shows it, so
// that a huge picture from the server neither holds the main thread nor
// keeps its full pixels.
void OVDMapPlacemarkViewController::decodeHeroImage(const foundation::Data& data) {
    // The target size uses the table's width at this moment, so a later change of width does not
    // decode the picture anew.
    const graphics::Size shown = OVURLImageView::pixelsToCover({placemarkTable_->bounds().width(), OVDImageViewHeight});
    const std::weak_ptr<OVDMapPlacemarkViewController> weak = sharedSelf<OVDMapPlacemarkViewController>();
    OVURLImageView::decodeImage(data, shown, [weak](const graphics::ImagePtr& image) {
        const auto self = weak.lock();
        if (!self) return;
        if (!image) {
            OVLogWarn("The placemark's picture is no image it can show");
            return self->heroImageLoaded(ErrorHelpers::_networkIncompleteDataFound());
        }
        // The image goes to the data source before the reload, so that the rows built by the
        // reload can show it. Without a data source the picture is dropped, but the load still
        // ends normally.
        if (self->dataSource_) self->dataSource_->setHeroImage(image);
        self->placemarkTable_->reloadData();
        self->heroImageLoaded(nullptr);
    });
}

void OVDMapPlacemarkViewController::heroImageLoaded(const foundation::ErrorPtr& error) {
    // Cleared before dataLoaded, so that whatever the container does on hearing of the data may
    // start a new load. On success the placemark itself is passed on as the data; on failure only
    // the error is, and dataLoaded then just ends the loading state.
    imageLoadUnderway_ = false;
    dataLoaded(error ? nullptr : std::static_pointer_cast<foundation::Object>(placemark_), error);
}

void OVDMapPlacemarkViewController::dataLoadedWithError(const OVPlacemarkPtr& data, const foundation::ErrorPtr& error) {
    // Only a successful, non-null result is remembered, and a later failure does not erase it.
    // loadImage hands it to dataLoaded when the placemark has no picture.
    if (!error && data) rowsLoaded_ = data;
    dataLoaded(data, error);
}

void OVDMapPlacemarkViewController::dataLoaded(const foundation::ObjectPtr& data, const foundation::ErrorPtr& error) {
    // A failed load changes neither the expandable state nor the rows, and the container is not
    // told. Since the rows and the picture end here independently, the first to finish already
    // ends the dimming below, even if the other is still running.
    if (!error) {
        setIsExpandable(true);
        contentView()->setOverrideMinimumHeight(minimumHeight());
        // Data that is null or carries no details leaves the content mode as it was. A full-page
        // layout fits the whole picture into the row, others fill the row and may crop it. The
        // mode is set before the reload so that the new rows pick it up.
        if (const auto details = std::dynamic_pointer_cast<OVDPlacemarkDetails>(data); details && dataSource_)
            dataSource_->setHeroImageContentMode(details->imageLayout() == OVDPlacemarkImageLayout::FullPage
                                                     ? ui::ContentMode::ScaleAspectFit
                                                     : ui::ContentMode::ScaleAspectFill);
        placemarkTable_->reloadData();
        if (const auto container = changeDelegate().lock())
            container->viewControllerDidLoadData(sharedSelf<OVDMapPlacemarkViewController>(), data, nullptr);
    }
    setIsLoading(false);
}

// MARK: - Sheet content

long OVDMapPlacemarkViewController::preferredInitialSelectionState() const {
    const auto sheet = parentSheetViewController().lock();
    // Floating is checked first, so a floating sheet gets 3 with or without a picture. Otherwise a
    // picture gives 2 and none gives 1.
    if (sheet && sheet->isFloatingSheet()) return 3;
    return placemark_->imageURL() ? 2 : 1;
}

double OVDMapPlacemarkViewController::peekHeightOffset() const {
    const auto sheet = parentSheetViewController().lock();
    // A sheet content that has no parent sheet counts as not floating and gets 45.
    return sheet && sheet->isFloatingSheet() ? 90.0 : 45.0;
}

void OVDMapPlacemarkViewController::setIsLoading(bool loading) {
    // The name label is null until the view is built, so an earlier call must stop here. The base
    // class is not told either, which is why viewWillAppear sets the state again.
    if (!isViewLoaded()) return;
    OVDBottomSheetAbstractController::setIsLoading(loading);
    const double alpha = loading ? kDimmedAlpha : 1.0;
    directionsButton()->setAlpha(alpha);
    placemarkNameLabel_->setAlpha(alpha);
}

bool OVDMapPlacemarkViewController::scrollStateDidChangeToEnabled(bool enabled) {
    const auto tabBarController = this->tabBarController();
    if (tabBarController && !tabBarController->tabBar()->isHidden())
        placemarkTable_->setContentInset({0, 0, tabBarController->tabBar()->frame().height(), 0});
    // The table's scrolling and the sheet's own drag recognizer are switched together. Enabling
    // also brings back the scrolling that scrollViewDidScroll turned off when it gave a drag to
    // the sheet.
    placemarkTable_->setScrollEnabled(enabled);
    if (panGesture_) panGesture_->setEnabled(enabled);
    return true;
}

void OVDMapPlacemarkViewController::sheetHeightDidChangeToCompletion(double completion) {
    if (!isViewLoaded() ||
        foundation::Application::shared()->applicationState() != foundation::ApplicationState::Active)
        return;
    // At a completion of 0.35 the name has one line, at 0.4 it has two.
    placemarkNameLabel_->setNumberOfLines(completion >= kTwoLinesFrom ? 2 : 1);
    // The exact comparisons hold because this class sets the table's alpha only to 0 or 1. Further
    // height changes in the same direction therefore start no second fade.
    if (placemarkTable_->alpha() == 0 && completion > 0) fadeTable(1);
    else if (placemarkTable_->alpha() == 1 && completion <= 0) fadeTable(0);
}

void OVDMapPlacemarkViewController::fadeTable(double alpha) {
    // The animation captures the two views rather than the controller, so it does not depend on
    // the controller's lifetime. Both get the same alpha, so the divider never shows without the
    // table.
    ui::ViewAnimation::animateWithDuration(kTableFadeDuration,
                                           [table = placemarkTable_, divider = placemarkTableDivider_, alpha] {
                                               table->setAlpha(alpha);
                                               divider->setAlpha(alpha);
                                           });
}

// MARK: - Table and scrolling

void OVDMapPlacemarkViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    if (dataSource_) {
        const auto sheet = parentSheetViewController().lock();
        // The action receives the controller that contains the sheet, or null when the content is
        // not in a sheet. The row is deselected below even without a data source.
        dataSource_->executeActionForIndexPath(indexPath, sheet ? sheet->parentViewController() : nullptr);
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

double OVDMapPlacemarkViewController::heightForFooterInSection(ui::TableView& /*tableView*/, int /*section*/) {
    // For a double, min() is the smallest normal positive value, about 2.2e-308, not the most
    // negative one. The footer's height is thus above zero but invisible.
    return std::numeric_limits<double>::min();
}

ui::ViewPtr OVDMapPlacemarkViewController::viewForFooterInSection(ui::TableView& /*tableView*/, int /*section*/) {
    return std::make_shared<ui::View>();
}

// Pulled down at its top, the table stops and the sheet takes the drag.
void OVDMapPlacemarkViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Rows scrolled down keep the drag, and a fling that coasts to the top does not hand over. The
    // touch check below also rules out scrolling by code with no finger down.
    if (scrollView.contentOffset().y > 0 || scrollView.isDecelerating()) return;
    const auto pan = scrollView.panGestureRecognizer();
    if (!pan || pan->numberOfTouches() == 0) return;
    // Stops the table in the middle of the drag: an offset of -6 is put back to 0, so the rows
    // stay still while the sheet moves. Bouncing returns when the drag ends, scrolling only
    // through scrollStateDidChangeToEnabled.
    scrollView.setBounces(false);
    scrollView.setScrollEnabled(false);
    scrollView.setContentOffset({0, 0});
}

void OVDMapPlacemarkViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool /*willDecelerate*/) {
    scrollView.setBounces(true);
}

bool OVDMapPlacemarkViewController::gestureRecognizerShouldRecognizeSimultaneouslyWith(ui::GestureRecognizer&,
                                                                                       ui::GestureRecognizer&) {
    // The sheet's pan recognizer and the table's own must run during the same touch; if one
    // excluded the other, a drag could not pass from the rows to the sheet.
    return true;
}

void OVDMapPlacemarkViewController::dragGesture(const std::shared_ptr<ui::PanGestureRecognizer>& recognizer) {
    const auto state = recognizer->state();
    if (state != ui::GestureRecognizerState::Changed && state != ui::GestureRecognizerState::Ended) return;
    // While the rows are scrolled down the drag is the table's, and nothing is forwarded.
    if (placemarkTable_->contentOffset().y > 0) return;
    const auto sheet = parentSheetViewController().lock();
    const auto parent = sheet ? sheet->parentViewController() : nullptr;
    const ui::View* reference = parent ? parent->view().get() : nullptr;
    // The translation also counts the distance covered while the rows were scrolling. Cutting it
    // back to 1 keeps the sheet from jumping by that distance: 45 becomes 1, while 8 is passed on
    // unchanged. Reading and resetting use the same reference view, so both mean the same
    // distance.
    if (recognizer->translationInView(reference).y > kDragHandOff) recognizer->setTranslation({0, 1}, reference);
    forwardDragGesture(recognizer);
}

// MARK: - Actions

void OVDMapPlacemarkViewController::directions() {
    // The delegate is held weakly and locked for the length of the call; if it is gone, the tap
    // has no effect.
    if (const auto delegate = delegate_.lock())
        delegate->placemarkControllerDidTapGetDirectionsForPlacemark(*this, placemark_);
}
