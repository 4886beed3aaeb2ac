#pragma once

#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutItem.h"
#include "Platform/UI/Layout/LinearExpression.h"
#include "Platform/UI/Layout/SimplexSolver.h"
#include "Platform/UI/Layout/SolverConstraint.h"
#include "Platform/UI/Layout/SolverVariable.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ui {

class LayoutGuide;

// The constraints of one view tree (a window, or the top view of a tree
// outside windows) in one SimplexSolver. Each view and guide that takes
// part has four variables — minX, minY, width and height — in the root's
// coordinates (transforms and bounds origins aside: a view's frame is its
// variables less its superview's). Views whose frames are given (those that
// translate autoresizing masks, and the root) enter as required values of
// their frames; intrinsic sizes enter as hugging (<=) and compression
// resistance (>=) at the views' priorities; system guides follow their
// views' insets.
//
// The engine re-reads the tree lazily and only where it changed: the views
// tell it which of them changed (viewDidChange: a given frame, insets, an
// intrinsic size or its priorities) and which constraints were activated or
// deactivated, and the next updateLayout brings only those into the solver;
// a change that can reach anywhere (views moved in the tree, guides moved,
// the layout direction) makes it walk the whole tree instead (setNeedsSync).
// A value that only changes its number (an intrinsic length, a given frame,
// a constraint's constant) changes the constant of what the solver holds.
// Records of items live while something uses them (the root, an intrinsic
// size, a constraint, a record below them). The engine then solves and gives
// the views that do not translate masks their frames (centre and bounds size,
// only when they changed); what follows the sizes solved (baselines, the
// readable width) is read again and solved again, a few rounds at most. A
// required constraint that cannot hold is logged and left out of the solver
// (it stays active) and tried again after later removals.
class LayoutEngine {
public:
    explicit LayoutEngine(View& root);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    View& root() const { return root_; }

    // Something that can reach anywhere in the tree changed (views or
    // guides moved, the layout direction): the next sync walks it all.
    void setNeedsSync() { needsFullSync_ = needsSync_ = true; }
    // What the engine reads of one view of the tree changed: its given
    // frame, insets or margins, its intrinsic size or the priorities it
    // holds it with, or whether it translates its mask.
    void viewDidChange(View& view);
    // A constraint of the tree was activated or deactivated.
    void constraintActivationDidChange(const LayoutConstraintPtr& constraint);
    // An active constraint's constant or priority changed.
    void constraintDidChange(const LayoutConstraint& constraint);
    // Whether the item has variables in the engine.
    bool containsItem(const LayoutItem& item) const { return items_.count(&item) != 0; }

    // Syncs, solves and applies the frames.
    void updateLayout();

    // The size `view` takes with its width and height drawn to `target` at
    // the priorities given, from the constraints within its subtree, in a
    // separate engine.
    static graphics::Size fittingSize(View& view, graphics::Size target, LayoutPriority horizontalPriority,
                                      LayoutPriority verticalPriority);

private:
    struct Definition;
    struct ItemRecord;
    struct ConstraintRecord;

    LayoutEngine(View& root, bool fitting);

    void sync();
    void fullSync();
    void incrementalSync();
    void clearPendingChanges();
    void syncPendingConstraints();
    void syncPendingViews();
    void defineQueuedItems();
    void followFeedback();
    void solve();
    void applyFrames();
    void applyGuideFrame(ItemRecord& record);
    graphics::Rect solvedRect(const ItemRecord& record, const ItemRecord* parent) const;

    void collect(View& view, std::vector<LayoutConstraint*>& active, std::vector<View*>& views);
    void collectFromAncestors(std::vector<LayoutConstraint*>& active);
    bool isUsable(const LayoutConstraint& constraint) const;
    bool isInTree(const LayoutItem& item) const;
    bool wantsIntrinsicSize(View& view) const;
    static bool hasIntrinsicSize(const View& view);
    View* baselineViewOf(const LayoutItem& item, LayoutAttribute attribute) const;
    static bool usesHolderOffset(const LayoutConstraint& constraint);
    static bool isDependent(const LayoutConstraint& constraint);

