/*
 * Connects a header title to its cell and to the sticky behaviour, and takes the size from the
 * cell alone.
 */
#include "EmbeddedLibs/LYPageLayout/LYListHeaderSection.h"

#include "EmbeddedLibs/LYPageLayout/LYListHeaderCell.h"

// Replaces a behaviour passed to setBehavior earlier.
void LYListHeaderSection::setup() { behavior_ = std::make_shared<LYHeaderBehavior>(); }

void LYListHeaderSection::configureCell(ui::CollectionViewCell& cell) {
    if (auto* header = dynamic_cast<LYListHeaderCell*>(&cell)) header->setTitle(title_);
}

graphics::Size LYListHeaderSection::sizeThatFits(graphics::Size size, ui::CollectionViewCell& cell) {
    return cell.sizeThatFits(size);
}

LYSection::CellClass LYListHeaderSection::cellClass() const { return CellClass::of<LYListHeaderCell>(); }
