#pragma once

// Small locations for the map picker's lists, and a real table view that
// shows a list and takes the changes the list computes, as the picker
// applies them.

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerTableViewCell.h"
#include "Classes/MapScreen/MapPicker/OVDMapsByGroupName.h"
#include "Classes/MapScreen/MapPicker/OVDTableViewUpdate.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Text/Label.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mapscreentests {

// A floor of application "app"; a building name also gives a group key.
inline OVMapPtr pickerMap(const std::string& name, const std::string& identifier, std::int32_t level,
                          const std::optional<std::string>& building = std::nullopt,
                          const std::optional<std::string>& groupIdentifier = std::nullopt) {
    auto map = std::make_shared<OVMap>();
    map->setName(name);
    map->setKey(OVEditorKey::keyForMap(identifier, "app"));
    map->setLevel(level);
    map->setGroupName(building);
    if (groupIdentifier) map->setGroupKey(OVEditorKey::keyWithIdentifier(groupIdentifier));
    return map;
}

// The maps grouped as the picker's map loader groups them.
inline OVDMapsByGroupName groupedByBuilding(const std::vector<OVMapPtr>& maps) {
    OVDMapsByGroupName grouped;
    for (const auto& map : maps) grouped[map->formattedGroupName()].push_back(map);
    return grouped;
}

// Annex (A1, A2) and North Tower (N1, N2, N3), each floor at its level.
inline std::vector<OVMapPtr> towerAndAnnexMaps() {
    return {pickerMap("A1", "11", 1, "Annex", "annex"), pickerMap("A2", "12", 2, "Annex", "annex"),
            pickerMap("N1", "21", 1, "North Tower", "north"), pickerMap("N2", "22", 2, "North Tower", "north"),
            pickerMap("N3", "23", 3, "North Tower", "north")};
}

// "Annex: A1 A2 | North Tower: N1 N2 N3": the table as it shows now, from
// its cells, or "" without sections.
inline std::string shownRows(ui::TableView& table) {
    std::string text;
    for (int section = 0; section < table.numberOfSections(); ++section) {
        if (section > 0) text += " |";
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            const auto cell = table.cellForRowAtIndexPath(ui::IndexPath::forRow(row, section));
            text += " " + (cell ? cell->textLabel()->text().value_or("?") : std::string("(no cell)"));
        }
    }
    return text.empty() ? text : text.substr(1);
}

class MapPickerTableFixture : public AmenityFixture {
protected:
    void SetUp() override {
        AmenityFixture::SetUp();
        table->registerClass<OVDMapPickerTableViewCell>(OVDMapPickerTableViewCell::reuseIdentifier());
        window->setFrame({0, 0, 390, 700});
        window->addSubview(table);
    }

    void show(const std::shared_ptr<ui::TableViewDataSource>& dataSource) {
        table->setDataSource(dataSource);
        table->reloadData();
        settle();
    }

    // As the picker applies a change: one batch, in this order, each part
    // only when it has something. The table checks the batch against the
    // row counts before and after it.
    void apply(const OVDTableViewUpdate& update) {
        if (update.isEmpty()) return;
        const auto fade = ui::TableViewRowAnimation::Fade;
        table->beginUpdates();
        if (!update.addedSections().empty()) table->insertSections(update.addedSections(), fade);
        if (!update.removedSections().empty()) table->deleteSections(update.removedSections(), fade);
        if (!update.addedRows().empty()) table->insertRowsAtIndexPaths(update.addedRows(), fade);
        if (!update.removedRows().empty()) table->deleteRowsAtIndexPaths(update.removedRows(), fade);
        table->endUpdates();
        settle();
    }

    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(graphics::Rect{0, 0, 390, 700});
};

} // namespace mapscreentests
