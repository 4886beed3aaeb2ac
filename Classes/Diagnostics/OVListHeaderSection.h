#pragma once

#include "EmbeddedLibs/LYPageLayout/LYListHeaderSection.h"
#include "Platform/Foundation/Installable.h"

#include <optional>
#include <string>

// A sticky group header of the diagnostics pages (OVListHeaderCell, or the
// class a host registered, which must derive from LYListHeaderCell).
class OVListHeaderSection : public LYListHeaderSection {
public:
    OVListHeaderSection() = default;
    explicit OVListHeaderSection(std::string title) : LYListHeaderSection(std::move(title)) {}

    // std::nullopt restores OVListHeaderCell. Held in RegisteredCellClass (a
    // test installs one with its Scope).
    using RegisteredCellClass = foundation::InstallableSlot<const CellClass, OVListHeaderSection>;
    static void setCellClass(std::optional<CellClass> cellClass);

    CellClass cellClass() const override;
};
