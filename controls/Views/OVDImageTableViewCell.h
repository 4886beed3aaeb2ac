#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Height of the hero image; read each time a cell builds its constraints, so
// a host may change it before cells are made.
extern double OVDImageViewHeight;

// A cell that shows one large hero image with a soft shadow, 17 points
// below the top and 20 above the bottom of the row, as wide as the row.
class OVDImageTableViewCell : public ui::TableViewCell {
public:
    explicit OVDImageTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                   std::optional<std::string> reuseIdentifier = std::nullopt);

    const graphics::ImagePtr& heroImage() const { return heroImage_; }
    // A different image is shown and the vertical constraints are rebuilt;
    // the same image object again changes nothing.
    void setHeroImage(graphics::ImagePtr image);
    const std::shared_ptr<ui::ImageView>& heroImageView() const { return heroImageView_; }
    const ui::ViewPtr& placemarkImageViewContainer() const { return placemarkImageViewContainer_; }
    const std::vector<ui::LayoutConstraintPtr>& verticalConstraints() const { return verticalConstraints_; }
    const std::map<std::string, double>& constraintMetrics() const { return constraintMetrics_; }
    const std::map<std::string, ui::ViewPtr>& constraintViews() const { return constraintViews_; }

    void updateVerticalConstraints();

private:
    void addViews();
    void buildConstraints();

    graphics::ImagePtr heroImage_;
    std::shared_ptr<ui::ImageView> heroImageView_;
    ui::ViewPtr placemarkImageViewContainer_;
    std::vector<ui::LayoutConstraintPtr> verticalConstraints_;
    std::map<std::string, double> constraintMetrics_;
    std::map<std::string, ui::ViewPtr> constraintViews_;
};
