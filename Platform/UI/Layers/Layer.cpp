/*
 * Keeps a tree of layers with their properties, geometry, drawn bitmaps, layout marks and
 * animations. A layer owns its sublayers and refers weakly to its superlayer; insertions and
 * removals go through shared helpers that keep both links in step. Layout and display are put off:
 * changes set marks, and layoutIfNeeded and displayIfNeeded later do the work and clear them.
 * Properties can also be reached by key path, and a changed one may run an action from the
 * delegate or the animation engine. One counter shared by all layers tells a renderer whether
 * anything changed.
 */
#include "Platform/UI/Layers/Layer.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layers/KeyPath.h"
#include "Platform/UI/Layers/LayerDelegate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace ui {

namespace {

// Stops at the first pixel that is not zero, so a scan is long only for images that are clear or
// nearly so.
bool isClear(const graphics::Image& image) {
    const auto& pixels = image.pixels();
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t pixel) { return pixel == 0; });
}

// The extremes start inverted, at plus and minus infinity, so the first corner sets all four. A
// 100 by 50 rectangle turned a quarter about its origin has corners (0, 0), (0, 100), (-50, 0) and
// (-50, 100), which gives {-50, 0, 50, 100}.
graphics::Rect boundingBox(const std::array<graphics::Point, 4>& corners) {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const auto& p : corners) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// The anchor point of `bounds` in their own coordinates.
graphics::Point anchorIn(const graphics::Rect& bounds, graphics::Point anchorPoint) {
    // Bounds {10, 20, 100, 50} with an anchor point of (0.5, 0.5) give (60, 45).
    return {bounds.origin.x + anchorPoint.x * bounds.size.width, bounds.origin.y + anchorPoint.y * bounds.size.height};
}

// A point of a layer's bounds in its superlayer, the layer's anchor (in
// its bounds) at `position` there, turned about it by `transform`.
graphics::Point toSuperlayer(graphics::Point point, graphics::Point anchor, graphics::Point position,
                             const Transform3D& transform) {
    // The anchor is moved to zero before the transform and to `position` after it; without the
    // first step a rotation would turn about the origin of the bounds' coordinates instead of the
    // anchor.
    const graphics::Point moved = transform.apply({point.x - anchor.x, point.y - anchor.y});
    return {moved.x + position.x, moved.y + position.y};
}

// Maps the four corners and takes the box around them, since a turned rectangle is no longer
// upright. Going there and back can therefore grow it: a square of side 100 turned by 45° gets a
// box about 141 wide, and turning that box back gives 200. A null rectangle is returned unmapped.
graphics::Rect convertRect(const graphics::Rect& rect, const std::function<graphics::Point(graphics::Point)>& map) {
    if (rect.isNull()) return rect;
    const graphics::Rect r = rect.standardized();
    return boundingBox(
        {map({r.minX(), r.minY()}), map({r.maxX(), r.minY()}), map({r.minX(), r.maxY()}), map({r.maxX(), r.maxY()})});
}

} // namespace

Layer::Layer() = default;

Layer::~Layer() = default;

// Members not listed here take their defaults, so a copy starts without sublayers, superlayer or
// animations. The drawn bitmap and the mask are shared with the original through their pointers.
Layer::Layer(const Layer& other)
    : Object(other), properties_(other.properties_), delegate_(other.delegate_), drawnContents_(other.drawnContents_) {}

LayerPtr Layer::copyLayer() const { return LayerPtr(new Layer(*this)); }

// ---- Geometry

void Layer::setPosition(graphics::Point position) { changeValue("position", properties_.position, position); }

void Layer::setZPosition(double zPosition) { changeValue("zPosition", properties_.zPosition, zPosition); }

void Layer::setAnchorPoint(graphics::Point anchorPoint) {
    changeValue("anchorPoint", properties_.anchorPoint, anchorPoint);
}

void Layer::setBounds(const graphics::Rect& bounds) {
    // Read before the change; afterwards the old size is gone and the comparison below would find
    // no difference.
    const graphics::Size oldSize = properties_.bounds.size;
    changeValue("bounds", properties_.bounds, bounds);
    // A change of origin alone, as in scrolling from {0, 0, 100, 50} to {0, 20, 100, 50}, moves
    // what is seen but asks for neither layout nor a new drawing.
    if (bounds.size == oldSize) return;
    setNeedsLayout();
    if (properties_.needsDisplayOnBoundsChange) setNeedsDisplay();
}

