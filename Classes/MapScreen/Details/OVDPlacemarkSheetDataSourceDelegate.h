#pragma once

#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/URL.h"

// What a placemark sheet's data source tells the sheet, on the main thread.
class OVDPlacemarkSheetDataSourceDelegate {
public:
    virtual ~OVDPlacemarkSheetDataSourceDelegate() = default;

    // The data source has loaded what its rows show: the placemark it
    // loaded (nullptr when it loaded none), or the error that stopped it.
    virtual void dataLoadedWithError(const OVPlacemarkPtr& data, const foundation::ErrorPtr& error) = 0;
    // The data source would like `url` opened; false when not implemented.
    virtual bool requestedLoadOfURL(const net::URL& /*url*/) { return false; }
};
