#pragma once

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerDelegate.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Layout/LayoutItem.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Views/Responder.h"
#include "Platform/UI/Views/TraitCollection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class LayoutEngine;
class View;
class Window;

using ViewPtr = std::shared_ptr<View>;

// How a view's content fills its bounds, in the platform's numbering.
enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// Which parts of a view stretch when its superview's size changes, in the
// platform's bit values.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1,
    FlexibleWidth = 2,
    FlexibleRightMargin = 4,
    FlexibleTopMargin = 8,
    FlexibleHeight = 16,
    FlexibleBottomMargin = 32,
};

enum class SemanticContentAttribute {
    Unspecified = 0,
    Playback = 1,
    Spatial = 2,
    ForceLeftToRight = 3,
    ForceRightToLeft = 4,
};

enum class UserInterfaceLayoutDirection { LeftToRight = 0, RightToLeft = 1 };

// Targets of View::systemLayoutSizeFittingSize: the smallest and the largest size.
inline constexpr graphics::Size LayoutFittingCompressedSize{0, 0};
inline constexpr graphics::Size LayoutFittingExpandedSize{10000000, 10000000};

// Accessibility traits, in the platform's bit values.
using AccessibilityTraits = std::uint64_t;
inline constexpr AccessibilityTraits AccessibilityTraitNone = 0;
inline constexpr AccessibilityTraits AccessibilityTraitButton = 1;
inline constexpr AccessibilityTraits AccessibilityTraitLink = 2;
inline constexpr AccessibilityTraits AccessibilityTraitImage = 4;
inline constexpr AccessibilityTraits AccessibilityTraitSelected = 8;
inline constexpr AccessibilityTraits AccessibilityTraitPlaysSound = 16;
inline constexpr AccessibilityTraits AccessibilityTraitKeyboardKey = 32;
inline constexpr AccessibilityTraits AccessibilityTraitStaticText = 64;
inline constexpr AccessibilityTraits AccessibilityTraitSummaryElement = 128;
inline constexpr AccessibilityTraits AccessibilityTraitNotEnabled = 256;
inline constexpr AccessibilityTraits AccessibilityTraitUpdatesFrequently = 512;
inline constexpr AccessibilityTraits AccessibilityTraitSearchField = 1024;
inline constexpr AccessibilityTraits AccessibilityTraitAdjustable = 4096;
inline constexpr AccessibilityTraits AccessibilityTraitHeader = 65536;

// What a view asks of the view controller whose root view it is. The
// controller links itself with View::setViewDelegate.
class ViewDelegate {
public:
    virtual ~ViewDelegate() = default;

    // The view's next responder: the controller.
    virtual std::shared_ptr<Responder> viewDelegateResponder() = 0;
    // Around the view's own layoutSubviews in a layout pass.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Around the view's own willMoveToWindow / didMoveToWindow (the
    // controller's appearance as a child follows its view into and out of
    // windows).
    virtual void viewWillMoveToWindow(const std::shared_ptr<Window>& /*newWindow*/) {}
    virtual void viewDidMoveToWindow() {}
    // After the view's own traitCollectionDidChange.
    virtual void viewTraitCollectionDidChange(const TraitCollection& /*previous*/) {}
    // Added to the view's safe-area insets while it is in a window.
    virtual graphics::EdgeInsets additionalSafeAreaInsets() const { return {}; }
    // After the view's own safeAreaInsetsDidChange.
    virtual void viewSafeAreaInsetsDidChange() {}
};

// A rectangle of the screen with the platform's view model (see the UI
// design notes): geometry through bounds, center and transform, with
// `frame` derived; a backing layer whose delegate is the view; subviews;
// the layout pass; drawing; hit testing; coordinate conversion; safe area,
// layout margins, trait collection and tint inherited down the tree.
//
// Create with std::make_shared (subclasses too). Main thread only.
class View : public Responder, public LayerDelegate, public LayoutItem {
public:
    View();
    explicit View(const graphics::Rect& frame);
    ~View() override;

    // The backing layer: position = center, bounds = bounds, transform = transform.
    const LayerPtr& layer() const { return layer_; }
    // The view that owns `layer` as its backing layer, if any.
    static ViewPtr viewForLayer(const Layer& layer);