void Layer::setTransform(const Transform3D& transform) { changeValue("transform", properties_.transform, transform); }

void Layer::setAffineTransform(const graphics::AffineTransform& transform) {
    setTransform(Transform3D::makeAffineTransform(transform));
}

graphics::Point Layer::anchorInBounds() const { return anchorIn(properties_.bounds, properties_.anchorPoint); }

// The frame is worked out from bounds, anchor point, position and transform at each call and not
// stored, so it cannot fall out of step with them.
graphics::Rect Layer::frame() const {
    return frameFor(properties_.bounds, properties_.anchorPoint, properties_.position, properties_.transform);
}

// A layer laid out without perspective (every layer but one turned in
// depth) has its corners worked out here rather than one call at a time: a
// layout pass asks for the frames of thousands of layers.
graphics::Rect Layer::frameFor(const graphics::Rect& bounds, graphics::Point anchorPoint, graphics::Point position,
                               const Transform3D& transform) {
    if (bounds.isNull()) return bounds;
    const graphics::Point anchor = anchorIn(bounds, anchorPoint);
    const double left = bounds.origin.x, right = left + bounds.size.width;
    const double top = bounds.origin.y, bottom = top + bounds.size.height;
    // The points lie at depth zero, so the perspective divisor is x·m14 + y·m24 + m44. These three
    // values make it 1 for every corner, and the division can be left out.
    const bool flat = transform.m14 == 0 && transform.m24 == 0 && transform.m44 == 1;
    std::array<graphics::Point, 4> corners{{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
    for (graphics::Point& corner : corners) {
        const graphics::Point p{corner.x - anchor.x, corner.y - anchor.y};
        const graphics::Point moved = flat ? graphics::Point{p.x * transform.m11 + p.y * transform.m21 + transform.m41,
                                                             p.x * transform.m12 + p.y * transform.m22 + transform.m42}
                                           : transform.apply(p);
        corner = {moved.x + position.x, moved.y + position.y};
    }
    return boundingBox(corners);
}

// Sets position and bounds size and leaves the bounds origin and the transform alone. With the
// anchor point at (0.5, 0.5), {10, 20, 100, 50} gives position (60, 45) and size 100 by 50.
// frame() returns the same rectangle only while the transform does not alter the box: under a
// scale of 2 it is 200 wide.
void Layer::setFrame(const graphics::Rect& frame) {
    const graphics::Rect f = frame.standardized();
    setPosition({f.origin.x + properties_.anchorPoint.x * f.size.width,
                 f.origin.y + properties_.anchorPoint.y * f.size.height});
    setBounds({properties_.bounds.origin, f.size});
}

// ---- Appearance

void Layer::setOpacity(double opacity) { changeValue("opacity", properties_.opacity, opacity); }
void Layer::setHidden(bool hidden) { changeValue("hidden", properties_.hidden, hidden); }
void Layer::setMasksToBounds(bool masks) { changeValue("masksToBounds", properties_.masksToBounds, masks); }
void Layer::setCornerRadius(double radius) { changeValue("cornerRadius", properties_.cornerRadius, radius); }
// Written without changeValue because this property has no key: no action runs for it. The change
// must then be counted here, or a compositor could take its frame for current.
void Layer::setMaskedCorners(unsigned corners) {
    properties_.maskedCorners = corners;
    noteChange();
}
void Layer::setBorderWidth(double width) { changeValue("borderWidth", properties_.borderWidth, width); }
void Layer::setBorderColor(const graphics::Color& color) { changeValue("borderColor", properties_.borderColor, color); }

void Layer::setBackgroundColor(std::optional<graphics::Color> color) {
    changeValue("backgroundColor", properties_.backgroundColor, color);
}

void Layer::setShadowColor(const graphics::Color& color) { changeValue("shadowColor", properties_.shadowColor, color); }
void Layer::setShadowOpacity(double opacity) { changeValue("shadowOpacity", properties_.shadowOpacity, opacity); }
void Layer::setShadowOffset(graphics::Size offset) { changeValue("shadowOffset", properties_.shadowOffset, offset); }
void Layer::setShadowRadius(double radius) { changeValue("shadowRadius", properties_.shadowRadius, radius); }

void Layer::setShadowPath(std::optional<graphics::Path> path) {
    changeValue("shadowPath", properties_.shadowPath, std::move(path));
}

void Layer::setContents(graphics::ImagePtr contents) {
    // Remembers whether the image was set while the delegate was displaying the layer.
    // releaseDisplayedContents may drop such an image, since displaying again can bring it back,
    // but keeps one set at any other time.
    contentsDisplayed_ = displaying_;
    changeValue("contents", properties_.contents, std::move(contents));
}

void Layer::setMask(LayerPtr mask) {
    foundation::assertMainThread();
    // A layer used as a mask leaves the tree it was in. It is owned by the properties from here on
    // and gets no superlayer.
    if (mask) mask->removeFromSuperlayer();
    properties_.mask = std::move(mask);
    noteChange();
}

// ---- Tree

void Layer::setSublayers(std::vector<LayerPtr> sublayers) {
    foundation::assertMainThread();
    // The old links are cut before the new layers go in, so a layer in both lists is no longer
    // anyone's sublayer when addSublayer reaches it. A layer listed twice ends at its last place:
    // a, b, a becomes b, a.
    for (const auto& layer : sublayers_) layer->superlayer_.reset();
    sublayers_.clear();
    for (const auto& layer : sublayers) addSublayer(layer);
}

void Layer::addSublayer(const LayerPtr& layer) {
    foundation::assertMainThread();
    // Must come before the size is read, because it may take the layer out of this very list.
    // Adding a to [a, b, c] first leaves [b, c], so the index is 2 and the result [b, c, a]; an
    // index of 3 would lie past the end.
    prepareToInsert(layer);
    attachSublayer(layer, sublayers_.size());
}

void Layer::insertSublayerAt(const LayerPtr& layer, std::size_t index) {
    foundation::assertMainThread();
    prepareToInsert(layer);
    // The index counts places after the layer has left its old one: a inserted at 1 in [a, b, c]
    // gives [b, a, c]. A larger index means the front.
    attachSublayer(layer, std::min(index, sublayers_.size()));
}

void Layer::insertSublayerAbove(const LayerPtr& layer, const LayerPtr& sibling) {
    foundation::assertMainThread();
    prepareToInsert(layer);
    // Searched after prepareToInsert, whose removal can shift the list and invalidate iterators. A
    // sibling that is not found, which includes the layer itself once removed, puts the layer in
    // front of all.
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    attachSublayer(layer, it == sublayers_.end() ? sublayers_.size() : std::size_t(it - sublayers_.begin()) + 1);
}

void Layer::insertSublayerBelow(const LayerPtr& layer, const LayerPtr& sibling) {
    foundation::assertMainThread();
    prepareToInsert(layer);
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    // Without the sibling the layer goes behind all the others, the opposite of
    // insertSublayerAbove.
    attachSublayer(layer, it == sublayers_.end() ? 0 : std::size_t(it - sublayers_.begin()));
}

void Layer::replaceSublayer(const LayerPtr& oldLayer, const LayerPtr& newLayer) {
    foundation::assertMainThread();
    if (!oldLayer || oldLayer == newLayer || oldLayer->superlayer_.lock().get() != this) return;
    // Done before the old layer is touched, so an exception leaves it in place. The index is
    // looked up afterwards because the new layer may have been a sibling: replacing c by a in [a,
    // b, c] goes through [b, c] to [b, a].
    prepareToInsert(newLayer);
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), oldLayer);
    const auto index = std::size_t(it - sublayers_.begin());
    detachSublayer(*oldLayer);
    attachSublayer(newLayer, index);
}

