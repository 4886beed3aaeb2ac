/*
 * Builds one row of a table: text labels and an image inside a content view, an accessory at the
 * trailing side, a backdrop while selected or highlighted, and a separator line along the bottom.
 * Labels, image view and selected background are created on first request, and the cell takes in
 * its own subviews later, once a shared pointer owns it. Setters mostly record state and ask for
 * layout, and the layout pass then turns that state into frames, working left to right and
 * mirroring the result for right-to-left. Measuring shares the content frame arithmetic with
 * layout, so a row's text is measured at the width left beside its accessory and indentation.
 */
#include "Platform/UI/Lists/TableViewCell.h"

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/Transaction.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/ImageView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// The content view's margins on a phone, as the platform's cells have them.
constexpr graphics::EdgeInsets kContentMargins{11, 16, 11, 16};
// From the accessory to the cell's trailing edge, and to the content view.
constexpr double kAccessoryTrailingMargin = 16;
constexpr double kAccessorySpacing = 9;
// Between the image and the text, and between the text and the value.
constexpr double kImageSpacing = 16;
constexpr double kValueSpacing = 8;
// The width of the Value2 style's text column.
constexpr double kValue2TextWidth = 67;
constexpr double kValue2Spacing = 6;

constexpr graphics::Color kSelectedBackgroundColor = graphics::Color::rgba(0.82, 0.82, 0.84);
constexpr graphics::Color kDetailTextColor = graphics::Color::rgba(0.56, 0.56, 0.58);
constexpr graphics::Color kChevronColor = graphics::Color::rgba(0.78, 0.78, 0.8);

std::shared_ptr<Label> makeLabel(double fontSize, const graphics::Color& color) {
    auto label = std::make_shared<Label>();
    label->setFont(graphics::Font::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

// The layer is stroked and not filled, so paths must stay at least 1 inside `frame` for the 2-wide
// line to fit. Actions are disabled between begin and commit so that setting these properties
// doesn't start implicit animations; the two calls must stay paired.
std::shared_ptr<ShapeLayer> makeShapeLayer(const graphics::Rect& frame, const graphics::Path& path,
                                           const graphics::Color& color) {
    auto shape = std::make_shared<ShapeLayer>();
    Transaction::begin();
    Transaction::setDisableActions(true);
    shape->setFrame(frame);
    shape->setPath(path);
    shape->setFillColor(std::nullopt);
    shape->setStrokeColor(color);
    shape->setLineWidth(2);
    shape->setLineCap(graphics::LineCap::Round);
    shape->setLineJoin(graphics::LineJoin::Round);
    Transaction::commit();
    return shape;
}

// A view of `size` that draws the given shape layers and takes no touches.
ViewPtr makeShapeView(graphics::Size size, const std::vector<std::shared_ptr<ShapeLayer>>& shapes) {
    auto view = std::make_shared<View>(graphics::Rect{{0, 0}, size});
    view->setUserInteractionEnabled(false);
    for (const auto& shape : shapes) view->layer()->addSublayer(shape);
    return view;
}

// Drawn for an 8 by 13 box: the tip at x 7 leaves 1 for half the line's width, and the round caps
// fit at the other end.
graphics::Path chevronPath() {
    graphics::Path path;
    path.addLines({{1.5, 1.5}, {7, 6.5}, {1.5, 11.5}});
    return path;
}

graphics::Path detailButtonPath() {
    graphics::Path path;
    path.addEllipseInRect({1, 1, 20, 20});
    path.moveTo({11, 10});
    path.lineTo({11, 16});
    path.moveTo({11, 6.5});
    path.lineTo({11, 6.6});
    return path;
}

// The accessory the platform draws for `type`; nullptr for None.
ViewPtr makeBuiltInAccessory(TableViewCellAccessoryType type, const graphics::Color& tint) {
    // The box must match the one chevronPath() is drawn for. With the detail button the chevron
    // sits at x 34, which makes 34 + 8 = 42 wide, and at y 4.5, which is (22 - 13) / 2 and centers
    // it on the circle.
    const auto chevron = [](double x, double y) { return makeShapeLayer({x, y, 8, 13}, chevronPath(), kChevronColor); };
    const auto detail = [&] { return makeShapeLayer({0, 0, 22, 22}, detailButtonPath(), tint); };
    switch (type) {
    case TableViewCellAccessoryType::None: return nullptr;
    case TableViewCellAccessoryType::DisclosureIndicator: return makeShapeView({8, 13}, {chevron(0, 0)});
    case TableViewCellAccessoryType::Checkmark: {
        graphics::Path path;
        path.addLines({{1, 6}, {5, 10}, {13, 1}});
        return makeShapeView({14, 11}, {makeShapeLayer({0, 0, 14, 11}, path, tint)});
    }
    case TableViewCellAccessoryType::DetailButton: return makeShapeView({22, 22}, {detail()});
    case TableViewCellAccessoryType::DetailDisclosureButton:
        return makeShapeView({42, 22}, {detail(), chevron(34, 4.5)});
    }
    return nullptr;
}

bool isRightToLeft(const View& view) {
    return view.effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::RightToLeft;
}

// `frame` as seen in a mirror standing at the side of a box `width` wide.
graphics::Rect mirrored(const graphics::Rect& frame, double width) {
    // In a box 320 wide, a frame at x 16 that is 40 wide ends at 56 and moves to 320 - 56 = 264.
    // Mirroring twice gives the first frame back.
    return {width - frame.maxX(), frame.minY(), frame.width(), frame.height()};
}

// A missing label, one without text and one with empty text all count as 0, so they take no room
// in the row's height or in the Subtitle stack.
double lineHeight(const std::shared_ptr<Label>& label, double width) {
    if (!label || !label->text() || label->text()->empty()) return 0;
    return label->sizeThatFits({width, 0}).height;
}

} // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : View(graphics::Rect{0, 0, 320, StandardHeight}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>()), separatorView_(std::make_shared<View>()) {
    setBackgroundColor(graphics::Color::white());
    // Left clear so that the background views behind the content show through.
    contentView_->setBackgroundColor(std::nullopt);
    contentView_->setLayoutMargins(kContentMargins);
    separatorView_->setUserInteractionEnabled(false);
    // Applied here because applyTableSettings() repaints the separator only when the color differs
    // from the stored settings.
    separatorView_->setBackgroundColor(tableSettings_.separatorColor);
}

