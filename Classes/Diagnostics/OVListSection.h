#pragma once

#include "EmbeddedLibs/LYPageLayout/LYListSection.h"
#include "EmbeddedLibs/LYPageLayout/LYSection.h"
#include "Platform/Foundation/Installable.h"

#include <functional>
#include <optional>
#include <string>

// Which cell class draws an OVListSection; a host may register its own per
// style.
enum OVListSectionStyle : long {
    OVListSectionStyleDefault = 0,
    OVListSectionStyleSettings = 1,
    OVListSectionStyleButton = 2,
};

// A row of the diagnostics pages (OVListCell): a title, a detail text, an
// optional disclosure arrow and warning, and an optional tap action (a row
// without one takes no touches). A reload always replaces it.
class OVListSection : public LYListSection {
public:
    OVListSection() = default;
    OVListSection(std::string title, std::string detailTitle, std::function<void()> action = {});

    OVListSectionStyle style() const { return style_; }
    void setStyle(OVListSectionStyle style) { style_ = style; }
    bool showWarningView() const { return showWarningView_; }
    void setShowWarningView(bool shows) { showWarningView_ = shows; }
    bool showActionIndicator() const { return showActionIndicator_; }
    void setShowActionIndicator(bool shows) { showActionIndicator_ = shows; }

    // A host's cell class for a style, in place of OVListCell; the class
    // must derive from OVListCell. std::nullopt restores OVListCell. Each is
    // held in a slot of its own (a test installs one with its Scope).
    struct DefaultStyleCells;
    struct SettingsStyleCells;
    struct ButtonStyleCells;
    template <class Style>
    using RegisteredCellClass = foundation::InstallableSlot<const CellClass, Style>;
    static void setDefaultCellClass(std::optional<CellClass> cellClass);
    static void setSettingsCellClass(std::optional<CellClass> cellClass);
    static void setButtonCellClass(std::optional<CellClass> cellClass);

    // The texts, then the warning and the arrow; touches only with an action.
    void configureCell(ui::CollectionViewCell& cell) override;
    CellClass cellClass() const override;

private:
    OVListSectionStyle style_ = OVListSectionStyleDefault;
    bool showWarningView_ = false;
    bool showActionIndicator_ = false;
};
