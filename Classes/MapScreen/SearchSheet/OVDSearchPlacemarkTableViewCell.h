#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Location/OVLocation.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/ImageView.h"

#include <memory>
#include <optional>
#include <string>

// A plain row for a placemark or another annotation: a square icon at the
// leading edge, the title and, under it, the straight-line distance from a
// start location. Configured again on every reuse. Main thread only.
class OVDSearchPlacemarkTableViewCell : public ui::TableViewCell {
public:
    explicit OVDSearchPlacemarkTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                             std::optional<std::string> reuseIdentifier = std::nullopt);

    // The title (the placemark's, else its type name), the distance line
    // (hidden without a start location) and the placemark's badge at half
    // the row's height.
    void configureWithPlacemark(const OVPlacemark& placemark, const OVLocationPtr& startLocation);
    // A placemark as above; for any other annotation its title and the
    // distance line, keeping the icon.
    void configureWithAnnotation(const OVAnnotation& annotation, const OVLocationPtr& startLocation);

    // Each made on first use.
    const std::shared_ptr<ui::ImageView>& placemarkImageView();
    void setPlacemarkImageView(std::shared_ptr<ui::ImageView> view) { placemarkImageView_ = std::move(view); }
    const std::shared_ptr<ui::Label>& titleLabel();
    void setTitleLabel(std::shared_ptr<ui::Label> label) { titleLabel_ = std::move(label); }
    const std::shared_ptr<ui::Label>& distanceLabel();
    void setDistanceLabel(std::shared_ptr<ui::Label> label) { distanceLabel_ = std::move(label); }
    // The title above the distance line.
    const std::shared_ptr<ui::StackView>& labelStackView();
    void setLabelStackView(std::shared_ptr<ui::StackView> stack) { labelStackView_ = std::move(stack); }

private:
    void buildConstraints();
    void showDistance(graphics::Point point, const OVLocationPtr& startLocation);

    std::shared_ptr<ui::ImageView> placemarkImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> distanceLabel_;
    std::shared_ptr<ui::StackView> labelStackView_;
};
