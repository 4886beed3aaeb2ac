/*
 * Stretches the text label over the row's safe bounds, converted into the content view's
 * coordinates because the label's frame is set in them, after the base layout has run.
 */
#include "Classes/MapView/OVLevelsControlCell.h"

#include "Platform/UI/Text/Label.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

void OVLevelsControlCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    textLabel()->setFrame(contentView()->convertRectFromView(safeBounds(*this), this));
}