void Layer::removeFromSuperlayer() {
    foundation::assertMainThread();
    if (const auto superlayer = superlayer_.lock()) superlayer->detachSublayer(*this);
}

// A layer counts as its own descendant, which is how prepareToInsert also refuses to add a layer
// to itself.
bool Layer::isDescendantOf(const Layer& ancestor) const {
    for (const Layer* layer = this; layer;) {
        if (layer == &ancestor) return true;
        const auto superlayer = layer->superlayer_.lock();
        layer = superlayer.get();
    }
    return false;
}

void Layer::prepareToInsert(const LayerPtr& layer) {
    if (!layer) throw foundation::Exception(foundation::InvalidArgumentException, "Can't add a nil sublayer");
    // A layer inside its own subtree would make a cycle of owners.
    if (isDescendantOf(*layer))
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Can't add a layer as a sublayer of itself or of one of its sublayers");
    // Comes after both checks, so a refused layer stays where it was. The superlayer it leaves may
    // be this one, and callers must work out indexes after this call.
    layer->removeFromSuperlayer();
}

// Expects a layer that went through prepareToInsert and an index no greater than the number of
// sublayers. This layer must itself be held by a shared pointer, or shared_from_this throws.
void Layer::attachSublayer(const LayerPtr& layer, std::size_t index) {
    noteChange();
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), layer);
    layer->superlayer_ = std::static_pointer_cast<Layer>(shared_from_this());
    // Marks made while the layer was detached had no ancestors to reach, so they are passed up
    // now. This needs the superlayer link set just above.
    if (layer->needsLayout_ || layer->descendantNeedsLayout_) layer->markAncestorsForLayout();
    setNeedsLayout();
}

