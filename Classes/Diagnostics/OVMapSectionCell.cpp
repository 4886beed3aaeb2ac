/*
 * Fills the cell's safe area with a single map view, created with the cell and framed again at
 * each layout.
 */
#include "Classes/Diagnostics/OVMapSectionCell.h"

#include "controls/Categories/ViewSafeAreaInsets.h"

OVMapSectionCell::OVMapSectionCell(const graphics::Rect& frame)
    : ui::CollectionViewCell(frame), mapView_(OVCampaignStatusMapView::create()) {
    contentView()->addSubview(mapView_);
}

void OVMapSectionCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    mapView_->setFrame(safeBounds(*this));
}
