#pragma once

#include "EmbeddedLibs/LYPageLayout/LYHeaderBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYSection.h"

#include <memory>
#include <string>

// A list header (LYListHeaderCell) that sticks to the top of the visible
// area while the rows under it scroll (LYHeaderBehavior, made by setup). It
// never updates in place: a reload replaces it.
class LYListHeaderSection : public LYSection {
public:
    LYListHeaderSection() = default;
    explicit LYListHeaderSection(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    // nullptr until setup.
    LYCollectionViewBehaviorPtr behavior() const override { return behavior_; }
    void setBehavior(std::shared_ptr<LYHeaderBehavior> behavior) { behavior_ = std::move(behavior); }

    // Makes the header behaviour.
    void setup() override;
    void configureCell(ui::CollectionViewCell& cell) override;
    // The cell's size for `size`, (width, 27); the cell is not configured.
    graphics::Size sizeThatFits(graphics::Size size, ui::CollectionViewCell& cell) override;
    CellClass cellClass() const override;

private:
    std::string title_;
    std::shared_ptr<LYHeaderBehavior> behavior_;
};
