#pragma once

#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/Details/OVDBottomSheetDetailsDataSource.h"
#include "Classes/MapScreen/Details/OVDLinkStub.h"
#include "Classes/MapScreen/Details/OVDPlacemarkDetails.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"

#include <functional>
#include <memory>
#include <string>

namespace desktop {

// The rows of a placemark's details sheet in the desktop host: the place's
// details fetched from the editor service (its description, where it is and
// its links) below the picture the sheet loads. Choosing a link notes it on
// the host's event log ("link <URL>"); the host opens nothing. Main thread.
class DesktopPlacemarkRows : public OVDBottomSheetDetailsDataSource,
                             public std::enable_shared_from_this<DesktopPlacemarkRows> {
public:
    using Log = std::function<void(const std::string& line)>;

    // Starts fetching the details of `placemark` of the application
    // `appIdentifier`; the sheet hears of them through the callback delegate.
    static std::shared_ptr<DesktopPlacemarkRows> create(const OVPlacemarkPtr& placemark, std::string appIdentifier,
                                                        Log log);
    ~DesktopPlacemarkRows() override;

    // The details, once fetched.
    const OVDPlacemarkDetailsPtr& details() const { return details_; }

    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    bool executeActionForIndexPath(const ui::IndexPath& indexPath,
                                   const ui::ViewControllerPtr& viewController) override;

private:
    DesktopPlacemarkRows(std::string appIdentifier, Log log);
    void fetch(const OVPlacemarkPtr& placemark);
    void fetched(const foundation::JSON& json);
    void failed(const foundation::ErrorPtr& error);

    std::string appIdentifier_;
    Log log_;
    OVDPlacemarkDetailsPtr details_;
    OVSessionOperationPtr request_;
};

} // namespace desktop
