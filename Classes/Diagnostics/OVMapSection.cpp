/*
 * Puts one beacon's map into a collection view as a band of fixed height, handing the beacon to
 * the cell when the cell is configured.
 */
#include "Classes/Diagnostics/OVMapSection.h"

#include "Classes/Diagnostics/OVMapSectionCell.h"
#include "EmbeddedLibs/LYPageLayout/LYEqualObjects.h"

void OVMapSection::configureCell(ui::CollectionViewCell& cell) {
    if (auto* band = dynamic_cast<OVMapSectionCell*>(&cell)) band->setBeacon(beacon_);
}

graphics::Size OVMapSection::sizeThatFits(graphics::Size size, ui::CollectionViewCell& /*cell*/) {
    return {size.width, Height};
}

LYSection::CellClass OVMapSection::cellClass() const { return CellClass::of<OVMapSectionCell>(); }

// Returning false, as for a section of another type, tells the caller that this one cannot stand
// in for `newer`.
bool OVMapSection::updateWithSection(LYSection& newer) {
    const auto* other = dynamic_cast<const OVMapSection*>(&newer);
    return other && LYEqualObjects(other->beacon_, beacon_);
}