// Reorders without detaching, so the superlayer link stays and no layout is asked for. `index` is
// the final place: a moved to 2 in [a, b, c] gives [b, c, a]. A layer that is not here, or is
// already in place, counts no change.
void Layer::moveSublayer(const LayerPtr& layer, std::size_t index) {
    foundation::assertMainThread();
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    if (it == sublayers_.end()) return;
    // The list holds at least the layer just found, so subtracting one cannot wrap round.
    index = std::min(index, sublayers_.size() - 1);
    const auto from = std::size_t(it - sublayers_.begin());
    if (from == index) return;
    sublayers_.erase(it);
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), layer);
    noteChange();
}

void Layer::detachSublayer(const Layer& layer) {
    const auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                                 [&](const LayerPtr& sublayer) { return sublayer.get() == &layer; });
    if (it == sublayers_.end()) return;
    // Keeps the layer alive while it lets go of its superlayer.
    const LayerPtr removed = *it;
    sublayers_.erase(it);
    noteChange();
    removed->superlayer_.reset();
    setNeedsLayout();
}

// ---- Drawing

void Layer::displayIfNeeded() {
    if (!needsDisplay_) return;
    // Cleared before drawing, so a request made while drawing survives until the next call.
    needsDisplay_ = false;
    display();
}

// Offers the work to the delegate first; if it declines, or there is none, drawInContext draws
// into a new bitmap. Both ways replace or drop the previous bitmap.
void Layer::display() {
    if (const auto delegate = delegate_.lock()) {
        displaying_ = true;
        // Resets the flag on every way out of this block, including the early return and an
        // exception. Left set, it would make later images look as if the delegate had displayed
        // them.
        struct Displayed {
            bool& flag;
            ~Displayed() { flag = false; }
        } displayed{displaying_};
        if (delegate->displayLayer(*this)) {
            drawnContents_.reset();
            return;
        }
    }
    const graphics::Rect& b = properties_.bounds;
    if (b.size.width <= 0 || b.size.height <= 0 || properties_.contentsScale <= 0) {
        drawnContents_.reset();
        return;
    }
    graphics::Context context(b.size, properties_.contentsScale);
    // Brings the bounds' origin to the corner of the bitmap: with an origin of (0, 20), what is
    // drawn at y = 20 lands on the top row.
    context.translateCTM(-b.origin.x, -b.origin.y);
    drawInContext(context);
    // A drawing that left every pixel clear (a view that draws nothing,
    // the usual case) keeps no bitmap, so no frame composites it.
    drawnContents_ = context.hasDrawn() ? context.makeImage() : nullptr;
    // Catches drawing that happened but left no mark. The scan is skipped when no image was made.
    if (drawnContents_ && isClear(*drawnContents_)) drawnContents_.reset();
}

// Gives up the images that displaying can make again and marks the layer so that displayIfNeeded
// makes them. A layer that holds neither is not marked, and contents set outside display stay.
void Layer::releaseDisplayedContents() {
    if (drawnContents_) {
        drawnContents_.reset();
        needsDisplay_ = true;
    }
    if (contentsDisplayed_) {
        // Reset directly and not through setContents, so dropping the image runs no action.
        properties_.contents.reset();
        contentsDisplayed_ = false;
        needsDisplay_ = true;
    }
}

// By default the delegate does the drawing; without one nothing is drawn, and display then keeps
// no bitmap.
void Layer::drawInContext(graphics::Context& context) {
    if (const auto delegate = delegate_.lock()) delegate->drawLayer(*this, context);
}

bool Layer::renderOwnContent(graphics::Context&) { return false; }

// For subclasses that draw themselves at each rendering, as GradientLayer does in
// renderOwnContent. Saving and restoring the state keeps their clip and transform from reaching
// what is drawn next.
bool Layer::renderByDrawingInContext(graphics::Context& context) {
    context.saveGState();
    drawInContext(context);
    context.restoreGState();
    return true;
}

