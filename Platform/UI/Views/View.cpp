/*
 * Implements a node of the view tree on top of a layer, which holds the geometry, visibility and
 * the layout and display marks. Setters write to the layer and then pass the consequences on:
 * autoresizing, safe area, layout engine. Layout and drawing come back from the layer through the
 * delegate methods near the end. A superview owns its subviews, which point back weakly, and the
 * layout engine of a whole tree sits at its root. Moving a subtree therefore follows a fixed
 * order: hooks, constraints cut, links changed, engine and inherited state brought up to date,
 * hooks again.
 */
#include "Platform/UI/Views/View.h"

#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layout/LayoutEngine.h"
#include "Platform/UI/Views/Application.h"

#include <algorithm>
#include <sstream>

namespace ui {

namespace {

// The platform's system blue.
constexpr graphics::Color kDefaultTintColor{0, 122.0 / 255, 1, 1};

// How often one layoutIfNeeded lays out again what its own pass marked
// before it takes the marks for a feedback loop and leaves them.
constexpr int kMaximumLayoutPasses = 8;

// ScaleToFill and Redraw share a gravity; what sets Redraw apart is the redisplay on bounds
// changes that setContentMode turns on. The return after the switch covers values outside the
// enumeration.
ContentsGravity gravityFor(ContentMode mode) {
    switch (mode) {
    case ContentMode::ScaleToFill: return ContentsGravity::Resize;
    case ContentMode::ScaleAspectFit: return ContentsGravity::ResizeAspect;
    case ContentMode::ScaleAspectFill: return ContentsGravity::ResizeAspectFill;
    case ContentMode::Redraw: return ContentsGravity::Resize;
    case ContentMode::Center: return ContentsGravity::Center;
    case ContentMode::Top: return ContentsGravity::Top;
    case ContentMode::Bottom: return ContentsGravity::Bottom;
    case ContentMode::Left: return ContentsGravity::Left;
    case ContentMode::Right: return ContentsGravity::Right;
    case ContentMode::TopLeft: return ContentsGravity::TopLeft;
    case ContentMode::TopRight: return ContentsGravity::TopRight;
    case ContentMode::BottomLeft: return ContentsGravity::BottomLeft;
    case ContentMode::BottomRight: return ContentsGravity::BottomRight;
    }
    return ContentsGravity::Resize;
}

// One axis of autoresizing: the superview's length went from oldLength to
// newLength; the flexible parts among the leading margin, the length and
// the trailing margin share the difference in proportion to their current
// sizes (equally when those are all zero).
void resizeAxis(double oldLength, double newLength, double& origin, double& length, bool flexibleLead,
                bool flexibleLength, bool flexibleTrail) {
    const double delta = newLength - oldLength;
    const int flexibleCount = int(flexibleLead) + int(flexibleLength) + int(flexibleTrail);
    if (delta == 0 || flexibleCount == 0) return;
    const double lead = origin;
    const double trail = oldLength - origin - length;
    // Example: the superview grows from 100 to 200 and a view at 20 with length 60 has a flexible
    // length and trailing margin. The total is 60 + 20 = 80, so the length takes 100 * 60 / 80 =
    // 75 and becomes 135, and the trailing margin is left with 200 - 20 - 135 = 45.
    const double total = (flexibleLead ? lead : 0) + (flexibleLength ? length : 0) + (flexibleTrail ? trail : 0);
    auto share = [&](bool flexible, double part) {
        if (!flexible) return 0.0;
        // When the flexible parts sum to zero there is no proportion to divide by; a delta of 30
        // over three parts then gives 10 to each.
        return total != 0 ? delta * part / total : delta / flexibleCount;
    };
    const double leadShare = share(flexibleLead, lead);
    const double lengthShare = share(flexibleLength, length);
    // The trailing margin's share is not written anywhere: it is what remains once the origin and
    // the length have theirs.
    origin += leadShare;
    length += lengthShare;
}

// Makes a context the current one for as long as the scope lives, and takes it off again even when
// drawing throws. Copying is deleted because each copy would pop the stack once more.
struct CurrentContextScope {
    explicit CurrentContextScope(graphics::Context& context) {
        // The caller owns the context; the stack only borrows it.
        graphics::Context::pushContext(std::shared_ptr<graphics::Context>(&context, [](graphics::Context*) {}));
    }
    ~CurrentContextScope() { graphics::Context::popContext(); }
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;
};

} // namespace

View::View() : View(graphics::Rect{}) {}

View::View(const graphics::Rect& frame) : View(frame, std::make_shared<Layer>()) {}

View::View(const graphics::Rect& frame, LayerPtr layer)
    : layer_(std::move(layer)), layerDelegateToken_(std::make_shared<int>(0)), effectiveTintColor_(kDefaultTintColor) {
    foundation::assertMainThread();
    DefaultAnimationEngine::installIfNoneChosen();
    // An aliasing pointer: it points at this view and expires with the token.
    layer_->setDelegate(std::shared_ptr<LayerDelegate>(layerDelegateToken_, static_cast<LayerDelegate*>(this)));
    layer_->setContentsScale(graphics::Screen::main()->scale());
    layer_->setNeedsDisplay();
    // While this flag is set, geometryDidChange returns at once and actionForLayer answers with no
    // action, so the first frame neither reaches the safe area and layout code of an unfinished
    // object nor animates.
    constructing_ = true;
    setFrame(frame);
    constructing_ = false;
}

View::~View() {
    // The layer refers to its delegate weakly through this token. Giving it up first lets that
    // reference expire, so a layer that outlives the view does not call back into it.
    layerDelegateToken_.reset();
    // Constraints, guides and recognizers may be held by others as well and point back at this
    // view with raw pointers, which have to be cleared here. Null entries are the gaps that
    // uninstallConstraint leaves in the list.
    for (const auto& constraint : constraints_) {
        if (!constraint) continue;
        constraint->unregisterFromItems();
        constraint->container_ = nullptr;
    }
    for (auto* guide : {safeAreaLayoutGuide_.get(), layoutMarginsGuide_.get(), readableContentGuide_.get()})
        if (guide) guide->owningView_ = nullptr;
    for (const auto& guide : layoutGuides_) guide->owningView_ = nullptr;
    for (const auto& recognizer : gestureRecognizers_) recognizer->detachFromView();
}

ViewPtr View::viewForLayer(const Layer& layer) {
    const auto delegate = layer.delegate().lock();
    const auto* view = dynamic_cast<const View*>(delegate.get());
    // A layer's delegate can be a view that is not backed by that layer; only the backing layer
    // maps to its view.
    if (!view || view->layer_.get() != &layer) return nullptr;
    return std::static_pointer_cast<View>(std::const_pointer_cast<foundation::Object>(view->weak_from_this().lock()));
}

// ---- Geometry

graphics::Rect View::frame() const { return layer_->frame(); }

void View::setFrame(const graphics::Rect& frame) {
    foundation::assertMainThread();
    // Read before the layer changes, because boundsDidChange compares against it and autoresizing
    // needs the size the subviews were placed in.
    const graphics::Rect oldBounds = bounds();
    layer_->setFrame(frame);
    boundsDidChange(oldBounds);
    geometryDidChange();
}

graphics::Rect View::bounds() const { return layer_->bounds(); }

void View::setBounds(const graphics::Rect& bounds) {
    foundation::assertMainThread();
    const graphics::Rect oldBounds = this->bounds();
    layer_->setBounds(bounds);
    boundsDidChange(oldBounds);
    geometryDidChange();
}

graphics::Point View::center() const { return layer_->position(); }

void View::setCenter(graphics::Point center) {
    foundation::assertMainThread();
    // A new centre leaves the bounds alone, so there is nothing to autoresize, but the safe area
    // depends on where the view lies and is worked out again.
    layer_->setPosition(center);
    geometryDidChange();
}

graphics::AffineTransform View::transform() const { return layer_->affineTransform(); }

void View::setTransform(const graphics::AffineTransform& transform) {
    foundation::assertMainThread();
    layer_->setAffineTransform(transform);
    geometryDidChange();
}

void View::boundsDidChange(const graphics::Rect& oldBounds) {
    const graphics::Rect newBounds = bounds();
    if (newBounds == oldBounds) return;
    // A change of the origin alone, as in scrolling, asks for layout too, while the subviews are
    // autoresized only when the size differs.
    setNeedsLayout();
    if (newBounds.size != oldBounds.size && autoresizesSubviews_) resizeSubviewsWithOldSize(oldBounds.size);
}

void View::geometryDidChange() {
    if (constructing_) return;
    // Comes before the early return below, since a view placed by the engine also needs new insets
    // when it moves.
    updateSafeAreaInsets();
    // The engine takes the frames of these views as given.
    if (!translatesAutoresizingMaskIntoConstraints_ && superview_.lock()) return;
    // Asks for an existing engine without creating one, so trees laid out by frames alone never
    // get an engine from a geometry change.
    if (auto* engine = layoutEngine(false); engine && engine->containsItem(*this)) {
        engine->viewDidChange(*this);
        setNeedsLayout();
    }
}

// ---- Appearance

double View::alpha() const { return layer_->opacity(); }
void View::setAlpha(double alpha) {
    foundation::assertMainThread();
    layer_->setOpacity(alpha);
}
bool View::isHidden() const { return layer_->isHidden(); }

void View::setHidden(bool hidden) {
    foundation::assertMainThread();
    const bool wasHidden = layer_->isHidden();
    layer_->setHidden(hidden);
    // The superview hears only of a real change, whereas didSetHidden runs on each call and gets
    // the earlier state, so an override must compare for itself.
    if (const auto superview = superview_.lock(); superview && hidden != wasHidden)
        superview->subviewHiddenDidChange(*this);
    didSetHidden(wasHidden);
}

void View::didSetHidden(bool /*wasHidden*/) {}

void View::subviewHiddenDidChange(View& /*subview*/) {}

bool View::clipsToBounds() const { return layer_->masksToBounds(); }
void View::setClipsToBounds(bool clips) {
    foundation::assertMainThread();
    layer_->setMasksToBounds(clips);
}
std::optional<graphics::Color> View::backgroundColor() const { return layer_->backgroundColor(); }
void View::setBackgroundColor(std::optional<graphics::Color> color) {
    foundation::assertMainThread();
    layer_->setBackgroundColor(color);
}

graphics::Color View::tintColor() const { return effectiveTintColor_; }

void View::setTintColor(std::optional<graphics::Color> color) {
    foundation::assertMainThread();
    tintColor_ = color;
    updateTintColor();
}

void View::tintColorDidChange() {}

void View::updateTintColor() {
    const auto superview = superview_.lock();
    // The view's own colour wins, then the colour in effect in the superview, then the default. A
    // null tintColor_ thus means that the colour is inherited.
    const graphics::Color next = tintColor_ ? *tintColor_ : superview ? superview->tintColor() : kDefaultTintColor;
    // An unchanged result ends the walk, because the subviews that inherit already hold this
    // colour. For the same reason a subview with a colour of its own shields its subtree.
    if (next == effectiveTintColor_) return;
    effectiveTintColor_ = next;
    tintColorDidChange();
    // Hooks may add or remove subviews during the walk. Iterating over a copy keeps the iterators
    // valid and the subviews alive; the other walks that call hooks on the way down do the same.
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->updateTintColor();
}

void View::setContentMode(ContentMode mode) {
    foundation::assertMainThread();
    contentMode_ = mode;
    // Only Redraw draws anew when the bounds change; the other modes keep the contents and let the
    // gravity place them.
    layer_->setNeedsDisplayOnBoundsChange(mode == ContentMode::Redraw);
    layer_->setContentsGravity(gravityFor(mode));
}

ViewPtr View::viewWithTag(int tag) {
    // Searches depth first, starting with the view itself, so the first match in subview order
    // wins when a tag is used more than once.
    if (tag_ == tag) return sharedSelf<View>();
    for (const auto& subview : subviews_)
        if (auto match = subview->viewWithTag(tag)) return match;
    return nullptr;
}

UserInterfaceLayoutDirection
View::userInterfaceLayoutDirectionForSemanticContentAttribute(SemanticContentAttribute attribute) {
    switch (attribute) {
    case SemanticContentAttribute::ForceRightToLeft: return UserInterfaceLayoutDirection::RightToLeft;
    case SemanticContentAttribute::ForceLeftToRight:
    case SemanticContentAttribute::Playback:
    case SemanticContentAttribute::Spatial: return UserInterfaceLayoutDirection::LeftToRight;
    case SemanticContentAttribute::Unspecified: break;
    }
    return Application::shared()->userInterfaceLayoutDirection();
}

void View::setSemanticContentAttribute(SemanticContentAttribute attribute) {
    foundation::assertMainThread();
    if (attribute == semanticContentAttribute_) return;
    semanticContentAttribute_ = attribute;
    // Leading and trailing turn round in the whole subtree.
    layoutEngineTreeDidChange();
}

UserInterfaceLayoutDirection View::effectiveUserInterfaceLayoutDirection() const {
    // Unspecified defers to the superview, so the nearest ancestor with an explicit attribute
    // decides for the views below it; at the root the application's direction applies.
    if (semanticContentAttribute_ == SemanticContentAttribute::Unspecified)
        if (const auto superview = superview_.lock()) return superview->effectiveUserInterfaceLayoutDirection();
    return userInterfaceLayoutDirectionForSemanticContentAttribute(semanticContentAttribute_);
}

// ---- Autoresizing

void View::resizeWithOldSuperviewSize(graphics::Size oldSize) {
    const auto superview = superview_.lock();
    if (!superview || autoresizingMask_ == AutoresizingNone) return;
    const graphics::Size newSize = superview->bounds().size;
    const unsigned mask = autoresizingMask_;
    // The untransformed frame (the bounds about the centre): a view scaled
    // or turned for an effect keeps its own size when its superview resizes.
    const graphics::Rect b = bounds();
    const graphics::Point anchor = layer_->anchorPoint();
    const graphics::Point c = center();
    // Rebuilds the frame from the position, which is where the anchor point lies: with the centre
    // at 50, an anchor of 0.5 and a width of 40 the origin is 50 - 20 = 30.
    graphics::Rect f{{c.x - anchor.x * b.size.width, c.y - anchor.y * b.size.height}, b.size};
    const graphics::Rect before = f;
    resizeAxis(oldSize.width, newSize.width, f.origin.x, f.size.width, mask & FlexibleLeftMargin, mask & FlexibleWidth,
               mask & FlexibleRightMargin);
    resizeAxis(oldSize.height, newSize.height, f.origin.y, f.size.height, mask & FlexibleTopMargin,
               mask & FlexibleHeight, mask & FlexibleBottomMargin);
    // Leaves before any setter runs, so a view that keeps its place causes no layout work.
    if (f == before) return;
    if (transform().isIdentity()) {
        setFrame(f);
        return;
    }
    // Under a transform the frame is the box around the transformed view, so setFrame would
    // misread this untransformed rectangle. The size and the centre are written separately
    // instead, the centre being the anchor point of the new rectangle.
    setBounds({b.origin, f.size});
    setCenter({f.origin.x + anchor.x * f.size.width, f.origin.y + anchor.y * f.size.height});
}

void View::resizeSubviewsWithOldSize(graphics::Size oldSize) {
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->resizeWithOldSuperviewSize(oldSize);
}

// ---- Hierarchy

std::shared_ptr<Window> View::window() const {
    View* root = rootView();
    Window* window = root->asWindow();
    // The root is the window: its ownership, typed as the window.
    return window ? std::shared_ptr<Window>(root->sharedSelf<View>(), window) : nullptr;
}

View* View::rootView() const {
    const View* view = this;
    // Each ancestor is held while its own link is read. The returned pointer owns nothing and is
    // good only while someone else keeps the root alive.
    for (auto superview = superview_.lock(); superview; superview = superview->superview_.lock())
        view = superview.get();
    return const_cast<View*>(view);
}

Window* View::windowPointer() const { return rootView()->asWindow(); }

Window* View::asWindow() const { return nullptr; }

void View::addSubview(const ViewPtr& view) {
    foundation::assertMainThread();
    // For a view that is already a subview this index is one too high after it has been taken out;
    // insertSubview clamps it, which brings the view to the front.
    insertSubview(view, subviews_.size());
}

void View::insertSubviewAt(const ViewPtr& view, std::size_t index) {
    foundation::assertMainThread();
    insertSubview(view, index);
}

void View::insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling) {
    foundation::assertMainThread();
    const auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // Without the sibling among the subviews the view goes to the front; insertSubviewBelow puts
    // it at the back in that case.
    if (it == subviews_.end()) return insertSubview(view, subviews_.size());
    // Counted without `view`, which insertSubview takes out first.
    auto index = std::size_t(it - subviews_.begin()) + 1;
    const auto current = std::find(subviews_.begin(), subviews_.end(), view);
    // Example: in [a, b, c], placing a above c starts from index 3. Since a stands before c and is
    // taken out first, the index drops to 2 and the result is [b, c, a].
    if (current != subviews_.end() && current < it) --index;
    insertSubview(view, index);
}

