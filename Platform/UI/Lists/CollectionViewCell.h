#pragma once

#include "Platform/UI/Lists/CollectionReusableView.h"

#include <functional>
#include <memory>

namespace ui {

class CollectionViewCell;

// Makes a cell of a registered class with the frame given.
using CollectionViewCellFactory = std::function<std::shared_ptr<CollectionViewCell>(const graphics::Rect&)>;

// The view of one item of a collection view. Its content goes in
// contentView; behind it lie the optional backgroundView and, while the
// cell is selected or highlighted, the selectedBackgroundView. All three
// fill the cell. Selecting or highlighting the cell highlights the labels
// and image views in its content.
//
// The content view is made with the cell and joins it when the cell is
// first used as a view (added, laid out, or the content view asked for
// once the cell is owned), so subclasses fill it in their constructors.
class CollectionViewCell : public CollectionReusableView {
public:
    CollectionViewCell();
    explicit CollectionViewCell(const graphics::Rect& frame);

    const ViewPtr& contentView() const;

    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);
    const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(ViewPtr view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    // Clears the selected and highlighted states.
    void prepareForReuse() override;
    void layoutSubviews() override;
    void willMoveToSuperview(const ViewPtr& newSuperview) override;

protected:
    // The content view: its constraints give a self-sizing cell's size.
    View& sizingView() override { return *contentView_; }

private:
    void attachSubviewsIfNeeded() const;
    void updateSelectionAppearance();

    ViewPtr contentView_;
    ViewPtr backgroundView_;
    ViewPtr selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

using CollectionViewCellPtr = std::shared_ptr<CollectionViewCell>;

} // namespace ui
