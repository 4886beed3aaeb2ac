/*
 * Lists the shared logger's messages, filters them by the search bar's text and mails the ones
 * listed. reloadLogs takes a snapshot of the logger and discards the filtered list; filteredLogs
 * rebuilds that list on demand, and row counts, cells and the mail body all read it. The main
 * table and the search's results table are both served by this object, so one cached list answers
 * for both. A table must therefore be reloaded after reloadLogs, as viewWillAppear, refresh and
 * the search update do.
 */
#include "Classes/Diagnostics/OVLogViewerTableViewController.h"

#include "Classes/Core/Logging/OVEmailLogFormatter.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLogger.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Diagnostics/OVLogViewerTableViewCell.h"
#include "Classes/Diagnostics/OVLoggingSettingsTableViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/StringCase.h"
#include "Platform/Mail/MailComposeViewController.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Views/RectEdge.h"
#include "controls/Categories/AlertControllerPresentAlert.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDNoResultsView.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Without a main bundle the key itself is shown, so keys should be readable texts.
std::string hostTranslation(const std::string& key) {
    const auto bundle = foundation::Bundle::main();
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

// Whether `text` contains `lowercasedSearch`, ignoring case.
bool containsIgnoringCase(const std::string& text, const std::string& lowercasedSearch) {
    // Only the text is lowercased here. The caller must pass the search already in lower case, or
    // a capital in it would never match.
    return foundation::lowercaseString(text).find(lowercasedSearch) != std::string::npos;
}

// One hit in the message, the domain or the level's name is enough. A missing domain or level name
// is skipped and does not rule the message out.
bool matches(const OVLogMessage& message, const std::string& lowercasedSearch) {
    const auto level = NSStringFromOVLogLevel(message.level());
    return containsIgnoringCase(message.message(), lowercasedSearch) ||
           (message.domain() && containsIgnoringCase(*message.domain(), lowercasedSearch)) ||
           (level && containsIgnoringCase(*level, lowercasedSearch));
}

// "<host name> Debug Logs", the host's name from its Info.plist: its
// display name, else its bundle name; a host without either gets
// "Debug Logs" rather than a subject naming no one.
std::string mailSubject() {
    const auto bundle = foundation::Bundle::main();
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        const auto name = bundle->objectForInfoDictionaryKey(key);
        // The type is tested before the value is read, because get throws on JSON that is not a
        // string. A missing, non-string or empty name moves on to the next key.
        if (name && name->is_string() && !name->get<std::string>().empty())
            return name->get<std::string>() + " Debug Logs";
    }
    return "Debug Logs";
}

// The listed messages as the share text lists them, one line each, newest
// first, within OVLogViewerTableViewController::MaximumMailBodyLength.
std::string mailBody(const std::vector<OVLogMessagePtr>& messages) {
    const OVEmailLogFormatter formatter;
    const std::string leftOut = "\u2026\n";
    std::string body;
    for (const auto& message : messages) {
        std::string line = formatter.formatLogMessage(*message) + "\n";
        // Room for the closing mark is reserved with every line, so the body stays within the
        // limit even when cut. With a limit of 100, a body of 90, a line of 7 and a mark of 4, the
        // sum is 101: the line is left out and 94 bytes are returned. Lines are dropped whole, and
        // the first that does not fit ends the list even if a later one would.
        if (body.size() + line.size() + leftOut.size() > OVLogViewerTableViewController::MaximumMailBodyLength)
            return body + leftOut;
        body += line;
    }
    return body;
}

// What an empty list of `logger`'s messages says.
const char* whyEmpty(const OVLogger& logger) {
    // Meant for a logger whose logs() came back empty: a stored count above zero then means that
    // messages exist but are not listed.
    if (logger.storedCount() > 0) return OVLogViewerTableViewController::EmptyMessage;
    const auto installed = OVLog::loggersOfClass<OVLogger>();
    // Compares addresses, so another installed OVLogger does not count as this one.
    const bool added = std::ranges::any_of(installed, [&](const auto& kept) { return kept.get() == &logger; });
    return added ? OVLogViewerTableViewController::NoMessagesYetMessage
                 : OVLogViewerTableViewController::NotKeptMessage;
}

} // namespace

