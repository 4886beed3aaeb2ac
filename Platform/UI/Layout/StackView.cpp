/*
 * Turns an ordered list of views into layout constraints. A change to the list or to a setting
 * just marks the arrangement stale; updateConstraints then has rebuildArrangement drop the
 * previous constraints and guides and make a new set. The vector holds the order while a set of
 * raw pointers answers membership, so the two must change together. Views given to the constructor
 * wait until the stack is owned by a shared pointer, which is why the entry points that touch the
 * list attach them first. Proportional stacks are also checked during layout, because their
 * constraints are computed from measured sizes.
 */
#include "Platform/UI/Layout/StackView.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layout/VisualFormat.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace ui {

namespace {

// Below the views' intrinsic sizes (compression resistance 750), above
// their hugging (250): the equal distributions give way before a view is
// squeezed, and never stretch a view.
constexpr LayoutPriority kEqualDistributionPriority = 150;
// One below required: shares outrank the usual compression resistance of 750, yet give way to a
// required constraint instead of conflicting with it.
constexpr LayoutPriority kProportionalPriority = 999;
// Below everything: only decides between solutions that are otherwise equal.
constexpr LayoutPriority kFillOrderPriority = 1;
// Just above the fitting-size level, so that a stack measured by
// systemLayoutSizeFittingSize still wraps its views tightly.
constexpr LayoutPriority kCanvasFitPriority = LayoutPriorityFittingSizeLevel + 1;
// Baseline-aligned views keep to the top of a taller stack.
constexpr LayoutPriority kCanvasTopFitPriority = kCanvasFitPriority + 1;

// The attributes of one axis.
struct AxisAttributes {
    LayoutAttribute leading;
    LayoutAttribute trailing;
    LayoutAttribute size;
    LayoutAttribute center;
};

// Lets rebuildArrangement be written once for both directions: it asks for the stack's axis and
// for the crossing one, and names no concrete edge except the baselines.
AxisAttributes attributesAlong(LayoutConstraintAxis axis) {
    if (axis == LayoutConstraintAxis::Horizontal)
        return {LayoutAttribute::Leading, LayoutAttribute::Trailing, LayoutAttribute::Width, LayoutAttribute::CenterX};
    return {LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Height, LayoutAttribute::CenterY};
}

LayoutConstraintAxis crossAxis(LayoutConstraintAxis axis) {
    return axis == LayoutConstraintAxis::Horizontal ? LayoutConstraintAxis::Vertical : LayoutConstraintAxis::Horizontal;
}

// Turns the two sentinels into real lengths. They are compared exactly, so they must arrive here
// unmodified; arithmetic on one beforehand would let a huge or tiny number through as a spacing.
double resolvedSpacing(double spacing) {
    if (spacing == StackViewSpacingUseSystem) return VisualFormat::StandardSpacing;
    if (spacing == StackViewSpacingUseDefault) return 0;
    return spacing;
}

// Collects the constraints of one arrangement.
class ConstraintList {
public:
    // a.attributeA RELATION multiplier × b.attributeB + constant
    void add(const LayoutItemPtr& a, LayoutAttribute attributeA, LayoutRelation relation, const LayoutItemPtr& b,
             LayoutAttribute attributeB, double constant, const char* identifier,
             LayoutPriority priority = LayoutPriorityRequired, double multiplier = 1) {
        auto constraint =
            LayoutConstraint::constraintWithItem(a, attributeA, relation, b, attributeB, multiplier, constant);
        constraint->setIdentifier(identifier);
        if (priority != LayoutPriorityRequired) constraint->setPriority(priority);
        // Collected but not yet active; rebuildArrangement activates the list in one call at its
        // end.
        constraints.push_back(std::move(constraint));
    }

    void equal(const LayoutItemPtr& a, LayoutAttribute attributeA, const LayoutItemPtr& b, LayoutAttribute attributeB,
               double constant, const char* identifier, LayoutPriority priority = LayoutPriorityRequired) {
        add(a, attributeA, LayoutRelation::Equal, b, attributeB, constant, identifier, priority);
    }