void View::insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling) {
    foundation::assertMainThread();
    const auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return insertSubview(view, 0);
    auto index = std::size_t(it - subviews_.begin());
    const auto current = std::find(subviews_.begin(), subviews_.end(), view);
    // The same correction: in [a, b, c], placing a below c turns index 2 into 1 and gives [b, a,
    // c].
    if (current != subviews_.end() && current < it) --index;
    insertSubview(view, index);
}

void View::insertSubview(const ViewPtr& view, std::size_t index) {
    if (!view) return;
    // A view inside its own subtree would make a cycle of owners.
    if (isDescendantOfView(*view))
        throw foundation::Exception(foundation::InvalidArgumentException, "Can't add self as subview");
    const auto self = sharedSelf<View>();
    // A view that already belongs here is only reordered: no hooks run, and its constraints and
    // inherited state stay as they are.
    if (view->superview_.lock() == self) {
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
        placeLayerOf(*view, index);
        return;
    }
    // Both windows are looked up before anything moves, because a view finds its window by walking
    // up the very links that change below.
    const auto oldWindow = view->window();
    const auto newWindow = window();
    view->willMoveToSuperview(self);
    const auto oldSuperview = view->superview();
    if (oldSuperview) oldSuperview->willRemoveSubview(view);
    if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow);
    // These two steps need the view still attached: the engine is found through its old root, and
    // the constraints to be cut are held by its old ancestors.
    const bool hadLayoutEngine = view->layoutEngine(false) != nullptr;
    view->constraintsWillLeaveTree();
    if (oldSuperview) oldSuperview->removeSubviewEntry(*view);
    // Clamped only now, because the hooks above and the removal from the old superview can have
    // changed the list since the index was chosen.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    view->superview_ = self;
    placeLayerOf(*view, index);
    view->constraintsDidEnterTree(hadLayoutEngine);
    // Tint, traits and safe area are renewed before the hooks below run, so didMoveToWindow and
    // didMoveToSuperview already see the new values.
    view->updateInheritedState();
    if (oldWindow != newWindow) view->notifyDidMoveToWindow();
    view->didMoveToSuperview();
    didAddSubview(view);
    setNeedsLayout();
    view->setNeedsLayout();
}

