#pragma once

#include "Platform/UI/Views/View.h"

#include <memory>

// Layout constants of the floating map controls.
extern double OVDMapButtonSize;       // 48: side of a map button
extern double OVDMapButtonRadius;     // 11: corner radius of every control background
extern double OVDMapButtonDropShadow; // 5.5: how far a button's shadow reaches past each edge
extern double OVDMapLabelSize;        // 30: height of the map label

// The rounded, translucent panel behind every floating map control: a blur
// (extra light, or dark), or black at 0.35 when the user reduces
// transparency; in dark style under Reduce Motion a darkening layer lies on
// top. The choice is made at creation. Make it with create(); main thread only.
class OVMapControlBackgroundView : public ui::View {
public:
    static std::shared_ptr<OVMapControlBackgroundView> create(const graphics::Rect& frame, bool darkStyle = false);

    const ui::ViewPtr& backgroundView() const { return backgroundView_; }
    const ui::ViewPtr& backgroundTopView() const { return backgroundTopView_; }

    void layoutSubviews() override;

private:
    explicit OVMapControlBackgroundView(const graphics::Rect& frame);
    void addContent(bool darkStyle);
    // The bounds less one device pixel on every side.
    graphics::Rect insetBounds() const;

    ui::ViewPtr backgroundView_;
    ui::ViewPtr backgroundTopView_;
};