    void size(const LayoutItemPtr& a, LayoutAttribute attribute, double constant, const char* identifier,
              LayoutPriority priority = LayoutPriorityRequired) {
        // With no second item the constant alone sets the size, so 0 here means a length of zero.
        add(a, attribute, LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, constant, identifier,
            priority);
    }

    std::vector<LayoutConstraintPtr> constraints;
};

} // namespace

StackView::StackView(std::vector<ViewPtr> views) {
    for (const auto& view : views) {
        // Nulls are skipped and a repeated view keeps its first place: {a, b, a} becomes a, b. The
        // set's insert result does the duplicate test.
        if (!view || !arranged_.insert(view.get()).second) continue;
        // The generated constraints are to place the view; constraints derived from its
        // autoresizing mask would compete with them. addSubview has to wait, since no shared
        // pointer owns the stack during construction.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        arrangedSubviews_.push_back(view);
    }
}

const std::vector<ViewPtr>& StackView::arrangedSubviews() const {
    // Even a read attaches first, so that once the stack is shared the views returned are already
    // its subviews.
    attachArrangedSubviewsIfNeeded();
    return arrangedSubviews_;
}

void StackView::addArrangedSubview(const ViewPtr& view) {
    foundation::assertMainThread();
    attachArrangedSubviewsIfNeeded();
    // The index counts the list without the view itself. With [a, b, c], adding a again gives 3 -
    // 1 = 2, and after a is taken out of its old place it lands at the end: [b, c, a]. A null view
    // is left for the insertion to ignore.
    insertArrangedSubviewAt(view, arrangedSubviews_.size() - (view && isArranged(*view) ? 1 : 0));
}

void StackView::insertArrangedSubviewAt(const ViewPtr& view, std::size_t index) {
    foundation::assertMainThread();
    if (!view) return;
    attachArrangedSubviewsIfNeeded();
    const bool arranged = isArranged(*view);
    const std::size_t count = arrangedSubviews_.size() - (arranged ? 1 : 0);
    // An index equal to the count is valid and appends. The test comes before the list is touched,
    // so a throw leaves the arrangement as it was.
    if (index > count)
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Index " + std::to_string(index) +
                                        " is beyond the bounds of the arranged subviews (count " +
                                        std::to_string(count) + ")");
    // Only a view already arranged is looked for (it moves).
    if (arranged) arrangedSubviews_.erase(std::find(arrangedSubviews_.begin(), arrangedSubviews_.end(), view));
    // The index refers to the list after the erase above. Moving a to index 1 in [a, b, c] goes
    // through [b, c] and ends as [b, a, c].
    arrangedSubviews_.insert(arrangedSubviews_.begin() + std::ptrdiff_t(index), view);
    arranged_.insert(view.get());
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A view that is already a subview is not added again, so rearranging leaves the subview order
    // alone.
    if (view->superview().get() != this) addSubview(view);
    arrangementDidChange();
}

void StackView::removeArrangedSubview(const ViewPtr& view) {
    foundation::assertMainThread();
    attachArrangedSubviewsIfNeeded();
    // This early return also serves willRemoveSubview, which passes on subviews that may not be
    // arranged.
    if (!view || !isArranged(*view)) return;
    arrangedSubviews_.erase(std::find(arrangedSubviews_.begin(), arrangedSubviews_.end(), view));
    arranged_.erase(view.get());
    // The map is keyed by address. A leftover entry would give its spacing to the view when it is
    // arranged again, or to a new view allocated at the same address.
    customSpacings_.erase(view.get());
    arrangementDidChange();
}

void StackView::setAxis(LayoutConstraintAxis axis) {
    foundation::assertMainThread();
    if (axis == axis_) return;
    axis_ = axis;
    arrangementDidChange();
}

void StackView::setDistribution(StackViewDistribution distribution) {
    foundation::assertMainThread();
    if (distribution == distribution_) return;
    distribution_ = distribution;
    arrangementDidChange();
}

void StackView::setAlignment(StackViewAlignment alignment) {
    foundation::assertMainThread();
    if (alignment == alignment_) return;
    alignment_ = alignment;
    arrangementDidChange();
}

