#pragma once

#include "Classes/Location/OVBeacon.h"
#include "EmbeddedLibs/LYPageLayout/LYSection.h"

// A band with the campaign status map of one beacon (OVMapSectionCell). A
// reload that shows the same beacon keeps this section and its map.
class OVMapSection : public LYSection {
public:
    static constexpr double Height = 200;

    OVMapSection() = default;
    explicit OVMapSection(OVBeaconPtr beacon) : beacon_(std::move(beacon)) {}

    const OVBeaconPtr& beacon() const { return beacon_; }
    void setBeacon(OVBeaconPtr beacon) { beacon_ = std::move(beacon); }

    void configureCell(ui::CollectionViewCell& cell) override;
    // The given width, 200 points high.
    graphics::Size sizeThatFits(graphics::Size size, ui::CollectionViewCell& cell) override;
    CellClass cellClass() const override;
    // Whether `newer` shows the same beacon (or neither shows one).
    bool updateWithSection(LYSection& newer) override;

private:
    OVBeaconPtr beacon_;
};
