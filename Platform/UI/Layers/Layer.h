#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Layers/Action.h"
#include "Platform/UI/Layers/AnimatableValue.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layers/Transform3D.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace graphics {
class Context;
}

namespace ui {

class Animation;
class AnimationEngine;
class Layer;
class LayerDelegate;
struct LayerShadowMemo;

using LayerPtr = std::shared_ptr<Layer>;

// Where a layer's contents image goes in its bounds.
enum class ContentsGravity {
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Resize,           // stretched over the bounds (the default)
    ResizeAspect,     // fitted inside, aspect kept
    ResizeAspectFill, // filling the bounds, aspect kept, overflow cropped when masking
};

// Corners that cornerRadius rounds, in the platform's bit values.
enum CornerMask : unsigned {
    MinXMinYCorner = 1,
    MaxXMinYCorner = 2,
    MinXMaxYCorner = 4,
    MaxXMaxYCorner = 8,
    AllCorners = 15,
};

// Edges that are antialiased, in the platform's bit values (all by default).
enum EdgeAntialiasingMask : unsigned {
    LayerLeftEdge = 1,
    LayerRightEdge = 2,
    LayerBottomEdge = 4,
    LayerTopEdge = 8,
};

// A rectangle of content in a tree of layers, with the platform's model
// (standalone layers and the layer behind every view alike).
//
// Geometry: `bounds` is the layer's own coordinate space; `position` (in the
// superlayer's space) is where the bounds' `anchorPoint` (unit coordinates,
// the centre by default) lands, and `transform` applies about that point.
// `frame` is derived: the bounding box of the transformed bounds, in the
// superlayer's space.
//
// Animatable properties change at once and then run their action (see
// actionForKey); they are also reachable by key path ("position",
// "bounds.size.width", "transform.rotation.z", "opacity", …) through
// valueForKeyPath / setValueForKeyPath, which is how animations read and
// write them. Subclasses add their own keys by overriding both.
//
// Create with std::make_shared. Main thread only (changes of the tree, of
// the animatable properties, layout, animations and presentation copies
// check it), except drawing a layer's content (drawInContext) into a
// context that the caller owns.
class Layer : public foundation::Object {
public:
    Layer();
    ~Layer() override;

    // A copy of this layer's properties (not its sublayers, superlayer,
    // delegate or animations), of the same class. Subclasses with fields of
    // their own override it, copying through their copy constructor.
    virtual LayerPtr copyLayer() const;

    // ---- Geometry
    graphics::Point position() const { return properties_.position; }
    void setPosition(graphics::Point position);
    double zPosition() const { return properties_.zPosition; }
    void setZPosition(double zPosition);
    // Unit coordinates of the bounds; (0.5, 0.5) by default.
    graphics::Point anchorPoint() const { return properties_.anchorPoint; }
    void setAnchorPoint(graphics::Point anchorPoint);
    graphics::Rect bounds() const { return properties_.bounds; }
    void setBounds(const graphics::Rect& bounds);
    Transform3D transform() const { return properties_.transform; }
    void setTransform(const Transform3D& transform);
    // The 2-D part of the transform; setting it replaces the whole transform.
    graphics::AffineTransform affineTransform() const { return properties_.transform.affineTransform(); }
    void setAffineTransform(const graphics::AffineTransform& transform);
    // The bounding box of the transformed bounds in the superlayer's space.
    graphics::Rect frame() const;
    // The frame a layer of this geometry has, worked out without a layer:
    // equal to frame() once the layer has it.
    static graphics::Rect frameFor(const graphics::Rect& bounds, graphics::Point anchorPoint, graphics::Point position,
                                   const Transform3D& transform);
    // Sets the position (the anchor point of the given rectangle) and the
    // bounds size; the bounds origin stays.
    void setFrame(const graphics::Rect& frame);

    // ---- Appearance
    double opacity() const { return properties_.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return properties_.hidden; }
    void setHidden(bool hidden);
    bool masksToBounds() const { return properties_.masksToBounds; }
    void setMasksToBounds(bool masksToBounds);
    double cornerRadius() const { return properties_.cornerRadius; }
    void setCornerRadius(double cornerRadius);
    // A CornerMask combination; all four by default.
    unsigned maskedCorners() const { return properties_.maskedCorners; }
    void setMaskedCorners(unsigned corners);
    double borderWidth() const { return properties_.borderWidth; }
    void setBorderWidth(double width);
    // Opaque black by default.
    graphics::Color borderColor() const { return properties_.borderColor; }
    void setBorderColor(const graphics::Color& color);
    // None (transparent) by default.
    std::optional<graphics::Color> backgroundColor() const { return properties_.backgroundColor; }
    void setBackgroundColor(std::optional<graphics::Color> color);