void View::removeFromSuperview() {
    foundation::assertMainThread();
    const auto superview = superview_.lock();
    if (!superview) return;
    // The superview's list may hold the last other reference; this one keeps the view alive until
    // the hooks have run.
    const auto self = sharedSelf<View>();
    const auto oldWindow = window();
    superview->willRemoveSubview(self);
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWillMoveToWindow(nullptr);
    const bool hadLayoutEngine = layoutEngine(false) != nullptr;
    constraintsWillLeaveTree();
    superview->removeSubviewEntry(*this);
    // By now the view is the root of its own tree. If the old tree had an engine, the detached
    // subtree gets one of its own, so its inner constraints go on working.
    constraintsDidEnterTree(hadLayoutEngine);
    updateInheritedState();
    if (oldWindow) notifyDidMoveToWindow();
    didMoveToSuperview();
}

void View::removeSubviewEntry(View& view) {
    const auto it = std::find_if(subviews_.begin(), subviews_.end(),
                                 [&](const ViewPtr& subview) { return subview.get() == &view; });
    if (it == subviews_.end()) return;
    // Keeps the view alive between its erasure from the list and the last changes to its links and
    // layer.
    const ViewPtr removed = *it;
    subviews_.erase(it);
    removed->superview_.reset();
    removed->layer_->removeFromSuperlayer();
    setNeedsLayout();
}

