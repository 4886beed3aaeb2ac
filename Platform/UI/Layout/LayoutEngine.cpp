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
constexpr double kReadableContentWidth = 672;
// An axis without an intrinsic length.
constexpr double kNoIntrinsicSize = -1;
// Constraints activated or deactivated since the last layout, beyond those
// the engine holds, that it keeps track of before it reads the whole tree
// instead.
constexpr std::size_t kMaximumPendingConstraints = 1024;
// How often one layout re-solves for baselines and readable widths that
// depend on the sizes just solved.
constexpr int kMaximumLayoutRounds = 4;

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

bool sameTerms(const LinearExpression& a, const LinearExpression& b) {
    if (a.terms().size() != b.terms().size()) return false;
    for (std::size_t i = 0; i < a.terms().size(); ++i)
        if (a.terms()[i].variable != b.terms()[i].variable || a.terms()[i].coefficient != b.terms()[i].coefficient)
            return false;
    return true;
}

// Alike but for the constant: the solver can move one to the other in place.
bool sameShape(const SolverConstraint& a, const SolverConstraint& b) {
    return a.relation() == b.relation() && a.priority() == b.priority() && sameTerms(a.expression(), b.expression());
}

bool sameConstraint(const SolverConstraint& a, const SolverConstraint& b) {
    return sameShape(a, b) && a.expression().constant() == b.expression().constant();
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

struct LayoutEngine::Definition {
    // Those of the constraints made that the solver holds.
    std::vector<SolverConstraintPtr> constraints;
    // Every constraint made is in the solver: a change of values can move
    // their constants.
    bool complete = true;
    // The values it was made of.
    std::vector<double> signature;
};

struct LayoutEngine::ItemRecord {
    const LayoutItem* key = nullptr;
    View* view = nullptr;
    LayoutGuide* guide = nullptr;
    SolverVariablePtr minX, minY, width, height;
    // The record of the superview (of the owning view, for a guide), which
    // this one keeps alive; nullptr at the root.
    ItemRecord* parent = nullptr;
    int uses = 0;
    bool intrinsicUse = false;
    // What places the item whatever the constraints say: a given frame, the
    // root's size, a system guide's insets.
    Definition definition;
    std::string definitionDescription;
    Definition intrinsic;
    // Constraints that read this view's margins or baselines: built again
    // when it changes.
    std::unordered_set<ConstraintRecord*> readers;
};

struct LayoutEngine::ConstraintRecord {
    LayoutConstraintPtr constraint;
    SolverConstraintPtr solverConstraint;
    // A required constraint the solver refused: kept out, tried again later.
    bool broken = false;
    // Built from values that can change without the constraint changing
    // (direction, margins, baselines): built again at each full sync.
    bool dependent = false;
    // Reads baselines, which follow the sizes solved: built again after each solve.
    bool baseline = false;
    // The view holding the constraint when its items were counted.
    View* holder = nullptr;
    // The records the constraint keeps alive (its items, their baseline
    // views, the holder whose coordinates it is taken in).
    std::vector<ItemRecord*> items;
};

LayoutEngine::LayoutEngine(View& root) : LayoutEngine(root, false) {}

LayoutEngine::LayoutEngine(View& root, bool fitting) : root_(root), fitting_(fitting) {}

LayoutEngine::~LayoutEngine() = default;

// ---- Updating

void LayoutEngine::updateLayout() {
    for (int round = 0; round < kMaximumLayoutRounds; ++round) {
        if (needsSync_) sync();
        if (!needsSolve_) break;
        solve();
        applyFrames();
        // Baselines and readable widths read the sizes just applied.
        if (!baselineConstraints_.empty() || !readableGuides_.empty()) feedbackDue_ = needsSync_ = true;
    }
}

void LayoutEngine::viewDidChange(View& view) {
    if (needsFullSync_ || !pendingViewSet_.insert(&view).second) return;
    pendingViews_.push_back(&view);
    needsSync_ = true;
}

void LayoutEngine::constraintActivationDidChange(const LayoutConstraintPtr& constraint) {
    if (needsFullSync_ || !pendingConstraintSet_.insert(constraint.get()).second) return;
    pendingConstraints_.push_back(constraint);
    needsSync_ = true;
    // Constraints made and dropped again and again without a layout: the
    // list would keep them all; reading the tree whole costs no more.
    if (pendingConstraints_.size() > 2 * constraints_.size() + kMaximumPendingConstraints) {
        clearPendingChanges();
        setNeedsSync();
    }
}

void LayoutEngine::constraintDidChange(const LayoutConstraint& constraint) {
    const auto entry = constraints_.find(&constraint);
    if (entry == constraints_.end()) return;
    if (needsFullSync_) {
        // The items may have moved: the sync installs it afresh.
        removeConstraintRecord(constraint);
        return;
    }
    ConstraintRecord& record = *entry->second;
    if (!record.solverConstraint) return;
    const SolverConstraintPtr rebuilt = makeSolverConstraint(constraint);
    if (!record.broken && sameShape(*rebuilt, *record.solverConstraint) &&
        moveConstant(record.solverConstraint, rebuilt->expression().constant()))
        return;
    // A new priority, or a constant that cannot hold: out and in again,
    // which logs a refusal.
    reinstallConstraint(record);
}

void LayoutEngine::solve() {
    solver_.updateVariables();
    needsSolve_ = false;
}

void LayoutEngine::applyFrames() {
    for (const auto& [key, record] : items_) {
        if (record->guide) {
            applyGuideFrame(*record);
            continue;
        }
        View* view = record->view;
        if (!view || !record->parent || view->translatesAutoresizingMaskIntoConstraints()) continue;
        const graphics::Rect rect = solvedRect(*record, record->parent);
        const graphics::Point anchor = view->layer()->anchorPoint();
        const graphics::Point center{rect.origin.x + rect.size.width * anchor.x,
                                     rect.origin.y + rect.size.height * anchor.y};
        if (!(view->center() == center)) view->setCenter(center);
        const graphics::Rect bounds = view->bounds();
        if (bounds.size == rect.size) continue;
        view->setBounds({bounds.origin, rect.size});
        // An intrinsic size may follow the width just given (wrapping text).
        if (!record->intrinsic.signature.empty()) viewDidChange(*view);
    }
}

void LayoutEngine::applyGuideFrame(ItemRecord& record) {
    if (!record.parent) return;
    record.guide->layoutFrame_ = solvedRect(record, record.parent);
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
    for (int round = 0; round < kMaximumLayoutRounds; ++round) {
        // Nothing tells a measuring engine what changed: it reads the whole subtree each round.
        engine.setNeedsSync();
        engine.sync();
        if (!engine.needsSolve_) break;
        engine.solve();
        if (engine.baselineConstraints_.empty() && engine.readableGuides_.empty()) break;
    }
    const ItemRecord& record = *engine.items_.at(&view);
    return {snapped(record.width->value()), snapped(record.height->value())};
}

// ---- Sync: the tree into the solver

void LayoutEngine::sync() {
    needsSync_ = false;
    const UserInterfaceLayoutDirection direction =
        View::userInterfaceLayoutDirectionForSemanticContentAttribute(SemanticContentAttribute::Unspecified);
    // The direction changes leading and trailing throughout.
    if (direction != direction_) needsFullSync_ = true;
    direction_ = direction;
    if (needsFullSync_) fullSync();
    else incrementalSync();
    feedbackDue_ = false;
    if (removedSinceRetry_) retryBrokenConstraints();
}

void LayoutEngine::clearPendingChanges() {
    needsFullSync_ = false;
    pendingConstraints_.clear();
    pendingConstraintSet_.clear();
    pendingViews_.clear();
    pendingViewSet_.clear();
    queuedDefinitions_.clear();
    queuedRefreshes_.clear();
    reactivated_.clear();
}

// Reads every view and constraint of the tree, counts the records' uses afresh
// and brings the solver up to date with all of it.
void LayoutEngine::fullSync() {
    clearPendingChanges();
    std::vector<LayoutConstraint*> active;
    std::vector<View*> views;
    collect(root_, active, views);
    if (fitting_) collectFromAncestors(active);

    for (auto& [key, record] : items_) {
        record->uses = 0;
        record->parent = nullptr;
        record->intrinsicUse = false;
        record->readers.clear();
    }
    readableGuides_.clear();
    baselineConstraints_.clear();
    addUse(root_);
    for (View* view : views)
        if (wantsIntrinsicSize(*view)) addUse(*view).intrinsicUse = true;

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
    std::vector<ConstraintRecord*> records;
    records.reserve(active.size());
    for (LayoutConstraint* constraint : active) {
        const auto entry = constraints_.find(constraint);
        ConstraintRecord& record = entry != constraints_.end() ? *entry->second : addConstraintRecord(*constraint);
        record.items.clear();
        useItemsOf(record);
        records.push_back(&record);
    }
    for (auto entry = items_.begin(); entry != items_.end();) {
        if (entry->second->uses > 0) {
            ++entry;
            continue;
        }
        removeItemRecord(*entry->second);
        entry = items_.erase(entry);
    }

    // Definitions top down: a view's frame rests on its superview's variables.
    queuedDefinitions_.clear();
    for (View* view : views)
        if (const auto entry = items_.find(view); entry != items_.end()) defineItem(*entry->second);
    for (auto& [key, record] : items_) {
        if (record->guide) defineItem(*record);
    }

    installOwnLengths(records);
    for (ConstraintRecord* record : records) {
        if (!record->solverConstraint) installConstraint(*record, true);
        else if (record->dependent && !record->broken) refreshConstraint(*record);
    }
    // Records a baseline brought in.
    defineQueuedItems();
}

// Visits only what changed since the last sync: the constraints activated
// or deactivated, the views that changed, and what solved values feed into.
void LayoutEngine::incrementalSync() {
    syncPendingConstraints();
    syncPendingViews();
    followFeedback();
    defineQueuedItems();
    const std::vector<LayoutConstraintPtr> pending = std::move(pendingConstraints_);
    pendingConstraints_.clear();
    pendingConstraintSet_.clear();
    std::vector<ConstraintRecord*> installs;
    for (const auto& constraint : pending) {
        const auto entry = constraints_.find(constraint.get());
        if (entry != constraints_.end() && !entry->second->solverConstraint) installs.push_back(entry->second.get());
    }
    installOwnLengths(installs);
    for (ConstraintRecord* record : installs)
        if (!record->solverConstraint) installConstraint(*record, true);
    const std::vector<ConstraintRecord*> reactivated = std::move(reactivated_);
    reactivated_.clear();
    for (ConstraintRecord* record : reactivated) {
        if (!record->broken) queuedRefreshes_.push_back(record);
        else if (!sameConstraint(*makeSolverConstraint(*record->constraint), *record->solverConstraint))
            reinstallConstraint(*record);
    }
    std::vector<ConstraintRecord*> refreshes = std::move(queuedRefreshes_);
    queuedRefreshes_.clear();
    std::unordered_set<ConstraintRecord*> refreshed;
    for (ConstraintRecord* record : refreshes)
        if (refreshed.insert(record).second && record->solverConstraint && !record->broken) refreshConstraint(*record);
    // Records a baseline brought in.
    defineQueuedItems();
}

void LayoutEngine::syncPendingConstraints() {
    // Records for the new ones first, so that the items they share with the
    // ones going keep their records (and variables).
    std::vector<LayoutConstraint*> going, moved;
    for (const auto& constraint : pendingConstraints_) {
        const bool active = constraint->container() && isUsable(*constraint);
        const auto entry = constraints_.find(constraint.get());
        if (entry == constraints_.end()) {
            if (active) useItemsOf(addConstraintRecord(*constraint));
        } else if (!active) {
            going.push_back(constraint.get());
        } else if (entry->second->holder != constraint->container()) {
            // A constraint in the holder's coordinates changes with the holder.
            moved.push_back(constraint.get());
        } else {
            // Out and in again since the last sync: its constant or priority
            // may have changed meanwhile, unseen.
            reactivated_.push_back(entry->second.get());
        }
    }
    for (LayoutConstraint* constraint : going) removeConstraintRecord(*constraint);
    for (LayoutConstraint* constraint : moved) {
        removeConstraintRecord(*constraint);
        useItemsOf(addConstraintRecord(*constraint));
    }
}

void LayoutEngine::syncPendingViews() {
    const std::vector<View*> views = std::move(pendingViews_);
    pendingViews_.clear();
    pendingViewSet_.clear();
    for (View* view : views) {
        const bool wanted = wantsIntrinsicSize(*view);
        auto entry = items_.find(view);
        ItemRecord* record = entry != items_.end() ? entry->second.get() : nullptr;
        if (wanted && !(record && record->intrinsicUse)) {
            record = &addUse(*view);
            record->intrinsicUse = true;
        } else if (!wanted && record && record->intrinsicUse) {
            record->intrinsicUse = false;
            const bool kept = record->uses > 1;
            releaseUse(*record);
            if (!kept) record = nullptr;
        }
        if (record) {
            queueDefinition(*record);
            for (ConstraintRecord* reader : record->readers) queuedRefreshes_.push_back(reader);
        }
        for (const auto* guide :
             {view->safeAreaLayoutGuide_.get(), view->layoutMarginsGuide_.get(), view->readableContentGuide_.get()})
            if (const auto guideEntry = guide ? items_.find(guide) : items_.end(); guideEntry != items_.end())
                queueDefinition(*guideEntry->second);
    }
}

void LayoutEngine::followFeedback() {
    if (!feedbackDue_) return;
    for (ConstraintRecord* record : baselineConstraints_) queuedRefreshes_.push_back(record);
    for (ItemRecord* record : readableGuides_) queueDefinition(*record);
}

void LayoutEngine::defineQueuedItems() {
    const std::vector<const LayoutItem*> keys = std::move(queuedDefinitions_);
    queuedDefinitions_.clear();
    for (const LayoutItem* key : keys)
        if (const auto entry = items_.find(key); entry != items_.end()) defineItem(*entry->second);
}

void LayoutEngine::collect(View& view, std::vector<LayoutConstraint*>& active, std::vector<View*>& views) {
    views.push_back(&view);
    for (const auto& constraint : view.constraints())
        if (isUsable(*constraint)) active.push_back(constraint.get());
    for (const auto& subview : view.subviews_) collect(*subview, active, views);
}

void LayoutEngine::collectFromAncestors(std::vector<LayoutConstraint*>& active) {
    // Constraints added to an ancestor that only involve the measured subtree count too.
    for (auto ancestor = root_.superview(); ancestor; ancestor = ancestor->superview())
        for (const auto& constraint : ancestor->constraints())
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

bool LayoutEngine::wantsIntrinsicSize(View& view) const {
    if (&view == &root_) return false;
    return !view.translatesAutoresizingMaskIntoConstraints() && hasIntrinsicSize(view);
}

bool LayoutEngine::hasIntrinsicSize(const View& view) {
    const graphics::Size size = view.intrinsicContentSize();
    return size.width >= 0 || size.height >= 0;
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

// ---- Records

LayoutEngine::ItemRecord& LayoutEngine::addUse(const LayoutItem& item) {
    auto& slot = items_[&item];
    if (!slot) {
        slot = std::make_unique<ItemRecord>();
        slot->key = &item;
        slot->minX = std::make_shared<SolverVariable>("minX");
        slot->minY = std::make_shared<SolverVariable>("minY");
        slot->width = std::make_shared<SolverVariable>("width");
        slot->height = std::make_shared<SolverVariable>("height");
    }
    ItemRecord& record = *slot;
    if (record.uses++ > 0) return record;
    // Taking part from now on: with the record of the view it lives in.
    if (auto* guide = dynamic_cast<LayoutGuide*>(const_cast<LayoutItem*>(&item))) {
        record.guide = guide;
        record.view = nullptr;
        if (View* owner = guide->owningView_) {
            record.parent = &addUse(*owner);
            if (guide == owner->readableContentGuide_.get()) readableGuides_.insert(&record);
        }
    } else {
        record.guide = nullptr;
        record.view = item.layoutItemView();
        const ViewPtr superview = record.view && record.view != &root_ ? record.view->superview() : nullptr;
        if (superview) record.parent = &addUse(*superview);
    }
    queueDefinition(record);
    return record;
}

void LayoutEngine::releaseUse(ItemRecord& record) {
    if (--record.uses > 0) return;
    ItemRecord* parent = record.parent;
    removeItemRecord(record);
    items_.erase(record.key);
    if (parent) releaseUse(*parent);
}

void LayoutEngine::removeItemRecord(ItemRecord& record) {
    for (const auto& constraint : record.definition.constraints) solver_.removeConstraint(constraint);
    for (const auto& constraint : record.intrinsic.constraints) solver_.removeConstraint(constraint);
    if (!record.definition.constraints.empty() || !record.intrinsic.constraints.empty()) noteRemoval();
    readableGuides_.erase(&record);
}

LayoutEngine::ConstraintRecord& LayoutEngine::addConstraintRecord(LayoutConstraint& constraint) {
    auto record = std::make_unique<ConstraintRecord>();
    record->constraint = constraint.sharedSelf<LayoutConstraint>();
    record->dependent = isDependent(constraint);
    ConstraintRecord& added = *record;
    constraints_.emplace(&constraint, std::move(record));
    return added;
}

void LayoutEngine::useItemsOf(ConstraintRecord& record) {
    const LayoutConstraint& constraint = *record.constraint;
    record.holder = constraint.container();
    record.baseline = false;
    const LayoutItemPtr items[] = {constraint.firstItem(), constraint.secondItem()};
    const LayoutAttribute attributes[] = {constraint.firstAttribute(), constraint.secondAttribute()};
    for (int i = 0; i < 2; ++i) {
        if (!items[i]) continue;
        ItemRecord& item = addUse(*items[i]);
        record.items.push_back(&item);
        if (isMargin(attributes[i])) item.readers.insert(&record);
        if (!isBaseline(attributes[i])) continue;
        record.baseline = true;
        item.readers.insert(&record);
        if (View* baselineView = baselineViewOf(*items[i], attributes[i])) {
            ItemRecord& baselineRecord = addUse(*baselineView);
            baselineRecord.readers.insert(&record);
            record.items.push_back(&baselineRecord);
        }
    }
    if (usesHolderOffset(constraint) && record.holder) record.items.push_back(&addUse(*record.holder));
    if (record.baseline) baselineConstraints_.insert(&record);
}

void LayoutEngine::releaseItemsOf(ConstraintRecord& record) {
    baselineConstraints_.erase(&record);
    const std::vector<ItemRecord*> items = std::move(record.items);
    record.items.clear();
    for (ItemRecord* item : items) item->readers.erase(&record);
    for (ItemRecord* item : items) releaseUse(*item);
}

void LayoutEngine::recountItemsOf(ConstraintRecord& record) {
    const std::vector<ItemRecord*> previous = std::move(record.items);
    record.items.clear();
    for (ItemRecord* item : previous) item->readers.erase(&record);
    useItemsOf(record);
    for (ItemRecord* item : previous) releaseUse(*item);
}

void LayoutEngine::removeConstraintRecord(const LayoutConstraint& constraint) {
    const auto entry = constraints_.find(&constraint);
    if (entry == constraints_.end()) return;
    std::unique_ptr<ConstraintRecord> record = std::move(entry->second);
    constraints_.erase(entry);
    uninstallConstraint(*record);
    releaseItemsOf(*record);
}

// ---- Definitions

void LayoutEngine::queueDefinition(const ItemRecord& record) { queuedDefinitions_.push_back(record.key); }

void LayoutEngine::defineItem(ItemRecord& record) {
    if (record.guide) return defineGuide(record, *record.guide);
    if (record.view) defineView(record, *record.view);
}

void LayoutEngine::defineView(ItemRecord& record, View& view) {
    std::vector<double> signature;
    std::vector<std::pair<SolverVariablePtr, LinearExpression>> values;
    std::vector<double> priorities;
    auto fix = [&](const SolverVariablePtr& variable, LinearExpression value, double priority = 1000) {
        signature.push_back(value.constant());
        signature.push_back(priority);
        values.emplace_back(variable, std::move(value));
        priorities.push_back(priority);
    };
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
    } else if (view.translatesAutoresizingMaskIntoConstraints() && record.parent) {
        const ItemRecord& parent = *record.parent;
        const graphics::Rect frame = view.frame();
        // The superview too: a view may move within the tree with the same frame.
        signature.push_back(double(reinterpret_cast<std::uintptr_t>(&parent)));
        fix(record.minX, LinearExpression(parent.minX) + frame.minX());
        fix(record.minY, LinearExpression(parent.minY) + frame.minY());
        fix(record.width, frame.width());
        fix(record.height, frame.height());
    }
    if (signature != record.definition.signature) {
        record.definition.signature = std::move(signature);
        std::vector<SolverConstraintPtr> constraints;
        for (std::size_t i = 0; i < values.size(); ++i)
            constraints.push_back(std::make_shared<SolverConstraint>(
                LinearExpression(values[i].first) - values[i].second, SolverRelation::Equal, priorities[i]));
        std::ostringstream description;
        if (&view == &root_)
            description << "<LayoutEngine root " << view.layoutItemDescription()
                        << ".size == " << view.bounds().size.description() << ">";
        else if (!constraints.empty())
            description << "<AutoresizingMaskLayoutConstraint " << view.layoutItemDescription()
                        << ".frame == " << view.frame().description() << ">";
        record.definitionDescription = description.str();
        setDefinition(record, record.definition, std::move(constraints), record.definitionDescription);
    }
    setIntrinsicDefinition(record, view);
}

void LayoutEngine::defineGuide(ItemRecord& record, LayoutGuide& guide) {
    View* owner = guide.owningView_;
    if (!owner || !record.parent ||
        (&guide != owner->safeAreaLayoutGuide_.get() && &guide != owner->layoutMarginsGuide_.get() &&
         &guide != owner->readableContentGuide_.get())) {
        if (record.definition.signature.empty()) return;
        record.definition.signature.clear();
        record.definitionDescription.clear();
        return setDefinition(record, record.definition, {}, {});
    }
    const ItemRecord& parent = *record.parent;
    const bool safeArea = &guide == owner->safeAreaLayoutGuide_.get();
    const bool readable = &guide == owner->readableContentGuide_.get();
    const graphics::EdgeInsets insets = safeArea ? owner->safeAreaInsets() : owner->effectiveLayoutMargins();
    std::vector<double> signature{insets.top, insets.left, insets.bottom, insets.right};
    // min(width within the margins, the readable width), centred within
    // the margins; which of the two holds follows the owner's width as
    // last solved.
    const double available = parent.width->value() - insets.left - insets.right;
    const bool narrow = available <= kReadableContentWidth;
    if (readable) signature.push_back(narrow);
    if (signature == record.definition.signature) return;
    record.definition.signature = std::move(signature);
    std::vector<SolverConstraintPtr> constraints;
    auto equal = [&](LinearExpression lhs, LinearExpression rhs) {
        constraints.push_back(std::make_shared<SolverConstraint>(lhs - rhs, SolverRelation::Equal));
    };
    equal(record.minY, LinearExpression(parent.minY) + insets.top);
    equal(record.height, LinearExpression(parent.height) - (insets.top + insets.bottom));
    if (!readable) {
        equal(record.minX, LinearExpression(parent.minX) + insets.left);
        equal(record.width, LinearExpression(parent.width) - (insets.left + insets.right));
    } else {
        if (narrow) equal(record.width, LinearExpression(parent.width) - (insets.left + insets.right));
        else equal(record.width, kReadableContentWidth);
        equal(LinearExpression(record.minX) + LinearExpression(record.width, 0.5),
              LinearExpression(parent.minX) + LinearExpression(parent.width, 0.5) + (insets.left - insets.right) / 2);
    }
    std::ostringstream description;
    description << "<" << guide.layoutItemDescription() << " == " << owner->layoutItemDescription() << " inset by "
                << insets.description() << ">";
    record.definitionDescription = description.str();
    setDefinition(record, record.definition, std::move(constraints), record.definitionDescription);
}

void LayoutEngine::setIntrinsicDefinition(ItemRecord& record, View& view) {
    std::vector<double> signature;
    graphics::Size size{kNoIntrinsicSize, kNoIntrinsicSize};
    if (!view.translatesAutoresizingMaskIntoConstraints() || (fitting_ && &view == &root_)) {
        size = view.intrinsicContentSize();
        const double lengths[] = {size.width, size.height};
        for (int axis = 0; axis < 2; ++axis) {
            if (lengths[axis] < 0) continue;
            const auto direction = static_cast<LayoutConstraintAxis>(axis);
            signature.insert(signature.end(),
                             {double(axis), lengths[axis],
                              solverPriority(view.contentHuggingPriorityForAxis(direction)),
                              solverPriority(view.contentCompressionResistancePriorityForAxis(direction))});
        }
    }
    if (signature == record.intrinsic.signature) return;
    std::vector<SolverConstraintPtr> constraints;
    const SolverVariablePtr variables[] = {record.width, record.height};
    for (std::size_t at = 0; at < signature.size(); at += 4) {
        const LinearExpression difference = LinearExpression(variables[int(signature[at])]) - signature[at + 1];
        constraints.push_back(
            std::make_shared<SolverConstraint>(difference, SolverRelation::LessThanOrEqual, signature[at + 2]));
        constraints.push_back(
            std::make_shared<SolverConstraint>(difference, SolverRelation::GreaterThanOrEqual, signature[at + 3]));
    }
    record.intrinsic.signature = std::move(signature);
    setDefinition(record, record.intrinsic, std::move(constraints),
                  "<ContentSizeLayoutConstraint " + view.layoutItemDescription() + " intrinsic size " +
                      size.description() + ">");
}

// A definition made of the same terms with other values keeps its
// constraints and changes their constants (a text change moves a label's
// intrinsic width); else the old constraints go and the new ones come. A
// definition the solver refused a part of is made afresh.
void LayoutEngine::setDefinition(ItemRecord& record, Definition& definition,
                                 std::vector<SolverConstraintPtr> constraints, const std::string& description) {
    if (changeConstants(definition, constraints)) return;
    for (const auto& constraint : definition.constraints) solver_.removeConstraint(constraint);
    if (!definition.constraints.empty()) noteRemoval();
    definition.constraints.clear();
    definition.complete = true;
    for (const auto& constraint : constraints) {
        if (addToSolver(constraint)) {
            definition.constraints.push_back(constraint);
            continue;
        }
        definition.complete = false;
        logUnsatisfiable(relatedToItem(record.key), description);
    }
}

// False when the constants cannot simply change: other terms, relations or
// priorities, a part refused before, or a required value that cannot hold
// (the caller then makes the definition afresh, which logs the refusal).
bool LayoutEngine::changeConstants(Definition& definition, const std::vector<SolverConstraintPtr>& constraints) {
    if (!definition.complete || definition.constraints.size() != constraints.size() || constraints.empty())
        return false;
    for (std::size_t i = 0; i < constraints.size(); ++i)
        if (!sameShape(*definition.constraints[i], *constraints[i])) return false;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        const double constant = constraints[i]->expression().constant();
        if (definition.constraints[i]->expression().constant() == constant) continue;
        if (!moveConstant(definition.constraints[i], constant)) return false;
    }
    return true;
}

// ---- Constraints

void LayoutEngine::installConstraint(ConstraintRecord& record, bool logFailure) {
    const LayoutConstraint& constraint = *record.constraint;
    record.solverConstraint = makeSolverConstraint(constraint);
    record.broken = !addToSolver(record.solverConstraint);
    if (!record.broken) return;
    brokenConstraints_.insert(&record);
    if (!logFailure) return;
    std::vector<std::string> related = relatedDescriptions(constraint);
    related.push_back(constraint.description());
    logUnsatisfiable(related, constraint.description());
}

// Installs the records' non-required constraints on one item's length
// alone, ahead of the rest, as intrinsic sizes are: added after the
// constraints that chain the items one after the other, each one's pivot
// would rewrite the row of every item down the chain (each holding the
// lengths of all the items before it), so a stack of n views would cost n^3.
// Being non-required, they are never refused, so which required constraint
// gives way in a conflict does not change; the callers install the rest in
// their order.
void LayoutEngine::installOwnLengths(const std::vector<ConstraintRecord*>& records) {
    for (ConstraintRecord* record : records) {
        const LayoutConstraint& constraint = *record->constraint;
        if (!record->solverConstraint && !constraint.secondItem() && constraint.priority() < LayoutPriorityRequired)
            installConstraint(*record, true);
    }
}

void LayoutEngine::uninstallConstraint(ConstraintRecord& record) {
    if (record.solverConstraint && !record.broken) {
        solver_.removeConstraint(record.solverConstraint);
        noteRemoval();
    }
    record.solverConstraint.reset();
    record.broken = false;
    brokenConstraints_.erase(&record);
}

// A constraint built from values that may have changed: in again when its
// terms did, with a new constant when only that did.
void LayoutEngine::refreshConstraint(ConstraintRecord& record) {
    // The view whose baseline counts may be another one now.
    if (record.baseline) recountItemsOf(record);
    const SolverConstraintPtr rebuilt = makeSolverConstraint(*record.constraint);
    if (sameConstraint(*rebuilt, *record.solverConstraint)) return;
    if (sameShape(*rebuilt, *record.solverConstraint) &&
        moveConstant(record.solverConstraint, rebuilt->expression().constant()))
        return;
    reinstallConstraint(record);
}

void LayoutEngine::reinstallConstraint(ConstraintRecord& record) {
    uninstallConstraint(record);
    installConstraint(record, true);
}

void LayoutEngine::retryBrokenConstraints() {
    removedSinceRetry_ = false;
    const std::vector<ConstraintRecord*> broken(brokenConstraints_.begin(), brokenConstraints_.end());
    for (ConstraintRecord* record : broken) {
        record->broken = false;
        brokenConstraints_.erase(record);
        installConstraint(*record, false);
    }
}

bool LayoutEngine::moveConstant(const SolverConstraintPtr& constraint, double constant) {
    if (!solver_.setConstant(constraint, constant)) return false;
    needsSolve_ = true;
    // A required value that moved may leave room for a refused constraint,
    // as its removal would.
    if (constraint->isRequired()) removedSinceRetry_ = true;
    return true;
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
