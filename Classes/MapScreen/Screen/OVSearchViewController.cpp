/*
 * Lets the user choose a starting place by typing. Each change of text starts a local search,
 * whose named places fill searchResults_ and so the table; a tapped row goes to the delegate as a
 * search result. While the text is empty, a label over the table shows example searches taken from
 * the fetched location data. The rows index straight into searchResults_, so each change to it is
 * followed by a table reload. The help label has to be built before the location data is fetched,
 * because the answer writes into it.
 */
#include "Classes/MapScreen/Screen/OVSearchViewController.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/MapScreen/Search/OVLocalSearchRequest.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "controls/Helpers/OVDTheme.h"

#include <nlohmann/json.hpp>

#include <algorithm>

// The search controller is not built here: it is wired up through sharedSelf, which needs an
// object already owned by a shared pointer.
OVSearchViewController::OVSearchViewController(const std::shared_ptr<const OVEditorKey>& app)
    : ui::TableViewController(ui::TableViewStyle::Plain), appKey_(app ? app->copy() : nullptr) {
    // The table starts below the navigation bar.
    setEdgesForExtendedLayout(ui::RectEdgeNone);
    navigationItem()->setTitle(ErrorHelpers::localizedString("Search"));
}

OVSearchViewController::~OVSearchViewController() = default;

const std::shared_ptr<ui::SearchController>& OVSearchViewController::searchController() {
    foundation::assertMainThread();
    if (searchController_) return searchController_;
    // Null means no separate results screen: the results appear in this screen's own table, which
    // is why the next line keeps it from being dimmed.
    searchController_ = ui::SearchController::create(nullptr);
    searchController_->setObscuresBackgroundDuringPresentation(false);
    // Held weakly, since the screen owns the search controller and a strong reference back would
    // keep both alive.
    searchController_->setSearchResultsUpdater(std::weak_ptr<ui::SearchResultsUpdating>(
        std::static_pointer_cast<ui::SearchResultsUpdating>(sharedSelf<OVSearchViewController>())));
    const auto& bar = searchController_->searchBar();
    bar->setDelegate(std::static_pointer_cast<ui::SearchBarDelegate>(sharedSelf<OVSearchViewController>()));
    bar->setPlaceholder(ErrorHelpers::localizedString("Choose starting location"));
    bar->searchTextField()->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    return searchController_;
}

// Cancels the search it displaces, so only the newest text has a search under way. Null stops
// searching.
void OVSearchViewController::setSearch(OVLocalSearchPtr search) {
    if (search_ && search_ != search) search_->cancel();
    search_ = std::move(search);
}

// MARK: - The screen

void OVSearchViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    // Keeps the search controller's presentation within this screen instead of one further up.
    setDefinesPresentationContext(true);
    const auto table = tableView();
    table->registerClass<ui::TableViewCell>(CellReuseIdentifier);
    table->setBackgroundColor(graphics::Color::white());
    // The search bars' Cancel buttons take the theme's colour, in every
    // search bar of the application from now on.
    ui::SearchBar::Appearance::shared()->buttonTitleColor = OVDTheme::sharedTheme()->primaryColor();
    // No separator lines under the last row.
    table->setTableFooterView(std::make_shared<ui::View>());
    buildHelpLabel();
    navigationItem()->setSearchController(searchController());
    navigationItem()->setHidesSearchBarWhenScrolling(false);

    locationDataManager_ = std::make_shared<OVLocationDataManager>(appKey_);
    // Set before the fetch starts, so that even an immediate answer finds its delegate.
    locationDataManager_->setDelegate(std::weak_ptr<OVLocationDataManagerDelegate>(
        std::static_pointer_cast<OVLocationDataManagerDelegate>(sharedSelf<OVSearchViewController>())));
    locationDataManager_->fetchClientLocationData();
}

// Centred over the empty table, between its layout margins.
void OVSearchViewController::buildHelpLabel() {
    helpLabel_ = std::make_shared<ui::Label>(graphics::Rect{});
    helpLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    helpLabel_->setTextAlignment(graphics::TextAlignment::Center);
    helpLabel_->setFont(graphics::Font::systemFont(HelpTextFontSize));
    helpLabel_->setTextColor(graphics::Color::white(0.5, 1.0));
    // Zero means no limit on lines, so long examples wrap between the margins.
    helpLabel_->setNumberOfLines(0);
    const auto& superview = view();
    superview->addSubview(helpLabel_);
    const auto& margins = superview->layoutMarginsGuide();
    // The label must already be a subview here: activating constraints between views without a
    // common ancestor fails. No height is given; it follows from the text.
    ui::LayoutConstraint::activateConstraints({
        helpLabel_->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
        helpLabel_->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
        helpLabel_->centerYAnchor()->constraintEqualToAnchor(superview->centerYAnchor()),
    });
}

// Runs at each appearance, so the keyboard also comes up when the user returns to this screen.
void OVSearchViewController::viewDidAppear(bool animated) {
    ui::TableViewController::viewDidAppear(animated);
    // The screen stays until the keyboard has come up.
    const auto self = sharedSelf<OVSearchViewController>();
    foundation::DispatchQueue::main()->asyncAfter(
        KeyboardDelay, [self] { self->searchController()->searchBar()->becomeFirstResponder(); });
}

// MARK: - The help text

