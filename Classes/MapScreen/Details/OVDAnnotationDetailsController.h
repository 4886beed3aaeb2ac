#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/Details/OVDAnnotationTableDataSource.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Lists/TableView.h"

#include <functional>
#include <memory>

// A sheet content that shows the details of one annotation. The map screen
// asks it which annotation that is, so that selecting the same annotation
// again keeps the sheet on screen instead of swapping it for a copy, and so
// that closing the sheet can end the selection it belongs to.
class OVDAnnotationDetailsController {
public:
    virtual ~OVDAnnotationDetailsController() = default;

    // The annotation whose details the content shows.
    virtual OVAnnotationPtr detailedAnnotation() const = 0;
    // Whether the map screen deselects that annotation when the sheet is
    // gone, whatever else holds the selection (highlights, a running zoom).
    virtual bool deselectsAnnotationWhenRemoved() const { return false; }

    // What a host's screen gives a placemark's details table: its data
    // source, or nullptr to leave the sheet's own.
    using TableDataSourceSupplier = std::function<OVDAnnotationTableDataSourcePtr(
        const std::shared_ptr<ui::TableView>& tableView, const OVPlacemarkPtr& placemark)>;
    // Takes the sheet's delegate from the host's controller when it adopts
    // that protocol, and a table data source from `supplier` (may be empty)
    // where the sheet has a details table; true when a supplied data source
    // was taken.
    virtual bool connectToHost(const ui::ViewControllerPtr& /*host*/, const TableDataSourceSupplier& /*supplier*/) {
        return false;
    }
};