void StackView::setSpacing(double spacing) {
    foundation::assertMainThread();
    if (spacing == spacing_) return;
    spacing_ = spacing;
    arrangementDidChange();
}

void StackView::setCustomSpacing(double spacing, const ViewPtr& afterView) {
    foundation::assertMainThread();
    attachArrangedSubviewsIfNeeded();
    if (!afterView || !isArranged(*afterView)) return;
    // The default sentinel erases the entry instead of being stored. Stored, it would be found by
    // spacingAfter and resolve to 0, hiding the stack's own spacing.
    if (spacing != StackViewSpacingUseDefault) customSpacings_[afterView.get()] = spacing;
    else customSpacings_.erase(afterView.get());
    arrangementDidChange();
}

double StackView::customSpacingAfterView(const ViewPtr& view) const {
    const auto custom = customSpacings_.find(view.get());
    // Answers the value as it was set, so the system sentinel comes back as the sentinel and not
    // as points. A null view matches no entry and gets the default.
    return custom != customSpacings_.end() ? custom->second : StackViewSpacingUseDefault;
}

void StackView::setLayoutMarginsRelativeArrangement(bool relative) {
    foundation::assertMainThread();
    if (relative == layoutMarginsRelativeArrangement_) return;
    layoutMarginsRelativeArrangement_ = relative;
    arrangementDidChange();
}

double StackView::spacingAfter(const View& view) const {
    // Tests for an entry, not for a nonzero value, so a custom spacing of 0 does override the
    // stack's spacing.
    const auto custom = customSpacings_.find(&view);
    return resolvedSpacing(custom != customSpacings_.end() ? custom->second : spacing_);
}

// ---- Keeping the arrangement

void StackView::attachArrangedSubviewsIfNeeded() const {
    // Until a shared pointer owns the stack this does nothing and leaves attached_ false, so a
    // later call tries again.
    if (attached_ || weak_from_this().expired()) return;
    auto& self = const_cast<StackView&>(*this);
    // Set before the loop, so that a call back into the stack while views are being added returns
    // at once instead of starting the loop again.
    self.attached_ = true;
    for (const auto& view : arrangedSubviews_)
        if (view->superview().get() != this) self.addSubview(view);
    // Marks the arrangement stale even when the views were already subviews, because no
    // constraints have been made for them yet.
    self.arrangementDidChange();
}

void StackView::arrangementDidChange() {
    // Made once in the next constraints pass, however many views came: a
    // stack built view by view stays linear.
    needsRebuild_ = true;
    // Both requests are made: updateConstraints regenerates the constraints, and the layout pass
    // applies the frames that follow from them.
    setNeedsLayout();
    setNeedsUpdateConstraints();
}

void StackView::updateConstraints() {
    // Must come before the test below: attaching sets needsRebuild_, so the first constraints are
    // made in this same pass.
    attachArrangedSubviewsIfNeeded();
    // While the stack is unattached the flag stays set, since constraints between the stack and
    // views that are not yet its subviews could not be activated.
    if (needsRebuild_ && attached_) rebuildArrangement();
    View::updateConstraints();
}

void StackView::layoutSubviews() {
    attachArrangedSubviewsIfNeeded();
    // Proportions follow the intrinsic sizes, which change without telling
    // the stack view. The arranged views, laid out next in this pass, take
    // the new frames.
    if (distribution_ == StackViewDistribution::FillProportionally && proportionalWeights() != weights_) {
        // Rebuilt on the spot instead of through arrangementDidChange, so the new proportions
        // count in the current pass. The rebuild also records the new weights, which the
        // comparison above uses next time.
        rebuildArrangement();
        for (const auto& view : arrangedSubviews_) view->setNeedsLayout();
    }
    View::layoutSubviews();
}

void StackView::willMoveToSuperview(const ViewPtr& newSuperview) {
    // Attaching before the move means the arranged views enter the new hierarchy together with the
    // stack.
    attachArrangedSubviewsIfNeeded();
    View::willMoveToSuperview(newSuperview);
}