void View::placeLayerOf(const View& view, std::size_t index) {
    // Placed relative to the next subview's layer rather than by index, because the sublayers may
    // include layers without a view. The view must already stand in subviews_ at this index.
    if (index + 1 < subviews_.size()) layer_->insertSublayerBelow(view.layer_, subviews_[index + 1]->layer_);
    else layer_->addSublayer(view.layer_);
}

void View::bringSubviewToFront(const ViewPtr& view) {
    foundation::assertMainThread();
    const auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Two orders change together here: subviews_ decides hit testing among views of equal z, the
    // sublayers decide drawing. Changing one alone would send touches to a view other than the one
    // seen in front.
    subviews_.erase(it);
    subviews_.push_back(view);
    layer_->moveSublayer(view->layer_, layer_->sublayers().size());
}

void View::sendSubviewToBack(const ViewPtr& view) {
    foundation::assertMainThread();
    const auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
    layer_->moveSublayer(view->layer_, 0);
}

void View::exchangeSubviewAt(std::size_t index1, std::size_t index2) {
    foundation::assertMainThread();
    if (index1 >= subviews_.size() || index2 >= subviews_.size() || index1 == index2) return;
    std::swap(subviews_[index1], subviews_[index2]);
    // Swap the two layers' places among the sublayers (which may hold other layers too).
    const auto& sublayers = layer_->sublayers();
    auto position = [&](const LayerPtr& layer) {
        return std::size_t(std::find(sublayers.begin(), sublayers.end(), layer) - sublayers.begin());
    };
    // Example with the sublayers [a, b, c, d] and the places 1 and 3: putting d at 1 gives [a, d,
    // b, c], then putting b at 3 gives [a, d, c, b]. Filling the lower place first leaves the
    // layers above the upper one where they were. This relies on an insertion taking the layer out
    // of its old place.
    std::size_t low = position(subviews_[index1]->layer_);
    std::size_t high = position(subviews_[index2]->layer_);
    if (low > high) std::swap(low, high);
    // Both layers are fetched before the first insertion, which can shift the positions found
    // above.
    const LayerPtr lower = sublayers[low];
    const LayerPtr upper = sublayers[high];
    layer_->insertSublayerAt(upper, low);
    layer_->insertSublayerAt(lower, high);
}

bool View::isDescendantOfView(const View& view) const {
    for (const View* current = this; current;) {
        // A view counts as its own descendant. insertSubview relies on this to refuse adding a
        // view to itself, and addConstraint to accept the container as an item.
        if (current == &view) return true;
        const auto superview = current->superview_.lock();
        current = superview.get();
    }
    return false;
}

void View::willMoveToSuperview(const ViewPtr& /*newSuperview*/) {}
void View::didMoveToSuperview() {}
void View::willMoveToWindow(const std::shared_ptr<Window>& /*newWindow*/) {}
void View::didMoveToWindow() {}
void View::didAddSubview(const ViewPtr& /*subview*/) {}
void View::willRemoveSubview(const ViewPtr& /*subview*/) {}

void View::notifyWillMoveToWindow(const std::shared_ptr<Window>& newWindow) {
    // The window is told once for the whole subtree, while the subtree still hangs in it, and only
    // when it is really being left. The hooks of the single views follow, parents before children.
    if (View* root = rootView(); root->asWindow() && root->asWindow() != newWindow.get()) root->subtreeWillLeave(*this);
    notifyWillMoveToWindowTopDown(newWindow);
}

void View::subtreeWillLeave(View& /*subtree*/) {}

void View::notifyWillMoveToWindowTopDown(const std::shared_ptr<Window>& newWindow) {
    willMoveToWindow(newWindow);
    if (const auto delegate = viewDelegate_.lock()) delegate->viewWillMoveToWindow(newWindow);
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->notifyWillMoveToWindowTopDown(newWindow);
}

void View::notifyDidMoveToWindow() {
    didMoveToWindow();
    if (const auto delegate = viewDelegate_.lock()) delegate->viewDidMoveToWindow();
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->notifyDidMoveToWindow();
}

// ---- Layout

void View::setNeedsLayout() {
    foundation::assertMainThread();
    layer_->setNeedsLayout();
}
bool View::needsLayout() const { return layer_->needsLayout(); }

void View::layoutIfNeeded() {
    foundation::assertMainThread();
    // Layout can change what layout reads (a label given new text in a
    // layoutSubviews, a stack view rebuilding its constraints): the views
    // already passed are marked again, and the pass repeats until nothing
    // is left, as far as a feedback loop allows.
    for (int pass = 0; pass < kMaximumLayoutPasses; ++pass) {
        // Constraints come first in each pass: installing one marks layout, and the check below
        // has to see that mark.
        updateConstraintsIfNeeded();
        if (!needsLayout() && !layer_->needsLayoutBelow()) return;
        layer_->layoutIfNeeded();
    }
}
void View::layoutSubviews() {}

graphics::Size View::sizeThatFits(graphics::Size /*size*/) const { return bounds().size; }

void View::sizeToFit() {
    foundation::assertMainThread();
    graphics::Rect f = frame();
    f.size = sizeThatFits(bounds().size);
    setFrame(f);
}

graphics::Size View::intrinsicContentSize() const { return {NoIntrinsicMetric, NoIntrinsicMetric}; }

void View::invalidateIntrinsicContentSize() {
    foundation::assertMainThread();
    // Two receivers may care: the engine, which uses the size in its solution, and the superview,
    // which may arrange its subviews by their sizes without constraints.
    layoutEngineInputDidChange();
    if (const auto superview = superview_.lock()) superview->subviewIntrinsicContentSizeDidChange(*this);
}

void View::subviewIntrinsicContentSizeDidChange(View& /*subview*/) {}

// ---- Constraints

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    foundation::assertMainThread();
    if (translates == translatesAutoresizingMaskIntoConstraints_) return;
    translatesAutoresizingMaskIntoConstraints_ = translates;
    // A view that leaves frame-based layout needs an engine even without constraints (its intrinsic size).
    layoutEngine(!translates);
    layoutEngineInputDidChange();
}