std::shared_ptr<ui::NavigationController>
OVLogViewerTableViewController::logControllerWithDomains(std::vector<std::string> domains) {
    // The viewer becomes the navigation controller's root, which logViewerPresentedInController
    // relies on to find it again. The domains are handed on to the settings screen; logs() does
    // not narrow the list by them.
    auto viewer = std::make_shared<OVLogViewerTableViewController>();
    viewer->setLogDomains(std::move(domains));
    const auto navigation = ui::NavigationController::create(viewer);
    // Its bar items take the theme's colour, as the level controls of the
    // settings it opens do, rather than the host window's tint.
    if (const auto theme = OVDTheme::sharedTheme()) navigation->navigationBar()->setTintColor(theme->primaryColor());
    return navigation;
}

std::shared_ptr<OVLogViewerTableViewController>
OVLogViewerTableViewController::logViewerPresentedInController(ui::ViewController& controller,
                                                               std::vector<std::string> domains) {
    const auto navigation = logControllerWithDomains(std::move(domains));
    controller.presentViewController(navigation, true, nullptr);
    return std::dynamic_pointer_cast<OVLogViewerTableViewController>(navigation->topViewController());
}

std::vector<OVLogMessagePtr> OVLogViewerTableViewController::logs() const { return OVLogger::shared()->logs(); }

// Returns a reference to the cached member, which the next rebuild overwrites, so callers should
// not keep it across a reload or a change of the search text.
const std::vector<OVLogMessagePtr>& OVLogViewerTableViewController::filteredLogs() {
    const std::string& search = searchController()->searchBar()->text();
    // listedSearch_ is the text the cached list was built for. After reloadLogs it holds no value,
    // which differs even from an empty search, so the next call always rebuilds.
    if (listedSearch_ == search) return listedLogs_;
    listedLogs_ = heldLogs_;
    listedSearch_ = search;
    if (search.empty()) return listedLogs_;
    // Lowercased once for the whole pass, as matches expects.
    const std::string lowercasedSearch = foundation::lowercaseString(search);
    std::erase_if(listedLogs_, [&](const OVLogMessagePtr& message) { return !matches(*message, lowercasedSearch); });
    return listedLogs_;
}

void OVLogViewerTableViewController::reloadLogs() {
    // The list works on this snapshot, so messages logged later do not shift rows between a count
    // and a cell request. Callers reload their table afterwards.
    heldLogs_ = logs();
    listedSearch_.reset();
    showWhyTheListIsEmpty();
}

void OVLogViewerTableViewController::showWhyTheListIsEmpty() {
    const auto table = tableView();
    auto empty = std::dynamic_pointer_cast<OVDNoResultsView>(table->backgroundView());
    // Decided by the snapshot and not by the filtered list, so a search without hits does not
    // bring up this view. While there are messages only a no-results view is removed; another
    // background view stays.
    if (!heldLogs_.empty()) {
        if (empty) table->setBackgroundView(nullptr);
        return;
    }
    if (!empty) {
        empty = OVDNoResultsView::create();
        table->setBackgroundView(empty);
    }
    // Set on each reload, even when the view is reused, because the reason can change in between.
    empty->messageLabel()->setText(hostTranslation(whyEmpty(*OVLogger::shared())));
}

// Created on first use and then kept, so the same item returns to the bar after each search.
const ui::BarButtonItemPtr& OVLogViewerTableViewController::logSettingsBarButtonItem() {
    if (!logSettingsBarButtonItem_) {
        const auto image = OVResources::imageNamed("IconSettings");
        // Template rendering lets the bar's tint colour the icon. A missing image leaves the item
        // without one.
        logSettingsBarButtonItem_ = std::make_shared<ui::BarButtonItem>(
            image ? image->withRenderingMode(graphics::ImageRenderingMode::AlwaysTemplate) : nullptr,
            ui::BarButtonItemStyle::Plain, sharedSelf<foundation::Object>(),
            &OVLogViewerTableViewController::logSettingsBarButtonItemPressed);
    }
    return logSettingsBarButtonItem_;
}

const ui::BarButtonItemPtr& OVLogViewerTableViewController::shareLogsBarButtonItem() {
    if (!shareLogsBarButtonItem_)
        shareLogsBarButtonItem_ =
            std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Action, sharedSelf<foundation::Object>(),
                                                &OVLogViewerTableViewController::shareLogsBarButtonItemPressed);
    return shareLogsBarButtonItem_;
}

