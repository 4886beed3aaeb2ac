/*
 * Lays out a section's header or footer: a content view filling the bounds, an optional background
 * view behind it and a text label made on demand. The standard appearance stores whether the view
 * is grouped and whether it is a footer, and the layout pass reads both to place the label.
 * Subviews are attached lazily from several entry points, since they cannot be added during
 * construction.
 */
#include "Platform/UI/Lists/TableViewHeaderFooterView.h"

#include "Platform/UI/Text/Label.h"

#include <algorithm>

namespace ui {

namespace {

constexpr graphics::Color kPlainBandColor = graphics::Color::rgba(0.97, 0.97, 0.97);
constexpr graphics::Color kGroupedTextColor = graphics::Color::rgba(0.43, 0.43, 0.45);
constexpr graphics::EdgeInsets kContentMargins{7, 16, 7, 16};

} // namespace

TableViewHeaderFooterView::TableViewHeaderFooterView(std::optional<std::string> reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(std::make_shared<View>()) {
    contentView_->setBackgroundColor(std::nullopt);
    contentView_->setLayoutMargins(kContentMargins);
}

TableViewHeaderFooterView::~TableViewHeaderFooterView() = default;

// Background behind content; both join once the view is shared.
void TableViewHeaderFooterView::attachSubviewsIfNeeded() const {
    // The weak reference is still expired while the constructor runs. Returning here is harmless,
    // as later calls try again and the superview checks keep them from adding a view twice.
    if (weak_from_this().expired()) return;
    auto& self = const_cast<TableViewHeaderFooterView&>(*this);
    if (contentView_->superview().get() != this) self.addSubview(contentView_);
    if (backgroundView_ && backgroundView_->superview().get() != this) self.insertSubviewAt(backgroundView_, 0);
}

const ViewPtr& TableViewHeaderFooterView::contentView() const {
    attachSubviewsIfNeeded();
    return contentView_;
}

std::shared_ptr<Label> TableViewHeaderFooterView::textLabel() const {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(graphics::Font::boldSystemFont(15));
        // Goes into the content view directly, so the label can be made before this view is
        // shared.
        contentView_->addSubview(textLabel_);
    }
    return textLabel_;
}

void TableViewHeaderFooterView::setBackgroundView(ViewPtr view) {
    if (view == backgroundView_) return;
    // The old view is removed only if it still sits here; it may have been moved to another parent
    // meanwhile.
    if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    attachSubviewsIfNeeded();
    setNeedsLayout();
}

void TableViewHeaderFooterView::prepareForReuse() {}

void TableViewHeaderFooterView::applyStandardAppearance(bool grouped, bool footer) {
    grouped_ = grouped;
    footer_ = footer;
    // Makes the label if there is none. Both branches set the lines, font and colours, so a view
    // that changes between plain and grouped keeps nothing of its former look.
    const auto label = textLabel();
    label->setNumberOfLines(grouped ? 0 : 1);
    label->setFont(grouped ? graphics::Font::systemFont(13) : graphics::Font::boldSystemFont(15));
    label->setTextColor(grouped ? kGroupedTextColor : graphics::Color::black());
    setBackgroundColor(grouped ? std::nullopt : std::optional(kPlainBandColor));
    setNeedsLayout();
}

void TableViewHeaderFooterView::willMoveToSuperview(const ViewPtr& newSuperview) {
    // Catches a view whose content view was never asked for before it joins a superview.
    attachSubviewsIfNeeded();
    View::willMoveToSuperview(newSuperview);
}

// The label runs along the margins: centred on a plain band, at the bottom
// of a grouped header (next to its section) and the top of a grouped footer.
void TableViewHeaderFooterView::layoutSubviews() {
    View::layoutSubviews();
    attachSubviewsIfNeeded();
    const graphics::Rect bounds = this->bounds();
    contentView_->setFrame(bounds);
    if (backgroundView_) backgroundView_->setFrame(bounds);
    if (!textLabel_) return;
    const graphics::EdgeInsets margins = contentView_->layoutMargins();
    const double width = std::max(0.0, bounds.width() - margins.left - margins.right);
    if (!grouped_) return textLabel_->setFrame({margins.left, 0, width, bounds.height()});
    // At 50 points high with a 16-point label and margins of 7, a header's label starts at 27 and
    // a footer's at 7. A label taller than the bounds is cut to their height, and a negative y
    // becomes 0.
    const double height = std::min(bounds.height(), textLabel_->sizeThatFits({width, 0}).height);
    const double y = footer_ ? margins.top : bounds.height() - margins.bottom - height;
    textLabel_->setFrame({margins.left, std::max(0.0, y), width, height});
}

} // namespace ui
