/*
 * Builds the rows of the debug menu's root page and carries out their actions. create() makes the
 * page, then its Done item and its first rows; from then on reloadSections() assembles a whole new
 * list from the fixed rows, the tools, the settings and the host's items, swaps it in and tells
 * the delegate. The page owns its rows, so the tool and item actions refer back to it weakly.
 * Tools and Done reach the screen through the delegate's parent view controller and do nothing
 * when there is none.
 */
#include "Classes/Diagnostics/OVDebugPage.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/OVVersion.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Diagnostics/OVCampaignListPage.h"
#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVLiveVisualizerViewController.h"
#include "Classes/Diagnostics/OVSettingListSections.h"
#include "Classes/Diagnostics/OVZoomLevelViewController.h"
#include "EmbeddedLibs/LYPageLayout/LYPageDelegate.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// A value of the host's Info.plist as the row shows it; "(null)" when absent.
std::string infoString(const char* key) {
    // A value that is present but not a string also reads "(null)".
    const auto value = foundation::Bundle::main()->objectForInfoDictionaryKey(key);
    return value && value->is_string() ? value->get<std::string>() : "(null)";
}

std::string appDescription() {
    // A name "Shop", version "2.1" and build "45" give "Shop 2.1 (45)"; an absent key puts
    // "(null)" in its place and leaves the rest as it is.
    return infoString("CFBundleDisplayName") + " " + infoString("CFBundleShortVersionString") + " (" +
           infoString("CFBundleVersion") + ")";
}

// The editor service the kit talks to: the installed client's base URL (a
// host may install one for another service), else the configuration's.
std::string serverURL() {
    // A client without a base URL falls through to the configuration too; with no configuration
    // either, the row shows an empty detail.
    if (const auto client = OVEditorRequestManager::manager(); client && client->baseURL()) {
        std::string url = *client->baseURL();
        if (url.ends_with('/')) url.pop_back(); // written as the configuration writes it
        return url;
    }
    const auto config = Orvane::sharedConfig();
    return config ? config->editorURL() : std::string();
}

std::shared_ptr<OVListSection> plainRow(std::string title, std::string detail) {
    return std::make_shared<OVListSection>(std::move(title), std::move(detail));
}

// The crash test ends the process on purpose, so the host's crash reporter
// has something to send. It stops here rather than unwinding through the
// touch handling that called it.
[[noreturn]] void crashApplication() {
    OVLogError("CrashTestException: Verify crash report uploading.");
    OVLog::loggers(); // waits until the line has reached every logger
    // abort() runs no destructors and no exit handlers, so whatever must be written has to be out
    // before this line.
    std::abort();
}

} // namespace

std::shared_ptr<OVDebugPage> OVDebugPage::create(OVMapViewPtr mapView, std::vector<OVMapViewDebugItemPtr> items) {
    auto page = std::make_shared<OVDebugPage>(std::move(mapView), std::move(items));
    // The item takes the page's shared pointer, which does not exist yet while the constructor
    // runs; hence the setup here.
    page->leftItems_ = {
        std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Done, page, &OVDebugPage::doneAction)};
    page->reloadSections();
    return page;
}

OVDebugPage::OVDebugPage(OVMapViewPtr mapView, std::vector<OVMapViewDebugItemPtr> items)
    : mapView_(std::move(mapView)), items_(std::move(items)) {}

std::optional<std::string> OVDebugPage::title() const { return "Orvane"; }

// The server or the log level may have changed while another page was in front.
void OVDebugPage::pageWillAppear() { reloadSections(); }

void OVDebugPage::reloadSections() {
    foundation::assertMainThread();
    // The rows are gathered in a local list, so sections() returns the previous complete list
    // until the new one is ready.
    std::vector<LYSectionPtr> rows{plainRow("App", appDescription()), plainRow("Orvane Version", kOrvaneVersion),
                                   plainRow("Server", serverURL())};
    appendToolRows(rows);
    appendSettingRows(rows);
    appendItemRows(rows);
    sections_ = std::move(rows);
    // Comes after the swap, so a delegate that asks for sections() in response gets the new rows.
    if (const auto delegate = this->delegate()) delegate->pageDidUpdate(*this);
}

