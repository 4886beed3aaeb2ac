/*
 * Keeps a cell's layers stacked and sized to the cell, and shows its selected or highlighted state
 * through them. Setting a background stores the view and tries to attach it, which does nothing
 * until a shared_ptr owns the cell. Asking for the content view, laying out and changing superview
 * therefore try again. The two state flags meet in updateSelectionAppearance, where either one is
 * enough for the selected look.
 */
#include "Platform/UI/Lists/CollectionViewCell.h"

namespace ui {

namespace {

constexpr unsigned kFillsSuperview = FlexibleWidth | FlexibleHeight;

ViewPtr makeContentView(const graphics::Rect& frame) {
    // Only the size is taken, because a subview's frame is in the cell's own coordinates: a 100 by
    // 50 cell at (20, 300) gets a content view at (0, 0).
    auto view = std::make_shared<View>(graphics::Rect{{0, 0}, frame.size});
    view->setAutoresizingMask(kFillsSuperview);
    return view;
}

// Every view inside learns of the cell's highlight (labels and image views show it).
void setContentHighlighted(View& view, bool highlighted) {
    // Goes down to every depth but leaves out the view passed in. A subview added later learns the
    // state only at the next update.
    for (const auto& subview : view.subviews()) {
        subview->setHighlightedByCell(highlighted);
        setContentHighlighted(*subview, highlighted);
    }
}

} // namespace

CollectionViewCell::CollectionViewCell() : CollectionViewCell(graphics::Rect{}) {}

CollectionViewCell::CollectionViewCell(const graphics::Rect& frame)
    : CollectionReusableView(frame), contentView_(makeContentView(frame)) {}

const ViewPtr& CollectionViewCell::contentView() const {
    attachSubviewsIfNeeded();
    return contentView_;
}

void CollectionViewCell::setBackgroundView(ViewPtr view) {
    foundation::assertMainThread();
    if (view == backgroundView_) return;
    // A view that has since moved to another superview is left where it is.
    if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) backgroundView_->setAutoresizingMask(kFillsSuperview);
    attachSubviewsIfNeeded();
}

void CollectionViewCell::setSelectedBackgroundView(ViewPtr view) {
    foundation::assertMainThread();
    if (view == selectedBackgroundView_) return;
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) selectedBackgroundView_->setAutoresizingMask(kFillsSuperview);
    attachSubviewsIfNeeded();
    // Shows the new view at once in a cell already selected or highlighted, and hides it
    // otherwise.
    updateSelectionAppearance();
}

void CollectionViewCell::setSelected(bool selected) {
    foundation::assertMainThread();
    selected_ = selected;
    updateSelectionAppearance();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    foundation::assertMainThread();
    highlighted_ = highlighted;
    updateSelectionAppearance();
}

void CollectionViewCell::prepareForReuse() {
    CollectionReusableView::prepareForReuse();
    if (selected_ || highlighted_) {
        // Written directly, so a subclass's overrides of setSelected and setHighlighted do not run
        // here.
        selected_ = highlighted_ = false;
        updateSelectionAppearance();
    }
}

void CollectionViewCell::layoutSubviews() {
    attachSubviewsIfNeeded();
    CollectionReusableView::layoutSubviews();
    const graphics::Rect fill{{0, 0}, bounds().size};
    for (View* view : {backgroundView_.get(), selectedBackgroundView_.get(), contentView_.get()})
        if (view) view->setFrame(fill);
}

void CollectionViewCell::willMoveToSuperview(const ViewPtr& newSuperview) {
    attachSubviewsIfNeeded();
    CollectionReusableView::willMoveToSuperview(newSuperview);
}

// Back to front: background, selected background, content. Adding them
// changes the cell's subviews, not what it shows, so the const accessor
// may do it; within the constructor (no owner yet) it waits.
void CollectionViewCell::attachSubviewsIfNeeded() const {
    if (weak_from_this().expired()) return;
    auto& self = const_cast<CollectionViewCell&>(*this);
    const auto isMine = [this](const ViewPtr& view) { return view && view->superview().get() == this; };
    const graphics::Rect fill{{0, 0}, bounds().size};
    std::size_t index = 0;
    for (const ViewPtr* view : {&backgroundView_, &selectedBackgroundView_, &contentView_}) {
        if (!*view) continue;
        if (!isMine(*view)) {
            (*view)->setFrame(fill);
            self.insertSubviewAt(*view, index);
        }
        // Counts layers already in place too. With a background at 0 and content at 1, a new
        // selected background goes in at 1 and pushes the content to 2.
        ++index;
    }
}

void CollectionViewCell::updateSelectionAppearance() {
    // A selected cell keeps its look when the highlight ends.
    const bool shown = selected_ || highlighted_;
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!shown);
    setContentHighlighted(*contentView_, shown);
}

} // namespace ui