graphics::Rect Layer::delegateDrawingRect(const graphics::Context&) const { return bounds(); }

// A base layer's properties do not make its bitmap stale. A subclass answers true for the keys its
// drawing depends on, and didChangeValueForKey then asks for a new display.
bool Layer::needsDisplayForKey(const std::string& /*key*/) const { return false; }

// ---- Layout

void Layer::setNeedsLayout() {
    foundation::assertMainThread();
    needsLayout_ = true;
    markAncestorsForLayout();
}

void Layer::markAncestorsForLayout() {
    // Stops at the first ancestor already marked, taking it that those above were told when it
    // was. With a thousand sublayers of one parent changing, the first walks up the tree and the
    // others stop at the parent.
    for (auto layer = superlayer_.lock(); layer && !layer->descendantNeedsLayout_; layer = layer->superlayer_.lock())
        layer->descendantNeedsLayout_ = true;
}

// Works from the top down: a layer's own layout may resize its sublayers, which marks them, and
// they are then laid out in the same pass. A subtree without marks costs only the two tests.
void Layer::layoutIfNeeded() {
    foundation::assertMainThread();
    if (!needsLayout_ && !descendantNeedsLayout_) return;
    // Keeps this layer alive in case the layout code lets go of its last owner.
    const auto self = shared_from_this();
    if (needsLayout_) {
        // Cleared first, so a request the layer makes during its own layout is not lost but waits
        // for the next call.
        needsLayout_ = false;
        layoutSublayers();
    }
    // Cleared before the sublayers run, so a mark they make is kept for the next pass.
    descendantNeedsLayout_ = false;
    // Iterates over a copy because laying out one sublayer may add or remove others; those that
    // have left this layer by their turn are skipped.
    const auto sublayers = sublayers_;
    for (const auto& layer : sublayers)
        if (layer->superlayer_.lock().get() == this) layer->layoutIfNeeded();
}

void Layer::layoutSublayers() {
    if (const auto delegate = delegate_.lock()) delegate->layoutSublayersOfLayer(*this);
}

// ---- Coordinates

graphics::Point Layer::convertPointToSuperlayer(graphics::Point point) const {
    return toSuperlayer(point, anchorInBounds(), properties_.position, properties_.transform);
}

// Undoes convertPointToSuperlayer in reverse order: position off, inverse transform, anchor on.
// With no transform, an anchor at (50, 25) and position (60, 45), (10, 20) comes back as (0, 0).
graphics::Point Layer::convertPointFromSuperlayer(graphics::Point point) const {
    const graphics::Point anchor = anchorInBounds();
    const graphics::Point unmoved =
        properties_.transform.applyInverse({point.x - properties_.position.x, point.y - properties_.position.y});
    return {unmoved.x + anchor.x, unmoved.y + anchor.y};
}

// The result is in the root's own bounds coordinates. The root's position and transform are not
// applied, as there is no superlayer to place it in.
graphics::Point Layer::convertPointToRoot(graphics::Point point) const {
    const Layer* layer = this;
    for (auto superlayer = superlayer_.lock(); superlayer; superlayer = superlayer->superlayer_.lock()) {
        point = layer->convertPointToSuperlayer(point);
        layer = superlayer.get();
    }
    return point;
}

// Superlinks lead upwards but the conversion runs downwards, so the chain is gathered first and
// walked backwards, outermost layer first. The root is left out, matching convertPointToRoot.
graphics::Point Layer::convertPointFromRoot(graphics::Point point) const {
    std::vector<const Layer*> chain;
    for (const Layer* layer = this;;) {
        const auto superlayer = layer->superlayer_.lock();
        if (!superlayer) break;
        chain.push_back(layer);
        layer = superlayer.get();
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) point = (*it)->convertPointFromSuperlayer(point);
    return point;
}

// Goes by way of the root, whichever way the two layers are related; a null layer means the root
// itself. For layers in separate trees the coordinates of the two roots are treated as one space.
graphics::Point Layer::convertPointToLayer(graphics::Point point, const Layer* layer) const {
    const graphics::Point inRoot = convertPointToRoot(point);
    return layer ? layer->convertPointFromRoot(inRoot) : inRoot;
}

graphics::Point Layer::convertPointFromLayer(graphics::Point point, const Layer* layer) const {
    return convertPointFromRoot(layer ? layer->convertPointToRoot(point) : point);
}