TableViewCell::~TableViewCell() = default;

// The subviews, back to front: background, selected background, content,
// accessory, separator. They join the cell once it is shared (never in
// its constructor).
void TableViewCell::attachSubviewsIfNeeded() const {
    // With no shared owner yet, weak_from_this() is expired and nothing is attached. Callers
    // simply try again later, so the method has to be harmless when repeated: each view is added
    // only if it isn't already in this cell.
    if (weak_from_this().expired()) return;
    // The cast lets the const contentView() getter finish the hierarchy on demand.
    auto& self = const_cast<TableViewCell&>(*this);
    const auto isMine = [&](const ViewPtr& view) { return view && view->superview().get() == this; };
    if (!isMine(contentView_)) {
        // The content goes above the topmost background present. The selected background is tested
        // first because it lies above the plain one.
        if (isMine(selectedBackgroundView_)) self.insertSubviewAbove(contentView_, selectedBackgroundView_);
        else if (isMine(backgroundView_)) self.insertSubviewAbove(contentView_, backgroundView_);
        else self.insertSubviewAt(contentView_, 0);
    }
    if (!isMine(separatorView_)) self.addSubview(separatorView_);
}

const ViewPtr& TableViewCell::contentView() const {
    attachSubviewsIfNeeded();
    return contentView_;
}