void View::addConstraint(const LayoutConstraintPtr& constraint) {
    foundation::assertMainThread();
    if (!constraint || constraint->container_ == this) return;
    // The checks come before any change, so a constraint that is refused stays active where it
    // was. A missing second item is allowed, a missing first item is not.
    for (const auto& item : {constraint->firstItem(), constraint->secondItem()}) {
        View* view = item ? item->layoutItemView() : nullptr;
        if (item && (!view || !view->isDescendantOfView(*this)))
            throw foundation::Exception(foundation::InvalidArgumentException,
                                        "The view hierarchy is not prepared for the constraint " +
                                            constraint->description() +
                                            ": its items must be the view it is added to or its descendants.");
    }
    if (!constraint->firstItem())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Constraint " + constraint->description() + " has lost its first item.");
    // Takes the constraint out of its earlier container, if it has one, so that it is never listed
    // in two views.
    constraint->setActive(false);
    installConstraint(*constraint, constraint);
}

void View::addConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& constraint : constraints) addConstraint(constraint);
}

void View::removeConstraint(const LayoutConstraintPtr& constraint) {
    foundation::assertMainThread();
    if (constraint && constraint->container_ == this) uninstallConstraint(*constraint);
}

void View::removeConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& constraint : constraints) removeConstraint(constraint);
}

const std::vector<LayoutConstraintPtr>& View::constraints() const {
    compactConstraints();
    return constraints_;
}

void View::installConstraint(LayoutConstraint& constraint, const LayoutConstraintPtr& shared) {
    // The constraint remembers its slot, which lets uninstallConstraint find it without a search.
    constraint.containerIndex_ = constraints_.size();
    constraints_.push_back(shared);
    constraint.container_ = this;
    constraint.registerWithItems();
    // The first constraint installed anywhere in a tree creates the engine at the root.
    layoutEngine(true)->constraintActivationDidChange(shared);
    setNeedsLayout();
}

void View::uninstallConstraint(LayoutConstraint& constraint) {
    if (constraint.container_ != this) return;
    // The list may hold the last reference.
    const LayoutConstraintPtr kept = std::move(constraints_[constraint.containerIndex_]);
    ++constraintGaps_;
    constraint.container_ = nullptr;
    constraint.unregisterFromItems();
    // Compacts once more than half the slots are gaps: of 10 slots, the fifth gap leaves the list
    // alone and the sixth shrinks it to 4. Removing many constraints thus doesn't renumber the
    // list each time.
    if (constraintGaps_ * 2 > constraints_.size()) compactConstraints();
    if (auto* engine = layoutEngine(false)) engine->constraintActivationDidChange(kept);
    setNeedsLayout();
}

void View::compactConstraints() const {
    if (constraintGaps_ == 0) return;
    // Closes the gaps and renumbers the rest; with an old index a later uninstall would empty the
    // slot of another constraint. constraints() calls this first so that its callers meet no null
    // entries.
    std::erase(constraints_, nullptr);
    constraintGaps_ = 0;
    for (std::size_t index = 0; index < constraints_.size(); ++index) constraints_[index]->containerIndex_ = index;
}

View* View::layoutRoot() {
    View* view = this;
    while (const auto superview = view->superview_.lock()) view = superview.get();
    return view;
}

LayoutEngine* View::layoutEngine(bool create) {
    View* root = layoutRoot();
    // The engine hangs on the root of the tree, whether or not that root is a window. Without
    // create the result may be null, which callers have to check.
    if (!root->layoutEngine_ && create) root->layoutEngine_ = std::make_unique<LayoutEngine>(*root);
    return root->layoutEngine_.get();
}

void View::layoutEngineInputDidChange() {
    if (auto* engine = layoutEngine(false)) {
        engine->viewDidChange(*this);
        setNeedsLayout();
    }
}

void View::layoutEngineTreeDidChange() {
    if (auto* engine = layoutEngine(false)) {
        // Marks the whole tree for a new reading, where layoutEngineInputDidChange reports a
        // single view. Needed when guides come or go, or when the layout direction turns.
        engine->setNeedsSync();
        setNeedsLayout();
    }
}

void View::constraintsWillLeaveTree() {
    auto* engine = layoutEngine(false);
    if (!engine) return;
    engine->setNeedsSync();
    // A root has no ancestors, so no constraint can be held above it.
    if (!superview_.lock()) return;
    // The platform drops the constraints that would reach across the cut:
    // those held above this view that name an item of its subtree, found
    // through the items rather than by searching every holder above.
    std::vector<LayoutConstraintPtr> crossing;
    collectConstraintsHeldAbove(*this, crossing);
    // Deactivated only after the search is complete, because uninstalling a constraint also takes
    // it out of the item lists that the search walks.
    LayoutConstraint::deactivateConstraints(crossing);
}

void View::collectConstraintsHeldAbove(const View& top, std::vector<LayoutConstraintPtr>& crossing) const {
    auto collect = [&](const LayoutItem* item) {
        if (!item) return;
        // A constraint crosses the cut when its container lies outside the subtree of top. Those
        // held inside the subtree move along with it and stay active.
        for (LayoutConstraint* constraint : item->activeConstraints_)
            if (constraint->container_ && !constraint->container_->isDescendantOfView(top))
                crossing.push_back(constraint->sharedSelf<LayoutConstraint>());
    };
    collect(this);
    for (const auto* guide : {safeAreaLayoutGuide_.get(), layoutMarginsGuide_.get(), readableContentGuide_.get()})
        collect(guide);
    for (const auto& guide : layoutGuides_) collect(guide.get());
    for (const auto& subview : subviews_) subview->collectConstraintsHeldAbove(top, crossing);
}

void View::constraintsDidEnterTree(bool hadEngine) {
    // Only a tree's root keeps an engine.
    if (superview_.lock()) layoutEngine_.reset();
    // A mark made before the view joined must reach the new ancestors, or their pass never calls down to it.
    if (needsUpdateConstraints_ || subtreeNeedsUpdateConstraints_) markAncestorsForConstraintUpdate();
    // If the subtree had an engine before the move, the new root is given one when it has none;
    // otherwise only an existing engine is used. Either way it reads the tree again, since views
    // have joined or left it.
    if (auto* engine = layoutEngine(hadEngine)) {
        engine->setNeedsSync();
        setNeedsLayout();
    }
}

LayoutPriority View::contentHuggingPriorityForAxis(LayoutConstraintAxis axis) const {
    return huggingPriority_[static_cast<int>(axis)];
}

void View::setContentHuggingPriority(LayoutPriority priority, LayoutConstraintAxis axis) {
    foundation::assertMainThread();
    auto& held = huggingPriority_[static_cast<int>(axis)];
    // An equal value returns early, sparing the engine a needless change.
    if (held == priority) return;
    held = priority;
    layoutEngineInputDidChange();
}

