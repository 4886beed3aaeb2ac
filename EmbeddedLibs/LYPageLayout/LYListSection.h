#pragma once

#include "EmbeddedLibs/LYPageLayout/LYSection.h"

#include <functional>
#include <string>

// A list row (LYListCell): a title, a detail text and, for a row that can
// be tapped, an action. It has no behaviour of its own (the layout stacks
// it) and never updates in place: a reload replaces it.
class LYListSection : public LYSection {
public:
    LYListSection() = default;
    LYListSection(std::string title, std::string detailTitle, std::function<void()> action = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& detailTitle() const { return detailTitle_; }
    void setDetailTitle(std::string detailTitle) { detailTitle_ = std::move(detailTitle); }
    // Runs when the row is tapped; empty for a row that cannot be tapped.
    const std::function<void()>& action() const { return action_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    // Sets the texts, and lets the cell take touches only with an action.
    void configureCell(ui::CollectionViewCell& cell) override;
    // The configured sizing cell's size for `size`.
    graphics::Size sizeThatFits(graphics::Size size, ui::CollectionViewCell& cell) override;
    CellClass cellClass() const override;
    void select() override;

private:
    std::string title_;
    std::string detailTitle_;
    std::function<void()> action_;
};
