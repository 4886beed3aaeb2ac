/*
 * Builds the rows of a diagnostics page: a reset button, the state of the device's connections and
 * permissions, and the app's campaigns with their last trigger. Two flows feed it: reloadCampaigns
 * fetches the campaign list, while reloadSections asks for the notification settings and then
 * rebuilds all rows in finishReload. Timer ticks, notifications and changes in reachability,
 * Bluetooth or location authorization run the second flow alone, so they do not fetch campaigns
 * again. start must run before any reload, because it makes the objects the rows read from, and
 * the reloads belong on the main thread.
 */
#include "Classes/Diagnostics/OVCampaignListPage.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Diagnostics/OVCampaignPage.h"
#include "Classes/Diagnostics/OVLastTriggeredString.h"
#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "EmbeddedLibs/LYPageLayout/LYPageDelegate.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/ActivityViewController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UserNotifications/NotificationCenter.h"
#include "controls/Categories/AlertControllerPresentAlert.h"

#include <algorithm>

namespace {

// Indexed by the integer value of the platform's state, here and in the next table, so the order
// of the texts must follow the order of the enum.
const char* const kBluetoothStates[] = {"Unknown", "Resetting", "Unsupported", "Unauthorized", "Off", "On"};
const char* const kLocationStatuses[] = {"Unknown", "Restricted", "Denied", "Authorized", "When in use"};

// The text of a platform value; empty for a value the table does not know.
template <std::size_t N>
std::string textOf(const char* const (&texts)[N], int value) {
    // The sign is tested before the cast, since a negative value would turn into a huge index.
    // With the five location texts, 4 gives "When in use" and 5 gives the empty string.
    return value >= 0 && static_cast<std::size_t>(value) < N ? texts[value] : "";
}

std::shared_ptr<OVListSection> deviceRow(std::string title, std::string detail, bool warning) {
    auto row = std::make_shared<OVListSection>(std::move(title), std::move(detail));
    row->setStyle(OVListSectionStyleSettings);
    row->setShowWarningView(warning);
    return row;
}

// A device row that the user can put right in the application's settings.
void offerSettings(OVListSection& row) {
    row.setAction([] {
        if (const auto application = ui::Application::shared())
            application->openURL(ui::Application::OpenSettingsURLString, {}, nullptr);
    });
    row.setShowActionIndicator(true);
}

// Falls back to the key's identifier, so untitled campaigns are still ordered. One with neither
// title nor key sorts first, as the empty string.
std::string sortName(const OVCampaignPtr& campaign) {
    if (campaign->title()) return *campaign->title();
    return campaign->key() ? campaign->key()->identifier() : std::string();
}

// Every link of the chain may be absent, for instance before the kit is configured; the host name
// is then empty.
std::string editorHostName() {
    const auto config = Orvane::sharedConfig();
    return config && config->domainConfig() ? config->domainConfig()->editorDomainName() : std::string();
}

} // namespace

std::shared_ptr<OVCampaignListPage> OVCampaignListPage::create(std::shared_ptr<const OVEditorKey> appKey,
                                                               bool /*presented*/) {
    // Construction and start are separate steps because start hands out shared and weak pointers
    // to the page, which do not exist until make_shared has finished.
    auto page = std::make_shared<OVCampaignListPage>(std::move(appKey));
    page->start();
    return page;
}

OVCampaignListPage::OVCampaignListPage(std::shared_ptr<const OVEditorKey> appKey) : appKey_(std::move(appKey)) {}

OVCampaignListPage::~OVCampaignListPage() {
    // The members are tested because they stay unset on a page that was constructed but not
    // started. The sources are stopped and detached here so that they do not go on working for a
    // page that is gone.
    if (bluetoothManager_) bluetoothManager_->setDelegate({});
    if (locationManager_) locationManager_->setDelegate({});
    if (reachability_) reachability_->stopNotifier();
    foundation::NotificationCenter::defaultCenter()->removeObserver(this);
    if (reloadTimer_) reloadTimer_->cancel();
}