std::string OVSearchViewController::helpTextForExamples(const foundation::JSON* examples) {
    // Covers location data without examples, a value that is not an array and an empty array.
    if (!examples || !examples->is_array() || examples->empty())
        return ErrorHelpers::localizedString("For Example: \"Main Entrance\", \"Help Desk\"");
    std::string text = ErrorHelpers::localizedString("For Example:");
    // Entries that are not text are skipped but count towards the three.
    const std::size_t count = std::min(examples->size(), MaximumExampleCount);
    // With ["Gate A", 7, "Cafe", "Desk"] the count is 3: the number is skipped, "Desk" is never
    // reached, and the English text reads For Example: "Gate A" "Cafe". An array without any text
    // leaves only the lead-in.
    for (std::size_t index = 0; index < count; ++index)
        if (const auto& example = (*examples)[index]; example.is_string())
            text += " \"" + example.get<std::string>() + "\"";
    return text;
}

bool OVSearchViewController::locationDataManagerDidFetchData(OVLocationDataManager& manager) {
    const auto& data = manager.clientLocationData();
    helpLabel_->setText(helpTextForExamples(data ? data->searchExamples() : nullptr));
    return true;
}

// MARK: - Searching

void OVSearchViewController::searchBarTextDidChange(ui::SearchBar& /*searchBar*/, const std::string& searchText) {
    foundation::assertMainThread();
    if (searchText.empty()) {
        // The search is stopped before the rows are cleared, since its answer is no longer wanted
        // once the text is gone.
        setSearch(nullptr);
        searchResults_.clear();
        tableView()->reloadData();
        helpLabel_->setHidden(false);
        return;
    }
    auto request = std::make_shared<OVLocalSearchRequest>();
    request->setApp(appKey_);
    request->setNaturalLanguageQuery(searchText);
    request->setSearchType(OVLocalSearchTypeStart);
    // Stored before it starts, so the search stays alive while it runs and the next keystroke can
    // cancel it.
    setSearch(std::make_shared<OVLocalSearch>(request));
    // A screen that has gone drops the answer.
    const std::weak_ptr<OVSearchViewController> weak = weakSelf<OVSearchViewController>();
    search_->startWithCompletionHandler(
        [weak](const OVPlacemarkResponsePtr& response, const foundation::ErrorPtr& error) {
            const auto self = weak.lock();
            if (!self) return;
            // A response wins over an error. A failure is only logged: the rows of the previous
            // search stay in the table.
            if (response) self->showResults(response);
            else if (error) OVLogError("Error loading search results: %@", error->localizedDescription());
        });
}

// Only places with a name make rows.
void OVSearchViewController::showResults(const OVPlacemarkResponsePtr& response) {
    searchResults_.clear();
    for (const auto& result : response->results())
        if (result && result->placemark() && !result->placemark()->name().empty()) searchResults_.push_back(result);
    tableView()->reloadData();
    // Hidden even when nothing matched, leaving an empty table; deleting the text brings the help
    // back.
    helpLabel_->setHidden(true);
}

void OVSearchViewController::updateSearchResultsForSearchController(ui::SearchController& controller) {
    const auto& bar = controller.searchBar();
    // The screen is both the bar's delegate and the results updater, so one edit may arrive twice.
    // The second arrival replaces the first one's search through setSearch.
    searchBarTextDidChange(*bar, bar->text());
}

void OVSearchViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    // Only puts the keyboard away: the search has been running since the text last changed.
    searchBar.resignFirstResponder();
}

void OVSearchViewController::searchBarCancelButtonClicked(ui::SearchBar& /*searchBar*/) {
    // Holds the screen through the call, in case the delegate lets go of it while handling the
    // cancel.
    const auto self = sharedSelf<OVSearchViewController>();
    // A delegate that returns true has dealt with the cancel itself. With no delegate, or on
    // false, the screen is dismissed below.
    if (const auto listener = delegate(); listener && listener->searchViewControllerDidCancel(self)) return;
    // Asked of the screen itself, the dismissal would take down only the
    // search bar's presentation over it: the controller presenting the
    // screen dismisses it.
    if (const auto presenting = presentingViewController()) presenting->dismissViewControllerAnimated(true, {});
}

// MARK: - Rows

int OVSearchViewController::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
    return static_cast<int>(searchResults_.size());
}

ui::TableViewCellPtr OVSearchViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(CellReuseIdentifier);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, CellReuseIdentifier);
    // Dereferenced without a check because showResults admits only results that have a placemark;
    // new ways of filling searchResults_ must keep to that.
    const auto& placemark = searchResults_.at(static_cast<std::size_t>(indexPath.row))->placemark();
    // showResults has already left out empty names, so the type name is just a fallback.
    cell->textLabel()->setText(placemark->name().empty() ? placemark->typeName() : placemark->name());
    return cell;
}

void OVSearchViewController::didSelectRowAtIndexPath(ui::TableView& /*tableView*/, const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    const auto listener = delegate();
    // Guards against a tap on a row that is gone: row 5 with three results is ignored, and a
    // negative row becomes a huge unsigned number and fails the same test.
    if (!listener || row >= searchResults_.size()) return;
    // The screen does not close itself after a choice; that is left to the delegate.
    listener->searchViewControllerDidSelectResult(sharedSelf<OVSearchViewController>(), searchResults_[row]);
}
