#include "Platform/UI/Layout/LayoutEngine.h"

#include "Platform/UI/Layout/LayoutGuide.h"
#include "Platform/UI/Views/View.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <unordered_set>

namespace ui {

namespace {

// The widest the readable-content guide gets.
constexpr double ReadableContentWidth = 672;
// How often one layout re-solves for baselines and readable widths that
// depend on the sizes just solved.
constexpr int MaximumLayoutRounds = 4;

// Solutions come out of floating-point pivots: snap what is within rounding
// noise of a whole point.
double snapped(double value) {
    const double whole = std::round(value);
    return std::abs(value - whole) < 1e-6 ? whole : value;
}

SolverRelation solverRelation(LayoutRelation relation) {
    switch (relation) {
    case LayoutRelation::LessThanOrEqual: return SolverRelation::LessThanOrEqual;
    case LayoutRelation::GreaterThanOrEqual: return SolverRelation::GreaterThanOrEqual;
    case LayoutRelation::Equal: break;
    }
    return SolverRelation::Equal;
}

double solverPriority(LayoutPriority priority) {
    return std::clamp(double(priority), 1.0, SimplexSolver::RequiredPriority);
}

bool isBaseline(LayoutAttribute attribute) {
    return attribute == LayoutAttribute::FirstBaseline || attribute == LayoutAttribute::LastBaseline;
}

bool isMargin(LayoutAttribute attribute) {
    switch (attribute) {
    case LayoutAttribute::LeftMargin:
    case LayoutAttribute::RightMargin:
    case LayoutAttribute::TopMargin:
    case LayoutAttribute::BottomMargin:
    case LayoutAttribute::LeadingMargin:
    case LayoutAttribute::TrailingMargin:
    case LayoutAttribute::CenterXWithinMargins:
    case LayoutAttribute::CenterYWithinMargins: return true;
    default: return false;
    }
}

bool isDimension(LayoutAttribute attribute) {
    return attribute == LayoutAttribute::Width || attribute == LayoutAttribute::Height;
}

bool sameExpression(const LinearExpression& a, const LinearExpression& b) {
    if (a.constant() != b.constant() || a.terms().size() != b.terms().size()) return false;
    for (std::size_t i = 0; i < a.terms().size(); ++i)
        if (a.terms()[i].variable != b.terms()[i].variable || a.terms()[i].coefficient != b.terms()[i].coefficient)
            return false;
    return true;
}

bool sameConstraint(const SolverConstraint& a, const SolverConstraint& b) {
    return a.relation() == b.relation() && a.priority() == b.priority() &&
           sameExpression(a.expression(), b.expression());
}

void logUnsatisfiable(const std::vector<std::string>& related, const std::string& broken) {
    std::ostringstream text;
    text << "Unable to simultaneously satisfy constraints.\n"
            "\tProbably at least one of the constraints in the following list is one you don't want. Try this: "
            "(1) look at each constraint and try to figure out which you don't expect; (2) find the code that "
            "added the unwanted constraint or constraints and fix it.\n(\n";
    for (std::size_t i = 0; i < related.size(); ++i)
        text << "    \"" << related[i] << "\"" << (i + 1 < related.size() ? "," : "") << "\n";
    text << ")\n\nWill attempt to recover by breaking constraint \n" << broken << "\n";
    std::cerr << text.str();
}

} // namespace

struct LayoutEngine::ItemRecord {
    const LayoutItem* key = nullptr;
    SolverVariablePtr minX, minY, width, height;
    // What places the item whatever the constraints say: a given frame, the
    // root's size, a system guide's insets; with the values it was made of.
    std::vector<SolverConstraintPtr> definition;
    std::vector<double> signature;
    std::string definitionDescription;
    std::vector<SolverConstraintPtr> intrinsic;
    std::vector<double> intrinsicSignature;
    // Valid during a sync: the item, found live in the tree.
    View* view = nullptr;
    LayoutGuide* guide = nullptr;
    bool used = false;
};

struct LayoutEngine::ConstraintRecord {
    LayoutConstraintPtr constraint;
    SolverConstraintPtr solverConstraint;
    // A required constraint the solver refused: kept out, tried again later.
    bool broken = false;
    // Built from values that can change without the constraint changing
    // (direction, margins, baselines): rebuilt at each sync.
    bool dependent = false;
};

LayoutEngine::LayoutEngine(View& root) : LayoutEngine(root, false) {}

LayoutEngine::LayoutEngine(View& root, bool fitting) : root_(root), fitting_(fitting) {}

LayoutEngine::~LayoutEngine() = default;

// ---- Updating

void LayoutEngine::updateLayout() {
    for (int round = 0; round < MaximumLayoutRounds; ++round) {
        if (needsSync_) sync();
        if (!needsSolve_) break;
        solve();
        applyFrames();
        // Baselines and readable widths read the sizes just applied.
        if (hasFeedback_) needsSync_ = true;
    }
}

void LayoutEngine::constraintDidChange(const LayoutConstraint& constraint) {
    const auto entry = constraints_.find(&constraint);
    if (entry == constraints_.end()) return;
    uninstallConstraint(*entry->second);
    if (needsSync_) {
        // The items may have moved: the sync installs it afresh.
        constraints_.erase(entry);
        return;
    }
    installConstraint(*entry->second, true);
}

void LayoutEngine::solve() {
    solver_.updateVariables();
    needsSolve_ = false;
}

void LayoutEngine::applyFrames() {
    for (const auto& [key, record] : items_) {
        (void)key;
        if (record->guide) {
            applyGuideFrame(*record);
            continue;
        }
        View* view = record->view;
        if (!view || view == &root_ || view->translatesAutoresizingMaskIntoConstraints()) continue;
        const auto superview = view->superview();
        const auto parent = superview ? items_.find(superview.get()) : items_.end();
        if (parent == items_.end()) continue;
        const graphics::Rect rect = solvedRect(*record, parent->second.get());
        const graphics::Point anchor = view->layer()->anchorPoint();
        const graphics::Point center{rect.origin.x + rect.size.width * anchor.x,
                                     rect.origin.y + rect.size.height * anchor.y};
        if (!(view->center() == center)) view->setCenter(center);
        const graphics::Rect bounds = view->bounds();
        if (bounds.size == rect.size) continue;
        view->setBounds({bounds.origin, rect.size});
        // An intrinsic size may follow the width just given (wrapping text).
        if (!record->intrinsicSignature.empty()) needsSync_ = true;
    }
}

void LayoutEngine::applyGuideFrame(ItemRecord& record) {
    View* owner = record.guide->owningView_;
    const auto parent = owner ? items_.find(owner) : items_.end();
    if (parent == items_.end()) return;
    record.guide->layoutFrame_ = solvedRect(record, parent->second.get());
}

graphics::Rect LayoutEngine::solvedRect(const ItemRecord& record, const ItemRecord* parent) const {
    const double parentX = parent ? parent->minX->value() : 0;
    const double parentY = parent ? parent->minY->value() : 0;
    return {snapped(record.minX->value() - parentX), snapped(record.minY->value() - parentY),
            snapped(record.width->value()), snapped(record.height->value())};
}

graphics::Size LayoutEngine::fittingSize(View& view, graphics::Size target, LayoutPriority horizontalPriority,
                                         LayoutPriority verticalPriority) {
    LayoutEngine engine(view, true);
    engine.fittingTarget_ = target;
    engine.fittingPriorities_[0] = horizontalPriority;
    engine.fittingPriorities_[1] = verticalPriority;
    for (int round = 0; round < MaximumLayoutRounds; ++round) {
        engine.sync();
        if (!engine.needsSolve_) break;
        engine.solve();
        if (!engine.hasFeedback_) break;
    }
    const ItemRecord& record = *engine.items_.at(&view);
    return {snapped(record.width->value()), snapped(record.height->value())};
}

// ---- Sync: the tree into the solver

void LayoutEngine::sync() {
    needsSync_ = false;
    hasFeedback_ = false;
    for (auto& [key, record] : items_) {
        (void)key;
        record->used = false;
        record->view = nullptr;
        record->guide = nullptr;
    }
    std::vector<LayoutConstraint*> active;
    std::vector<View*> views;
    collect(root_, active, views);
    if (fitting_) collectFromAncestors(active);

    markUsed(root_);
    for (View* view : views)
        if (!view->translatesAutoresizingMaskIntoConstraints() && hasIntrinsicSize(*view)) markUsed(*view);
    for (LayoutConstraint* constraint : active) markItemsOf(*constraint);

    // Removals first, so that what replaces them does not meet them.
    const std::unordered_set<const LayoutConstraint*> activeSet(active.begin(), active.end());
    for (auto entry = constraints_.begin(); entry != constraints_.end();) {
        if (activeSet.count(entry->first)) {
            ++entry;
            continue;
        }
        uninstallConstraint(*entry->second);
        entry = constraints_.erase(entry);
    }
    for (auto entry = items_.begin(); entry != items_.end();) {
        if (entry->second->used) {
            ++entry;
            continue;
        }
        removeItemRecord(*entry->second);
        entry = items_.erase(entry);
    }

    // Definitions top down: a view's frame rests on its superview's variables.
    defineItem(*items_.at(&static_cast<const LayoutItem&>(root_)));
    for (View* view : views)
        if (const auto entry = items_.find(view); entry != items_.end() && view != &root_) defineItem(*entry->second);
    for (auto& [key, record] : items_) {
        (void)key;
        if (record->guide) defineItem(*record);
    }

    for (LayoutConstraint* constraint : active) {
        auto entry = constraints_.find(constraint);
        if (entry == constraints_.end()) {
            auto record = std::make_unique<ConstraintRecord>();
            record->constraint = constraint->sharedSelf<LayoutConstraint>();
            record->dependent = isDependent(*constraint);
            ConstraintRecord& added = *record;
            constraints_.emplace(constraint, std::move(record));
            installConstraint(added, true);
            continue;
        }
        ConstraintRecord& record = *entry->second;
        if (!record.dependent || record.broken) continue;
        const SolverConstraintPtr rebuilt = makeSolverConstraint(*constraint);
        if (sameConstraint(*rebuilt, *record.solverConstraint)) continue;
        uninstallConstraint(record);
        installConstraint(record, true);
    }

    if (removedSinceRetry_) retryBrokenConstraints();
}

void LayoutEngine::collect(View& view, std::vector<LayoutConstraint*>& active, std::vector<View*>& views) {
    views.push_back(&view);
    for (const auto& constraint : view.constraints_)
        if (isUsable(*constraint)) active.push_back(constraint.get());
    for (const auto& subview : view.subviews_) collect(*subview, active, views);
}

void LayoutEngine::collectFromAncestors(std::vector<LayoutConstraint*>& active) {
    // Constraints added to an ancestor that only involve the measured subtree count too.
    for (auto ancestor = root_.superview(); ancestor; ancestor = ancestor->superview())
        for (const auto& constraint : ancestor->constraints_)
            if (isUsable(*constraint) && !usesHolderOffset(*constraint)) active.push_back(constraint.get());
}

bool LayoutEngine::isUsable(const LayoutConstraint& constraint) const {
    const LayoutItemPtr first = constraint.firstItem();
    if (!first || !isInTree(*first)) return false;
    if (!constraint.secondItemKey_) return true;
    const LayoutItemPtr second = constraint.secondItem();
    return second && isInTree(*second);
}

bool LayoutEngine::isInTree(const LayoutItem& item) const {
    const View* view = item.layoutItemView();
    return view && view->isDescendantOfView(root_);
}

bool LayoutEngine::hasIntrinsicSize(const View& view) {
    const graphics::Size size = view.intrinsicContentSize();
    return size.width >= 0 || size.height >= 0;
}

void LayoutEngine::markItemsOf(const LayoutConstraint& constraint) {
    const LayoutItemPtr items[] = {constraint.firstItem(), constraint.secondItem()};
    const LayoutAttribute attributes[] = {constraint.firstAttribute(), constraint.secondAttribute()};
    for (int i = 0; i < 2; ++i) {
        if (!items[i]) continue;
        markUsed(*items[i]);
        if (isBaseline(attributes[i])) {
            hasFeedback_ = true;
            if (View* baselineView = baselineViewOf(*items[i], attributes[i])) markUsed(*baselineView);
        }
    }
    if (usesHolderOffset(constraint) && constraint.container()) markUsed(*constraint.container());
}

void LayoutEngine::markUsed(const LayoutItem& item) {
    if (auto* guide = dynamic_cast<LayoutGuide*>(const_cast<LayoutItem*>(&item))) {
        ItemRecord& record = itemRecord(item);
        record.used = true;
        record.guide = guide;
        if (guide->owningView_) markUsed(*guide->owningView_);
        if (guide->owningView_ && guide == guide->owningView_->readableContentGuide_.get()) hasFeedback_ = true;
        return;
    }
    for (View* view = item.layoutItemView(); view; view = view->superview().get()) {
        ItemRecord& record = itemRecord(*view);
        if (record.used) return;
        record.used = true;
        record.view = view;
        if (view == &root_) return;
    }
}

View* LayoutEngine::baselineViewOf(const LayoutItem& item, LayoutAttribute attribute) const {
    auto* view = dynamic_cast<View*>(const_cast<LayoutItem*>(&item));
    if (!view) return nullptr;
    const ViewPtr baselineView = attribute == LayoutAttribute::FirstBaseline ? view->viewForFirstBaselineLayout()
                                                                             : view->viewForLastBaselineLayout();
    if (!baselineView || !baselineView->isDescendantOfView(root_)) return view;
    return baselineView.get();
}

bool LayoutEngine::usesHolderOffset(const LayoutConstraint& constraint) {
    return constraint.secondItemKey_ && constraint.multiplier() != 1 && !isDimension(constraint.firstAttribute());
}

bool LayoutEngine::isDependent(const LayoutConstraint& constraint) {
    for (LayoutAttribute attribute : {constraint.firstAttribute(), constraint.secondAttribute()})
        if (isDirectionalAttribute(attribute) || isMargin(attribute) || isBaseline(attribute)) return true;
    return false;
}

LayoutEngine::ItemRecord& LayoutEngine::itemRecord(const LayoutItem& item) {
    auto& slot = items_[&item];
    if (!slot) {
        slot = std::make_unique<ItemRecord>();
        slot->key = &item;
        slot->minX = std::make_shared<SolverVariable>("minX");
        slot->minY = std::make_shared<SolverVariable>("minY");
        slot->width = std::make_shared<SolverVariable>("width");
        slot->height = std::make_shared<SolverVariable>("height");
    }
    return *slot;
}

void LayoutEngine::removeItemRecord(ItemRecord& record) {
    for (const auto& constraint : record.definition) solver_.removeConstraint(constraint);
    for (const auto& constraint : record.intrinsic) solver_.removeConstraint(constraint);
    if (!record.definition.empty() || !record.intrinsic.empty()) noteRemoval();
}

// ---- Definitions

void LayoutEngine::defineItem(ItemRecord& record) {
    if (record.guide) return defineGuide(record, *record.guide);
    if (record.view) defineView(record, *record.view);
}

void LayoutEngine::defineView(ItemRecord& record, View& view) {
    std::vector<SolverConstraintPtr> constraints;
    std::vector<double> signature;
    auto fix = [&](const SolverVariablePtr& variable, LinearExpression value, double priority = 1000) {
        signature.push_back(value.constant());
        signature.push_back(priority);
        constraints.push_back(
            std::make_shared<SolverConstraint>(LinearExpression(variable) - value, SolverRelation::Equal, priority));
    };
    std::ostringstream description;
    if (&view == &root_) {
        fix(record.minX, 0);
        fix(record.minY, 0);
        if (fitting_) {
            fix(record.width, fittingTarget_.width, solverPriority(fittingPriorities_[0]));
            fix(record.height, fittingTarget_.height, solverPriority(fittingPriorities_[1]));
        } else {
            fix(record.width, view.bounds().width());
            fix(record.height, view.bounds().height());
        }
        description << "<LayoutEngine root " << view.layoutItemDescription()
                    << ".size == " << view.bounds().size.description() << ">";
    } else if (view.translatesAutoresizingMaskIntoConstraints()) {
        const ItemRecord& parent = *items_.at(view.superview().get());
        const graphics::Rect frame = view.frame();
        // The superview too: a view may move within the tree with the same frame.
        signature.push_back(double(reinterpret_cast<std::uintptr_t>(&parent)));
        fix(record.minX, LinearExpression(parent.minX) + frame.minX());
        fix(record.minY, LinearExpression(parent.minY) + frame.minY());
        fix(record.width, frame.width());
        fix(record.height, frame.height());
        description << "<AutoresizingMaskLayoutConstraint " << view.layoutItemDescription()
                    << ".frame == " << frame.description() << ">";
    }
    setDefinition(record, std::move(constraints), std::move(signature), description.str());
    setIntrinsicDefinition(record, view);
}

void LayoutEngine::defineGuide(ItemRecord& record, LayoutGuide& guide) {
    View* owner = guide.owningView_;
    const auto parentEntry = owner ? items_.find(owner) : items_.end();
    if (parentEntry == items_.end() ||
        (&guide != owner->safeAreaLayoutGuide_.get() && &guide != owner->layoutMarginsGuide_.get() &&
         &guide != owner->readableContentGuide_.get()))
        return setDefinition(record, {}, {}, {});
    const ItemRecord& parent = *parentEntry->second;
    const bool safeArea = &guide == owner->safeAreaLayoutGuide_.get();
    const graphics::EdgeInsets insets = safeArea ? owner->safeAreaInsets() : owner->effectiveLayoutMargins();
    std::vector<SolverConstraintPtr> constraints;
    std::vector<double> signature{insets.top, insets.left, insets.bottom, insets.right};
    auto equal = [&](LinearExpression lhs, LinearExpression rhs) {
        constraints.push_back(std::make_shared<SolverConstraint>(lhs - rhs, SolverRelation::Equal));
    };
    equal(record.minY, LinearExpression(parent.minY) + insets.top);
    equal(record.height, LinearExpression(parent.height) - (insets.top + insets.bottom));
    if (&guide != owner->readableContentGuide_.get()) {
        equal(record.minX, LinearExpression(parent.minX) + insets.left);
        equal(record.width, LinearExpression(parent.width) - (insets.left + insets.right));
    } else {
        // min(width within the margins, the readable width), centred within
        // the margins; which of the two holds follows the owner's width as
        // last solved.
        const double available = parent.width->value() - insets.left - insets.right;
        const bool narrow = available <= ReadableContentWidth;
        signature.push_back(narrow);
        if (narrow) equal(record.width, LinearExpression(parent.width) - (insets.left + insets.right));
        else equal(record.width, ReadableContentWidth);
        equal(LinearExpression(record.minX) + LinearExpression(record.width, 0.5),
              LinearExpression(parent.minX) + LinearExpression(parent.width, 0.5) + (insets.left - insets.right) / 2);
    }
    std::ostringstream description;
    description << "<" << guide.layoutItemDescription() << " == " << owner->layoutItemDescription() << " inset by "
                << insets.description() << ">";
    setDefinition(record, std::move(constraints), std::move(signature), description.str());
}

void LayoutEngine::setDefinition(ItemRecord& record, std::vector<SolverConstraintPtr> constraints,
                                 std::vector<double> signature, std::string description) {
    // A definition the solver refused is tried again when its values change.
    if (signature == record.signature) return;
    for (const auto& constraint : record.definition) solver_.removeConstraint(constraint);
    if (!record.definition.empty()) noteRemoval();
    record.definition.clear();
    record.signature = std::move(signature);
    record.definitionDescription = std::move(description);
    for (const auto& constraint : constraints) {
        if (addToSolver(constraint)) record.definition.push_back(constraint);
        else logUnsatisfiable(relatedToItem(record.key), record.definitionDescription);
    }
}

void LayoutEngine::setIntrinsicDefinition(ItemRecord& record, View& view) {
    std::vector<double> signature;
    std::vector<SolverConstraintPtr> constraints;
    if (!view.translatesAutoresizingMaskIntoConstraints() || (fitting_ && &view == &root_)) {
        const graphics::Size size = view.intrinsicContentSize();
        const double lengths[] = {size.width, size.height};
        const SolverVariablePtr variables[] = {record.width, record.height};
        for (int axis = 0; axis < 2; ++axis) {
            if (lengths[axis] < 0) continue;
            const auto direction = static_cast<LayoutConstraintAxis>(axis);
            const double hugging = solverPriority(view.contentHuggingPriorityForAxis(direction));
            const double resistance = solverPriority(view.contentCompressionResistancePriorityForAxis(direction));
            signature.insert(signature.end(), {double(axis), lengths[axis], hugging, resistance});
            const LinearExpression difference = LinearExpression(variables[axis]) - lengths[axis];
            constraints.push_back(
                std::make_shared<SolverConstraint>(difference, SolverRelation::LessThanOrEqual, hugging));
            constraints.push_back(
                std::make_shared<SolverConstraint>(difference, SolverRelation::GreaterThanOrEqual, resistance));
        }
    }
    if (signature == record.intrinsicSignature) return;
    for (const auto& constraint : record.intrinsic) solver_.removeConstraint(constraint);
    if (!record.intrinsic.empty()) noteRemoval();
    record.intrinsic.clear();
    record.intrinsicSignature = std::move(signature);
    const std::string description = "<ContentSizeLayoutConstraint " + view.layoutItemDescription() +
                                    " intrinsic size " + view.intrinsicContentSize().description() + ">";
    for (const auto& constraint : constraints) {
        if (addToSolver(constraint)) record.intrinsic.push_back(constraint);
        else logUnsatisfiable(relatedToItem(record.key), description);
    }
}

// ---- Constraints

void LayoutEngine::installConstraint(ConstraintRecord& record, bool logFailure) {
    const LayoutConstraint& constraint = *record.constraint;
    record.solverConstraint = makeSolverConstraint(constraint);
    record.broken = !addToSolver(record.solverConstraint);
    if (!record.broken || !logFailure) return;
    std::vector<std::string> related = relatedDescriptions(constraint);
    related.push_back(constraint.description());
    logUnsatisfiable(related, constraint.description());
}

void LayoutEngine::uninstallConstraint(ConstraintRecord& record) {
    if (record.solverConstraint && !record.broken) {
        solver_.removeConstraint(record.solverConstraint);
        noteRemoval();
    }
    record.solverConstraint.reset();
    record.broken = false;
}

void LayoutEngine::retryBrokenConstraints() {
    removedSinceRetry_ = false;
    for (auto& [key, record] : constraints_) {
        (void)key;
        if (!record->broken) continue;
        record->broken = false;
        installConstraint(*record, false);
    }
}

bool LayoutEngine::addToSolver(const SolverConstraintPtr& constraint) {
    if (!solver_.addConstraint(constraint)) return false;
    needsSolve_ = true;
    return true;
}

void LayoutEngine::noteRemoval() {
    needsSolve_ = true;
    removedSinceRetry_ = true;
}

SolverConstraintPtr LayoutEngine::makeSolverConstraint(const LayoutConstraint& constraint) {
    const LayoutItemPtr first = constraint.firstItem();
    const LayoutItemPtr second = constraint.secondItem();
    // Leading and trailing in right to left: the constraint reads along a
    // flipped x axis, so its constant counts towards the left.
    const bool flipped =
        (isDirectionalAttribute(constraint.firstAttribute()) || isDirectionalAttribute(constraint.secondAttribute())) &&
        first && isRightToLeft(*first);
    const double sign = flipped ? -1 : 1;
    LinearExpression expression = attributeExpression(*first, constraint.firstAttribute()) * sign;
    if (second) {
        LinearExpression secondValue = attributeExpression(*second, constraint.secondAttribute()) * sign;
        expression.addExpression(secondValue, -constraint.multiplier());
        if (usesHolderOffset(constraint) && constraint.container()) {
            // Locations scaled in the holder's coordinates: x - m·y taken
            // from the holder's origin h is (x - h) - m·(y - h).
            const ItemRecord& holder = *items_.at(constraint.container());
            const auto& origin = isVerticalPositionAttribute(constraint.firstAttribute()) ? holder.minY : holder.minX;
            expression.addVariable(origin, -sign * (1 - constraint.multiplier()));
        }
    }
    expression.addConstant(-constraint.constant());
    return std::make_shared<SolverConstraint>(expression, solverRelation(constraint.relation()),
                                              solverPriority(constraint.priority()));
}

bool LayoutEngine::isRightToLeft(const LayoutItem& item) const {
    const View* view = item.layoutItemView();
    return view && view->effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::RightToLeft;
}

LinearExpression LayoutEngine::attributeExpression(const LayoutItem& item, LayoutAttribute attribute) {
    const ItemRecord& record = *items_.at(&item);
    const auto* view = dynamic_cast<const View*>(&item);
    const graphics::EdgeInsets margins = view ? view->effectiveLayoutMargins() : graphics::EdgeInsets{};
    const bool rightToLeft = isRightToLeft(item);
    const LinearExpression left(record.minX);
    const LinearExpression top(record.minY);
    const LinearExpression right = LinearExpression(record.minX) + LinearExpression(record.width);
    const LinearExpression bottom = LinearExpression(record.minY) + LinearExpression(record.height);
    switch (attribute) {
    case LayoutAttribute::NotAnAttribute: break;
    case LayoutAttribute::Left: return left;
    case LayoutAttribute::Right: return right;
    case LayoutAttribute::Top: return top;
    case LayoutAttribute::Bottom: return bottom;
    case LayoutAttribute::Leading: return rightToLeft ? right : left;
    case LayoutAttribute::Trailing: return rightToLeft ? left : right;
    case LayoutAttribute::Width: return LinearExpression(record.width);
    case LayoutAttribute::Height: return LinearExpression(record.height);
    case LayoutAttribute::CenterX: return left + LinearExpression(record.width, 0.5);
    case LayoutAttribute::CenterY: return top + LinearExpression(record.height, 0.5);
    case LayoutAttribute::LeftMargin: return left + margins.left;
    case LayoutAttribute::RightMargin: return right - margins.right;
    case LayoutAttribute::TopMargin: return top + margins.top;
    case LayoutAttribute::BottomMargin: return bottom - margins.bottom;
    case LayoutAttribute::LeadingMargin: return rightToLeft ? right - margins.right : left + margins.left;
    case LayoutAttribute::TrailingMargin: return rightToLeft ? left + margins.left : right - margins.right;
    case LayoutAttribute::CenterXWithinMargins:
        return left + LinearExpression(record.width, 0.5) + (margins.left - margins.right) / 2;
    case LayoutAttribute::CenterYWithinMargins:
        return top + LinearExpression(record.height, 0.5) + (margins.top - margins.bottom) / 2;
    case LayoutAttribute::FirstBaseline:
    case LayoutAttribute::LastBaseline: return baselineExpression(item, attribute);
    }
    return LinearExpression();
}

LinearExpression LayoutEngine::baselineExpression(const LayoutItem& item, LayoutAttribute attribute) {
    View* view = baselineViewOf(item, attribute);
    const auto entry = view ? items_.find(view) : items_.end();
    if (entry == items_.end())
        return LinearExpression(items_.at(&item)->minY) + LinearExpression(items_.at(&item)->height);
    const ItemRecord& record = *entry->second;
    // Measured up from the bottom, where the base view's baselines sit
    // whatever its height; a later round corrects views whose offsets
    // follow their height.
    const double fromBottom = attribute == LayoutAttribute::FirstBaseline
                                  ? view->bounds().height() - view->firstBaselineOffsetFromTop()
                                  : view->lastBaselineOffsetFromBottom();
    return LinearExpression(record.minY) + LinearExpression(record.height) - fromBottom;
}

std::vector<std::string> LayoutEngine::relatedToItem(const LayoutItem* item) const {
    std::vector<std::string> related;
    for (const auto& [key, record] : constraints_) {
        (void)key;
        const LayoutConstraint& constraint = *record->constraint;
        if (record->broken || !record->solverConstraint || constraint.priority() != LayoutPriorityRequired) continue;
        if (constraint.firstItemKey_ == item || constraint.secondItemKey_ == item)
            related.push_back(constraint.description());
    }
    return related;
}

std::vector<std::string> LayoutEngine::relatedDescriptions(const LayoutConstraint& constraint) const {
    std::vector<std::string> related;
    for (const LayoutItem* item : {constraint.firstItemKey_, constraint.secondItemKey_}) {
        if (!item) continue;
        const auto entry = items_.find(item);
        if (entry != items_.end() && !entry->second->definitionDescription.empty())
            related.push_back(entry->second->definitionDescription);
        for (auto& description : relatedToItem(item))
            if (std::find(related.begin(), related.end(), description) == related.end())
                related.push_back(std::move(description));
    }
    return related;
}

} // namespace ui
