/*
 * Builds the rows of a campaign's diagnostics page anew on each reload, from the campaign last
 * fetched and from what the campaign manager reports at that moment. Notifications, a repeating
 * timer and a finished fetch all lead to reloadSections(), which makes the rows in a fixed order,
 * stores them and then tells the delegate. The beacon rows also yield a map from major/minor to
 * beacon, and the beacon groups and log rows after them are built from that map. The fetch handle
 * campaignOperation_ both blocks a second fetch and decides whether the refresh control spins.
 * Work touches the rows on the main thread, and callbacks hold the page weakly.
 */
#include "Classes/Diagnostics/OVCampaignPage.h"

#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Core/REST/OVMiddlewareChecks.h"
#include "Classes/Diagnostics/OVLastTriggeredString.h"
#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVLogItem.h"
#include "Classes/Diagnostics/OVMapSection.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "controls/Categories/AlertControllerPresentAlert.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {

std::shared_ptr<OVListSection> settingsRow(std::string title, std::string detail) {
    auto row = std::make_shared<OVListSection>(std::move(title), std::move(detail));
    row->setStyle(OVListSectionStyleSettings);
    return row;
}

// A null key gives an empty string. appendBeaconGroups() relies on this to leave out the threshold
// row of a beacon without an identifier.
std::string identifierOf(const OVEditorKeyPtr& key) { return key ? key->identifier() : std::string(); }

// Compares shared pointers, so a beacon matches only as the same object, not as another one with
// equal numbers. An absent list contains nothing.
bool contains(const std::optional<std::vector<OVBeaconPtr>>& beacons, const OVBeaconPtr& beacon) {
    return beacons && std::find(beacons->begin(), beacons->end(), beacon) != beacons->end();
}

// Any value but 1 and 2 reads as unknown, including the 0 that appendBeaconGroups() passes when
// there is no manager.
std::string regionStateText(std::int64_t state) {
    if (state == 1) return "Inside Region";
    if (state == 2) return "Outside Region";
    return "Unknown";
}

const char* const kReloadNotifications[] = {OVCampaignManagerDidUpdateRSSI, OVCampaignManagerDidUpdateRegionStates,
                                            OVCampaignManagerDidTriggerCampaign,
                                            OVCampaignLoggerMessageLoggedNotification};

} // namespace

// start() needs weak pointers to the page, which exist only once a shared_ptr owns it, so it
// cannot run from the constructor.
std::shared_ptr<OVCampaignPage> OVCampaignPage::create(OVCampaignPtr campaign, OVCampaignManagerPtr campaignManager) {
    auto page = std::make_shared<OVCampaignPage>(std::move(campaign), std::move(campaignManager));
    page->start();
    return page;
}

OVCampaignPage::OVCampaignPage(OVCampaignPtr campaign, OVCampaignManagerPtr campaignManager)
    : campaign_(std::move(campaign)), campaignManager_(std::move(campaignManager)) {}

// The timer is null if start() never ran, as when the page was constructed directly.
OVCampaignPage::~OVCampaignPage() {
    foundation::NotificationCenter::defaultCenter()->removeObserver(this);
    if (reloadTimer_) reloadTimer_->cancel();
}

