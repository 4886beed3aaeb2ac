#pragma once

#include "Classes/Core/Logging/OVLogMessage.h"
#include "Platform/Mail/MailComposeViewControllerDelegate.h"
#include "Platform/UI/Controllers/BarButtonItem.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/SearchBarDelegate.h"
#include "Platform/UI/Controllers/SearchController.h"
#include "Platform/UI/Controllers/SearchControllerDelegate.h"
#include "Platform/UI/Controllers/TableViewController.h"
#include "Platform/UI/Controls/RefreshControl.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Lists/TableViewDelegate.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// "Logs": the messages the in-memory logger (OVLogger::shared()) holds,
// newest first, as far as their domains' levels let them through. The
// tester can search them (message, domain or level name), pull to refresh,
// mail the listed ones and open the log level settings of `logDomains`.
// The host opens it with logViewerPresentedInController; the list stays
// empty unless the host has added the in-memory logger to OVLog. An empty
// list says why in a plain line behind it (EmptyMessage and the two below).
//
// Main thread only.
class OVLogViewerTableViewController : public ui::TableViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ui::SearchBarDelegate,
                                       public ui::SearchResultsUpdating,
                                       public mail::MailComposeViewControllerDelegate {
public:
    static constexpr const char* CellReuseIdentifier = "CellReuseIdentifier";
    // What the list says behind it while it is empty (the host's
    // translation of it, as for the title): messages are held, but none at
    // the chosen levels;
    static constexpr const char* EmptyMessage = "No messages at the chosen log levels";
    // the in-memory logger is in OVLog but has held nothing yet;
    static constexpr const char* NoMessagesYetMessage = "No messages yet";
    // the host never added the in-memory logger to OVLog, so nothing is kept.
    static constexpr const char* NotKeptMessage =
        "No messages are kept: the app has not installed the in-memory logger";
    static constexpr double EstimatedRowHeight = 64;
    // How long the refresh spinner keeps turning after a pull.
    static constexpr double RefreshSpinnerDuration = 2;
    // The longest mail body, in bytes: the newest messages, whole lines
    // while they fit, then a line "…" for the older ones left out. The
    // composer lays its body out at once on the main thread.
    static constexpr std::size_t MaximumMailBodyLength = 64 * 1024;

    // A navigation controller whose root is a new viewer of `domains`.
    static std::shared_ptr<ui::NavigationController> logControllerWithDomains(std::vector<std::string> domains);
    // Presents logControllerWithDomains from `controller`, animated, and
    // returns the viewer.
    static std::shared_ptr<OVLogViewerTableViewController>
    logViewerPresentedInController(ui::ViewController& controller, std::vector<std::string> domains);

    // The in-memory logger's messages now.
    std::vector<OVLogMessagePtr> logs() const;
    // The listed messages: `logs` as of the last reload (the viewer about to
    // appear, a pull, a search update), narrowed to the search text when
    // there is one. Filtered once per change, not for every row.
    const std::vector<OVLogMessagePtr>& filteredLogs();

    // The domains the log level settings offer; the list is not narrowed to them.
    const std::vector<std::string>& logDomains() const { return logDomains_; }
    void setLogDomains(std::vector<std::string> domains) { logDomains_ = std::move(domains); }

    // Made on first use, once per viewer.
    const ui::BarButtonItemPtr& logSettingsBarButtonItem();
    const ui::BarButtonItemPtr& shareLogsBarButtonItem();
    const std::shared_ptr<ui::SearchController>& searchController();
    // A new Done item; and the share item followed by the settings item.
    std::vector<ui::BarButtonItemPtr> leftBarButtonItems();
    std::vector<ui::BarButtonItemPtr> rightBarButtonItems();
    // The table's pull-to-refresh control (once the view is loaded).
    const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Reloads the list at once; the spinner stops RefreshSpinnerDuration later.
    void refresh();
    void doneBarButtonItemPressed();
    void logSettingsBarButtonItemPressed();
    // Mails the listed messages.
    void shareLogsBarButtonItemPressed();

    // Both tables: the main one and the search results.
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double estimatedHeightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void updateSearchResultsForSearchController(ui::SearchController& controller) override;
    bool searchBarShouldBeginEditing(ui::SearchBar& searchBar) override;
    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    bool searchBarShouldEndEditing(ui::SearchBar& searchBar) override;

    void mailComposeControllerDidFinishWithResult(mail::MailComposeViewController& controller,
                                                  mail::MailComposeResult result,
                                                  const foundation::ErrorPtr& error) override;

private:
    void presentUnableToSendMailAlert();
    // Takes the logger's messages afresh; the next filteredLogs filters them.
    // An empty list says why.
    void reloadLogs();
    void showWhyTheListIsEmpty();

    std::vector<std::string> logDomains_;
    ui::BarButtonItemPtr logSettingsBarButtonItem_;
    ui::BarButtonItemPtr shareLogsBarButtonItem_;
    std::shared_ptr<ui::SearchController> searchController_;
    std::shared_ptr<ui::RefreshControl> refreshControl_;
    std::vector<OVLogMessagePtr> heldLogs_;
    std::vector<OVLogMessagePtr> listedLogs_;
    // The search text listedLogs_ was filtered for; none: not filtered yet.
    std::optional<std::string> listedSearch_;
};
