/*
 * Gives each row style its own slot for a cell class registered by the host, and fills the cells.
 * cellClass() picks the slot by the section's style and falls back to OVListCell when it is empty;
 * configureCell() copies the section's state into the cell.
 */
#include "Classes/Diagnostics/OVListSection.h"

#include "Classes/Diagnostics/OVListCell.h"

#include <utility>

namespace {

// std::nullopt becomes a null pointer, which empties the slot and so brings OVListCell back for
// that style.
std::shared_ptr<const LYSection::CellClass> held(std::optional<LYSection::CellClass> cellClass) {
    return cellClass ? std::make_shared<const LYSection::CellClass>(std::move(*cellClass)) : nullptr;
}

// The cell class a host registered for a style, or none.
std::shared_ptr<const LYSection::CellClass> registeredClass(OVListSectionStyle style) {
    if (style == OVListSectionStyleSettings)
        return OVListSection::RegisteredCellClass<OVListSection::SettingsStyleCells>::shared();
    if (style == OVListSectionStyleButton)
        return OVListSection::RegisteredCellClass<OVListSection::ButtonStyleCells>::shared();
    // Any style other than the two above uses the default slot.
    return OVListSection::RegisteredCellClass<OVListSection::DefaultStyleCells>::shared();
}

} // namespace

OVListSection::OVListSection(std::string title, std::string detailTitle, std::function<void()> action)
    : LYListSection(std::move(title), std::move(detailTitle), std::move(action)) {}

void OVListSection::setDefaultCellClass(std::optional<CellClass> cellClass) {
    RegisteredCellClass<DefaultStyleCells>::install(held(std::move(cellClass)));
}

void OVListSection::setSettingsCellClass(std::optional<CellClass> cellClass) {
    RegisteredCellClass<SettingsStyleCells>::install(held(std::move(cellClass)));
}

void OVListSection::setButtonCellClass(std::optional<CellClass> cellClass) {
    RegisteredCellClass<ButtonStyleCells>::install(held(std::move(cellClass)));
}

void OVListSection::configureCell(ui::CollectionViewCell& cell) {
    auto* row = dynamic_cast<OVListCell*>(&cell);
    // A registered class need not derive from OVListCell; such a cell gets the base configuration,
    // without the warning or the arrow.
    if (!row) return LYListSection::configureCell(cell);
    row->setTitle(title());
    row->setDetailTitle(detailTitle());
    row->setShowWarningView(showWarningView_);
    // Asks for no layout itself; the setShowWarningView() call above has already requested the
    // pass that will read it.
    row->setShowActionIndicator(showActionIndicator_);
    // A row without an action takes no touches.
    row->setUserInteractionEnabled(action() != nullptr);
}

LYSection::CellClass OVListSection::cellClass() const {
    const auto registered = registeredClass(style_);
    return registered ? *registered : CellClass::of<OVListCell>();
}
