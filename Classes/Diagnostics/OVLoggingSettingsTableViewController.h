#pragma once

#include "Classes/Diagnostics/OVLogSettingsSegmentTableViewCell.h"
#include "Classes/Diagnostics/OVLogSettingsSegmentTableViewCellDelegate.h"
#include "Classes/Diagnostics/OVLoggingSettingsTableViewControllerDelegate.h"
#include "Platform/UI/Controllers/TableViewController.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Lists/TableViewDelegate.h"

#include <memory>
#include <string>
#include <vector>

// "Log Settings": one row per log domain with the levels Off to Verbose;
// choosing one gives the domain that level in the log facility at once,
// from then on its own, whatever the global level does.
//
// Create with controllerWith(). Main thread only.
class OVLoggingSettingsTableViewController : public ui::TableViewController,
                                             public ui::TableViewDataSource,
                                             public ui::TableViewDelegate,
                                             public OVLogSettingsSegmentTableViewCellDelegate {
public:
    static constexpr const char* CellReuseIdentifier = "SegmentCellReuseIdentifier";
    static constexpr double EstimatedRowHeight = 60;

    static std::shared_ptr<OVLoggingSettingsTableViewController> controllerWith(std::vector<std::string> domains);

    const std::vector<std::string>& logDomains() const { return logDomains_; }
    void setLogDomains(std::vector<std::string> domains) { logDomains_ = std::move(domains); }
    std::weak_ptr<OVLoggingSettingsTableViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVLoggingSettingsTableViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double estimatedHeightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void segmentedCellSelectedSegmentIndex(OVLogSettingsSegmentTableViewCell& cell, long index) override;

private:
    std::vector<std::string> logDomains_;
    std::weak_ptr<OVLoggingSettingsTableViewControllerDelegate> delegate_;
};