// Creates the label on the first call, so merely asking for it adds a view to the row. It goes
// straight into contentView_, which works even before the cell has a shared owner. In the Value2
// style it is a small bold caption in the tint color, aligned right against the detail text.
std::shared_ptr<Label> TableViewCell::textLabel() const {
    if (!textLabel_) {
        const bool small = style_ == TableViewCellStyle::Value2;
        textLabel_ = makeLabel(small ? 12 : 17, graphics::Color::black());
        if (small) {
            textLabel_->setFont(graphics::Font::boldSystemFont(12));
            textLabel_->setTextColor(tintColor());
            textLabel_->setTextAlignment(graphics::TextAlignment::Right);
        }
        contentView_->addSubview(textLabel_);
    }
    return textLabel_;
}

// The Default style has no detail label and gives nullptr, so callers must check. For the other
// styles the label is created on the first call, with a font and color that depend on the style.
std::shared_ptr<Label> TableViewCell::detailTextLabel() const {
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        switch (style_) {
        case TableViewCellStyle::Value1: detailTextLabel_ = makeLabel(17, kDetailTextColor); break;
        case TableViewCellStyle::Value2: detailTextLabel_ = makeLabel(15, graphics::Color::black()); break;
        default: detailTextLabel_ = makeLabel(12, graphics::Color::black()); break;
        }
        if (style_ == TableViewCellStyle::Value1) detailTextLabel_->setTextAlignment(graphics::TextAlignment::Right);
        contentView_->addSubview(detailTextLabel_);
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() const {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        // Index 0 keeps the image behind the labels, whichever of them was asked for first.
        contentView_->insertSubviewAt(imageView_, 0);
    }
    return imageView_;
}

// ---- Accessory

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    updateBuiltInAccessory();
}

void TableViewCell::setAccessoryView(ViewPtr view) {
    if (view == accessoryView_) return;
    // The old view is removed only if it is still in this cell; by now it may have been moved to
    // another parent, which must keep it.
    if (accessoryView_ && accessoryView_->superview().get() == this) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    updateBuiltInAccessory();
}

// Rebuilds the platform's accessory from scratch, or drops it while a custom accessory view is
// set. accessoryType_ is kept meanwhile, so clearing the custom view brings the built-in one back.
// The new view isn't inserted here: layoutAccessory() does that in the next layout pass.
void TableViewCell::updateBuiltInAccessory() {
    if (builtInAccessory_) builtInAccessory_->removeFromSuperview();
    builtInAccessory_ = accessoryView_ ? nullptr : makeBuiltInAccessory(accessoryType_, tintColor());
    setNeedsLayout();
}

ViewPtr TableViewCell::shownAccessoryView() const { return accessoryView_ ? accessoryView_ : builtInAccessory_; }

void TableViewCell::tintColorDidChange() {
    View::tintColorDidChange();
    if (style_ == TableViewCellStyle::Value2 && textLabel_) textLabel_->setTextColor(tintColor());
    // The shapes get their color when they are made, so a new tint means making them again.
    if (builtInAccessory_) updateBuiltInAccessory();
}

// ---- Selection

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    updateSelectionAppearance(false);
}

