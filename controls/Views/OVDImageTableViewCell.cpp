/*
 * Builds a table cell around one image: an outer container carries the shadow, and an image view
 * filling it clips the picture. The constructor makes the views first because the constraints
 * refer to them. Horizontal and inner edges are fixed once, while the vertical constraints are
 * kept in a list so they can be replaced as a set from the stored metrics and views.
 */
#include "controls/Views/OVDImageTableViewCell.h"

#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"

double OVDImageViewHeight = 212;

OVDImageTableViewCell::OVDImageTableViewCell(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    addViews();
    buildConstraints();
}

void OVDImageTableViewCell::addViews() {
    setBackgroundColor(graphics::Color::clear());
    contentView()->setBackgroundColor(graphics::Color::clear());
    placemarkImageViewContainer_ = std::make_shared<ui::View>();
    const auto& layer = placemarkImageViewContainer_->layer();
    layer->setShadowColor(graphics::Color::black());
    layer->setShadowRadius(0);
    layer->setShadowOffset({0, 0});
    layer->setShadowOpacity(0.5);
    contentView()->addSubview(placemarkImageViewContainer_);
    heroImageView_ = std::make_shared<ui::ImageView>();
    heroImageView_->setAccessibilityIgnoresInvertColors(true);
    heroImageView_->layer()->setCornerRadius(4);
    // Clipping rounds the picture's corners but would also cut off a shadow on this same layer,
    // which is why the shadow sits on the container.
    heroImageView_->setClipsToBounds(true);
    heroImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    placemarkImageViewContainer_->addSubview(heroImageView_);
}

void OVDImageTableViewCell::buildConstraints() {
    // This key and the metric names below must match the names in the format string of
    // updateVerticalConstraints.
    constraintViews_ = {{"placemarkImageViewContainer", placemarkImageViewContainer_}};
    // Copies the global height, so a later change of it does not reach this cell even when the
    // vertical constraints are rebuilt. With 212 the row comes to 17 + 212 + 20 = 249 points.
    constraintMetrics_ = {{"imageViewTopMargin", 17}, {"imageViewHeight", OVDImageViewHeight}, {"bottomMargin", 20}};
    // Otherwise the platform would turn the autoresizing masks into constraints that compete with
    // those below.
    placemarkImageViewContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    heroImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const ui::ViewPtr& content = contentView();
    const ui::ViewPtr& box = placemarkImageViewContainer_;
    ui::LayoutConstraint::activateConstraints({
        box->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor()),
        box->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor()),
        heroImageView_->leadingAnchor()->constraintEqualToAnchor(box->leadingAnchor()),
        heroImageView_->trailingAnchor()->constraintEqualToAnchor(box->trailingAnchor()),
        heroImageView_->topAnchor()->constraintEqualToAnchor(box->topAnchor()),
        heroImageView_->bottomAnchor()->constraintEqualToAnchor(box->bottomAnchor()),
    });
    updateVerticalConstraints();
}

void OVDImageTableViewCell::setHeroImage(graphics::ImagePtr image) {
    if (image == heroImage_) return;
    heroImage_ = std::move(image);
    // A null image clears the picture but keeps the row's height, since the metrics do not depend
    // on the image.
    heroImageView_->setImage(heroImage_);
    updateVerticalConstraints();
}

void OVDImageTableViewCell::updateVerticalConstraints() {
    // The old set goes first, or each rebuild would add another active set. On the call from the
    // constructor the list is still empty.
    ui::LayoutConstraint::deactivateConstraints(verticalConstraints_);
    // Priority 999 is just below required, so the bottom margin gives way when the row's height is
    // imposed from outside: in a 250-point row it becomes 21 and the image stays 212 high.
    verticalConstraints_ = ui::LayoutConstraint::constraintsWithVisualFormat(
        "V:|-(imageViewTopMargin)-[placemarkImageViewContainer(imageViewHeight)]-(bottomMargin@999)-|", 0,
        constraintMetrics_, constraintViews_);
    ui::LayoutConstraint::activateConstraints(verticalConstraints_);
}
