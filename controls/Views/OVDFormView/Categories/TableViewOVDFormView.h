#pragma once

#include "Platform/UI/Lists/TableView.h"
#include "controls/Views/OVDFormView/Cells/OVDFormCellIdentifier.h"

#include <memory>
#include <string>

// Registers the form cell class T with `table` under its class name: the
// cells the table makes are built (setUp) before they are handed out.
template <OVDFormCellIdentifier T>
void ovd_registerCellClass(ui::TableView& table) {
    table.registerCellFactory(ovdFormCellIdentifier<T>(),
                              [](const std::string& reuseIdentifier) -> ui::TableViewCellPtr {
                                  auto cell = std::make_shared<T>(ui::TableViewCellStyle::Default, reuseIdentifier);
                                  cell->setUp();
                                  return cell;
                              });
}
