#include "Classes/Diagnostics/OVListSection.h"

#include "Classes/Diagnostics/OVListCell.h"

#include <utility>

namespace {

// The cell classes a host registered, by style.
std::optional<LYSection::CellClass>& registeredClass(OVListSectionStyle style) {
    static std::optional<LYSection::CellClass> defaultClass, settingsClass, buttonClass;
    if (style == OVListSectionStyleSettings) return settingsClass;
    if (style == OVListSectionStyleButton) return buttonClass;
    return defaultClass;
}

} // namespace

OVListSection::OVListSection(std::string title, std::string detailTitle, std::function<void()> action)
    : LYListSection(std::move(title), std::move(detailTitle), std::move(action)) {}

void OVListSection::setDefaultCellClass(std::optional<CellClass> cellClass) {
    registeredClass(OVListSectionStyleDefault) = std::move(cellClass);
}

void OVListSection::setSettingsCellClass(std::optional<CellClass> cellClass) {
    registeredClass(OVListSectionStyleSettings) = std::move(cellClass);
}

void OVListSection::setButtonCellClass(std::optional<CellClass> cellClass) {
    registeredClass(OVListSectionStyleButton) = std::move(cellClass);
}

void OVListSection::configureCell(ui::CollectionViewCell& cell) {
    auto* row = dynamic_cast<OVListCell*>(&cell);
    if (!row) return LYListSection::configureCell(cell);
    row->setTitle(title());
    row->setDetailTitle(detailTitle());
    row->setShowWarningView(showWarningView_);
    row->setShowActionIndicator(showActionIndicator_);
    row->setUserInteractionEnabled(action() != nullptr);
}

LYSection::CellClass OVListSection::cellClass() const {
    const auto& registered = registeredClass(style_);
    return registered ? *registered : CellClass::of<OVListCell>();
}
