/*
 * Looks up the header's cell class at each request, so a newly registered class applies from the
 * next one; an empty slot means OVListHeaderCell.
 */
#include "Classes/Diagnostics/OVListHeaderSection.h"

#include "Classes/Diagnostics/OVListHeaderCell.h"

#include <utility>

void OVListHeaderSection::setCellClass(std::optional<CellClass> cellClass) {
    RegisteredCellClass::install(cellClass ? std::make_shared<const CellClass>(std::move(*cellClass)) : nullptr);
}

LYSection::CellClass OVListHeaderSection::cellClass() const {
    const auto registered = RegisteredCellClass::shared();
    return registered ? *registered : CellClass::of<OVListHeaderCell>();
}