// The result is the box around the four converted corners, so it may be larger than the area the
// rectangle covers.
graphics::Rect Layer::convertRectToLayer(const graphics::Rect& rect, const Layer* layer) const {
    return convertRect(rect, [&](graphics::Point p) { return convertPointToLayer(p, layer); });
}

graphics::Rect Layer::convertRectFromLayer(const graphics::Rect& rect, const Layer* layer) const {
    return convertRect(rect, [&](graphics::Point p) { return convertPointFromLayer(p, layer); });
}

// Tests the bounds rectangle alone; rounded corners and sublayers reaching outside play no part.
bool Layer::containsPoint(graphics::Point point) const { return properties_.bounds.containsPoint(point); }

// `point` is in the superlayer's coordinates, and is converted once here so that the sublayers get
// it in theirs. A hidden layer hides its whole subtree. Sublayers reaching outside the bounds can
// still be hit, unless the layer masks to its bounds.
LayerPtr Layer::hitTest(graphics::Point point) {
    if (properties_.hidden) return nullptr;
    const graphics::Point local = convertPointFromSuperlayer(point);
    const bool inside = containsPoint(local);
    if (properties_.masksToBounds && !inside) return nullptr;
    // Front to back: higher z first, then later sublayers first.
    std::vector<LayerPtr> order(sublayers_.rbegin(), sublayers_.rend());
    // The sort must be stable to keep the reversed order among equal z: sublayers a and b at 0 and
    // c at -1 are reversed to c, b, a and then tried as b, a, c.
    std::stable_sort(order.begin(), order.end(),
                     [](const LayerPtr& a, const LayerPtr& b) { return a->zPosition() > b->zPosition(); });
    for (const auto& layer : order)
        if (auto hit = layer->hitTest(local)) return hit;
    return inside ? std::static_pointer_cast<Layer>(shared_from_this()) : nullptr;
}

// ---- Key paths and actions

std::optional<AnimatableValue> Layer::valueForKeyPath(const std::string& keyPath) const {
    const auto [key, rest] = keypath::split(keyPath);
    // propertyValue is virtual, so keys a subclass adds work here too. An unknown key gives
    // nullopt, while a known property that is unset, such as backgroundColor, gives an empty
    // value.
    const auto value = propertyValue(key);
    if (!value) return std::nullopt;
    return keypath::component(*value, rest);
}

bool Layer::setValueForKeyPath(const std::string& keyPath, const AnimatableValue& value) {
    const auto [key, rest] = keypath::split(keyPath);
    // A whole property skips withComponent, which insists on the kind of value held now and would
    // refuse a colour for a background that is unset.
    if (rest.empty()) return setPropertyValue(key, value);
    const auto current = propertyValue(key);
    if (!current) return false;
    const auto updated = keypath::withComponent(*current, rest, value);
    // The changed part is written back as the whole property: "bounds.size.width" ends in
    // setBounds, so layout and display marks follow as for a direct call. An unknown key, part or
    // kind of value gives false.
    return updated && setPropertyValue(key, *updated);
}

std::optional<AnimatableValue> Layer::propertyValue(const std::string& key) const {
    const Properties& p = properties_;
    if (key == "position") return p.position;
    if (key == "zPosition") return p.zPosition;
    if (key == "anchorPoint") return p.anchorPoint;
    if (key == "bounds") return p.bounds;
    if (key == "transform") return p.transform;
    if (key == "opacity") return p.opacity;
    if (key == "hidden") return p.hidden;
    if (key == "masksToBounds") return p.masksToBounds;
    if (key == "cornerRadius") return p.cornerRadius;
    if (key == "borderWidth") return p.borderWidth;
    if (key == "borderColor") return p.borderColor;
    if (key == "backgroundColor") return toAnimatable(p.backgroundColor);
    if (key == "shadowColor") return p.shadowColor;
    if (key == "shadowOpacity") return p.shadowOpacity;
    if (key == "shadowOffset") return p.shadowOffset;
    if (key == "shadowRadius") return p.shadowRadius;
    if (key == "shadowPath") return toAnimatable(p.shadowPath);
    if (key == "contents") return toAnimatable(p.contents);
    return std::nullopt;
}

