/*
 * Lists the log domains, one row each, with a segmented control for the domain's level. No level
 * is stored here: a row reads its level from OVLog when it is built, and a choice goes to OVLog,
 * then to the delegate, and comes back to the screen through a table reload. Row numbers are
 * positions in logDomains_, both when a cell is filled and when it reports a choice. Setting new
 * domains does not reload the table, so they belong in place before it loads.
 */
#include "Classes/Diagnostics/OVLoggingSettingsTableViewController.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Views/RectEdge.h"

#include <array>

namespace {

// The segment titles; a segment's index is its level.
constexpr std::array<const char*, 6> kLevelTitles{"Off", "Error", "Warn", "Info", "Debug", "Verbose"};

// Without a main bundle the key itself serves as the text, so keys are written as readable
// English.
std::string hostTranslation(const std::string& key) {
    const auto bundle = foundation::Bundle::main();
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

} // namespace

std::shared_ptr<OVLoggingSettingsTableViewController>
OVLoggingSettingsTableViewController::controllerWith(std::vector<std::string> domains) {
    auto controller = std::make_shared<OVLoggingSettingsTableViewController>();
    controller->setLogDomains(std::move(domains));
    return controller;
}

void OVLoggingSettingsTableViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    setTitle(hostTranslation("Log Settings"));
    // The rows start below the navigation bar.
    setEdgesForExtendedLayout(ui::RectEdgeNone);
    const auto table = tableView();
    table->registerClass<OVLogSettingsSegmentTableViewCell>(CellReuseIdentifier);
    table->setRowHeight(ui::TableViewAutomaticDimension);
}

int OVLoggingSettingsTableViewController::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
    return static_cast<int>(logDomains_.size());
}

double OVLoggingSettingsTableViewController::estimatedHeightForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                              const ui::IndexPath& /*indexPath*/) {
    return EstimatedRowHeight;
}

ui::TableViewCellPtr OVLoggingSettingsTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
    const auto cell = std::dynamic_pointer_cast<OVLogSettingsSegmentTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(CellReuseIdentifier, indexPath));
    const auto& domain = logDomains_.at(static_cast<std::size_t>(indexPath.row));
    const auto& control = cell->segmentControl();
    // A dequeued cell may still carry its segments from an earlier row; without this, each reuse
    // would add six more.
    control->removeAllSegments();
    for (std::size_t level = 0; level < kLevelTitles.size(); ++level)
        control->insertSegmentWithTitle(kLevelTitles[level], level, false);
    cell->setTitle(domain);
    // The level's number doubles as the segment index: a domain at level 2 gets "Warn" selected.
    control->setSelectedSegmentIndex(static_cast<int>(OVLog::logLevelForDomain(domain)));
    control->setApportionsSegmentWidthsByContent(true);
    cell->setDelegate(weakSelf<OVLoggingSettingsTableViewController>());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

void OVLoggingSettingsTableViewController::segmentedCellSelectedSegmentIndex(OVLogSettingsSegmentTableViewCell& cell,
                                                                             long index) {
    foundation::assertMainThread();
    const auto table = tableView();
    // The row is looked up when the choice arrives, because a reused cell may stand for another
    // domain than at first.
    const auto indexPath = table ? table->indexPathForCell(cell) : std::nullopt;
    // A cell no longer in the table, a negative index or a row beyond the current domains changes
    // nothing.
    if (!indexPath || index < 0 || static_cast<std::size_t>(indexPath->row) >= logDomains_.size()) return;
    const auto& domain = logDomains_[static_cast<std::size_t>(indexPath->row)];
    OVLog::setLogLevel(static_cast<OVLogLevel>(index), domain);
    if (const auto delegate = delegate_.lock()) delegate->logLevelUpdate(domain, static_cast<OVLogLevel>(index));
    // Builds the rows again, so the selected segment shows what OVLog now holds.
    table->reloadData();
}
