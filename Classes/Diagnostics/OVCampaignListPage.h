#pragma once

#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Campaigns/OVCampaignManager.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "EmbeddedLibs/LYPageLayout/LYPage.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Bluetooth/CentralManager.h"
#include "Platform/Bluetooth/CentralManagerDelegate.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationManagerDelegate.h"
#include "Platform/Network/Reachability.h"
#include "Platform/UI/Controls/RefreshControl.h"
#include "Platform/UserNotifications/NotificationSettings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The campaign diagnostics page of the debug menu: whether the device is
// ready for beacon campaigns (online, Bluetooth on, location always
// allowed, notifications allowed), the application's campaigns by name
// with the inactive ones marked and when each last triggered here, a button
// that resets every campaign of this device on the service, and a share
// button for the campaign log. A campaign row opens that campaign's page.
//
// The device rows follow every change of the network, Bluetooth and the
// location authorization, the application becoming active, every campaign
// trigger, and a 30 s timer; the campaign list is fetched when the page is
// made and on a pull of its refresh control. Without the active campaign
// manager of this application, the page shows no trigger times and cannot
// reset. Its texts are fixed English.
//
// Create with create(). Main thread only.
class OVCampaignListPage : public LYPage,
                           public bluetooth::CentralManagerDelegate,
                           public location::LocationManagerDelegate {
public:
    static constexpr double ReloadInterval = 30;

    // `presented` has no effect.
    static std::shared_ptr<OVCampaignListPage> create(std::shared_ptr<const OVEditorKey> appKey, bool presented);
    explicit OVCampaignListPage(std::shared_ptr<const OVEditorKey> appKey);
    ~OVCampaignListPage() override;

    const std::shared_ptr<const OVEditorKey>& appKey() const { return appKey_; }
    // The active manager when it runs this application's campaigns, chosen
    // once, when the page is made.
    const OVCampaignManagerPtr& campaignManager() const { return campaignManager_; }
    // The campaigns of the last fetch that succeeded; none before it.
    const std::optional<std::vector<OVCampaignPtr>>& campaigns() const { return campaigns_; }
    // The campaign fetch in progress, or null.
    const OVSessionOperationPtr& campaignsOperation() const { return campaignsOperation_; }
    const net::ReachabilityPtr& reachability() const { return reachability_; }
    const bluetooth::CentralManagerPtr& bluetoothManager() const { return bluetoothManager_; }

    // Whether the campaigns come above the device rows; false unless set.
    bool campaignsOnTop() const { return campaignsOnTop_; }
    void setCampaignsOnTop(bool onTop) { campaignsOnTop_ = onTop; }

    // "Campaigns".
    std::optional<std::string> title() const override;
    std::vector<LYSectionPtr> sections() override { return sections_; }
    // A pull fetches the campaigns again; it spins while a fetch runs.
    std::optional<std::shared_ptr<ui::RefreshControl>> refreshControl() const override { return refreshControl_; }
    // The share button, unless the host replaced it.
    std::optional<std::vector<ui::BarButtonItemPtr>> rightBarButtonItems() const override { return rightItems_; }
    // For hosts: replaces the right bar items.
    void overrideRightBarButtonItems(std::vector<ui::BarButtonItemPtr> items);

    // Fetches the campaigns again, unless a fetch runs.
    void reloadCampaigns();
    // Rebuilds every row and tells the delegate, once the notification
    // settings have been read (on the main queue, soon after).
    void reloadSections();
    // Hands the campaign log's text file to the share sheet; nothing happens
    // without a campaign logger or when the file cannot be written.
    void shareAction();

    // bluetooth::CentralManagerDelegate
    void centralManagerDidUpdateState(bluetooth::CentralManager& central) override;
    // location::LocationManagerDelegate
    void locationManagerDidChangeAuthorizationStatus(location::LocationManager& manager,
                                                     location::AuthorizationStatus status) override;

private:
    void start();
    void campaignsDidLoad(std::optional<std::vector<OVCampaignPtr>> campaigns, const foundation::ErrorPtr& error);
    void updateRefreshIndicator();
    void finishReload(const usernotifications::NotificationSettings& settings);
    std::vector<LYSectionPtr> deviceRows(const usernotifications::NotificationSettings& settings) const;
    std::vector<LYSectionPtr> campaignRows();
    void resetAllCampaigns();
    void openCampaign(const OVCampaignPtr& campaign);
    ui::ViewControllerPtr parentViewController();

    std::shared_ptr<const OVEditorKey> appKey_;
    OVCampaignManagerPtr campaignManager_;
    bool campaignsOnTop_ = false;
    std::vector<LYSectionPtr> sections_;
    std::vector<ui::BarButtonItemPtr> rightItems_;
    std::shared_ptr<ui::RefreshControl> refreshControl_;
    net::ReachabilityPtr reachability_;
    bluetooth::CentralManagerPtr bluetoothManager_;
    std::shared_ptr<location::LocationManager> locationManager_;
    OVSessionOperationPtr campaignsOperation_;
    std::optional<std::vector<OVCampaignPtr>> campaigns_;
    std::shared_ptr<foundation::DispatchTimerSource> reloadTimer_;
};
