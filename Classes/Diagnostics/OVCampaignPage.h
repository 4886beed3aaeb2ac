#pragma once

#include "Classes/Campaigns/OVCampaign.h"
#include "Classes/Campaigns/OVCampaignManager.h"
#include "EmbeddedLibs/LYPageLayout/LYPage.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/ISO8601DateFormatter.h"
#include "Platform/UI/Controls/RefreshControl.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The diagnostics page of one proximity campaign: what the editor service
// says about it, when it last triggered here, each of its beacons with the
// region state, signal and trigger level the campaign manager sees now, a
// small map around each mapped beacon, and the campaign log lines of its
// beacons, newest first. A button asks the service to forget this device's
// triggers of the campaign.
//
// The rows follow the manager live: they are rebuilt on every signal,
// region-state and trigger notice of a campaign manager, on every new
// campaign log line and every 30 s. The campaign is fetched again when the
// page is made and on a pull of its refresh control; leaving the page
// cancels a fetch still running, quietly. Its texts are fixed English.
//
// Create with create(). Main thread only.
class OVCampaignPage : public LYPage {
public:
    static constexpr double ReloadInterval = 30;

    // The manager may be null: then nothing of the device's state is shown.
    static std::shared_ptr<OVCampaignPage> create(OVCampaignPtr campaign, OVCampaignManagerPtr campaignManager);
    OVCampaignPage(OVCampaignPtr campaign, OVCampaignManagerPtr campaignManager);
    ~OVCampaignPage() override;

    const OVCampaignPtr& campaign() const { return campaign_; }
    const OVCampaignManagerPtr& campaignManager() const { return campaignManager_; }
    // The campaign fetch in progress, or null.
    const OVSessionOperationPtr& campaignOperation() const { return campaignOperation_; }

    // The campaign's title.
    std::optional<std::string> title() const override;
    std::vector<LYSectionPtr> sections() override { return sections_; }
    // A pull fetches the campaign again; it spins while a fetch runs.
    std::optional<std::shared_ptr<ui::RefreshControl>> refreshControl() const override;
    // Cancels the fetch still running.
    void pageDidDisappear() override;

    // Fetches the campaign again, unless a fetch runs.
    void reloadCampaign();
    // Rebuilds every row and tells the delegate.
    void reloadSections();

private:
    // Packed major/minor → the campaign beacon that stands for it.
    using BeaconMap = std::map<std::uint32_t, OVBeaconPtr>;

    void start();
    void campaignDidLoad(const OVCampaignPtr& campaign, const foundation::ErrorPtr& error);
    void updateRefreshIndicator();
    void appendInfoRows(std::vector<LYSectionPtr>& rows) const;
    void appendBroadcastRows(std::vector<LYSectionPtr>& rows) const;
    BeaconMap appendBeaconRows(std::vector<LYSectionPtr>& rows) const;
    void appendBeaconGroups(std::vector<LYSectionPtr>& rows, const BeaconMap& beacons) const;
    void appendLogRows(std::vector<LYSectionPtr>& rows, const BeaconMap& beacons) const;
    std::string scheduleText() const;
    std::string beaconLabel(std::uint32_t majorMinor, const OVBeaconPtr& beacon) const;
    void resetCampaign();

    OVCampaignPtr campaign_;
    OVCampaignManagerPtr campaignManager_;
    OVSessionOperationPtr campaignOperation_;
    std::vector<LYSectionPtr> sections_;
    std::shared_ptr<ui::RefreshControl> refreshControl_;
    foundation::ISO8601DateFormatter dateFormatter_;
    std::shared_ptr<foundation::DispatchTimerSource> reloadTimer_;
};