void OVCampaignListPage::start() {
    foundation::assertMainThread();
    const auto active = OVCampaignManager::activeManager();
    // The active manager is used only when it serves the same app as the page. Otherwise
    // campaignManager_ stays null, the rows have no trigger dates and a reset does nothing. The
    // choice is made once, so a manager activated later is not picked up.
    if (active && appKey_ && active->appKey() && active->appKey()->isEqualToKey(appKey_)) campaignManager_ = active;

    const auto self = sharedSelf<OVCampaignListPage>();
    // The blocks below hold the page weakly because the page owns the objects that keep them; a
    // strong pointer would form a cycle and the destructor would not run.
    const std::weak_ptr<OVCampaignListPage> weak = self;
    rightItems_ = {
        std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Action, self, &OVCampaignListPage::shareAction)};
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    refreshControl_->addTarget(nullptr, ui::Selector::block([weak](const foundation::ObjectPtr&, const auto&) {
                                   if (const auto page = weak.lock()) page->reloadCampaigns();
                               }),
                               ui::ControlEventValueChanged);

    reachability_ = net::Reachability::reachabilityWithHostName(editorHostName());
    // The hop to the main queue is needed because reloadSections asserts the main thread. The page
    // is looked up again there, as it may have gone in the meantime.
    reachability_->setChangeHandler([weak](net::Reachability&) {
        foundation::DispatchQueue::main()->async([weak] {
            if (const auto page = weak.lock()) page->reloadSections();
        });
    });
    reachability_->startNotifier();
    // The page only reads the state: the system must not ask the user to
    // switch Bluetooth on because a diagnostics page opened.
    bluetoothManager_ = bluetooth::CentralManager::create(weak, nullptr, {.showPowerAlert = false});
    locationManager_ = std::make_shared<location::LocationManager>();
    locationManager_->setDelegate(weak);

    // Created on the main queue, so its handler can call reloadSections directly.
    reloadTimer_ = foundation::DispatchTimerSource::create(foundation::DispatchQueue::main());
    reloadTimer_->setTimer(ReloadInterval, ReloadInterval, 6);
    reloadTimer_->setEventHandler([weak] {
        if (const auto page = weak.lock()) page->reloadSections();
    });
    reloadTimer_->resume();

    const auto center = foundation::NotificationCenter::defaultCenter();
    // Becoming active matters because permissions may have been changed in the system settings
    // while the application was in the background.
    for (const char* name : {foundation::ApplicationDidBecomeActiveNotification, OVCampaignManagerDidTriggerCampaign}) {
        center->addObserver(weak, name, nullptr, [weak](const foundation::Notification&) {
            if (const auto page = weak.lock()) page->reloadSections();
        });
    }

    // The fetch goes first: it sets campaignsOperation_, which reloadSections reads to start the
    // refresh indicator. In the other order the indicator would wait for a later reload.
    reloadCampaigns();
    reloadSections();
}

std::optional<std::string> OVCampaignListPage::title() const { return "Campaigns"; }

void OVCampaignListPage::overrideRightBarButtonItems(std::vector<ui::BarButtonItemPtr> items) {
    // Replaces the share button as well, unless the caller includes it in the new items. The first
    // item is also the one the share sheet is anchored to.
    rightItems_ = std::move(items);
    if (const auto delegate = this->delegate()) delegate->pageDidUpdate(*this);
}

void OVCampaignListPage::reloadCampaigns() {
    // The operation doubles as the "loading" flag, so pulling to refresh during a fetch does not
    // start a second one.
    if (campaignsOperation_) return;
    const std::weak_ptr<OVCampaignListPage> weak = weakSelf<OVCampaignListPage>();
    campaignsOperation_ = OVCampaign::getAllCampaignsForApp(
        appKey_,
        [weak](const std::vector<OVCampaignPtr>& campaigns) {
            if (const auto page = weak.lock()) page->campaignsDidLoad(campaigns, nullptr);
        },
        [weak](const foundation::ErrorPtr& error) {
            if (const auto page = weak.lock()) page->campaignsDidLoad(std::nullopt, error);
        });
}

void OVCampaignListPage::campaignsDidLoad(std::optional<std::vector<OVCampaignPtr>> campaigns,
                                          const foundation::ErrorPtr& error) {
    // Cleared before the reload below, which would otherwise keep the indicator spinning, and on
    // failure too, so that the next fetch is let through.
    campaignsOperation_ = nullptr;
    // A failed fetch leaves campaigns_ as it was, so the campaigns loaded earlier stay on the
    // page.
    if (error) {
        OVLogInfo("Error loading campaigns:%@", error);
        ov_presentOKAlertWithTitle("Error Loading Campaigns", "");
    } else {
        campaigns_ = std::move(campaigns);
    }
    reloadSections();
}

