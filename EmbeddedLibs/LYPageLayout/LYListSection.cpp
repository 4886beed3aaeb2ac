/*
 * Feeds a row's texts and action into an LYListCell, both for display and for measuring.
 */
#include "EmbeddedLibs/LYPageLayout/LYListSection.h"

#include "EmbeddedLibs/LYPageLayout/LYListCell.h"

LYListSection::LYListSection(std::string title, std::string detailTitle, std::function<void()> action)
    : title_(std::move(title)), detailTitle_(std::move(detailTitle)), action_(std::move(action)) {}

void LYListSection::configureCell(ui::CollectionViewCell& cell) {
    auto* listCell = dynamic_cast<LYListCell*>(&cell);
    if (!listCell) return;
    listCell->setTitle(title_);
    listCell->setDetailTitle(detailTitle_);
    // Set either way, since a reused cell may come from a row with the other setting.
    listCell->setUserInteractionEnabled(action_ != nullptr);
}

graphics::Size LYListSection::sizeThatFits(graphics::Size size, ui::CollectionViewCell& cell) {
    // The height depends on the texts, and the sizing cell may still hold another row's.
    configureCell(cell);
    return cell.sizeThatFits(size);
}

LYSection::CellClass LYListSection::cellClass() const { return CellClass::of<LYListCell>(); }

void LYListSection::select() {
    if (action_) action_();
}