void TableViewCell::setSelected(bool selected, bool animated) {
    if (selected == selected_) return;
    selected_ = selected;
    updateSelectionAppearance(animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    updateSelectionAppearance(animated);
}

// Selected and highlighted are separate flags and either one is enough, so a selected row keeps
// its backdrop when a touch ends and the highlight is cleared.
bool TableViewCell::showsSelection() const {
    return selectionStyle_ != TableViewCellSelectionStyle::None && (selected_ || highlighted_);
}

// Brings highlighted subviews and the backdrop in line with showsSelection(). Showing takes effect
// at once, even when `animated` is true; only hiding can fade.
void TableViewCell::updateSelectionAppearance(bool animated) {
    attachSubviewsIfNeeded();
    const bool shows = showsSelection();
    highlightSubviews(*contentView_, shows);
    if (const auto accessory = shownAccessoryView()) {
        // An accessory view is highlighted itself, as an image view given as
        // the accessory shows its highlighted image.
        accessory->setHighlightedByCell(shows);
        highlightSubviews(*accessory, shows);
    }
    // Inserting the backdrop needs a shared owner. Before that, just the highlight state of the
    // subviews is updated.
    if (weak_from_this().expired()) return;
    const ViewPtr& background = selectedBackgroundView();
    // Every change from here on gets a new number, which makes older fades stale. If a fade starts
    // as 5 and the row is selected again as 6, the completion of 5 sees the difference and leaves
    // the backdrop in place.
    const int generation = ++selectionGeneration_;
    if (shows) {
        // An earlier fade may have left the alpha at 0, so it is restored before the view is shown
        // again.
        background->setAlpha(1);
        background->setFrame(bounds());
        if (background->superview().get() != this) {
            if (backgroundView_ && backgroundView_->superview().get() == this)
                insertSubviewAbove(background, backgroundView_);
            else insertSubviewAt(background, 0);
        }
        return;
    }
    if (background->superview().get() != this) return;
    if (!animated) return background->removeFromSuperview();
    // The completion holds the cell weakly so that a pending fade doesn't keep it alive. The
    // background is captured by value, so the view removed is the one that faded, even if another
    // has replaced it.
    const std::weak_ptr<TableViewCell> weak = sharedSelf<TableViewCell>();
    ViewAnimation::animateWithDuration(
        SelectionFadeDuration, [background] { background->setAlpha(0); },
        [weak, background, generation](bool) {
            const auto cell = weak.lock();
            if (!cell || cell->selectionGeneration_ != generation) return;
            background->removeFromSuperview();
            background->setAlpha(1);
        });
}

// Walks the whole tree below `view` but doesn't flag `view` itself, which is why the accessory
// gets its own call.
void TableViewCell::highlightSubviews(View& view, bool highlighted) {
    for (const auto& subview : view.subviews()) {
        subview->setHighlightedByCell(highlighted);
        highlightSubviews(*subview, highlighted);
    }
}

// ---- Backgrounds

void TableViewCell::setBackgroundView(ViewPtr view) {
    if (view == backgroundView_) return;
    if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_ && !weak_from_this().expired()) insertSubviewAt(backgroundView_, 0);
    setNeedsLayout();
}

const ViewPtr& TableViewCell::selectedBackgroundView() const {
    if (!selectedBackgroundView_) {
        selectedBackgroundView_ = std::make_shared<View>();
        selectedBackgroundView_->setBackgroundColor(kSelectedBackgroundColor);
    }
    return selectedBackgroundView_;
}

// Passing nullptr goes back to the default gray view, which the getter creates when next needed. A
// replacement is put in the cell only if the old view was there and the row still shows its
// selection; if the old one was merely fading out, the new one stays off.
void TableViewCell::setSelectedBackgroundView(ViewPtr view) {
    if (view == selectedBackgroundView_) return;
    const bool shown = selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this;
    if (shown) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (shown) updateSelectionAppearance(false);
}

// ---- Editing and separator

void TableViewCell::setEditing(bool editing, bool animated) {
    if (editing == editing_) return;
    editing_ = editing;
    setNeedsLayout();
    if (!animated || weak_from_this().expired()) return;
    const auto self = sharedSelf<TableViewCell>();
    // Running the pending layout inside the animation is what makes the frames slide to their new
    // places. It depends on setNeedsLayout() having been called first. Without animation the
    // change waits for the next layout pass.
    ViewAnimation::animateWithDuration(SelectionFadeDuration, [self] { self->layoutIfNeeded(); });
}

graphics::EdgeInsets TableViewCell::separatorInset() const {
    // An inset set on the cell itself wins over the table's.
    return separatorInset_.value_or(tableSettings_.separatorInset);
}

void TableViewCell::setSeparatorInset(const graphics::EdgeInsets& inset) {
    separatorInset_ = inset;
    setNeedsLayout();
}

void TableViewCell::applyTableSettings(const TableSettings& settings) {
    // Must be compared before tableSettings_ is overwritten. A new color alone needs no layout, so
    // it is handled separately below.
    const bool changed = settings.separatorVisible != tableSettings_.separatorVisible ||
                         settings.separatorInset != tableSettings_.separatorInset ||
                         settings.indentsWhileEditing != tableSettings_.indentsWhileEditing;
    if (!(settings.separatorColor == tableSettings_.separatorColor))
        separatorView_->setBackgroundColor(settings.separatorColor);
    tableSettings_ = settings;
    if (changed) setNeedsLayout();
}