void OVCampaignListPage::updateRefreshIndicator() {
    // The control's own state is compared as well, so repeated reloads do not begin or end
    // refreshing twice, and a refresh the user began by pulling is not begun again.
    if (campaignsOperation_ && !refreshControl_->isRefreshing()) refreshControl_->beginRefreshing();
    else if (!campaignsOperation_ && refreshControl_->isRefreshing()) refreshControl_->endRefreshing();
}

// Returns before the rows have changed; sections_ is replaced later, in finishReload. Calls may
// overlap, and each one rebuilds the rows from the state at the time it finishes.
void OVCampaignListPage::reloadSections() {
    foundation::assertMainThread();
    updateRefreshIndicator();
    // The settings come on the notification centre's own queue; the rows
    // are built from them on the main queue.
    const std::weak_ptr<OVCampaignListPage> weak = weakSelf<OVCampaignListPage>();
    usernotifications::NotificationCenter::currentNotificationCenter()->getNotificationSettings(
        [weak](const usernotifications::NotificationSettings& settings) {
            // The settings are captured by value, because the reference is not known to outlive
            // the callback while this block runs later.
            foundation::DispatchQueue::main()->async([weak, settings] {
                if (const auto page = weak.lock()) page->finishReload(settings);
            });
        });
}

void OVCampaignListPage::finishReload(const usernotifications::NotificationSettings& settings) {
    const std::weak_ptr<OVCampaignListPage> weak = weakSelf<OVCampaignListPage>();
    // The row's action holds the page weakly, since the page owns the row through sections_.
    auto reset = std::make_shared<OVListSection>("Reset Campaigns", "", [weak] {
        if (const auto page = weak.lock()) page->resetAllCampaigns();
    });
    reset->setStyle(OVListSectionStyleButton);
    reset->setShowActionIndicator(true);

    std::vector<LYSectionPtr> rows{reset};
    auto device = deviceRows(settings);
    auto campaigns = campaignRows();
    // Both groups are built in any case and campaignsOnTop_ only swaps their order; the reset row
    // stays above them.
    auto& first = campaignsOnTop_ ? campaigns : device;
    auto& second = campaignsOnTop_ ? device : campaigns;
    rows.insert(rows.end(), first.begin(), first.end());
    rows.insert(rows.end(), second.begin(), second.end());
    // The finished list is swapped in before the delegate is told, so a delegate that reads the
    // sections during the call sees the new rows.
    sections_ = std::move(rows);
    if (const auto delegate = this->delegate()) delegate->pageDidUpdate(*this);
}

std::vector<LYSectionPtr>
OVCampaignListPage::deviceRows(const usernotifications::NotificationSettings& settings) const {
    const bool online = reachability_->isReachable();
    const auto bluetooth = static_cast<int>(bluetoothManager_->state());
    const auto location = location::LocationManager::authorizationStatus();
    const bool alerts = settings.alertSetting == usernotifications::NotificationSetting::Enabled;

    auto locationRow = deviceRow("Location", textOf(kLocationStatuses, static_cast<int>(location)),
                                 location != location::AuthorizationStatus::AuthorizedAlways);
    // Only the "always" authorization counts as good: "When in use" still gets the warning and the
    // way to the settings.
    if (location != location::AuthorizationStatus::AuthorizedAlways) offerSettings(*locationRow);
    // Judged by the alert setting alone; sounds or badges being allowed does not make the row
    // "Enabled".
    auto notificationsRow = deviceRow("Notifications", alerts ? "Enabled" : "Disabled", !alerts);
    if (!alerts) offerSettings(*notificationsRow);

    // The Internet and Bluetooth rows carry a warning but no action, unlike the two permission
    // rows.
    return {std::make_shared<OVListHeaderSection>("Device"),
            deviceRow("Internet", online ? "Connected" : "Disconnected", !online),
            deviceRow("Bluetooth", textOf(kBluetoothStates, bluetooth),
                      bluetoothManager_->state() != bluetooth::ManagerState::PoweredOn),
            locationRow, notificationsRow};
}

