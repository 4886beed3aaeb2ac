#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRoundView.h"
#include "Platform/Foundation/LengthFormatter.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One row of the search sheet: a round icon, the title and, under it, the
// sub-text, with the distance to the user in a grey pill on the right. The
// same cell draws a category row standing for all placemarks of one type on
// the current floor. Every configuration shows only what it is given; reuse
// empties the row. Main thread only.
class OVDSheetSearchResultCell : public ui::TableViewCell {
public:
    static constexpr double IconRadius = 15;
    static constexpr double IconInset = 18;
    static constexpr double TitleLeading = 24;
    static constexpr double TrailingInset = 16;
    static constexpr double PillSpacing = 8;

    // "SearchResultCell"
    static std::string reuseIdentifier();
    // Whole metres or feet with the unit's abbreviation; one for the process.
    static const foundation::LengthFormatter& measurementFormatter();

    explicit OVDSheetSearchResultCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                      std::optional<std::string> reuseIdentifier = std::nullopt);

    std::shared_ptr<OVDSheetSearchRoundView> iconView() const { return iconView_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Label> subtitleLabel() const { return subtitleLabel_.lock(); }
    // An OVDInsetPillLabel; hidden unless a distance is known.
    std::shared_ptr<ui::Label> distanceLabel() const { return distanceLabel_.lock(); }
    // The one constraint placing the title vertically; none until the first
    // configuration, inactive after reuse.
    const ui::LayoutConstraintPtr& titleYConstraint() const { return titleYConstraint_; }
    // The active constraints ending the title and the subtitle on the right.
    const std::vector<ui::LayoutConstraintPtr>& titleTrailingConstraints() const { return titleTrailingConstraints_; }

    // The result's icon, title, sub-text (the subtitle hidden without text)
    // and distance (the pill hidden without one).
    void configureWithResult(const OVDSearchResultDisplayable& result);
    // As above with `subtextOverride` in place of the result's sub-text.
    void configureWithResult(const OVDSearchResultDisplayable& result,
                             const std::optional<std::string>& subtextOverride);
    // A category row for placemarks of one type: titled by the first one's
    // type name (its type category for restrooms), "View <count> On
    // <building> - <floor>" under it, the generic glyph on a grey disc and a
    // disclosure indicator. An empty list is logged and changes nothing.
    void configureForPlacemarkTypeNameWith(const std::vector<OVPlacemarkPtr>& placemarks);

    // Ends the title at the icon's centre with the subtitle below when the
    // sub-text has any visible character; otherwise hides the subtitle and
    // centres the title on the icon.
    void setTitleCenterYConstraintForSubtext(const std::optional<std::string>& subtext);
    // Deactivates the current trailing constraints, activates these.
    void resetTrailingTitleConstraintsWith(std::vector<ui::LayoutConstraintPtr> constraints);

    // Any type puts the title's right edge back at the content view's.
    void setAccessoryType(ui::TableViewCellAccessoryType type) override;
    void prepareForReuse() override;
    // Centres a custom accessory view on the distance pill.
    void layoutSubviews() override;

private:
    void buildIcon();
    void buildLabels(std::vector<ui::LayoutConstraintPtr>& trailing);
    void buildDistanceLabel();
    void showDistance(std::optional<double> metres);
    std::vector<ui::LayoutConstraintPtr> trailingConstraintsTo(const ui::LayoutXAxisAnchorPtr& anchor,
                                                               double constant) const;

    std::weak_ptr<OVDSheetSearchRoundView> iconView_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::Label> subtitleLabel_;
    std::weak_ptr<ui::Label> distanceLabel_;
    ui::LayoutConstraintPtr titleYConstraint_;
    std::vector<ui::LayoutConstraintPtr> titleTrailingConstraints_;
};
