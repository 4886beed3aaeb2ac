#pragma once

#include "Classes/MapScreen/Details/OVDPlacemarkSheetDataSourceDelegate.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The rows of a placemark sheet's details table, which a host supplies for
// a placemark: the sheet gives it the placemark's picture as the hero image
// and hears from it when its rows have loaded. Main thread.
class OVDAnnotationTableDataSource : public ui::TableViewDataSource {
public:
    virtual std::weak_ptr<OVDPlacemarkSheetDataSourceDelegate> callbackDelegate() const = 0;
    virtual void setCallbackDelegate(std::weak_ptr<OVDPlacemarkSheetDataSourceDelegate> delegate) = 0;
    virtual const graphics::ImagePtr& heroImage() const = 0;
    virtual void setHeroImage(graphics::ImagePtr image) = 0;
    virtual ui::ContentMode heroImageContentMode() const = 0;
    virtual void setHeroImageContentMode(ui::ContentMode mode) = 0;
    // The row at `indexPath` was chosen in the sheet that `viewController`
    // hosts; false when not implemented.
    virtual bool executeActionForIndexPath(const ui::IndexPath& /*indexPath*/,
                                           const ui::ViewControllerPtr& /*viewController*/) {
        return false;
    }
};

using OVDAnnotationTableDataSourcePtr = std::shared_ptr<OVDAnnotationTableDataSource>;
