#pragma once

#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>
#include <string>

// A list row: a title on the left, a grey detail text on the right (on as
// many lines as it takes) and a hairline separator along the bottom. A
// touched or selected row turns a translucent black. One line is 50 points
// high; rows with several detail lines grow. The labels and the separator
// lie in the content view, which fills the cell.
class LYListCell : public ui::CollectionViewCell {
public:
    explicit LYListCell(const graphics::Rect& frame);

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
    const ui::ViewPtr& separator() const { return separator_; }

    // The labels' texts.
    const std::optional<std::string>& title() const { return titleLabel_->text(); }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& detailTitle() const { return detailLabel_->text(); }
    void setDetailTitle(std::optional<std::string> detailTitle);

    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;
    // (the given width, 16 + twice the taller of the title's and the
    // detail's text height, but at least 50).
    graphics::Size sizeThatFits(graphics::Size size) const override;

protected:
    // The background for the selected, highlighted or plain state.
    virtual void reloadColor();
    // Where the detail text ends: 10 points in from the safe bounds.
    virtual double detailRightEdge(const graphics::Rect& safe) const;

private:
    void layoutTitle(const graphics::Rect& safe);
    void layoutDetail(const graphics::Rect& safe);
    void layoutSeparator(const graphics::Rect& safe);

    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    ui::ViewPtr separator_;
};