void OVCampaignPage::start() {
    foundation::assertMainThread();
    // The handlers capture this weak pointer. A strong one in the timer's handler would form a
    // cycle, as the page owns the timer, and the destructor that cancels it would never run.
    const std::weak_ptr<OVCampaignPage> weak = weakSelf<OVCampaignPage>();
    const auto center = foundation::NotificationCenter::defaultCenter();
    for (const char* name : kReloadNotifications) {
        // The null object means no filter on the sender, so a notice from any manager or logger
        // rebuilds the rows, not just one from campaignManager_.
        center->addObserver(weak, name, nullptr, [weak](const foundation::Notification&) {
            if (const auto page = weak.lock()) page->reloadSections();
        });
    }
    reloadTimer_ = foundation::DispatchTimerSource::create(foundation::DispatchQueue::main());
    reloadTimer_->setTimer(ReloadInterval, ReloadInterval, 6);
    reloadTimer_->setEventHandler([weak] {
        if (const auto page = weak.lock()) page->reloadSections();
    });
    // The handler is already in place when the timer starts. The ticks arrive on the main queue,
    // as reloadSections() requires.
    reloadTimer_->resume();
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    refreshControl_->addTarget(nullptr, ui::Selector::block([weak](const foundation::ObjectPtr&, const auto&) {
                                   if (const auto page = weak.lock()) page->reloadCampaign();
                               }),
                               ui::ControlEventValueChanged);
    // The fetch starts before the first rows are built, so that updateRefreshIndicator() already
    // finds an operation and shows the spinner. The refresh control must exist by then, because
    // reloadSections() uses it without a null check.
    reloadCampaign();
    reloadSections();
}

std::optional<std::string> OVCampaignPage::title() const { return campaign_->title(); }

std::optional<std::shared_ptr<ui::RefreshControl>> OVCampaignPage::refreshControl() const { return refreshControl_; }

// Only asks for the cancellation. The handle stays set until campaignDidLoad() clears it, and
// until then reloadCampaign() starts nothing new.
void OVCampaignPage::pageDidDisappear() {
    if (campaignOperation_) campaignOperation_->cancel();
}

void OVCampaignPage::reloadCampaign() {
    if (campaignOperation_) return;
    const std::weak_ptr<OVCampaignPage> weak = weakSelf<OVCampaignPage>();
    campaignOperation_ = OVCampaign::getCampaignForKey(
        campaign_->key(),
        [weak](const OVCampaignPtr& campaign) {
            if (const auto page = weak.lock()) page->campaignDidLoad(campaign, nullptr);
        },
        [weak](const foundation::ErrorPtr& error) {
            if (const auto page = weak.lock()) page->campaignDidLoad(nullptr, error);
        });
}

// Both outcomes of a fetch end here. A failure keeps the campaign shown before, and so does a
// success that brings no campaign.
void OVCampaignPage::campaignDidLoad(const OVCampaignPtr& campaign, const foundation::ErrorPtr& error) {
    // Must come before reloadSections() below: the refresh indicator reads this handle, and would
    // keep spinning if it were still set. Clearing it also lets the next pull start a fetch.
    campaignOperation_ = nullptr;
    if (error) {
        // Leaving the page cancels the fetch; that is no failure to report.
        if (!isOperationCancelled(error)) {
            OVLogInfo("Error loading campaign:%@", error);
            ov_presentOKAlertWithTitle("Error Loading Campaign", "");
        }
    } else if (campaign) {
        campaign_ = campaign;
    }
    reloadSections();
}

// Runs on every reload, so it compares the control's state with the fetch first and begins or ends
// refreshing only when the two differ. After a pull the control is already refreshing, and only
// the end is left to do.
void OVCampaignPage::updateRefreshIndicator() {
    if (campaignOperation_ && !refreshControl_->isRefreshing()) refreshControl_->beginRefreshing();
    else if (!campaignOperation_ && refreshControl_->isRefreshing()) refreshControl_->endRefreshing();
}

void OVCampaignPage::reloadSections() {
    foundation::assertMainThread();
    updateRefreshIndicator();
    // The rows are gathered in a local vector and moved into sections_ in one step, so sections()
    // never returns a half-built list. The delegate is told only after that.
    std::vector<LYSectionPtr> rows;
    const std::weak_ptr<OVCampaignPage> weak = weakSelf<OVCampaignPage>();
    auto reset = std::make_shared<OVListSection>("Reset Campaign", "", [weak] {
        if (const auto page = weak.lock()) page->resetCampaign();
    });
    reset->setStyle(OVListSectionStyleButton);
    reset->setShowActionIndicator(true);
    rows.push_back(reset);
    appendInfoRows(rows);
    appendBroadcastRows(rows);
    // Must run before the two calls below, which take their major/minors from its result.
    const BeaconMap beacons = appendBeaconRows(rows);
    appendBeaconGroups(rows, beacons);
    appendLogRows(rows, beacons);
    sections_ = std::move(rows);
    if (const auto delegate = this->delegate()) delegate->pageDidUpdate(*this);
}

