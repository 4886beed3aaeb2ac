#pragma once

#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/Details/OVDAnnotationTableDataSource.h"
#include "Platform/UI/Lists/TableView.h"

// Adopted by the view controller that hosts the kit's sheets, to supply
// the rows of a placemark's details sheet. Main thread.
class OVDMapViewControllerDelegate {
public:
    virtual ~OVDMapViewControllerDelegate() = default;

    // The data source of `tableView`, the details table of the sheet of
    // `placemark`; nullptr leaves the sheet's own (empty) table.
    virtual OVDAnnotationTableDataSourcePtr dataSourceForTableView(const std::shared_ptr<ui::TableView>& tableView,
                                                                   const OVPlacemarkPtr& placemark) = 0;
};
