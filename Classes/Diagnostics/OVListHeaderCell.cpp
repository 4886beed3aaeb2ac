/*
 * Sets the header's background once, on creation, and mirrors its subviews after the base class
 * has placed them.
 */
#include "Classes/Diagnostics/OVListHeaderCell.h"

#include "controls/Categories/ViewRightToLeft.h"
#include "controls/Helpers/OVDResources.h"

OVListHeaderCell::OVListHeaderCell(const graphics::Rect& frame) : LYListHeaderCell(frame) {
    setBackgroundColor(OVDResources::brannoxColor());
}

void OVListHeaderCell::layoutSubviews() {
    LYListHeaderCell::layoutSubviews();
    if (OVIsRightToLeft(*this)) OVFlipSubviewsRightToLeft(*contentView());
}