    // ---- Geometry
    // The bounding box, in the superview's coordinates, of the bounds
    // transformed about the centre and placed at the centre.
    graphics::Rect frame() const;
    // Sets the centre to the rectangle's anchor point (its middle unless the
    // layer's anchor point moved) and the bounds size to its size. Views that
    // react to a new frame override it and call this one.
    virtual void setFrame(const graphics::Rect& frame);
    graphics::Rect bounds() const;
    void setBounds(const graphics::Rect& bounds);
    graphics::Point center() const;
    void setCenter(graphics::Point center);
    // The 2-D transform, about the centre (the layer's 3-D transform carries it).
    graphics::AffineTransform transform() const;
    void setTransform(const graphics::AffineTransform& transform);

    // ---- Appearance
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    void setHidden(bool hidden);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    std::optional<graphics::Color> backgroundColor() const;
    void setBackgroundColor(std::optional<graphics::Color> color);
    // The view's own tint colour when set, else its superview's, else the
    // platform's default blue.
    graphics::Color tintColor() const;
    // nullopt: inherit again.
    void setTintColor(std::optional<graphics::Color> color);
    // Runs when the tint colour in effect changes (set here or inherited).
    virtual void tintColorDidChange();
    // The highlight of the table or collection cell the view is in (the
    // cell's selected or highlighted state): label and image views show
    // their highlighted look; other views ignore it.
    virtual void setHighlightedByCell(bool) {}
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view when its tag matches, else the first match depth first
    // among the subviews, in order; nullptr when none.
    ViewPtr viewWithTag(int tag);

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    SemanticContentAttribute semanticContentAttribute() const { return semanticContentAttribute_; }
    void setSemanticContentAttribute(SemanticContentAttribute attribute);
    // The direction the attribute gives: forced ones as they say, playback
    // and spatial left to right, unspecified the application's direction.
    static UserInterfaceLayoutDirection
    userInterfaceLayoutDirectionForSemanticContentAttribute(SemanticContentAttribute attribute);
    // As above, with an unspecified attribute taking the superview's
    // effective direction (the application's at the root).
    UserInterfaceLayoutDirection effectiveUserInterfaceLayoutDirection() const;

    // ---- Autoresizing
    // An AutoresizingMask combination; none by default.
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    // Whether subviews follow a change of this view's bounds size; true by default.
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    // Applies the autoresizing mask after the superview's bounds size went
    // from `oldSize` to its current size.
    virtual void resizeWithOldSuperviewSize(graphics::Size oldSize);
    // Applies every subview's mask; runs when this view's bounds size changes.
    virtual void resizeSubviewsWithOldSize(graphics::Size oldSize);