void StackView::willRemoveSubview(const ViewPtr& subview) {
    View::willRemoveSubview(subview);
    // Keeps the arrangement a subset of the subviews: a view removed by whatever route also loses
    // its place and its custom spacing.
    removeArrangedSubview(subview);
}

void StackView::subviewIntrinsicContentSizeDidChange(View& subview) {
    View::subviewIntrinsicContentSizeDidChange(subview);
    // The proportions are made from the intrinsic sizes: layoutSubviews
    // remakes them (once, however many views changed).
    if (distribution_ == StackViewDistribution::FillProportionally && isArranged(subview)) setNeedsLayout();
}

bool StackView::isArranged(const View& view) const { return arranged_.count(&view) != 0; }

void StackView::subviewHiddenDidChange(View& subview) {
    View::subviewHiddenDidChange(subview);
    if (!isArranged(subview)) return;
    arrangementDidChange();
    // Inside a view animation block the views move with the block's animation.
    if (!ViewAnimation::actionForView(*this, *layer(), "position")) return;
    // The superview is laid out when there is one, because hiding a view can change the stack's
    // own size and so move its siblings.
    const ViewPtr container = superview() ? superview() : sharedSelf<View>();
    container->setNeedsLayout();
    // Forces the layout while the animation block is still open. Left to a later pass, the frames
    // would change outside the block and jump.
    container->layoutIfNeeded();
}

// ---- The constraints

std::vector<double> StackView::proportionalWeights() const {
    std::vector<double> weights;
    const bool horizontal = axis_ == LayoutConstraintAxis::Horizontal;
    for (const auto& view : arrangedSubviews_) {
        // The same test and order as rebuildArrangement uses for its visible list; the weights are
        // matched to those views by index.
        if (view->isHidden()) continue;
        const graphics::Size intrinsic = view->intrinsicContentSize();
        double weight = horizontal ? intrinsic.width : intrinsic.height;
        // A view without an intrinsic size on this axis counts with its present length, so its
        // share depends on the last layout.
        if (weight == NoIntrinsicMetric) weight = horizontal ? view->bounds().width() : view->bounds().height();
        // Negative lengths count as 0, which keeps the shares between 0 and 1.
        weights.push_back(std::max(weight, 0.0));
    }
    return weights;
}

