#include "Classes/Diagnostics/OVListHeaderSection.h"

#include "Classes/Diagnostics/OVListHeaderCell.h"

#include <utility>

namespace {

std::optional<LYSection::CellClass>& registeredClass() {
    static std::optional<LYSection::CellClass> cellClass;
    return cellClass;
}

} // namespace

void OVListHeaderSection::setCellClass(std::optional<CellClass> cellClass) { registeredClass() = std::move(cellClass); }

LYSection::CellClass OVListHeaderSection::cellClass() const {
    return registeredClass() ? *registeredClass() : CellClass::of<OVListHeaderCell>();
}