    // Shadow: opaque black, opacity 0 (none), offset (0, -3), radius 3; the
    // shape is the shadow path when set, else the content's alpha.
    graphics::Color shadowColor() const { return properties_.shadowColor; }
    void setShadowColor(const graphics::Color& color);
    double shadowOpacity() const { return properties_.shadowOpacity; }
    void setShadowOpacity(double opacity);
    graphics::Size shadowOffset() const { return properties_.shadowOffset; }
    void setShadowOffset(graphics::Size offset);
    double shadowRadius() const { return properties_.shadowRadius; }
    void setShadowRadius(double radius);
    const std::optional<graphics::Path>& shadowPath() const { return properties_.shadowPath; }
    void setShadowPath(std::optional<graphics::Path> path);

    // The contents image, placed by the gravity; its pixels per point are
    // contentsScale (1 unless set; views set the screen's scale).
    const graphics::ImagePtr& contents() const { return properties_.contents; }
    void setContents(graphics::ImagePtr contents);
    ContentsGravity contentsGravity() const { return properties_.contentsGravity; }
    void setContentsGravity(ContentsGravity gravity) {
        properties_.contentsGravity = gravity;
        noteChange();
    }
    double contentsScale() const { return properties_.contentsScale; }
    void setContentsScale(double scale) {
        properties_.contentsScale = scale;
        noteChange();
    }

    bool shouldRasterize() const { return properties_.shouldRasterize; }
    void setShouldRasterize(bool rasterize) {
        properties_.shouldRasterize = rasterize;
        noteChange();
    }
    double rasterizationScale() const { return properties_.rasterizationScale; }
    void setRasterizationScale(double scale) {
        properties_.rasterizationScale = scale;
        noteChange();
    }
    // An EdgeAntialiasingMask combination; all four edges by default.
    unsigned edgeAntialiasingMask() const { return properties_.edgeAntialiasingMask; }
    void setEdgeAntialiasingMask(unsigned mask) {
        properties_.edgeAntialiasingMask = mask;
        noteChange();
    }

    // A layer whose alpha masks this one's content, in this layer's bounds
    // coordinates. It has no superlayer while it is a mask.
    const LayerPtr& mask() const { return properties_.mask; }
    void setMask(LayerPtr mask);

    // Free-form identification and style: the name of a layer and its
    // style dictionary (string values).
    const std::string& name() const { return properties_.name; }
    void setName(std::string name) { properties_.name = std::move(name); }
    const std::map<std::string, std::string>& style() const { return properties_.style; }
    void setStyle(std::map<std::string, std::string> style) { properties_.style = std::move(style); }

    // ---- Tree
    LayerPtr superlayer() const { return superlayer_.lock(); }
    // Back to front, in insertion order (zPosition reorders only drawing and hit testing).
    const std::vector<LayerPtr>& sublayers() const { return sublayers_; }
    // Replaces every sublayer.
    void setSublayers(std::vector<LayerPtr> sublayers);
    // Each of these first removes `layer` from its current superlayer.
    void addSublayer(const LayerPtr& layer);
    // An index beyond the end appends.
    void insertSublayerAt(const LayerPtr& layer, std::size_t index);
    // A sibling that is not a sublayer appends (above) or prepends (below).
    void insertSublayerAbove(const LayerPtr& layer, const LayerPtr& sibling);
    void insertSublayerBelow(const LayerPtr& layer, const LayerPtr& sibling);
    // Puts `newLayer` where `oldLayer` is; nothing when oldLayer is not a sublayer.
    void replaceSublayer(const LayerPtr& oldLayer, const LayerPtr& newLayer);
    void removeFromSuperlayer();
    // Moves the sublayer `layer` to `index` of the sublayers (an index
    // beyond the end: to the end). Unlike removing and inserting it, this
    // asks for no layout pass: the order of sublayers is not their layout.
    // Nothing when `layer` is not a sublayer or is there already.
    void moveSublayer(const LayerPtr& layer, std::size_t index);
    // True for this layer and every layer below it.
    bool isDescendantOf(const Layer& ancestor) const;

    std::weak_ptr<LayerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<LayerDelegate> delegate) {
        foundation::assertMainThread();
        delegate_ = std::move(delegate);
    }