    // ---- Hierarchy
    ViewPtr superview() const { return superview_.lock(); }
    // Back to front.
    const std::vector<ViewPtr>& subviews() const { return subviews_; }
    // The window the view is in (itself for a window); nullptr when none.
    std::shared_ptr<Window> window() const;
    // Each of these first takes `view` out of its current superview. Adding
    // the view itself or one of its ancestors throws foundation::Exception
    // (InvalidArgumentException).
    void addSubview(const ViewPtr& view);
    // An index beyond the end appends.
    void insertSubviewAt(const ViewPtr& view, std::size_t index);
    // A sibling that is not a subview appends (above) or prepends (below).
    void insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling);
    void insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling);
    void removeFromSuperview();
    // Nothing when `view` is not a subview.
    void bringSubviewToFront(const ViewPtr& view);
    void sendSubviewToBack(const ViewPtr& view);
    // Nothing when an index is out of range.
    void exchangeSubviewAt(std::size_t index1, std::size_t index2);
    // True for the view itself and its descendants.
    bool isDescendantOfView(const View& view) const;

    // Hierarchy callbacks, in this order. Adding to a superview:
    // willMoveToSuperview, the old superview's willRemoveSubview (when it
    // had one), willMoveToWindow (when the window changes; the whole
    // subtree, top down), didMoveToWindow (likewise), didMoveToSuperview,
    // then the new superview's didAddSubview. Removing: the superview's
    // willRemoveSubview, then willMoveToSuperview(nullptr), willMoveToWindow
    // (nullptr), didMoveToWindow, didMoveToSuperview. Tint, traits and safe
    // area are up to date before the "did" callbacks. A first responder
    // leaving its window resigns.
    virtual void willMoveToSuperview(const ViewPtr& newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(const std::shared_ptr<Window>& newWindow);
    virtual void didMoveToWindow();
    virtual void didAddSubview(const ViewPtr& subview);
    virtual void willRemoveSubview(const ViewPtr& subview);

    // ---- Layout
    // Marks the view for layout in the next pass (the run loop runs one
    // for every window at the end of each main-queue turn).
    void setNeedsLayout();
    bool needsLayout() const;
    // Runs the pass over this view's subtree now: the marked views update
    // their constraints, then top down each marked view takes the frames
    // the constraints give its subviews and lays them out (layoutSubviews),
    // then its subviews follow. What the pass itself marks (new text set in
    // a layoutSubviews) is laid out by a further pass before it returns.
    // Inside a view animation block the frame changes animate.
    void layoutIfNeeded();
    // Arranges the subviews; the base does nothing.
    virtual void layoutSubviews();

    // The size that fits the view in `size`; the base answers the current bounds size.
    virtual graphics::Size sizeThatFits(graphics::Size size) const;
    // Resizes the bounds to sizeThatFits(current bounds size), keeping the origin of the frame.
    void sizeToFit();
    // The natural size; NoIntrinsicMetric (-1) on an axis without one (the base has none).
    virtual graphics::Size intrinsicContentSize() const;
    static constexpr double NoIntrinsicMetric = -1;
    // Tells layout that intrinsicContentSize changed: the constraints that
    // keep the view at its intrinsic size follow on the next layout.
    // Overrides call the base.
    virtual void invalidateIntrinsicContentSize();

    // ---- Constraints (see LayoutConstraint and the layout design notes)
    // On (the default), the view's frame is what the layout engine takes for
    // it; off, the constraints place and size it.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMaskIntoConstraints_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    // The active constraints this view holds (those whose items' nearest
    // common ancestor it is, or that were added to it), in the order added.
    const std::vector<LayoutConstraintPtr>& constraints() const;
    // Installs the constraint in this view and activates it. Throws
    // foundation::Exception (InvalidArgumentException) when an item is not
    // this view or one of its descendants (or a guide of one).
    void addConstraint(const LayoutConstraintPtr& constraint);
    void addConstraints(const std::vector<LayoutConstraintPtr>& constraints);
    // Deactivates the constraint when this view holds it; nothing otherwise.
    void removeConstraint(const LayoutConstraintPtr& constraint);
    void removeConstraints(const std::vector<LayoutConstraintPtr>& constraints);

    // How strongly the view resists growing beyond its intrinsic size (250
    // by default) and shrinking below it (750 by default), per axis.
    LayoutPriority contentHuggingPriorityForAxis(LayoutConstraintAxis axis) const;
    void setContentHuggingPriority(LayoutPriority priority, LayoutConstraintAxis axis);
    LayoutPriority contentCompressionResistancePriorityForAxis(LayoutConstraintAxis axis) const;
    void setContentCompressionResistancePriority(LayoutPriority priority, LayoutConstraintAxis axis);

    // Guides that follow the view's safe-area insets, its layout margins in
    // effect, and the readable width within the margins (at most 672 wide,
    // centred within them). Made on first use.
    const LayoutGuidePtr& safeAreaLayoutGuide();
    const LayoutGuidePtr& layoutMarginsGuide();
    const LayoutGuidePtr& readableContentGuide();
    // Custom guides (taken off the view they were on); adding one twice changes nothing.
    void addLayoutGuide(const LayoutGuidePtr& guide);
    // Deactivates the constraints that involve the guide.
    void removeLayoutGuide(const LayoutGuidePtr& guide);
    const std::vector<LayoutGuidePtr>& layoutGuides() const { return layoutGuides_; }

    // Marks the view so that the next layout pass calls updateConstraints
    // (subviews before their superview).
    void setNeedsUpdateConstraints();
    bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
    // Calls updateConstraints now on every marked view of this subtree.
    void updateConstraintsIfNeeded();
    // Where a view adjusts its own constraints; the base does nothing.
    virtual void updateConstraints();

    // The smallest size (for LayoutFittingCompressedSize; the largest for
    // LayoutFittingExpandedSize) that the constraints within this view's
    // subtree and its intrinsic size allow, the size coming as near the
    // target as the priorities say: the fitting-size level (50) by default,
    // required to fix a dimension to the target. The live layout is left alone.
    graphics::Size systemLayoutSizeFittingSize(graphics::Size targetSize);
    graphics::Size systemLayoutSizeFittingSize(graphics::Size targetSize, LayoutPriority horizontalFittingPriority,
                                               LayoutPriority verticalFittingPriority);

    // Baselines for the first and last baseline attributes: the distance
    // from the top of the view to its first baseline (the base: the height,
    // i.e. the bottom edge) and from the bottom to its last baseline (the
    // base: 0), read in the view answered by viewForFirstBaselineLayout /
    // viewForLastBaselineLayout (the base: the view itself).
    virtual double firstBaselineOffsetFromTop() const;
    virtual double lastBaselineOffsetFromBottom() const;
    virtual ViewPtr viewForFirstBaselineLayout();
    virtual ViewPtr viewForLastBaselineLayout();

    // Anchors of the view's attributes, for making constraints.
    LayoutXAxisAnchorPtr leadingAnchor();
    LayoutXAxisAnchorPtr trailingAnchor();
    LayoutXAxisAnchorPtr leftAnchor();
    LayoutXAxisAnchorPtr rightAnchor();
    LayoutYAxisAnchorPtr topAnchor();
    LayoutYAxisAnchorPtr bottomAnchor();
    LayoutDimensionPtr widthAnchor();
    LayoutDimensionPtr heightAnchor();
    LayoutXAxisAnchorPtr centerXAnchor();
    LayoutYAxisAnchorPtr centerYAnchor();
    LayoutYAxisAnchorPtr firstBaselineAnchor();
    LayoutYAxisAnchorPtr lastBaselineAnchor();

    // The layout item pointer constraints hold for this view (usable from
    // constructors too).
    LayoutItemPtr layoutItem();
    View* layoutItemView() const override { return const_cast<View*>(this); }
    std::string layoutItemDescription() const override;

    // ---- Drawing
    // Marks the whole view for redrawing before the next rendering.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const graphics::Rect& rect);
    // Draws the content into the current context (graphics::Context::current()),
    // in bounds coordinates; the base draws nothing.
    virtual void drawRect(const graphics::Rect& rect);

    // ---- Hit testing
    // Whether `point` (this view's coordinates) is inside: the bounds.
    virtual bool pointInside(graphics::Point point, const Event* event) const;
    // The deepest descendant (or this view) under `point`, in this view's
    // coordinates: nullptr when this view is hidden, has alpha below 0.01,
    // does not take touches (also while a view animation that does not
    // allow user interaction runs on it) or the point is not inside; subviews are asked
    // front to back (z position, then order).
    virtual ViewPtr hitTest(graphics::Point point, const Event* event);

    // ---- Gesture recognizers
    // Attaches the recognizer (taking it off the view it was on); the
    // recognizers of a view see the touches that begin on it or its
    // subviews. Adding one twice changes nothing.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    // Detaches the recognizer, which drops the gesture it was following.
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    // In the order added.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // ---- Coordinates
    // Between this view's coordinates and `view`'s (nullptr: the window's,
    // or the root's when not in a window), through every transform, centre
    // and bounds origin on the way.
    graphics::Point convertPointToView(graphics::Point point, const View* view) const;
    graphics::Point convertPointFromView(graphics::Point point, const View* view) const;
    // The bounding box of the converted corners.
    graphics::Rect convertRectToView(const graphics::Rect& rect, const View* view) const;
    graphics::Rect convertRectFromView(const graphics::Rect& rect, const View* view) const;

    // ---- Safe area and margins
    // The part of the view covered by the window's unsafe margins (the
    // device's insets, as the window has them): a window answers its
    // insets, a view the overlap of its bounds with its superview's unsafe
    // margins, plus its view delegate's additional insets; zero outside a
    // window.
    graphics::EdgeInsets safeAreaInsets() const;
    // Runs when safeAreaInsets changes (moves, resizes, window insets).
    virtual void safeAreaInsetsDidChange();
    // 8 on every side unless set.
    graphics::EdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(const graphics::EdgeInsets& margins);
    // Whether the margins in effect add the safe area; true by default.
    bool insetsLayoutMarginsFromSafeArea() const { return insetsLayoutMarginsFromSafeArea_; }
    void setInsetsLayoutMarginsFromSafeArea(bool insets);
    // The margins in effect: layoutMargins, plus safeAreaInsets when asked.
    graphics::EdgeInsets effectiveLayoutMargins() const;
    // Runs when the margins in effect change.
    virtual void layoutMarginsDidChange();

    // ---- Traits
    // The window's trait collection (unspecified outside a window).
    TraitCollection traitCollection() const;
    // Runs after the trait collection in effect changed; top down.
    virtual void traitCollectionDidChange(const TraitCollection& previous);

    // ---- Accessibility
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    AccessibilityTraits accessibilityTraits() const { return accessibilityTraits_; }
    void setAccessibilityTraits(AccessibilityTraits traits) { accessibilityTraits_ = traits; }
    bool accessibilityElementsHidden() const { return accessibilityElementsHidden_; }
    void setAccessibilityElementsHidden(bool hidden) { accessibilityElementsHidden_ = hidden; }
    bool isAccessibilityElement() const { return isAccessibilityElement_; }
    void setIsAccessibilityElement(bool element) { isAccessibilityElement_ = element; }
    bool accessibilityIgnoresInvertColors() const { return accessibilityIgnoresInvertColors_; }
    void setAccessibilityIgnoresInvertColors(bool ignores) { accessibilityIgnoresInvertColors_ = ignores; }

    // ---- Responder chain
    // The view controller whose root view this is, when one linked itself;
    // else the superview.
    std::shared_ptr<Responder> nextResponder() const override;
    std::weak_ptr<ViewDelegate> viewDelegate() const { return viewDelegate_; }
    void setViewDelegate(std::weak_ptr<ViewDelegate> delegate) {
        foundation::assertMainThread();
        viewDelegate_ = std::move(delegate);
    }

    // ---- Layer delegate: the view draws, lays out and animates its layer
    // (never implicitly: the action is none outside animation blocks).
    void drawLayer(Layer& layer, graphics::Context& context) override;
    void layoutSublayersOfLayer(Layer& layer) override;
    std::optional<ActionPtr> actionForLayer(Layer& layer, const std::string& key) override;
    // The root's rootWillRender (a window lays out every visible window),
    // then this view's layout pass.
    void layerWillRender(Layer& layer) override;

    std::string description() const override;

protected:
    // For subclasses with their own kind of backing layer (the platform's
    // layerClass): the layer must be new and unshared.
    View(const graphics::Rect& frame, LayerPtr layer);

    Window* responderWindow() const override;

    // Recomputes what the view inherits (tint, traits, safe area) after it
    // or an ancestor moved, and tells the views whose values changed.
    void updateInheritedState();

    // Runs on the superview after a subview's `hidden` changed (a stack view
    // collapses or restores an arranged view); the base does nothing.
    virtual void subviewHiddenDidChange(View& subview);
    // Runs on the superview after a subview's invalidateIntrinsicContentSize
    // (a stack view re-proportions its views); the base does nothing.
    virtual void subviewIntrinsicContentSizeDidChange(View& subview);

    // ---- Hooks of the root of a view tree (a window overrides them)
    // The window this view is; nullptr for other views.
    virtual Window* asWindow() const;
    // What the root gives its tree instead of inheriting: the safe-area
    // insets and the trait collection; nullopt (the base) inherits.
    virtual std::optional<graphics::EdgeInsets> rootSafeAreaInsets() const;
    virtual std::optional<TraitCollection> rootTraitCollection() const;
    // The unsafe margins the subviews see: safeAreaInsets, less what the
    // view already keeps its content clear of (a scroll view's content inset
    // adjustment). Call subviewsSafeAreaInsetsMayHaveChanged when that
    // changes.
    virtual graphics::EdgeInsets safeAreaInsetsForSubviews() const;
    void subviewsSafeAreaInsetsMayHaveChanged();
    // Runs after setHidden stored its value (`wasHidden` the one before).
    virtual void didSetHidden(bool wasHidden);
    // Runs on the root before `subtree` (a descendant, or the root itself)
    // leaves it for another tree.
    virtual void subtreeWillLeave(View& subtree);
    // Runs on the root before a renderer draws any part of its tree.
    virtual void rootWillRender();

private:
    friend class Window;
    friend class ViewController;
    friend class LayoutConstraint;
    friend class LayoutEngine;

    void insertSubview(const ViewPtr& view, std::size_t index);
    // Takes `view` out of the subviews and its layer out of the sublayers.
    void removeSubviewEntry(View& view);
    void placeLayerOf(const View& view, std::size_t index);
    // The top of this view's tree (the view itself when it has no superview).
    View* rootView() const;
    Window* windowPointer() const;
    void notifyWillMoveToWindow(const std::shared_ptr<Window>& newWindow);
    void notifyWillMoveToWindowTopDown(const std::shared_ptr<Window>& newWindow);
    void notifyDidMoveToWindow();
    void boundsDidChange(const graphics::Rect& oldBounds);
    void geometryDidChange();
    void updateTintColor();
    void updateTraitCollection();
    void updateSafeAreaInsets();
    graphics::EdgeInsets computeSafeAreaInsets() const;

    // Layout engine links (defined with the constraints, in View.cpp).
    View* layoutRoot();
    // The engine of this view's tree, made when `create`; nullptr otherwise.
    LayoutEngine* layoutEngine(bool create);
    // Something the engine reads of this view changed (a frame it takes as
    // given, insets, intrinsic size): it re-reads the view on the next layout.
    void layoutEngineInputDidChange();
    // Something that reaches the whole tree changed (direction, guides
    // moved): the engine re-reads all of it on the next layout.
    void layoutEngineTreeDidChange();
    void installConstraint(LayoutConstraint& constraint, const LayoutConstraintPtr& shared);
    void uninstallConstraint(LayoutConstraint& constraint);
    // Closes the gaps uninstalling leaves in constraints_.
    void compactConstraints() const;
    // Before `this` leaves its tree: the constraints held above it that
    // involve its subtree are deactivated; the engines follow the move.
    void constraintsWillLeaveTree();
    // The active constraints naming an item of this subtree that a view
    // outside `top`'s subtree holds.
    void collectConstraintsHeldAbove(const View& top, std::vector<LayoutConstraintPtr>& crossing) const;
    void constraintsDidEnterTree(bool hadEngine);
    void updateConstraintsInSubtree();
    void markAncestorsForConstraintUpdate();
    void applyLayoutFromEngine();
    const LayoutGuidePtr& systemGuide(LayoutGuidePtr& guide, const char* identifier);

    LayerPtr layer_;
    // Lends the layer a weak pointer to this view before a shared_ptr owns
    // it (so the link exists from the constructor on).
    std::shared_ptr<int> layerDelegateToken_;
    std::weak_ptr<View> superview_;
    std::vector<ViewPtr> subviews_;
    std::weak_ptr<ViewDelegate> viewDelegate_;
    // Set while the base constructor runs: its changes run no actions.
    bool constructing_ = false;

    std::optional<graphics::Color> tintColor_;
    graphics::Color effectiveTintColor_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    bool opaque_ = true;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    SemanticContentAttribute semanticContentAttribute_ = SemanticContentAttribute::Unspecified;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;

    graphics::EdgeInsets safeAreaInsets_;
    graphics::EdgeInsets layoutMargins_{8, 8, 8, 8};
    bool insetsLayoutMarginsFromSafeArea_ = true;
    TraitCollection traitCollection_;

    std::string accessibilityLabel_;
    std::string accessibilityIdentifier_;
    AccessibilityTraits accessibilityTraits_ = AccessibilityTraitNone;
    bool accessibilityElementsHidden_ = false;
    bool isAccessibilityElement_ = false;
    bool accessibilityIgnoresInvertColors_ = false;

    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;

    bool translatesAutoresizingMaskIntoConstraints_ = true;
    // In the order added; an uninstalled constraint leaves a gap (found
    // through its index, without a search) until the list is next read or
    // half of it is gaps.
    mutable std::vector<LayoutConstraintPtr> constraints_;
    mutable std::size_t constraintGaps_ = 0;
    LayoutPriority huggingPriority_[2] = {LayoutPriorityDefaultLow, LayoutPriorityDefaultLow};
    LayoutPriority compressionResistancePriority_[2] = {LayoutPriorityDefaultHigh, LayoutPriorityDefaultHigh};
    LayoutGuidePtr safeAreaLayoutGuide_;
    LayoutGuidePtr layoutMarginsGuide_;
    LayoutGuidePtr readableContentGuide_;
    std::vector<LayoutGuidePtr> layoutGuides_;
    bool needsUpdateConstraints_ = false;
    bool subtreeNeedsUpdateConstraints_ = false;
    // Only the root of a view tree has one (made when constraints appear).
    std::unique_ptr<LayoutEngine> layoutEngine_;
};

} // namespace ui