// Built on first use, which may come from filteredLogs reading the search text. Nothing ahead of
// the assignment to searchController_ may call filteredLogs, or this method would be entered again
// and build a second controller.
const std::shared_ptr<ui::SearchController>& OVLogViewerTableViewController::searchController() {
    if (searchController_) return searchController_;
    const auto results = std::make_shared<ui::TableViewController>(ui::TableViewStyle::Plain);
    const auto resultsTable = results->tableView();
    // This object owns the results table through searchController_, so the table gets only weak
    // references back.
    resultsTable->setDataSource(weakSelf<OVLogViewerTableViewController>());
    resultsTable->setDelegate(weakSelf<OVLogViewerTableViewController>());
    resultsTable->registerClass<OVLogViewerTableViewCell>(CellReuseIdentifier);
    resultsTable->setRowHeight(ui::TableViewAutomaticDimension);
    searchController_ = ui::SearchController::create(results);
    searchController_->setSearchResultsUpdater(weakSelf<OVLogViewerTableViewController>());
    searchController_->setDefinesPresentationContext(true);
    searchController_->searchBar()->setDelegate(weakSelf<OVLogViewerTableViewController>());
    // The bar's first place; viewWillAppear moves it above the main list.
    resultsTable->setTableHeaderView(searchController_->searchBar());
    return searchController_;
}

std::vector<ui::BarButtonItemPtr> OVLogViewerTableViewController::leftBarButtonItems() {
    return {std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Done, sharedSelf<foundation::Object>(),
                                                &OVLogViewerTableViewController::doneBarButtonItemPressed)};
}

std::vector<ui::BarButtonItemPtr> OVLogViewerTableViewController::rightBarButtonItems() {
    // The share item stands at the bar's trailing edge.
    return {shareLogsBarButtonItem(), logSettingsBarButtonItem()};
}

void OVLogViewerTableViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    const auto table = tableView();
    table->registerClass<OVLogViewerTableViewCell>(CellReuseIdentifier);
    setTitle(hostTranslation("Logs"));
    // An opaque bar: the rows start below it.
    setEdgesForExtendedLayout(ui::RectEdgeNone);
    const auto& item = navigationItem();
    item->setRightBarButtonItems(rightBarButtonItems());
    item->setLeftBarButtonItems(leftBarButtonItems());
    setDefinesPresentationContext(true);
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    refreshControl_->addTarget(sharedSelf<foundation::Object>(), &OVLogViewerTableViewController::refresh,
                               ui::ControlEventValueChanged);
    // Index 0 puts the spinner behind the table's other subviews.
    table->insertSubviewAt(refreshControl_, 0);
    table->setRowHeight(ui::TableViewAutomaticDimension);
}

void OVLogViewerTableViewController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    const auto& search = searchController();
    // The bar has one place: the results table lets go of it.
    if (const auto results = std::dynamic_pointer_cast<ui::TableViewController>(search->searchResultsController()))
        if (results->tableView()->tableHeaderView() == search->searchBar())
            results->tableView()->setTableHeaderView({});
    tableView()->setTableHeaderView(search->searchBar());
    // Runs on every appearance, so returning from the settings also shows a fresh list. The
    // snapshot comes before reloadData, which asks for the new row count.
    reloadLogs();
    tableView()->reloadData();
}

void OVLogViewerTableViewController::viewWillDisappear(bool animated) {
    ui::TableViewController::viewWillDisappear(animated);
    // Catches departures that did not end the search themselves; after Done it is already
    // inactive.
    searchController()->setActive(false);
}

void OVLogViewerTableViewController::refresh() {
    foundation::assertMainThread();
    reloadLogs();
    tableView()->reloadData();
    // The reload above is already finished, so the spinner only stays up for a fixed time. The
    // block holds the viewer strongly, keeping it alive until then even if it is dismissed
    // meanwhile.
    const auto self = sharedSelf<OVLogViewerTableViewController>();
    foundation::DispatchQueue::main()->asyncAfter(RefreshSpinnerDuration,
                                                  [self] { self->refreshControl_->endRefreshing(); });
}

// The search ends before the viewer goes: ended as the viewer's leaving
// begins (viewWillDisappear), its dismissal would be refused while that
// transition runs, leaving the search up.
void OVLogViewerTableViewController::doneBarButtonItemPressed() {
    searchController()->setActive(false);
    if (const auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true, nullptr);
}

void OVLogViewerTableViewController::logSettingsBarButtonItemPressed() {
    if (const auto navigation = navigationController())
        navigation->pushViewController(OVLoggingSettingsTableViewController::controllerWith(logDomains_), true);
}