LayoutPriority View::contentCompressionResistancePriorityForAxis(LayoutConstraintAxis axis) const {
    return compressionResistancePriority_[static_cast<int>(axis)];
}

void View::setContentCompressionResistancePriority(LayoutPriority priority, LayoutConstraintAxis axis) {
    foundation::assertMainThread();
    auto& held = compressionResistancePriority_[static_cast<int>(axis)];
    if (held == priority) return;
    held = priority;
    layoutEngineInputDidChange();
}

const LayoutGuidePtr& View::systemGuide(LayoutGuidePtr& guide, const char* identifier) {
    // Made on first use, so the three guide members stay null in views that never ask for them;
    // code that walks them has to allow for that. They are kept apart from layoutGuides_.
    if (!guide) {
        guide = std::make_shared<LayoutGuide>();
        guide->owningView_ = this;
        guide->identifier_ = identifier;
    }
    return guide;
}

const LayoutGuidePtr& View::safeAreaLayoutGuide() {
    return systemGuide(safeAreaLayoutGuide_, "UIViewSafeAreaLayoutGuide");
}
const LayoutGuidePtr& View::layoutMarginsGuide() {
    return systemGuide(layoutMarginsGuide_, "UIViewLayoutMarginsGuide");
}
const LayoutGuidePtr& View::readableContentGuide() {
    return systemGuide(readableContentGuide_, "UIViewReadableContentGuide");
}

void View::addLayoutGuide(const LayoutGuidePtr& guide) {
    foundation::assertMainThread();
    if (!guide || guide->owningView_ == this) return;
    // A guide belongs to one view at a time. Removing it from the earlier owner also deactivates
    // the constraints that name it.
    if (View* previous = guide->owningView_) previous->removeLayoutGuide(guide);
    layoutGuides_.push_back(guide);
    guide->owningView_ = this;
    layoutEngineTreeDidChange();
}

void View::removeLayoutGuide(const LayoutGuidePtr& guide) {
    foundation::assertMainThread();
    // From the back: the guides added last (a stack view's) go first.
    const auto entry = std::find(layoutGuides_.rbegin(), layoutGuides_.rend(), guide);
    if (entry == layoutGuides_.rend()) return;
    // Collected into a separate list first, because deactivating a constraint changes the guide's
    // own list.
    std::vector<LayoutConstraintPtr> involving;
    for (LayoutConstraint* constraint : guide->activeConstraints_)
        involving.push_back(constraint->sharedSelf<LayoutConstraint>());
    LayoutConstraint::deactivateConstraints(involving);
    // The base of a reverse iterator points one past its element, so it is advanced once before
    // converting: for the middle guide of three, next(entry).base() is the forward iterator to
    // that same guide.
    layoutGuides_.erase(std::next(entry).base());
    guide->owningView_ = nullptr;
    layoutEngineTreeDidChange();
}

void View::setNeedsUpdateConstraints() {
    foundation::assertMainThread();
    needsUpdateConstraints_ = true;
    markAncestorsForConstraintUpdate();
}

void View::markAncestorsForConstraintUpdate() {
    // Stops at the first ancestor already marked, since the ones above it were marked along with
    // it. constraintsDidEnterTree keeps this rule when a marked subtree joins a new tree.
    for (auto view = superview_.lock(); view && !view->subtreeNeedsUpdateConstraints_; view = view->superview_.lock())
        view->subtreeNeedsUpdateConstraints_ = true;
}

void View::updateConstraintsIfNeeded() {
    foundation::assertMainThread();
    if (needsUpdateConstraints_ || subtreeNeedsUpdateConstraints_) updateConstraintsInSubtree();
}

void View::updateConstraintsInSubtree() {
    // Subviews first: a view's constraints may rest on those of its subviews.
    subtreeNeedsUpdateConstraints_ = false;
    const auto subviews = subviews_;
    // Each subview checks its own marks, so the walk goes only into branches where something is
    // waiting.
    for (const auto& subview : subviews) subview->updateConstraintsIfNeeded();
    if (!needsUpdateConstraints_) return;
    // Cleared before the call, so a request made inside updateConstraints survives and is met by
    // the next pass.
    needsUpdateConstraints_ = false;
    updateConstraints();
}

void View::updateConstraints() {}

graphics::Size View::systemLayoutSizeFittingSize(graphics::Size targetSize) {
    foundation::assertMainThread();
    // Both axes use the fitting level; the overload below lets the caller choose the priority for
    // each axis.
    return systemLayoutSizeFittingSize(targetSize, LayoutPriorityFittingSizeLevel, LayoutPriorityFittingSizeLevel);
}

graphics::Size View::systemLayoutSizeFittingSize(graphics::Size targetSize, LayoutPriority horizontalFittingPriority,
                                                 LayoutPriority verticalFittingPriority) {
    foundation::assertMainThread();
    // Views that make their constraints in updateConstraints (a stack view) make them first.
    updateConstraintsIfNeeded();
    return LayoutEngine::fittingSize(*this, targetSize, horizontalFittingPriority, verticalFittingPriority);
}

// Without text to measure, both baselines fall on the bottom edge: the full height from the top,
// and 0 from the bottom.
double View::firstBaselineOffsetFromTop() const { return bounds().height(); }
double View::lastBaselineOffsetFromBottom() const { return 0; }
ViewPtr View::viewForFirstBaselineLayout() { return sharedSelf<View>(); }
ViewPtr View::viewForLastBaselineLayout() { return sharedSelf<View>(); }

LayoutItemPtr View::layoutItem() {
    // Normally the item shares ownership of the view. During construction no owner exists yet, and
    // the token stands in for it.
    if (const auto self = weak_from_this().lock()) return std::static_pointer_cast<View>(self);
    // Inside a constructor: a pointer that lives as long as the view.
    return LayoutItemPtr(layerDelegateToken_, static_cast<LayoutItem*>(this));
}

