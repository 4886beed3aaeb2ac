#pragma once

#include "EmbeddedLibs/LYPageLayout/LYListHeaderCell.h"
#include "Platform/Graphics/Rect.h"

// The group header of the diagnostics pages: the list header on the
// kit's brand blue, mirrored in a right-to-left layout.
class OVListHeaderCell : public LYListHeaderCell {
public:
    explicit OVListHeaderCell(const graphics::Rect& frame);

    void layoutSubviews() override;
};