    // ---- Drawing
    // Marks the layer for display before the next rendering.
    void setNeedsDisplay() {
        needsDisplay_ = true;
        noteChange();
    }
    bool needsDisplay() const { return needsDisplay_; }
    // Displays when marked, clearing the mark.
    void displayIfNeeded();
    // Makes the drawn content: the delegate's displayLayer when it has one,
    // else drawInContext into a new bitmap of the bounds at contentsScale,
    // kept as drawnContents().
    virtual void display();
    // Draws the content into `context` in bounds coordinates; the base asks
    // the delegate's drawLayer. Subclasses that draw themselves override it.
    virtual void drawInContext(graphics::Context& context);
    // Draws the layer's own content straight into a renderer's `context`
    // (bounds coordinates) in place of the drawn contents; false (the base)
    // when the renderer is to show the drawn contents.
    virtual bool renderOwnContent(graphics::Context& context);
    // The part of the bounds a delegate's drawLayer covers in `context`:
    // all of it, unless the layer draws in parts.
    virtual graphics::Rect delegateDrawingRect(const graphics::Context& context) const;
    // The area the layer's own drawing may cover, in bounds coordinates.
    virtual graphics::Rect contentExtent() const { return bounds().standardized(); }
    // The bitmap the last display() drew (nullptr before, when the
    // delegate displays the layer itself, or when the drawing left every
    // pixel clear).
    const graphics::ImagePtr& drawnContents() const { return drawnContents_; }
    // What a renderer keeps of the shadow it last drew beneath the layer,
    // to draw it again while the shape casting it is the same (see
    // LayerPainter); the layer only holds it.
    std::shared_ptr<LayerShadowMemo>& shadowMemo() const { return shadowMemo_; }
    // Lets go of what the last display() made, the drawn bitmap or the
    // contents the delegate's displayLayer set, and marks the layer to be
    // displayed again: what a layer that shows nothing does with its
    // backing store. Not a change of what any rendering shows.
    void releaseDisplayedContents();
    // Whether a change of `key` needs the layer displayed again (so an
    // animated copy redraws at every step); the base answers false.
    virtual bool needsDisplayForKey(const std::string& key) const;
    // A bounds change marks the layer for display; off by default.
    bool needsDisplayOnBoundsChange() const { return properties_.needsDisplayOnBoundsChange; }
    void setNeedsDisplayOnBoundsChange(bool needs) { properties_.needsDisplayOnBoundsChange = needs; }

    // ---- Layout
    // Marks the layer for layout in the next pass.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Whether a layer below this one is marked.
    bool needsLayoutBelow() const { return descendantNeedsLayout_; }
    // Runs the pass over this subtree, top down: each marked layer lays out
    // (layoutSublayers), then its sublayers follow.
    void layoutIfNeeded();
    // The delegate's layoutSublayersOfLayer when it has one; else nothing.
    virtual void layoutSublayers();

    // ---- Coordinates
    // Between this layer's space and `layer`'s (nullptr: the root of this
    // layer's tree), through every transform, position and bounds origin on
    // the way. The two layers must share a root.
    graphics::Point convertPointToLayer(graphics::Point point, const Layer* layer) const;
    graphics::Point convertPointFromLayer(graphics::Point point, const Layer* layer) const;
    // The bounding box of the converted corners.
    graphics::Rect convertRectToLayer(const graphics::Rect& rect, const Layer* layer) const;
    graphics::Rect convertRectFromLayer(const graphics::Rect& rect, const Layer* layer) const;
    // A point of the superlayer's space mapped into this layer's, and back.
    graphics::Point convertPointFromSuperlayer(graphics::Point point) const;
    graphics::Point convertPointToSuperlayer(graphics::Point point) const;
    // Whether the point (this layer's space) lies in the bounds.
    virtual bool containsPoint(graphics::Point point) const;
    // The deepest visible layer of this subtree at `point` (in the
    // superlayer's space), front to back by zPosition then order; nullptr
    // when the point misses. Hidden layers and their subtrees are skipped;
    // a masking layer hides sublayer hits outside its bounds.
    LayerPtr hitTest(graphics::Point point);

