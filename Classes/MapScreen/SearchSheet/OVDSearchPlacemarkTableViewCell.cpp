/*
 * Lays out a table row with an icon beside two stacked labels and fills it from a placemark or
 * another annotation. Construction builds the views through their lazy getters, adds them to the
 * content view and only then ties them together with constraints. Each configure call rewrites the
 * same labels, and the annotation path hands a placemark over to the placemark path, so both give
 * it the same row. The distance line is settled in one place for both paths.
 */
#include "Classes/MapScreen/SearchSheet/OVDSearchPlacemarkTableViewCell.h"

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Platform/Foundation/Format.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Helpers/OVDPlacemarkImageGenerator.h"

namespace {

constexpr double kIconVerticalInset = 18;
constexpr double kLabelsLeading = 12;
constexpr double kLabelsVerticalInset = 4;
constexpr double kLabelSpacing = 4;

// The system font at 16 stands in when the custom font is not available; either one then goes
// through the text style, so that the label can follow the user's text size.
std::shared_ptr<ui::Label> makeLabel(graphics::FontTextStyle style) {
    auto label = std::make_shared<ui::Label>();
    const auto font = ovd_openSans();
    label->setFont(ovd_dynamicFont(font ? *font : graphics::Font::systemFont(16), style));
    label->setAdjustsFontForContentSizeCategory(true);
    return label;
}

} // namespace

OVDSearchPlacemarkTableViewCell::OVDSearchPlacemarkTableViewCell(ui::TableViewCellStyle style,
                                                                 std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(graphics::Color::white());
    // The getters create the views here on first use. Both must be in the content view before
    // buildConstraints(), because constraints that link views need a common ancestor when
    // activated.
    contentView()->addSubview(placemarkImageView());
    contentView()->addSubview(labelStackView());
    buildConstraints();
}

void OVDSearchPlacemarkTableViewCell::buildConstraints() {
    const ui::ViewPtr& content = contentView();
    const auto& margins = content->layoutMarginsGuide();
    const auto& icon = placemarkImageView();
    const auto& labels = labelStackView();
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    labels->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The icon takes its height from the row and its width from its height, so it stays square: a
    // content view 60 high leaves 60 - 2 * 18 = 24 each way. The bottom insets are negative
    // because offsets grow downwards.
    ui::LayoutConstraint::activateConstraints({
        icon->topAnchor()->constraintEqualToAnchor(content->topAnchor(), kIconVerticalInset),
        icon->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor(), -kIconVerticalInset),
        icon->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor()),
        icon->widthAnchor()->constraintEqualToAnchor(icon->heightAnchor()),
        labels->leadingAnchor()->constraintEqualToAnchor(icon->trailingAnchor(), kLabelsLeading),
        labels->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
        labels->topAnchor()->constraintEqualToAnchor(margins->topAnchor(), kLabelsVerticalInset),
        labels->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor(), -kLabelsVerticalInset),
    });
}

const std::shared_ptr<ui::ImageView>& OVDSearchPlacemarkTableViewCell::placemarkImageView() {
    if (!placemarkImageView_) placemarkImageView_ = std::make_shared<ui::ImageView>();
    return placemarkImageView_;
}

const std::shared_ptr<ui::Label>& OVDSearchPlacemarkTableViewCell::titleLabel() {
    if (!titleLabel_) titleLabel_ = makeLabel(graphics::FontTextStyle::Body);
    return titleLabel_;
}

const std::shared_ptr<ui::Label>& OVDSearchPlacemarkTableViewCell::distanceLabel() {
    if (!distanceLabel_) {
        distanceLabel_ = makeLabel(graphics::FontTextStyle::Subheadline);
        distanceLabel_->setTextColor(graphics::Color::darkGray());
    }
    return distanceLabel_;
}

const std::shared_ptr<ui::StackView>& OVDSearchPlacemarkTableViewCell::labelStackView() {
    if (!labelStackView_) {
        // Building the stack also creates both labels; their order in the list puts the title on
        // top.
        labelStackView_ = std::make_shared<ui::StackView>(std::vector<ui::ViewPtr>{titleLabel(), distanceLabel()});
        labelStackView_->setAxis(ui::LayoutConstraintAxis::Vertical);
        labelStackView_->setDistribution(ui::StackViewDistribution::FillEqually);
        labelStackView_->setAlignment(ui::StackViewAlignment::Leading);
        labelStackView_->setSpacing(kLabelSpacing);
    }
    return labelStackView_;
}

void OVDSearchPlacemarkTableViewCell::configureWithPlacemark(const OVPlacemark& placemark,
                                                             const OVLocationPtr& startLocation) {
    // The title has two layers of optional. value_or folds them into one, so a missing outer or
    // inner value falls back to the type name.
    const auto title = placemark.title().value_or(std::nullopt);
    titleLabel()->setText(title ? *title : placemark.typeName());
    showDistance(placemark.point(), startLocation);
    // Read from the current bounds, so the badge follows the height the row has at this call: 60
    // gives a side of 30.
    const double side = contentView()->bounds().height() / 2;
    placemarkImageView()->setImage(OVDPlacemarkImageGenerator::imageForPlacemark(placemark, std::nullopt, side));
}

void OVDSearchPlacemarkTableViewCell::configureWithAnnotation(const OVAnnotation& annotation,
                                                              const OVLocationPtr& startLocation) {
    if (const auto* placemark = dynamic_cast<const OVPlacemark*>(&annotation))
        return configureWithPlacemark(*placemark, startLocation);
    titleLabel()->setText(annotation.title().value_or(std::nullopt));
    showDistance(annotation.point(), startLocation);
}

// The distance is measured in the map's own units: the cell knows no map
// to convert them with.
void OVDSearchPlacemarkTableViewCell::showDistance(graphics::Point point, const OVLocationPtr& startLocation) {
    const auto& label = distanceLabel();
    // Set in both cases, since a reused row may still be hidden from its last use.
    label->setHidden(!startLocation);
    if (!startLocation) return;
    // Two decimals are kept, so a distance of 7.5 reads "7.50m".
    label->setText(foundation::stringWithFormat("%.2fm", OVDistanceBetweenTwoPoints(point, startLocation->point())));
}