// One device pixel in points: 0.5 at a scale of 2. The main screen's scale stands in while the
// traits have none, which also avoids dividing by 0.
double TableViewCell::separatorThickness() const {
    const double scale = traitCollection().displayScale;
    return 1 / (scale > 0 ? scale : graphics::Screen::main()->scale());
}

bool TableViewCell::separatorShows() const { return tableSettings_.separatorVisible; }

// Clears just the interaction state, without animation. Text, image, accessory and backgrounds
// stay as they were, so whoever fills the cell for its next row must set or clear them.
void TableViewCell::prepareForReuse() {
    setHighlighted(false, false);
    setSelected(false, false);
    setEditing(false, false);
}

// ---- Layout

void TableViewCell::willMoveToSuperview(const ViewPtr& newSuperview) {
    // Done before the base class handles the move, so the subviews are in place ahead of the first
    // layout.
    attachSubviewsIfNeeded();
    View::willMoveToSuperview(newSuperview);
}

void TableViewCell::layoutSubviews() {
    View::layoutSubviews();
    attachSubviewsIfNeeded();
    const graphics::Rect bounds = this->bounds();
    const ViewPtr accessory = shownAccessoryView();
    // The order matters: the accessory is centered on the content frame's height, and
    // layoutStandardViews() at the end reads the content view's bounds, which must be up to date
    // by then.
    const graphics::Rect contentFrame = placeContentView();
    layoutAccessory(accessory, contentFrame);
    if (backgroundView_) backgroundView_->setFrame(bounds);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds);
    layoutSeparator();
    layoutStandardViews();
}

// Right to left the whole row is mirrored: content at the right, the
// accessory at the left, its chevron pointing left.
graphics::Rect TableViewCell::placeContentView() {
    graphics::Rect frame = contentFrameInBounds(bounds(), shownAccessoryView());
    if (isRightToLeft(*this)) frame = mirrored(frame, bounds().width());
    if (contentView_->frame() != frame) contentView_->setFrame(frame);
    return frame;
}

// Works in left-to-right coordinates and touches no view, so sizeThatFits() can call it with
// bounds the cell doesn't have. In a box 320 by 44 with an accessory 8 wide and a separator of
// 0.5, the content is 320 - 16 - 8 - 9 = 287 wide and 43.5 high. Widths and heights stop at 0 in a
// box too small for the parts.
graphics::Rect TableViewCell::contentFrameInBounds(const graphics::Rect& bounds, const ViewPtr& accessory) const {
    const double height = std::max(0.0, bounds.height() - (separatorShows() ? separatorThickness() : 0));
    double x = 0;
    if (editing_ && tableSettings_.indentsWhileEditing) x = EditingIndentation;
    double right = bounds.width();
    if (accessory) right = bounds.width() - kAccessoryTrailingMargin - accessory->bounds().width() - kAccessorySpacing;
    return {x, 0, std::max(0.0, right - x), height};
}

void TableViewCell::layoutAccessory(const ViewPtr& accessory, const graphics::Rect& contentFrame) {
    if (!accessory) return;
    // Inserted right above the content view, which keeps it below the separator.
    if (accessory->superview().get() != this) insertSubviewAbove(accessory, contentView_);
    const bool rightToLeft = isRightToLeft(*this);
    // The platform's chevrons are drawn pointing right; the check mark is
    // not mirrored.
    if (accessory == builtInAccessory_ && accessoryType_ != TableViewCellAccessoryType::Checkmark)
        accessory->setTransform(rightToLeft ? graphics::AffineTransform::makeScale(-1, 1)
                                            : graphics::AffineTransform::identity());
    // The bounds are used because a transform, such as the flip above, doesn't alter them. The
    // accessory is centered in the content's height, leaving out the separator: 13 high in 43.5
    // gives 15.25, rounded to 15.
    const graphics::Size size = accessory->bounds().size;
    graphics::Rect frame{{bounds().width() - kAccessoryTrailingMargin - size.width,
                          std::round((contentFrame.height() - size.height) / 2)},
                         size};
    accessory->setFrame(rightToLeft ? mirrored(frame, bounds().width()) : frame);
}