void StackView::rebuildArrangement() {
    needsRebuild_ = false;
    // Constraints go before guides, since some of them refer to the guides removed just below.
    LayoutConstraint::deactivateConstraints(arrangement_);
    arrangement_.clear();
    for (auto guide = guides_.rbegin(); guide != guides_.rend(); ++guide) removeLayoutGuide(*guide);
    guides_.clear();
    // Left empty for the other distributions, and also when no view is visible;
    // proportionalWeights is then empty too, so layoutSubviews sees no difference.
    weights_.clear();

    const AxisAttributes main = attributesAlong(axis_);
    const AxisAttributes cross = attributesAlong(crossAxis(axis_));
    const LayoutItemPtr canvas = layoutMarginsRelativeArrangement_ ? LayoutItemPtr(layoutMarginsGuide()) : layoutItem();
    ConstraintList list;

    // Hidden views collapse where they stand: after the last visible view before them.
    std::vector<ViewPtr> visible;
    for (const auto& view : arrangedSubviews_) {
        if (!view->isHidden()) {
            visible.push_back(view);
            continue;
        }
        // With a, hidden b, c and a spacing of 8, b gets length 0 at a's trailing edge and c
        // starts 8 after a. The spacing loop sees visible views alone, so a custom spacing after b
        // has no effect.
        list.size(view, main.size, 0, "UISV-hiding");
        if (visible.empty()) list.equal(view, main.leading, canvas, main.leading, 0, "UISV-hiding");
        else list.equal(view, main.leading, visible.back(), main.trailing, 0, "UISV-hiding");
        list.equal(view, cross.leading, canvas, cross.leading, 0, "UISV-hiding");
    }

    if (!visible.empty()) {
        const ViewPtr& first = visible.front();
        list.equal(first, main.leading, canvas, main.leading, 0, "UISV-canvas-connection");
        // Together with the leading edge above, this ties the stack's length to its content. It
        // works both ways: a stack of free length wraps the views, and one of fixed length makes
        // them or their gaps adapt.
        list.equal(canvas, main.trailing, visible.back(), main.trailing, 0, "UISV-canvas-connection");

        // Filling stacks need exact gaps, so spare room goes into the views. The two equal
        // distributions take the spacing as a minimum and let the gaps grow.
        const bool fills = distribution_ == StackViewDistribution::Fill ||
                           distribution_ == StackViewDistribution::FillEqually ||
                           distribution_ == StackViewDistribution::FillProportionally;
        double totalSpacing = 0;
        for (std::size_t i = 1; i < visible.size(); ++i) {
            const double spacing = spacingAfter(*visible[i - 1]);
            totalSpacing += spacing;
            list.add(visible[i], main.leading, fills ? LayoutRelation::Equal : LayoutRelation::GreaterThanOrEqual,
                     visible[i - 1], main.trailing, spacing, "UISV-spacing");
        }

        switch (distribution_) {
        case StackViewDistribution::Fill:
            // Views that hug (or resist) equally leave the solver a free
            // choice; the lowest priority settles it by index: every view
            // after the first is drawn towards no length, so the first one
            // grows first and shrinks last. (One constraint per view keeps
            // the solver's rows sparse: a text change stays cheap.)
            for (std::size_t i = 1; i < visible.size(); ++i)
                list.add(visible[i], main.size, LayoutRelation::LessThanOrEqual, nullptr,
                         LayoutAttribute::NotAnAttribute, 0, "UISV-fill-order", kFillOrderPriority);
            break;
        case StackViewDistribution::FillEqually:
            for (std::size_t i = 1; i < visible.size(); ++i)
                list.equal(visible[i], main.size, first, main.size, 0, "UISV-fill-equally");
            break;
        case StackViewDistribution::FillProportionally: {
            // Each view gets its share of the room the spacing leaves.
            weights_ = proportionalWeights();
            const double total = std::accumulate(weights_.begin(), weights_.end(), 0.0);
            // With no positive weight there is no share to compute, and this avoids a division by
            // zero. The weights are already stored, so layoutSubviews does not rebuild again until
            // they change.
            if (total <= 0) break;
            for (std::size_t i = 0; i < visible.size(); ++i) {
                const double share = weights_[i] / total;
                // Size = share × (canvas - total spacing), rewritten as multiplier and constant.
                // Weights 100 and 300, spacing 8 and a canvas of 408 give 0.25 × 408 - 2 = 100 and
                // 0.75 × 408 - 6 = 300, which with the gap make 408.
                list.add(visible[i], main.size, LayoutRelation::Equal, canvas, main.size, -totalSpacing * share,
                         "UISV-fill-proportionally", kProportionalPriority, share);
            }
            break;
        }
        case StackViewDistribution::EqualSpacing:
        case StackViewDistribution::EqualCentering: {
            // A guide spans each gap (or each distance between centres); the
            // guides are equal, and as short as the spacing lets them be.
            const bool centering = distribution_ == StackViewDistribution::EqualCentering;
            // Widths 100, 50, 50 in 300 points show the difference. Equal spacing makes both gaps
            // 50. Equal centering puts the outer centres at 50 and 275, the middle one at 162.5,
            // and the gaps come out as 37.5 and 62.5.
            const LayoutAttribute before = centering ? main.center : main.trailing;
            const LayoutAttribute after = centering ? main.center : main.leading;
            for (std::size_t i = 1; i < visible.size(); ++i) {
                auto guide = std::make_shared<LayoutGuide>();
                guide->setIdentifier("UISV-distributing");
                addLayoutGuide(guide);
                guides_.push_back(guide);
                list.equal(guide, main.leading, visible[i - 1], before, 0, "UISV-distributing-edge");
                list.equal(guide, main.trailing, visible[i], after, 0, "UISV-distributing-edge");
                // The guide has no use across the axis; pinning it there with zero size leaves the
                // solver no undetermined value.
                list.equal(guide, cross.leading, canvas, cross.leading, 0, "UISV-distributing-edge");
                list.size(guide, cross.size, 0, "UISV-distributing-edge");
                // Pulls the guide towards zero length, while the required minimum spacing stops
                // it. A stack of free length thus ends up no longer than its content needs.
                list.size(guide, main.size, 0, "UISV-distributing-fit", kCanvasFitPriority);
                // The first guide is the reference for the later ones. As this priority is low,
                // required spacing can make the guides unequal when room is short.
                if (i > 1)
                    list.equal(guide, main.size, guides_.front(), main.size, 0, "UISV-fill-equally",
                               kEqualDistributionPriority);
            }
            break;
        }
        }

        StackViewAlignment alignment = alignment_;
        const bool baseline =
            alignment == StackViewAlignment::FirstBaseline || alignment == StackViewAlignment::LastBaseline;
        // The baseline flag keeps its value, but it is read again just in the branch for
        // alignments other than Fill, which this change rules out.
        if (baseline && axis_ == LayoutConstraintAxis::Vertical) alignment = StackViewAlignment::Fill;
        if (alignment == StackViewAlignment::Fill) {
            list.equal(first, cross.leading, canvas, cross.leading, 0, "UISV-canvas-connection");
            list.equal(canvas, cross.trailing, first, cross.trailing, 0, "UISV-canvas-connection");
            for (std::size_t i = 1; i < visible.size(); ++i) {
                // Tied to the first view, whose edges are tied to the canvas, so the views take
                // the full cross size through it.
                list.equal(visible[i], cross.leading, first, cross.leading, 0, "UISV-alignment");
                list.equal(visible[i], cross.trailing, first, cross.trailing, 0, "UISV-alignment");
            }
        } else {
            // Center keeps this value through the default case. Top and Bottom share their numbers
            // with Leading and Trailing, so those cases cover them.
            LayoutAttribute aligned = cross.center;
            switch (alignment) {
            case StackViewAlignment::Leading: aligned = cross.leading; break;
            case StackViewAlignment::Trailing: aligned = cross.trailing; break;
            case StackViewAlignment::FirstBaseline: aligned = LayoutAttribute::FirstBaseline; break;
            case StackViewAlignment::LastBaseline: aligned = LayoutAttribute::LastBaseline; break;
            default: break;
            }
            for (std::size_t i = 1; i < visible.size(); ++i)
                list.equal(visible[i], aligned, first, aligned, 0, "UISV-alignment");
            // For baselines the first view is not tied to the canvas here; the boundary and fit
            // constraints below settle where the row sits.
            if (!baseline) list.equal(first, aligned, canvas, aligned, 0, "UISV-canvas-connection");
            // Every view stays within the stack, which wraps them as tightly as it can.
            for (const auto& view : visible) {
                // Centred heights of 20 and 40 in a stack of free height: these bounds demand at
                // least 40, the fits below pull it down to 40, and the smaller view sits 10 from
                // the top.
                list.add(view, cross.leading, LayoutRelation::GreaterThanOrEqual, canvas, cross.leading, 0,
                         "UISV-spanning-boundary");
                list.add(canvas, cross.trailing, LayoutRelation::GreaterThanOrEqual, view, cross.trailing, 0,
                         "UISV-spanning-boundary");
                // An edge used for the alignment is already pinned by required constraints, so a
                // weaker fit on it would add nothing.
                if (aligned != cross.leading)
                    list.equal(canvas, cross.leading, view, cross.leading, 0, "UISV-canvas-fit",
                               baseline ? kCanvasTopFitPriority : kCanvasFitPriority);
                if (aligned != cross.trailing)
                    list.equal(canvas, cross.trailing, view, cross.trailing, 0, "UISV-canvas-fit", kCanvasFitPriority);
            }
        }
    }

    // Kept so that the next rebuild can deactivate exactly the constraints made here, leaving
    // those added by others alone.
    arrangement_ = std::move(list.constraints);
    LayoutConstraint::activateConstraints(arrangement_);
}

} // namespace ui