    // Records live while something uses them: the root, an intrinsic size,
    // a constraint on the item, a record below it (a subview's, a guide's).
    ItemRecord& addUse(const LayoutItem& item);
    void releaseUse(ItemRecord& record);
    void removeItemRecord(ItemRecord& record);
    ConstraintRecord& addConstraintRecord(LayoutConstraint& constraint);
    void useItemsOf(ConstraintRecord& record);
    void releaseItemsOf(ConstraintRecord& record);
    void recountItemsOf(ConstraintRecord& record);
    void removeConstraintRecord(const LayoutConstraint& constraint);

    void queueDefinition(const ItemRecord& record);
    void defineItem(ItemRecord& record);
    void defineView(ItemRecord& record, View& view);
    void defineGuide(ItemRecord& record, LayoutGuide& guide);
    void setIntrinsicDefinition(ItemRecord& record, View& view);
    void setDefinition(ItemRecord& record, Definition& definition, std::vector<SolverConstraintPtr> constraints,
                       const std::string& description);
    bool changeConstants(Definition& definition, const std::vector<SolverConstraintPtr>& constraints);

    void installConstraint(ConstraintRecord& record, bool logFailure);
    void installOwnLengths(const std::vector<ConstraintRecord*>& records);
    void uninstallConstraint(ConstraintRecord& record);
    void refreshConstraint(ConstraintRecord& record);
    void reinstallConstraint(ConstraintRecord& record);
    void retryBrokenConstraints();
    bool addToSolver(const SolverConstraintPtr& constraint);
    // Gives a constraint the solver holds a new constant; false when a
    // required one cannot hold with it (the solver keeps the old one).
    bool moveConstant(const SolverConstraintPtr& constraint, double constant);
    void noteRemoval();
    SolverConstraintPtr makeSolverConstraint(const LayoutConstraint& constraint);
    bool isRightToLeft(const LayoutItem& item) const;
    LinearExpression attributeExpression(const LayoutItem& item, LayoutAttribute attribute);
    LinearExpression baselineExpression(const LayoutItem& item, LayoutAttribute attribute);
    // Descriptions of what holds an item in place, for the log of a conflict.
    std::vector<std::string> relatedToItem(const LayoutItem* item) const;
    std::vector<std::string> relatedDescriptions(const LayoutConstraint& constraint) const;

    View& root_;
    bool fitting_ = false;
    graphics::Size fittingTarget_;
    LayoutPriority fittingPriorities_[2] = {LayoutPriorityFittingSizeLevel, LayoutPriorityFittingSizeLevel};
    SimplexSolver solver_;
    std::unordered_map<const LayoutItem*, std::unique_ptr<ItemRecord>> items_;
    std::unordered_map<const LayoutConstraint*, std::unique_ptr<ConstraintRecord>> constraints_;
    bool needsSync_ = true;
    bool needsFullSync_ = true;
    bool needsSolve_ = false;
    // The changes the next sync visits, each once, in the order they came.
    std::vector<LayoutConstraintPtr> pendingConstraints_;
    std::unordered_set<const LayoutConstraint*> pendingConstraintSet_;
    std::vector<View*> pendingViews_;
    std::unordered_set<const View*> pendingViewSet_;
    std::vector<const LayoutItem*> queuedDefinitions_;
    std::vector<ConstraintRecord*> queuedRefreshes_;
    std::vector<ConstraintRecord*> reactivated_;
    // What solved values feed back into (baselines, readable widths): read
    // again after each solve.
    std::unordered_set<ConstraintRecord*> baselineConstraints_;
    std::unordered_set<ItemRecord*> readableGuides_;
    bool feedbackDue_ = false;
    std::unordered_set<ConstraintRecord*> brokenConstraints_;
    bool removedSinceRetry_ = false;
    // The application's direction the dependent constraints were built in.
    UserInterfaceLayoutDirection direction_ = UserInterfaceLayoutDirection::LeftToRight;
};

} // namespace ui