void TableViewCell::layoutSeparator() {
    const graphics::EdgeInsets inset = separatorInset();
    const double width = bounds().width() - inset.left - inset.right;
    // Written as !(width > 0) so that a NaN width hides the line too, as do insets that use up the
    // whole row.
    const bool hidden = !separatorShows() || !(width > 0);
    separatorView_->setHidden(hidden);
    if (hidden) return;
    const double thickness = separatorThickness();
    // Fills the strip that contentFrameInBounds() leaves free at the bottom. The left inset acts
    // as the leading one, since the frame is mirrored right to left.
    const graphics::Rect frame{inset.left, bounds().height() - thickness, width, thickness};
    separatorView_->setFrame(isRightToLeft(*this) ? mirrored(frame, bounds().width()) : frame);
}

void TableViewCell::layoutStandardViews() {
    if (!textLabel_ && !detailTextLabel_ && !imageView_) return;
    const graphics::Rect content = contentView_->bounds();
    const graphics::EdgeInsets margins = contentView_->layoutMargins();
    double x = margins.left;
    const double right = content.width() - margins.right;
    // An image view without an image takes no room, so the text starts at the margin.
    if (imageView_ && imageView_->image()) {
        graphics::Size size = imageView_->image()->size();
        // A tall image has its frame cut to the content's height, while the width stays as it is.
        size.height = std::min(size.height, content.height());
        imageView_->setFrame({x, std::round((content.height() - size.height) / 2), size.width, size.height});
        x += size.width + kImageSpacing;
    }
    const double width = std::max(0.0, right - x);
    const double height = content.height();
    switch (style_) {
    case TableViewCellStyle::Default:
        if (textLabel_) textLabel_->setFrame({x, 0, width, height});
        break;
    case TableViewCellStyle::Value1: {
        // The value gets the width it asks for, up to all there is, and the text gets what
        // remains. With x 16, right 271 and a value 60 wide, the value starts at 211 and the text
        // is 255 - 60 - 8 = 187 wide. An empty value of width 0 costs no spacing.
        const double detailWidth = detailTextLabel_ ? std::min(width, detailTextLabel_->sizeThatFits({0, 0}).width) : 0;
        if (detailTextLabel_) detailTextLabel_->setFrame({right - detailWidth, 0, detailWidth, height});
        if (textLabel_)
            textLabel_->setFrame(
                {x, 0, std::max(0.0, width - detailWidth - (detailWidth > 0 ? kValueSpacing : 0)), height});
        break;
    }
    case TableViewCellStyle::Value2: {
        // With x 16 the caption column ends at 83 and the detail text starts at 89, running to the
        // right margin. In a narrow row the column shrinks first to the available width and the
        // detail text may end up 0 wide.
        const double column = std::min(width, kValue2TextWidth);
        if (textLabel_) textLabel_->setFrame({x, 0, column, height});
        const double detailX = x + column + kValue2Spacing;
        if (detailTextLabel_) detailTextLabel_->setFrame({detailX, 0, std::max(0.0, right - detailX), height});
        break;
    }
    case TableViewCellStyle::Subtitle: {
        const double textHeight = lineHeight(textLabel_, width);
        const double detailHeight = lineHeight(detailTextLabel_, width);
        // The two lines are centered as one block. In a height of 43.5, lines of 20 and 14 give
        // (43.5 - 34) / 2 = 4.75, so the text starts at 5 and the detail at 25. With one of them
        // empty, the other is centered alone.
        const double top = std::round((height - textHeight - detailHeight) / 2);
        if (textLabel_) textLabel_->setFrame({x, top, width, textHeight});
        if (detailTextLabel_) detailTextLabel_->setFrame({x, top + textHeight, width, detailHeight});
        break;
    }
    }
    if (!isRightToLeft(*this)) return;
    // Mirroring reads the frame back, so it is right only for frames set afresh in this pass.
    // Without an image the frame wasn't set above, and mirroring it would flip it from side to
    // side on each layout.
    if (imageView_ && imageView_->image()) imageView_->setFrame(mirrored(imageView_->frame(), content.width()));
    for (const auto& label : {textLabel_, detailTextLabel_})
        if (label) label->setFrame(mirrored(label->frame(), content.width()));
}

