#pragma once

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenitiesCellDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenityItem.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchTitledRoundViewDelegate.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Lists/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The most amenity shortcuts the search sheet shows, and how many make a row.
inline constexpr long kSheetSearchMaxAmenitiesCount = 8;
inline constexpr long kSheetSearchMaxAmenitiesRowSize = 4;

// The search sheet's row of amenity shortcuts: up to eight titled round
// views in full rows of four, the last row filled up with invisible padding
// so that every column keeps a quarter of the width. A tap on a shortcut
// goes to the delegate with the shortcut's position in the laid-out list.
// Main thread only.
class OVDSheetSearchAmenitiesCell : public ui::TableViewCell, public OVDSheetSearchTitledRoundViewDelegate {
public:
    static constexpr double Inset = 12;
    static constexpr double Spacing = 12;

    // "amenitiesCell"
    static std::string reuseIdentifer();

    explicit OVDSheetSearchAmenitiesCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                         std::optional<std::string> reuseIdentifier = std::nullopt);

    std::weak_ptr<OVDSheetSearchAmenitiesCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDSheetSearchAmenitiesCellDelegate> delegate) { delegate_ = std::move(delegate); }
    // The vertical stack of rows.
    std::shared_ptr<ui::StackView> stackView() const { return stackView_.lock(); }

    // Lays the items out afresh, at most kSheetSearchMaxAmenitiesCount of
    // them (more are cut, with an error logged); an empty list is logged and
    // leaves the cell as it was.
    void configureWithItems(const std::vector<OVDSheetSearchAmenityItemPtr>& items);
    // An empty row.
    std::shared_ptr<ui::StackView> newStackViewRow() const;
    void prepareForReuse() override;

    void roundViewTapped(OVDSheetSearchTitledRoundView& view) override;

private:
    void removeRows();

    std::weak_ptr<OVDSheetSearchAmenitiesCellDelegate> delegate_;
    std::weak_ptr<ui::StackView> stackView_;
};