LayoutXAxisAnchorPtr View::leadingAnchor() {
    // An anchor is just the item and an attribute, made anew on each call, so two calls return
    // different objects for the same edge.
    return std::make_shared<LayoutXAxisAnchor>(layoutItem(), LayoutAttribute::Leading);
}
LayoutXAxisAnchorPtr View::trailingAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(layoutItem(), LayoutAttribute::Trailing);
}
LayoutXAxisAnchorPtr View::leftAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(layoutItem(), LayoutAttribute::Left);
}
LayoutXAxisAnchorPtr View::rightAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(layoutItem(), LayoutAttribute::Right);
}
LayoutYAxisAnchorPtr View::topAnchor() {
    return std::make_shared<LayoutYAxisAnchor>(layoutItem(), LayoutAttribute::Top);
}
LayoutYAxisAnchorPtr View::bottomAnchor() {
    return std::make_shared<LayoutYAxisAnchor>(layoutItem(), LayoutAttribute::Bottom);
}
LayoutDimensionPtr View::widthAnchor() {
    return std::make_shared<LayoutDimension>(layoutItem(), LayoutAttribute::Width);
}
LayoutDimensionPtr View::heightAnchor() {
    return std::make_shared<LayoutDimension>(layoutItem(), LayoutAttribute::Height);
}
LayoutXAxisAnchorPtr View::centerXAnchor() {
    return std::make_shared<LayoutXAxisAnchor>(layoutItem(), LayoutAttribute::CenterX);
}
LayoutYAxisAnchorPtr View::centerYAnchor() {
    return std::make_shared<LayoutYAxisAnchor>(layoutItem(), LayoutAttribute::CenterY);
}
LayoutYAxisAnchorPtr View::firstBaselineAnchor() {
    return std::make_shared<LayoutYAxisAnchor>(layoutItem(), LayoutAttribute::FirstBaseline);
}
LayoutYAxisAnchorPtr View::lastBaselineAnchor() {
    return std::make_shared<LayoutYAxisAnchor>(layoutItem(), LayoutAttribute::LastBaseline);
}

std::string View::layoutItemDescription() const {
    std::ostringstream text;
    text << foundation::bareClassName(typeid(*this)) << ":" << static_cast<const void*>(this);
    return text.str();
}

// ---- Drawing

void View::setNeedsDisplay() {
    foundation::assertMainThread();
    layer_->setNeedsDisplay();
}

void View::setNeedsDisplayInRect(const graphics::Rect& /*rect*/) {
    foundation::assertMainThread();
    // The rectangle is not used: the whole layer is marked.
    layer_->setNeedsDisplay();
}

void View::drawRect(const graphics::Rect& /*rect*/) {}

// ---- Hit testing

bool View::pointInside(graphics::Point point, const Event* /*event*/) const { return bounds().containsPoint(point); }

ViewPtr View::hitTest(graphics::Point point, const Event* event) {
    // Any of these conditions shuts out the whole subtree, so a subview reaching outside its
    // superview's bounds gets no touches there. The alpha limit itself still counts as visible:
    // 0.01 can be hit, 0.009 can't.
    if (isHidden() || alpha() < 0.01 || !userInteractionEnabled_ || !pointInside(point, event)) return nullptr;
    if (const auto engine = Layer::animationEngine(); engine && engine->ignoresInteraction(*layer_)) return nullptr;
    // Front to back: higher z first, then later subviews first.
    std::vector<ViewPtr> order(subviews_.rbegin(), subviews_.rend());
    // The sort must be stable to keep the reversed order among equal z positions: [a, b, c] with z
    // 0, 5, 0 is visited as b, c, a.
    std::stable_sort(order.begin(), order.end(), [](const ViewPtr& a, const ViewPtr& b) {
        return a->layer_->zPosition() > b->layer_->zPosition();
    });
    // The point is converted into each subview's own coordinates, and the first hit ends the
    // search. The view returns itself only when none of its subviews takes the point.
    for (const auto& subview : order)
        if (auto hit = subview->hitTest(subview->layer_->convertPointFromSuperlayer(point), event)) return hit;
    return sharedSelf<View>();
}

// ---- Gesture recognizers

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    foundation::assertMainThread();
    if (!recognizer || recognizer->view_ == this) return;
    // A recognizer serves one view at a time, so the earlier view gives it up before it is listed
    // here.
    if (View* previous = recognizer->view_) previous->removeGestureRecognizer(recognizer);
    gestureRecognizers_.push_back(recognizer);
    recognizer->attachToView(this);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    foundation::assertMainThread();
    const auto entry = std::ranges::find(gestureRecognizers_, recognizer);
    if (entry == gestureRecognizers_.end()) return;
    // Taken off the list before it is told, so the list no longer names it while it detaches.
    gestureRecognizers_.erase(entry);
    recognizer->detachFromView();
}

// ---- Coordinates

graphics::Point View::convertPointToView(graphics::Point point, const View* view) const {
    return layer_->convertPointToLayer(point, view ? view->layer_.get() : nullptr);
}

graphics::Point View::convertPointFromView(graphics::Point point, const View* view) const {
    return layer_->convertPointFromLayer(point, view ? view->layer_.get() : nullptr);
}

graphics::Rect View::convertRectToView(const graphics::Rect& rect, const View* view) const {
    return layer_->convertRectToLayer(rect, view ? view->layer_.get() : nullptr);
}

graphics::Rect View::convertRectFromView(const graphics::Rect& rect, const View* view) const {
    return layer_->convertRectFromLayer(rect, view ? view->layer_.get() : nullptr);
}

// ---- Safe area and margins

graphics::EdgeInsets View::safeAreaInsets() const { return safeAreaInsets_; }

// A value here makes the view the source of the insets for its subtree; without one they are
// derived from the superview.
std::optional<graphics::EdgeInsets> View::rootSafeAreaInsets() const { return std::nullopt; }

void View::safeAreaInsetsDidChange() {}

graphics::EdgeInsets View::safeAreaInsetsForSubviews() const { return safeAreaInsets_; }

void View::subviewsSafeAreaInsetsMayHaveChanged() {
    // Reached also when this view's own insets are unchanged, since a subview's share depends on
    // its place within the bounds.
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->updateSafeAreaInsets();
}

graphics::EdgeInsets View::computeSafeAreaInsets() const {
    if (const auto insets = rootSafeAreaInsets()) return *insets;
    const auto superview = superview_.lock();
    if (!superview || !windowPointer()) return {};
    const graphics::EdgeInsets outer = superview->safeAreaInsetsForSubviews();
    // Below a view clear of the unsafe margins, every view is clear of them.
    if (outer == graphics::EdgeInsets{}) return {};
    const graphics::Rect b = superview->bounds();
    // Example for the vertical axis: a superview 800 high with insets of 44 and 34 has a safe
    // range from 44 to 766. A subview from 20 to 120 sees it as 24 to 746 in its own coordinates,
    // so its top inset is 24 and its bottom inset 100 - 746, clamped to 0.
    const graphics::Rect outerSafe{b.minX() + outer.left, b.minY() + outer.top,
                                   std::max(0.0, b.width() - outer.left - outer.right),
                                   std::max(0.0, b.height() - outer.top - outer.bottom)};
    const graphics::Rect safe = convertRectFromView(outerSafe, superview.get());
    const graphics::Rect own = bounds();
    // Keeps an inset between zero and the view's own length: a view lying wholly in the unsafe
    // margin is inset by its full size and no more. The inner maximum keeps the upper limit from
    // falling below the lower one, which std::clamp requires.
    auto clamp = [](double value, double limit) { return std::clamp(value, 0.0, std::max(0.0, limit)); };
    return {clamp(safe.minY() - own.minY(), own.height()), clamp(safe.minX() - own.minX(), own.width()),
            clamp(own.maxY() - safe.maxY(), own.height()), clamp(own.maxX() - safe.maxX(), own.width())};
}