// Each key goes through its public setter and not to the field, so the effects of a change are the
// same by either route. Subclasses try their own keys first and end here; false means no such key
// or a value that does not fit.
bool Layer::setPropertyValue(const std::string& key, const AnimatableValue& value) {
    using graphics::Color;
    if (key == "position") return assignValue<graphics::Point>(value, [&](auto v) { setPosition(v); });
    if (key == "zPosition") return assignValue<double>(value, [&](auto v) { setZPosition(v); });
    if (key == "anchorPoint") return assignValue<graphics::Point>(value, [&](auto v) { setAnchorPoint(v); });
    if (key == "bounds") return assignValue<graphics::Rect>(value, [&](auto v) { setBounds(v); });
    if (key == "transform") return assignValue<Transform3D>(value, [&](auto v) { setTransform(v); });
    if (key == "opacity") return assignValue<double>(value, [&](auto v) { setOpacity(v); });
    if (key == "hidden") return assignValue<bool>(value, [&](auto v) { setHidden(v); });
    if (key == "masksToBounds") return assignValue<bool>(value, [&](auto v) { setMasksToBounds(v); });
    if (key == "cornerRadius") return assignValue<double>(value, [&](auto v) { setCornerRadius(v); });
    if (key == "borderWidth") return assignValue<double>(value, [&](auto v) { setBorderWidth(v); });
    if (key == "borderColor") return assignValue<Color>(value, [&](auto v) { setBorderColor(v); });
    if (key == "backgroundColor") return assignOptionalValue<Color>(value, [&](auto v) { setBackgroundColor(v); });
    if (key == "shadowColor") return assignValue<Color>(value, [&](auto v) { setShadowColor(v); });
    if (key == "shadowOpacity") return assignValue<double>(value, [&](auto v) { setShadowOpacity(v); });
    if (key == "shadowOffset") return assignValue<graphics::Size>(value, [&](auto v) { setShadowOffset(v); });
    if (key == "shadowRadius") return assignValue<double>(value, [&](auto v) { setShadowRadius(v); });
    if (key == "shadowPath") return assignOptionalValue<graphics::Path>(value, [&](auto v) { setShadowPath(v); });
    if (key == "contents") {
        // Contents may be taken away as well as set, so an empty value is accepted and means no
        // image.
        if (std::holds_alternative<std::monostate>(value)) {
            setContents(nullptr);
            return true;
        }
        return assignValue<graphics::ImagePtr>(value, [&](auto v) { setContents(v); });
    }
    return false;
}

AnimatableValue Layer::toAnimatable(const std::optional<graphics::Color>& color) {
    return color ? AnimatableValue(*color) : AnimatableValue();
}

AnimatableValue Layer::toAnimatable(const std::optional<graphics::Path>& path) {
    return path ? AnimatableValue(*path) : AnimatableValue();
}

// A null pointer becomes an empty value, not an image value holding null, so that readers have one
// form of absence to test for.
AnimatableValue Layer::toAnimatable(const graphics::ImagePtr& image) {
    return image ? AnimatableValue(image) : AnimatableValue();
}

// Runs with the new value already in place; the previous one is handed to the action. A
// presentation copy stops before the action, so setting animated values on it starts no further
// animations.
void Layer::didChangeValueForKey(const std::string& key, const AnimatableValue& previousValue) {
    noteChange();
    if (needsDisplayForKey(key)) setNeedsDisplay();
    if (presentationCopy_) return;
    if (const auto action = actionForKey(key)) action->runActionForKey(key, *this, previousValue);
}

ActionPtr Layer::actionForKey(const std::string& key) {
    // Every change of a model layer's animatable property comes here.
    if (presentationCopy_) return nullptr;
    foundation::assertMainThread();
    // The delegate's answer has three cases: an action to run, a null action that means none and
    // ends the search, or no answer, which falls through to the engine's default.
    if (const auto delegate = delegate_.lock())
        if (auto answer = delegate->actionForLayer(*this, key)) return *answer;
    const auto engine = animationEngine();
    return engine ? engine->defaultActionForKey(*this, key) : nullptr;
}

// ---- Animations

void Layer::addAnimation(std::shared_ptr<Animation> animation, const std::string& key) {
    foundation::assertMainThread();
    if (!animation) return;
    static unsigned long unnamed = 0;
    // Animations without a key get distinct names, such as "__animation.1" and "__animation.2", so
    // that one does not replace another.
    const std::string name = key.empty() ? "__animation." + std::to_string(++unnamed) : key;
    // An animation under the same name is taken out before the new one is added, and handed to the
    // engine in the same call, so the engine sees one replacement. It is null when the name was
    // free.
    const auto replaced = detachAnimation(name);
    animations_.emplace_back(name, animation);
    noteChange();
    if (const auto engine = animationEngine()) engine->animationAdded(*this, name, animation, replaced);
}

