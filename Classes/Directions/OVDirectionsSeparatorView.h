#pragma once

#include "Platform/UI/Lists/CollectionReusableView.h"

#include <memory>

// The strip where two neighbouring step cards overlap, with a vertical
// hairline in its middle (one device pixel, black at 0.15, down its safe
// height).
class OVDirectionsSeparatorView : public ui::CollectionReusableView {
public:
    explicit OVDirectionsSeparatorView(const graphics::Rect& frame);

    const ui::ViewPtr& separator() const { return separator_; }

    void layoutSubviews() override;

private:
    ui::ViewPtr separator_;
};