void OVLogViewerTableViewController::shareLogsBarButtonItemPressed() {
    foundation::assertMainThread();
    // Asked before a composer is created, since the system's mail composer cannot be used on a
    // device without mail set up.
    if (!mail::MailComposeViewController::canSendMail()) {
        OVLogError("Unable to send email");
        presentUnableToSendMailAlert();
        return;
    }
    // Built while the search is still active, so the mail holds just the filtered messages. Ending
    // the search first can clear its text, and every message would be listed.
    const std::string body = mailBody(filteredLogs());
    // As for Done: the search ends before the composer covers the viewer.
    searchController()->setActive(false);
    const auto composer = mail::MailComposeViewController::create();
    composer->setMailComposeDelegate(weakSelf<OVLogViewerTableViewController>());
    composer->setSubject(mailSubject());
    composer->setMessageBody(body, false);
    presentViewController(composer, true, nullptr);
}

void OVLogViewerTableViewController::presentUnableToSendMailAlert() {
    const auto alert = ui::AlertController::alertControllerWithTitle(
        "Unable to send mail", "Mail services are not available.", ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle(hostTranslation("OK"), ui::AlertActionStyle::Default, nullptr));
    presentViewController(alert, true, nullptr);
}

int OVLogViewerTableViewController::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
    // Called for either table; repeated calls with an unchanged search cost only a string
    // comparison.
    return static_cast<int>(filteredLogs().size());
}

ui::TableViewCellPtr OVLogViewerTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
    // The cell is used without a null check, which relies on both tables having registered this
    // class under the identifier.
    const auto cell = std::dynamic_pointer_cast<OVLogViewerTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(CellReuseIdentifier, indexPath));
    const auto& listed = filteredLogs();
    // filteredLogs follows the live search text, so the list can be shorter than when the table
    // counted its rows. A row past the end, or a negative one, which becomes a huge unsigned
    // number, gets the cell as dequeued.
    if (static_cast<std::size_t>(indexPath.row) < listed.size())
        cell->configureWithLogMessage(*listed[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

double OVLogViewerTableViewController::estimatedHeightForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                        const ui::IndexPath& /*indexPath*/) {
    // Real heights come from the cells' constraints; the estimate spares the table from building
    // every row to size its scroll area.
    return EstimatedRowHeight;
}

void OVLogViewerTableViewController::updateSearchResultsForSearchController(ui::SearchController& controller) {
    // Each change of the search takes a new snapshot, so messages logged while typing are searched
    // too. Only the results table is reloaded here.
    reloadLogs();
    if (const auto results = std::dynamic_pointer_cast<ui::TableViewController>(controller.searchResultsController()))
        results->tableView()->reloadData();
}

bool OVLogViewerTableViewController::searchBarShouldBeginEditing(ui::SearchBar& /*searchBar*/) {
    // Asks the logger and not the snapshot, so messages that arrived since the last reload already
    // allow a search. With none, editing does not start.
    return !logs().empty();
}

void OVLogViewerTableViewController::searchBarTextDidBeginEditing(ui::SearchBar& searchBar) {
    const auto& item = navigationItem();
    // Done, share and settings are away while the search is edited; searchBarShouldEndEditing puts
    // them back.
    item->setLeftBarButtonItems({});
    item->setRightBarButtonItems({});
    searchBar.setShowsCancelButton(true, true);
}

bool OVLogViewerTableViewController::searchBarShouldEndEditing(ui::SearchBar& searchBar) {
    searchBar.setShowsCancelButton(false, true);
    const auto& item = navigationItem();
    // Done is made anew here, while the share and settings items are the kept ones.
    item->setLeftBarButtonItems(leftBarButtonItems());
    item->setRightBarButtonItems(rightBarButtonItems());
    return true;
}

void OVLogViewerTableViewController::mailComposeControllerDidFinishWithResult(
    mail::MailComposeViewController& controller, mail::MailComposeResult result, const foundation::ErrorPtr& error) {
    if (error) OVLogError("%@", error);
    // The alert waits for the composer to leave: an alert presented while
    // it is being dismissed would go with it.
    controller.dismissViewControllerAnimated(true, [error, result] {
        // An error takes precedence over the result. A result other than Sent, such as a cancelled
        // mail, ends without an alert. The block captures only the error and the result, so it
        // does not depend on the viewer still existing.
        if (error) ov_presentOKAlertWithTitle("Failed to send message", error->localizedDescription());
        else if (result == mail::MailComposeResult::Sent) ov_presentOKAlertWithTitle("Message Sent", "");
    });
}