// An animation in the list need not be running, so the engine decides. The empty list is tested
// first to spare most lookups the engine.
bool Layer::hasRunningAnimations() const {
    if (animations_.empty()) return false;
    const auto engine = animationEngine();
    return engine && engine->isAnimating(*this);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
    for (const auto& [name, animation] : animations_)
        if (name == key) return animation;
    return nullptr;
}

void Layer::removeAnimationForKey(const std::string& key) {
    foundation::assertMainThread();
    // Taken off the layer before the engine hears of it; a key without an animation is not
    // reported.
    const auto removed = detachAnimation(key);
    if (!removed) return;
    if (const auto engine = animationEngine()) engine->animationRemoved(*this, key, removed);
}

void Layer::removeAllAnimations() {
    foundation::assertMainThread();
    // Moved out first, so the loop below walks a list of its own even if the engine's handling
    // adds or removes animations on this layer.
    const auto removed = std::move(animations_);
    animations_.clear();
    noteChange();
    const auto engine = animationEngine();
    if (!engine) return;
    for (const auto& [name, animation] : removed) engine->animationRemoved(*this, name, animation);
}

// The keys come in the order of adding, generated names included. Adding again under a key moves
// it to the end: a, b and then a give b, a.
std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : animations_) keys.push_back(entry.first);
    return keys;
}

// Takes the animation off the layer and leaves telling the engine to the caller, which knows
// whether this is a removal or a replacement.
std::shared_ptr<Animation> Layer::detachAnimation(const std::string& key) {
    const auto it =
        std::find_if(animations_.begin(), animations_.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == animations_.end()) return nullptr;
    auto animation = std::move(it->second);
    animations_.erase(it);
    noteChange();
    return animation;
}

namespace {

// One count for the layers of all trees: comparing a single number spares a walk through the tree,
// at the price that a change in one tree also shows in the others.
std::atomic<std::uint64_t> changes{0};

} // namespace

// Acquire pairs with the release in noteChangeFromAnyThread: a reader that sees a count also sees
// what the other thread wrote before raising it.
std::uint64_t Layer::changeCount() { return changes.load(std::memory_order_acquire); }

// fetch_add returns the count before the addition, so one is added to give the caller its own new
// number: from 41 the result is 42.
std::uint64_t Layer::noteChangeFromAnyThread() { return changes.fetch_add(1, std::memory_order_acq_rel) + 1; }

// The base layer keeps no record of which part of its content changed, so the answer is nullopt
// for every count.
std::optional<graphics::Rect> Layer::contentChangeSince(std::uint64_t) const { return std::nullopt; }

// Builds a new copy at each call, with the engine's animated values applied on top of the model's.
// The copy has no sublayers. Asked of a presentation copy, it returns that same layer.
LayerPtr Layer::presentationLayer() const {
    foundation::assertMainThread();
    if (presentationCopy_)
        return std::const_pointer_cast<Layer>(std::static_pointer_cast<const Layer>(shared_from_this()));
    LayerPtr copy = copyLayer();
    // Set before the animations are applied, because this flag is what keeps the copy's setters
    // from running actions.
    copy->presentationCopy_ = true;
    copy->model_ = std::static_pointer_cast<const Layer>(shared_from_this());
    if (const auto engine = animationEngine()) engine->applyAnimations(*this, *copy);
    return copy;
}

// A copy refers to its model weakly and does not keep it alive, so the result is null once the
// model is gone.
LayerPtr Layer::modelLayer() const {
    if (presentationCopy_) return std::const_pointer_cast<Layer>(model_.lock());
    return std::const_pointer_cast<Layer>(std::static_pointer_cast<const Layer>(shared_from_this()));
}

std::shared_ptr<AnimationEngine> Layer::animationEngine() { return AnimationEngine::Slot::shared(); }

void Layer::setAnimationEngine(std::shared_ptr<AnimationEngine> engine) {
    foundation::assertMainThread();
    // A null engine installs a plain AnimationEngine, so this call does not leave the layers
    // without one.
    AnimationEngine::Slot::install(engine ? std::move(engine) : std::make_shared<AnimationEngine>());
}

std::string Layer::description() const {
    std::ostringstream text;
    text << "<Layer: " << static_cast<const void*>(this) << "; position = " << properties_.position.description()
         << "; bounds = " << properties_.bounds.description();
    if (!properties_.name.empty()) text << "; name = " << properties_.name;
    text << ">";
    return text.str();
}

} // namespace ui
