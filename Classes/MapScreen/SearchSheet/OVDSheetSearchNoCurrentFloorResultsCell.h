#pragma once

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <optional>
#include <string>

// The notice above results from other floors: "No results for '<query>' on
// <building and floor>.", centred, wrapping onto as many lines as it takes.
// Main thread only.
class OVDSheetSearchNoCurrentFloorResultsCell : public ui::TableViewCell {
public:
    static constexpr double VerticalInset = 28;
    static constexpr double HorizontalInset = 41;

    // "noResultsOnCurrentFloor"
    static std::string resuseIdentifier();

    explicit OVDSheetSearchNoCurrentFloorResultsCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                                     std::optional<std::string> reuseIdentifier = std::nullopt);

    // The localized sentence with two "%@" places: the search text, then the
    // building and floor.
    const std::string& formatString() const { return formatString_; }
    void setFormatString(std::string format) { formatString_ = std::move(format); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }

    void configureWithSearchText(const std::string& searchText, const std::string& buildingFloorText);
    void prepareForReuse() override;

private:
    std::string formatString_;
    std::weak_ptr<ui::Label> titleLabel_;
};