std::vector<LYSectionPtr> OVCampaignListPage::campaignRows() {
    // A list not yet loaded and an empty one look alike: neither the header nor any row is shown.
    if (!campaigns_ || campaigns_->empty()) return {};
    // Sorts a copy, so campaigns_ keeps the order in which it was loaded.
    auto sorted = *campaigns_;
    // Names compare byte by byte, so upper case comes before lower case: "Zoo" precedes "apple".
    // Campaigns of equal name keep their loaded order and do not change places between reloads.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const OVCampaignPtr& a, const OVCampaignPtr& b) { return sortName(a) < sortName(b); });

    const std::weak_ptr<OVCampaignListPage> weak = weakSelf<OVCampaignListPage>();
    std::vector<LYSectionPtr> rows{std::make_shared<OVListHeaderSection>("Campaigns")};
    for (const auto& campaign : sorted) {
        const auto identifier = campaign->key() ? campaign->key()->identifier() : std::string();
        // Without a matching manager there is no date, and the text is made from an empty
        // optional.
        const auto lastTrigger =
            campaignManager_ ? campaignManager_->lastTriggerDateForCampaignID(identifier) : std::nullopt;
        // The title is shown as it is, so an untitled campaign has an empty title even though it
        // was sorted by its identifier. The action keeps the campaign alive, so a tap works even
        // after a newer list has been loaded.
        auto row = std::make_shared<OVListSection>(campaign->title().value_or(""),
                                                   OVLastTriggeredStringForDate(lastTrigger, false), [weak, campaign] {
                                                       if (const auto page = weak.lock()) page->openCampaign(campaign);
                                                   });
        // The warning marks campaigns that are not active.
        row->setShowWarningView(!campaign->active());
        row->setShowActionIndicator(true);
        rows.push_back(row);
    }
    return rows;
}

void OVCampaignListPage::resetAllCampaigns() {
    if (!campaignManager_) return;
    // The block does not use the page, so the result is announced even if the page has been closed
    // by then.
    campaignManager_->resetAllCampaigns([](const foundation::ErrorPtr& error) {
        ov_presentOKAlertWithTitle(error ? "Campaign Reset Failed" : "Campaign Reset Succeeded", "");
    });
}

void OVCampaignListPage::openCampaign(const OVCampaignPtr& campaign) {
    const auto controller = std::make_shared<LYPageViewController>();
    // The manager passed on is null when the active one serves another app.
    controller->setPage(OVCampaignPage::create(campaign, campaignManager_));
    const auto parent = parentViewController();
    // With no parent, or a parent outside a navigation controller, the new page is dropped and
    // nothing opens.
    if (const auto navigation = parent ? parent->navigationController() : nullptr)
        navigation->pushViewController(controller, true);
}

void OVCampaignListPage::shareAction() {
    const auto loggers = OVLog::loggersOfClass<OVCampaignLogger>();
    // Takes the first campaign logger installed. Without one, or when it yields no file, the
    // button does nothing.
    const auto path = loggers.empty() ? std::nullopt : loggers.front()->writeFormattedLogsToTempFile();
    if (!path) return;
    const auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<ui::ActivityItem>{
        ui::ActivityItem::text("Here are my campaign logs."), ui::ActivityItem::fileURL(*path)});
    // On devices that show the sheet as a popover it needs something to point at; after an
    // override that left no items there is no anchor to give.
    if (!rightItems_.empty()) sheet->setPopoverBarButtonItem(rightItems_.front());
    if (const auto parent = parentViewController()) parent->presentViewController(sheet, true, nullptr);
}

// The page is not a view controller itself and reaches one through its delegate, so callers must
// handle nullptr while no delegate is set.
ui::ViewControllerPtr OVCampaignListPage::parentViewController() {
    const auto delegate = this->delegate();
    return delegate ? delegate->parentViewControllerForPage(*this) : nullptr;
}

// The manager's state is read afresh in deviceRows. The callback has to arrive on the main thread,
// which reloadSections asserts.
void OVCampaignListPage::centralManagerDidUpdateState(bluetooth::CentralManager&) { reloadSections(); }

void OVCampaignListPage::locationManagerDidChangeAuthorizationStatus(location::LocationManager&,
                                                                     location::AuthorizationStatus) {
    // The status passed in is not used, because deviceRows asks the location manager for the
    // current one.
    reloadSections();
}