void OVDebugPage::appendToolRows(std::vector<LYSectionPtr>& rows) {
    const std::weak_ptr<OVDebugPage> weak = weakSelf<OVDebugPage>();
    // Makes one tool row. The helper itself may capture by reference because it is used only
    // within this call, but the row's action outlives the call and so copies `weak` and `make`.
    // The map key is read at the tap, not when the row is built, and is null without a map view,
    // so each `make` has to accept a null key.
    const auto tool = [&](const char* title, std::function<ui::ViewControllerPtr(const OVEditorKeyPtr&)> make) {
        auto row = std::make_shared<OVListSection>(title, "", [weak, make] {
            if (const auto page = weak.lock()) page->push(make(page->mapView_ ? page->mapView_->mapKey() : nullptr));
        });
        row->setShowActionIndicator(true);
        rows.push_back(row);
    };
    rows.push_back(std::make_shared<OVListHeaderSection>("Tools"));
    // The campaign list is made for the key's parent rather than for the key itself, so the null
    // key is caught here.
    tool("Campaign Diagnostics", [](const OVEditorKeyPtr& key) -> ui::ViewControllerPtr {
        return LYPageViewController::create(OVCampaignListPage::create(key ? key->parent() : nullptr, true));
    });
    tool("Location Diagnostics", [](const OVEditorKeyPtr& key) { return OVLiveVisualizerViewController::create(key); });
    tool("Zoom Level", [](const OVEditorKeyPtr& key) { return OVZoomLevelViewController::create(key); });
    // Pushes no screen, so it is built without the helper and has no arrow. A row that outlives
    // its page does not end the process.
    rows.push_back(std::make_shared<OVListSection>("Crash Application", "", [weak] {
        if (!weak.expired()) crashApplication();
    }));
}

void OVDebugPage::appendSettingRows(std::vector<LYSectionPtr>& rows) {
    const auto self = sharedSelf<OVDebugPage>();
    // Weak, so that the setting's callback does not keep the map view alive; once the view has
    // gone, a choice is dropped.
    const std::weak_ptr<OVMapView> mapView = mapView_;
    rows.push_back(std::make_shared<OVListHeaderSection>("Settings"));
    // Names and values pair up by position, "Visible" with true, so both lists need the same
    // length and order. Without a map view the current value is false.
    rows.push_back(OVEnumListSection(self, "Beacon Signals", {"Hidden", "Visible"}, {false, true},
                                     mapView_ && mapView_->showsBeaconSignals(),
                                     [mapView](const foundation::JSON& value) {
                                         if (const auto view = mapView.lock())
                                             view->setShowsBeaconSignals(value.get<bool>());
                                     }));
    // The numbers are cast straight to OVLogLevel, so they must stay equal to the enum's own
    // values: picking "Warn" passes 2 and sets OVLogLevel 2. They are written as unsigned to match
    // both the current value and the type read back in the callback.
    rows.push_back(OVEnumListSection(
        self, "Log Level", {"Off", "Error", "Warn", "Default", "Debug", "Verbose"}, {0u, 1u, 2u, 3u, 4u, 5u},
        static_cast<unsigned>(OVLog::logLevel()),
        [](const foundation::JSON& value) { OVLog::setLogLevel(static_cast<OVLogLevel>(value.get<unsigned>())); }));
}

void OVDebugPage::appendItemRows(std::vector<LYSectionPtr>& rows) {
    // No items, no "More" header.
    if (items_.empty()) return;
    const std::weak_ptr<OVDebugPage> weak = weakSelf<OVDebugPage>();
    rows.push_back(std::make_shared<OVListHeaderSection>("More"));
    for (const auto& item : items_) {
        // The title is read at each reload, so a handler that changes its item's title sees it
        // shown afterwards. The action holds its own reference to the item.
        rows.push_back(std::make_shared<OVListSection>(item->title(), "", [weak, item] {
            if (const auto page = weak.lock()) page->runItem(item);
        }));
    }
}

void OVDebugPage::runItem(const OVMapViewDebugItemPtr& item) {
    if (item->handler()) item->handler()();
    // `item` refers to the copy held by the tapped row's action, and this call replaces the rows,
    // so `item` must not be used after it.
    reloadSections();
}

void OVDebugPage::push(const ui::ViewControllerPtr& controller) {
    // Each link from delegate to parent to navigation controller may be null; the new controller
    // is then dropped without being shown.
    const auto delegate = this->delegate();
    const auto parent = delegate ? delegate->parentViewControllerForPage(*this) : nullptr;
    const auto navigation = parent ? parent->navigationController() : nullptr;
    if (navigation) navigation->pushViewController(controller, true);
}

void OVDebugPage::doneAction() {
    const auto delegate = this->delegate();
    if (const auto parent = delegate ? delegate->parentViewControllerForPage(*this) : nullptr)
        parent->dismissViewControllerAnimated(true, nullptr);
}