void View::updateSafeAreaInsets() {
    graphics::EdgeInsets next = computeSafeAreaInsets();
    // The delegate's additional insets count only inside a window and are added after the
    // clamping, so the sum may exceed what the position alone gives.
    if (const auto delegate = viewDelegate_.lock(); delegate && windowPointer()) {
        const graphics::EdgeInsets extra = delegate->additionalSafeAreaInsets();
        next = {next.top + extra.top, next.left + extra.left, next.bottom + extra.bottom, next.right + extra.right};
    }
    const bool changed = !(next == safeAreaInsets_);
    if (changed) {
        // Stored before the hooks run, so they read the new insets through safeAreaInsets.
        safeAreaInsets_ = next;
        setNeedsLayout();
        layoutEngineInputDidChange();
        safeAreaInsetsDidChange();
        if (const auto delegate = viewDelegate_.lock()) delegate->viewSafeAreaInsetsDidChange();
        if (insetsLayoutMarginsFromSafeArea_) layoutMarginsDidChange();
    }
    // Insets that were zero and stay zero have nothing to pass down. Unchanged insets other than
    // zero still go on, because the bounds they are measured in may have changed and with them the
    // overlap of each subview.
    if (!changed && next == graphics::EdgeInsets{}) return;
    subviewsSafeAreaInsetsMayHaveChanged();
}

void View::setLayoutMargins(const graphics::EdgeInsets& margins) {
    foundation::assertMainThread();
    if (margins == layoutMargins_) return;
    layoutMargins_ = margins;
    setNeedsLayout();
    layoutEngineInputDidChange();
    layoutMarginsDidChange();
}

void View::setInsetsLayoutMarginsFromSafeArea(bool insets) {
    foundation::assertMainThread();
    if (insets == insetsLayoutMarginsFromSafeArea_) return;
    insetsLayoutMarginsFromSafeArea_ = insets;
    // With a zero safe area the effective margins are the same either way, so no layout is asked
    // for.
    if (safeAreaInsets_ == graphics::EdgeInsets{}) return;
    setNeedsLayout();
    layoutEngineInputDidChange();
    layoutMarginsDidChange();
}

graphics::EdgeInsets View::effectiveLayoutMargins() const {
    if (!insetsLayoutMarginsFromSafeArea_) return layoutMargins_;
    const graphics::EdgeInsets& s = safeAreaInsets_;
    // With a top margin of 8 and a safe area of 44 the effective margin is 52; with the switch off
    // it stays 8.
    return {layoutMargins_.top + s.top, layoutMargins_.left + s.left, layoutMargins_.bottom + s.bottom,
            layoutMargins_.right + s.right};
}

void View::layoutMarginsDidChange() {}

// ---- Traits

TraitCollection View::traitCollection() const { return traitCollection_; }

std::optional<TraitCollection> View::rootTraitCollection() const { return std::nullopt; }

void View::traitCollectionDidChange(const TraitCollection& /*previous*/) {}

void View::updateTraitCollection() {
    TraitCollection next;
    // A root's own traits come first, then the superview's; a view with neither falls back to
    // unspecified values, as happens when it is taken out of its tree.
    if (const auto traits = rootTraitCollection()) next = *traits;
    else if (const auto superview = superview_.lock()) next = superview->traitCollection_;
    if (next == traitCollection_) return;
    const TraitCollection previous = traitCollection_;
    traitCollection_ = next;
    // The new traits are already stored when the hooks run, so the old ones are passed along for
    // comparison.
    traitCollectionDidChange(previous);
    if (const auto delegate = viewDelegate_.lock()) delegate->viewTraitCollectionDidChange(previous);
    const auto subviews = subviews_;
    for (const auto& subview : subviews) subview->updateTraitCollection();
}

void View::updateInheritedState() {
    // Each of these walks down the subtree by itself and stops where nothing changes. They must
    // run after the superview link is set or cleared, because they read from it.
    updateTintColor();
    updateTraitCollection();
    updateSafeAreaInsets();
}

// ---- Responder chain

std::shared_ptr<Responder> View::nextResponder() const {
    // With a delegate, its responder takes the superview's place as the next link, and its answer
    // is returned even when it is null.
    if (const auto delegate = viewDelegate_.lock()) return delegate->viewDelegateResponder();
    return superview_.lock();
}

Window* View::responderWindow() const { return windowPointer(); }

// ---- Layer delegate

void View::drawLayer(Layer& layer, graphics::Context& context) {
    // The layout and render callbacks make the same test: a view acts for its own backing layer
    // and leaves any other layer alone.
    if (&layer != layer_.get()) return;
    // Makes the context current, since drawRect gets only a rectangle and its overrides have to
    // find the context on the stack.
    CurrentContextScope scope(context);
    drawRect(layer.delegateDrawingRect(context));
}

void View::layoutSublayersOfLayer(Layer& layer) {
    if (&layer != layer_.get()) return;
    // Layout may remove this view from the tree that owns it.
    const auto self = sharedSelf<View>();
    // Held for the whole pass, so the will and did calls go to the same object even if the view's
    // delegate changes in between.
    const auto delegate = viewDelegate_.lock();
    if (delegate) delegate->viewWillLayoutSubviews();
    // The engine's frames are applied before layoutSubviews, so an override can read the solved
    // frames and adjust them.
    applyLayoutFromEngine();
    layoutSubviews();
    if (delegate) delegate->viewDidLayoutSubviews();
}

void View::applyLayoutFromEngine() {
    if (auto* engine = layoutEngine(false)) engine->updateLayout();
}

std::optional<ActionPtr> View::actionForLayer(Layer& layer, const std::string& key) {
    // Always an answer: a view's own layer never falls back to implicit actions.
    if (constructing_) return ActionPtr();
    const auto engine = Layer::animationEngine();
    // A null action is an answer too and means that nothing animates, unlike an empty optional,
    // which would leave the question open.
    return engine ? engine->actionForView(*this, layer, key) : ActionPtr();
}

void View::layerWillRender(Layer& layer) {
    if (&layer != layer_.get()) return;
    // The root is told before the layout, so changes it makes to the tree are laid out in this
    // same render.
    rootView()->rootWillRender();
    layoutIfNeeded();
}

void View::rootWillRender() {}

std::string View::description() const {
    std::ostringstream text;
    text << "<View: " << static_cast<const void*>(this) << "; frame = " << frame().description();
    if (isHidden()) text << "; hidden = YES";
    text << ">";
    return text.str();
}

} // namespace ui