    // ---- Key paths and actions
    // The value at `keyPath`: a property ("opacity", "bounds") or a part of
    // one ("position.x", "bounds.size.width", "shadowOffset.height",
    // "transform.rotation.z" (also "transform.rotation"), "transform.scale"
    // (the mean of the three scales; setting it sets all three),
    // "transform.scale.x", "transform.translation" (a size),
    // "transform.translation.x"); nullopt for an unknown key path.
    std::optional<AnimatableValue> valueForKeyPath(const std::string& keyPath) const;
    // Sets the value at `keyPath` through the property's setter (so its
    // action runs, keyed by the property's name); false, changing nothing,
    // for an unknown key path or a value of the wrong kind.
    bool setValueForKeyPath(const std::string& keyPath, const AnimatableValue& value);
    // The action for a change of `key`: the delegate's answer when it gives
    // one, else the engine's default action; nullptr = none.
    ActionPtr actionForKey(const std::string& key);

    // ---- Changes
    // Counts every change of any layer tree that can alter what a rendering
    // shows: a property set on a model layer, a layer added or removed, a
    // mark for display, an animation added or removed, a tile drawn. Equal
    // counts (and no animation running at another time) mean the same
    // picture, so a compositor has nothing to draw.
    static std::uint64_t changeCount();
    // Counts a change from any thread (a tile drawn on a worker); answers
    // the new count.
    static std::uint64_t noteChangeFromAnyThread();
    // The count at the last change of what this model layer itself draws
    // (its properties, its sublayers' order and membership, its content);
    // a compositor compares it from frame to frame to redraw only the
    // layers that changed. Subclasses whose content changes without a
    // change of the layer (tiles drawn) answer the later of the two.
    virtual std::uint64_t contentStamp() const { return changeStamp_; }
    // The part of what this model layer draws itself (bounds coordinates)
    // that changed after the change count `stamp`, when the change lies
    // there alone (tiles drawn), Rect::null() when nothing changed; nullopt
    // when it may lie anywhere, which a layer answers unless it knows better.
    virtual std::optional<graphics::Rect> contentChangeSince(std::uint64_t stamp) const;
    // Whether animations are attached.
    bool hasAnimations() const { return !animations_.empty(); }
    // Whether an attached animation still changes what the layer shows (see
    // AnimationEngine::isAnimating); false without an engine.
    bool hasRunningAnimations() const;

    // ---- Animations (kept here, run by the installed AnimationEngine)
    // Attaches `animation` under `key` (an empty key makes a fresh unique
    // one), replacing the animation under that key.
    void addAnimation(std::shared_ptr<Animation> animation, const std::string& key);
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    // In order of addition.
    std::vector<std::string> animationKeys() const;
    // Detaches the animation under `key` without telling the engine (the
    // engine's own removal of a finished animation).
    std::shared_ptr<Animation> detachAnimation(const std::string& key);

    // A copy of this layer with the running animations applied at the
    // current time; a presentation copy answers itself.
    LayerPtr presentationLayer() const;
    // The model layer a presentation copy was made from; this layer for a model layer.
    LayerPtr modelLayer() const;
    bool isPresentationCopy() const { return presentationCopy_; }

    // The engine in AnimationEngine::Slot; nullptr until one is installed
    // (see AnimationEngine for who installs the default).
    static std::shared_ptr<AnimationEngine> animationEngine();
    // Installs `engine`; nullptr installs none (an engine that animates
    // nothing), which the default engine does not replace.
    static void setAnimationEngine(std::shared_ptr<AnimationEngine> engine);
    // Installs `engine` for a test and puts the one before back when it
    // ends; nullptr installs none (an engine that animates nothing).
    class EngineScope : public AnimationEngine::Slot::Scope {
    public:
        explicit EngineScope(std::shared_ptr<AnimationEngine> engine)
            : AnimationEngine::Slot::Scope(engine ? std::move(engine) : std::make_shared<AnimationEngine>()) {}
    };

    std::string description() const override;

protected:
    // Counts a change of this layer (see changeCount); presentation copies,
    // which the renderer makes and changes, count none. Subclasses call it
    // from setters that change what they draw without changeValue.
    void noteChange() {
        if (!presentationCopy_) changeStamp_ = noteChangeFromAnyThread();
    }
    // Copies the properties only (see copyLayer).
    Layer(const Layer& other);
    // renderOwnContent of a layer that draws itself at every rendering, so
    // that it stays sharp under any transform and follows animated values:
    // drawInContext, with the context's state kept.
    bool renderByDrawingInContext(graphics::Context& context);

    // The one way animatable properties change: stores `value` into `field`
    // and reports the change of `key` (didChangeValueForKey).
    template <class T>
    void changeValue(const std::string& key, T& field, T value) {
        AnimatableValue previous = toAnimatable(field);
        field = std::move(value);
        didChangeValueForKey(key, previous);
    }
    // Runs after every change of an animatable property (model layers only):
    // marks for display when needsDisplayForKey says so, then runs the
    // action for `key`, if any.
    virtual void didChangeValueForKey(const std::string& key, const AnimatableValue& previousValue);