void OVCampaignPage::appendInfoRows(std::vector<LYSectionPtr>& rows) const {
    // Whether there is a target URL decides two rows together: with one they read "Link" and the
    // URL, without one "Message" and the message text, which is empty if the campaign has none.
    const auto& target = campaign_->targetUrl();
    rows.push_back(std::make_shared<OVListHeaderSection>("Info"));
    rows.push_back(settingsRow("Title", campaign_->title().value_or("")));
    rows.push_back(settingsRow("ID", identifierOf(campaign_->key())));
    rows.push_back(settingsRow("Type", campaign_->type()));
    rows.push_back(settingsRow("Action", target ? "Link" : "Message"));
    rows.push_back(target ? settingsRow("Target", *target) : settingsRow("Message", campaign_->message().value_or("")));
}

void OVCampaignPage::appendBroadcastRows(std::vector<LYSectionPtr>& rows) const {
    rows.push_back(std::make_shared<OVListHeaderSection>("Broadcast"));
    auto status = settingsRow("Status", campaign_->active() ? "Enabled" : "Disabled");
    status->setShowWarningView(!campaign_->active());
    rows.push_back(status);
    rows.push_back(settingsRow("Schedule", scheduleText()));
    // Without a manager there is no date, and the formatter gets an empty optional just as it may
    // for a campaign that has not triggered.
    const auto lastTrigger = campaignManager_
                                 ? campaignManager_->lastTriggerDateForCampaignID(identifierOf(campaign_->key()))
                                 : std::nullopt;
    rows.push_back(settingsRow("Last Triggered", OVLastTriggeredStringForDate(lastTrigger, true)));
}

// A campaign that always broadcasts ignores its dates. Otherwise both are needed: with a start but
// no end, the text is the "Unable to parse" one and the start is not shown.
std::string OVCampaignPage::scheduleText() const {
    if (campaign_->alwaysBroadcast()) return "Always";
    const auto& start = campaign_->startDate();
    const auto& end = campaign_->endDate();
    if (!start || !end) return "Unable to parse start/end dates";
    return foundation::stringWithFormat("start:%@\nend:%@", dateFormatter_.stringFromDate(*start),
                                        dateFormatter_.stringFromDate(*end));
}

// The beacon list, entry beacons first, and the map from each major/minor
// the campaign stands for to its beacon.
OVCampaignPage::BeaconMap OVCampaignPage::appendBeaconRows(std::vector<LYSectionPtr>& rows) const {
    std::vector<OVBeaconPtr> listed;
    for (const auto* list : {&campaign_->enterBeacons(), &campaign_->exitBeacons()})
        if (*list) listed.insert(listed.end(), (*list)->begin(), (*list)->end());
    // The loop below dereferences every beacon, so null entries have to go first. Removing them
    // before the header is added also avoids a "Beacons" header with nothing under it.
    listed.erase(std::remove(listed.begin(), listed.end(), nullptr), listed.end());
    if (!listed.empty()) rows.push_back(std::make_shared<OVListHeaderSection>("Beacons"));

    BeaconMap beacons;
    for (const auto& beacon : listed) {
        if (campaign_->mapless()) {
            rows.push_back(
                settingsRow(identifierOf(beacon->key()), foundation::stringWithFormat("%@/*", beacon->major())));
            const auto heard =
                campaignManager_ ? campaignManager_->majorMinorsMatchingMajorArray({beacon->major()}) : std::nullopt;
            for (const std::uint32_t majorMinor : heard.value_or(std::vector<std::uint32_t>{}))
                beacons[majorMinor] = beacon;
        } else {
            rows.push_back(settingsRow(identifierOf(beacon->key()), OVMajorMinorString(beacon->majorMinorNumber())));
            // A beacon without numbers cannot be heard, so it has no group.
            if (beacon->majorMinorNumber()) beacons[*beacon->majorMinorNumber()] = beacon;
        }
    }
    return beacons;
}