// ---- Measuring

bool TableViewCell::contentUsesConstraints() const {
    // The lambda receives itself as `self` so that it can recurse. It stops at the first
    // constraint found in the content view or below it, or at the first descendant that has opted
    // out of autoresizing.
    const auto uses = [](const auto& self, const View& view) -> bool {
        if (!view.constraints().empty()) return true;
        for (const auto& subview : view.subviews())
            if (!subview->translatesAutoresizingMaskIntoConstraints() || self(self, *subview)) return true;
        return false;
    };
    return uses(uses, *contentView_);
}

// Subtitle stacks its lines and adds their heights, while the other styles put them side by side
// and take the taller. Lines of 20 and 14 give 34 + 22 = 56 for Subtitle and 20 + 22 = 42
// otherwise, the 22 being the top and bottom margins.
double TableViewCell::standardContentHeight(double contentWidth) const {
    const double textWidth = std::max(0.0, contentWidth - kContentMargins.left - kContentMargins.right);
    double lines = lineHeight(textLabel_, textWidth);
    if (style_ == TableViewCellStyle::Subtitle) lines += lineHeight(detailTextLabel_, textWidth);
    else lines = std::max(lines, lineHeight(detailTextLabel_, textWidth));
    return lines + kContentMargins.top + kContentMargins.bottom;
}

graphics::Size TableViewCell::sizeThatFits(graphics::Size size) const {
    const double separator = separatorShows() ? separatorThickness() : 0;
    const ViewPtr accessory = shownAccessoryView();
    // Only the width of this frame is used, so the height passed in doesn't affect the result.
    const double contentWidth = contentFrameInBounds({0, 0, size.width, StandardHeight}, accessory).width();
    // The separator is taken off the minimum here and added back below, so a short row comes out
    // at exactly StandardHeight, line included.
    const double content = std::max(StandardHeight - separator, standardContentHeight(contentWidth));
    return {size.width, content + separator};
}

graphics::Size TableViewCell::systemLayoutSizeFittingSize(graphics::Size targetSize) {
    // The width is fixed, and the height is as small as the content allows.
    return systemLayoutSizeFittingSize(targetSize, LayoutPriorityRequired, LayoutPriorityFittingSizeLevel);
}

graphics::Size TableViewCell::systemLayoutSizeFittingSize(graphics::Size targetSize,
                                                          LayoutPriority /*horizontalFittingPriority*/,
                                                          LayoutPriority verticalFittingPriority) {
    // Measuring with constraints resizes the cell and runs its layout, so it belongs on the main
    // thread.
    foundation::assertMainThread();
    attachSubviewsIfNeeded();
    // Content without constraints is measured from its text alone, leaving the cell's frame as it
    // is.
    if (!contentUsesConstraints()) return sizeThatFits(targetSize);
    const graphics::Rect frame = this->frame();
    // The cell really takes the target width and keeps it afterwards, because the layout that
    // follows must give the content view its true width, less accessory and indentation.
    if (frame.width() != targetSize.width) setFrame({frame.origin, {targetSize.width, frame.height()}});
    layoutIfNeeded();
    const double contentWidth = contentView_->bounds().width();
    const graphics::Size content = contentView_->systemLayoutSizeFittingSize(
        {contentWidth, targetSize.height}, LayoutPriorityRequired, verticalFittingPriority);
    // The content view leaves out the separator, so its thickness is added back. The
    // StandardHeight minimum of sizeThatFits() doesn't apply on this path: the constraints alone
    // decide the height.
    return {targetSize.width, content.height + (separatorShows() ? separatorThickness() : 0)};
}

} // namespace ui