    // The value of the property `key` (the first part of a key path);
    // nullopt for an unknown key. Subclasses add their own keys and ask the
    // base for the rest.
    virtual std::optional<AnimatableValue> propertyValue(const std::string& key) const;
    // Sets the property `key` through its setter; false for an unknown key
    // or a value of the wrong kind.
    virtual bool setPropertyValue(const std::string& key, const AnimatableValue& value);

    // Helpers for subclasses' key paths: a property's value as an
    // AnimatableValue (none for an absent colour, path or image).
    template <class T>
    static AnimatableValue toAnimatable(const T& value) {
        return AnimatableValue(value);
    }
    static AnimatableValue toAnimatable(const std::optional<graphics::Color>& color);
    static AnimatableValue toAnimatable(const std::optional<graphics::Path>& path);
    static AnimatableValue toAnimatable(const graphics::ImagePtr& image);
    static AnimatableValue toAnimatable(float value) { return static_cast<double>(value); }
    // Calls `set` with the value when it holds a T; false when it does not.
    template <class T, class Set>
    static bool assignValue(const AnimatableValue& value, Set set) {
        const auto* typed = std::get_if<T>(&value);
        if (!typed) return false;
        set(*typed);
        return true;
    }
    // The same for an optional property: none (std::monostate) or a T.
    template <class T, class Set>
    static bool assignOptionalValue(const AnimatableValue& value, Set set) {
        if (std::holds_alternative<std::monostate>(value)) {
            set(std::nullopt);
            return true;
        }
        return assignValue<T>(value, [&](const T& typed) { set(std::optional<T>(typed)); });
    }

private:
    void detachSublayer(const Layer& layer);
    // This layer's space to the root's, and back.
    graphics::Point convertPointToRoot(graphics::Point point) const;
    graphics::Point convertPointFromRoot(graphics::Point point) const;
    // The anchor point in bounds coordinates.
    graphics::Point anchorInBounds() const;
    void prepareToInsert(const LayerPtr& layer);
    void attachSublayer(const LayerPtr& layer, std::size_t index);
    void markAncestorsForLayout();

    // What a copy of the layer carries.
    struct Properties {
        graphics::Point position;
        double zPosition = 0;
        graphics::Point anchorPoint{0.5, 0.5};
        graphics::Rect bounds;
        Transform3D transform;
        double opacity = 1;
        bool hidden = false;
        bool masksToBounds = false;
        double cornerRadius = 0;
        unsigned maskedCorners = AllCorners;
        double borderWidth = 0;
        graphics::Color borderColor = graphics::Color::black();
        std::optional<graphics::Color> backgroundColor;
        graphics::Color shadowColor = graphics::Color::black();
        double shadowOpacity = 0;
        graphics::Size shadowOffset{0, -3};
        double shadowRadius = 3;
        std::optional<graphics::Path> shadowPath;
        graphics::ImagePtr contents;
        ContentsGravity contentsGravity = ContentsGravity::Resize;
        double contentsScale = 1;
        bool shouldRasterize = false;
        double rasterizationScale = 1;
        unsigned edgeAntialiasingMask = LayerLeftEdge | LayerRightEdge | LayerBottomEdge | LayerTopEdge;
        LayerPtr mask;
        std::string name;
        std::map<std::string, std::string> style;
        bool needsDisplayOnBoundsChange = false;
    };

    Properties properties_;
    std::weak_ptr<Layer> superlayer_;
    std::vector<LayerPtr> sublayers_;
    std::weak_ptr<LayerDelegate> delegate_;

    bool needsDisplay_ = false;
    graphics::ImagePtr drawnContents_;
    mutable std::shared_ptr<LayerShadowMemo> shadowMemo_;
    // The delegate's displayLayer is running; contents set meanwhile are
    // displayed contents, given up by releaseDisplayedContents.
    bool displaying_ = false;
    bool contentsDisplayed_ = false;
    bool needsLayout_ = false;
    // Some layer below this one needs layout.
    bool descendantNeedsLayout_ = false;

    std::vector<std::pair<std::string, std::shared_ptr<Animation>>> animations_;
    bool presentationCopy_ = false;
    std::uint64_t changeStamp_ = 0;
    std::weak_ptr<const Layer> model_;
};

} // namespace ui