void OVCampaignPage::appendBeaconGroups(std::vector<LYSectionPtr>& rows, const BeaconMap& beacons) const {
    const foundation::JSON* thresholds = campaign_->beaconThresholds();
    // The map is ordered by its key, so the groups come in ascending packed major/minor, not in
    // the order of the beacon list.
    for (const auto& [majorMinor, beacon] : beacons) {
        rows.push_back(std::make_shared<OVListHeaderSection>(beaconLabel(majorMinor, beacon)));
        const std::int64_t state = campaignManager_ ? campaignManager_->stateForMajorMinor(majorMinor) : 0;
        const std::int64_t rssi = campaignManager_ ? campaignManager_->rssiForMajorMinor(majorMinor) : 0;
        rows.push_back(settingsRow("State", regionStateText(state)));
        rows.push_back(settingsRow("RSSI", std::to_string(rssi)));
        const std::string identifier = identifierOf(beacon->key());
        if (campaign_->active() && !identifier.empty()) {
            std::optional<double> level;
            // Thresholds are looked up by beacon identifier. With {"a": -70}, beacon "a" shows -70
            // and beacon "b" shows the default trigger level. The contains() test comes first
            // because at() throws on an absent key.
            if (thresholds && thresholds->is_object() && thresholds->contains(identifier))
                level = ov_asNumber(thresholds->at(identifier));
            rows.push_back(settingsRow(
                "Threshold",
                foundation::stringWithFormat("%@", level.value_or(double(OVCampaignManager::DefaultTriggerLevel)))));
        }
        // A mapless beacon may stand for several major/minors at once, so its groups get no map.
        if (!campaign_->mapless()) rows.push_back(std::make_shared<OVMapSection>(beacon));
    }
}

// Every beacon in the map was taken from the enter or the exit list of this same campaign, so one
// that is not on the enter list must be on the exit list, and the last line needs no test.
std::string OVCampaignPage::beaconLabel(std::uint32_t majorMinor, const OVBeaconPtr& beacon) const {
    const std::string text = OVMajorMinorString(majorMinor);
    const bool onEnter = contains(campaign_->enterBeacons(), beacon);
    const bool onExit = contains(campaign_->exitBeacons(), beacon);
    if (onEnter && onExit) return foundation::stringWithFormat("%@ on Enter/Exit", text);
    if (onEnter) return foundation::stringWithFormat("%@ on Enter", text);
    return foundation::stringWithFormat("%@ on Exit", text);
}

void OVCampaignPage::appendLogRows(std::vector<LYSectionPtr>& rows, const BeaconMap& beacons) const {
    // Only the first campaign logger is read. Without a logger or matching messages, the "Logs"
    // header is left out too.
    const auto loggers = OVLog::loggersOfClass<OVCampaignLogger>();
    if (loggers.empty()) return;
    std::set<std::uint32_t> majorMinors;
    for (const auto& entry : beacons) majorMinors.insert(entry.first);
    const auto messages = loggers.front()->messagesForMajorMinors(majorMinors);
    if (messages.empty()) return;
    rows.push_back(std::make_shared<OVListHeaderSection>("Logs"));
    // Walks the messages backwards, so that the last one returned becomes the top row.
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        rows.push_back(OVLogItem::logItemFromLogMessage(**message));
}

// Without a manager the button does nothing. The completion captures nothing of the page, so its
// alert still appears when the page is gone by then.
void OVCampaignPage::resetCampaign() {
    if (!campaignManager_) return;
    campaignManager_->resetCampaign(identifierOf(campaign_->key()), [](const foundation::ErrorPtr& error) {
        ov_presentOKAlertWithTitle(error ? "Campaign Reset Failed" : "Campaign Reset Succeeded", "");
    });
}
