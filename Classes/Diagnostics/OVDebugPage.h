#pragma once

#include "Classes/MapView/OVMapView.h"
#include "Classes/MapView/OVMapViewDebugItem.h"
#include "EmbeddedLibs/LYPageLayout/LYPage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The root page of the map view's hidden debug menu: what the host
// application and the kit are, the diagnostic tools, a crash test for
// checking crash reporting, the beacon-signal circles and the global log
// level, and the host's own debug items. The rows are read anew whenever
// the page comes to the front and after a host item runs. Its texts are
// fixed English.
//
// Create with create(). Main thread only.
class OVDebugPage : public LYPage {
public:
    static std::shared_ptr<OVDebugPage> create(OVMapViewPtr mapView, std::vector<OVMapViewDebugItemPtr> items);
    OVDebugPage(OVMapViewPtr mapView, std::vector<OVMapViewDebugItemPtr> items);

    const OVMapViewPtr& mapView() const { return mapView_; }
    const std::vector<OVMapViewDebugItemPtr>& items() const { return items_; }

    // "Orvane".
    std::optional<std::string> title() const override;
    // Done, which closes the whole menu.
    std::optional<std::vector<ui::BarButtonItemPtr>> leftBarButtonItems() const override { return leftItems_; }
    std::vector<LYSectionPtr> sections() override { return sections_; }
    void pageWillAppear() override;

    void reloadSections();
    void doneAction();

private:
    void appendToolRows(std::vector<LYSectionPtr>& rows);
    void appendSettingRows(std::vector<LYSectionPtr>& rows);
    void appendItemRows(std::vector<LYSectionPtr>& rows);
    void push(const ui::ViewControllerPtr& controller);
    void runItem(const OVMapViewDebugItemPtr& item);

    OVMapViewPtr mapView_;
    std::vector<OVMapViewDebugItemPtr> items_;
    std::vector<ui::BarButtonItemPtr> leftItems_;
    std::vector<LYSectionPtr> sections_;
};
