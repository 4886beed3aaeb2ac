#pragma once

#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/LayoutItem.h"
#include "Platform/UI/Layout/LinearExpression.h"
#include "Platform/UI/Layout/SimplexSolver.h"
#include "Platform/UI/Layout/SolverConstraint.h"
#include "Platform/UI/Layout/SolverVariable.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

class LayoutGuide;
class View;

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
// The engine re-reads the tree lazily: changes mark it (setNeedsSync) and
// the next updateLayout brings the solver up to date, solves and gives the
// views that do not translate masks their frames (centre and bounds size,
// only when they changed). A required constraint that cannot hold is
// logged and left out of the solver (it stays active) and tried again after
// later removals.
class LayoutEngine {
public:
    explicit LayoutEngine(View& root);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    View& root() const { return root_; }

    // The tree, a given frame, insets or an intrinsic size changed.
    void setNeedsSync() { needsSync_ = true; }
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
    struct ItemRecord;
    struct ConstraintRecord;

    LayoutEngine(View& root, bool fitting);

    void sync();
    void solve();
    void applyFrames();
    void applyGuideFrame(ItemRecord& record);
    graphics::Rect solvedRect(const ItemRecord& record, const ItemRecord* parent) const;

    void collect(View& view, std::vector<LayoutConstraint*>& active, std::vector<View*>& views);
    void collectFromAncestors(std::vector<LayoutConstraint*>& active);
    bool isUsable(const LayoutConstraint& constraint) const;
    bool isInTree(const LayoutItem& item) const;
    static bool hasIntrinsicSize(const View& view);
    void markItemsOf(const LayoutConstraint& constraint);
    void markUsed(const LayoutItem& item);
    View* baselineViewOf(const LayoutItem& item, LayoutAttribute attribute) const;
    static bool usesHolderOffset(const LayoutConstraint& constraint);
    static bool isDependent(const LayoutConstraint& constraint);

    ItemRecord& itemRecord(const LayoutItem& item);
    void removeItemRecord(ItemRecord& record);
    void defineItem(ItemRecord& record);
    void defineView(ItemRecord& record, View& view);
    void defineGuide(ItemRecord& record, LayoutGuide& guide);
    void setDefinition(ItemRecord& record, std::vector<SolverConstraintPtr> constraints, std::vector<double> signature,
                       std::string description);
    void setIntrinsicDefinition(ItemRecord& record, View& view);

    void installConstraint(ConstraintRecord& record, bool logFailure);
    void uninstallConstraint(ConstraintRecord& record);
    void retryBrokenConstraints();
    bool addToSolver(const SolverConstraintPtr& constraint);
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
    bool needsSolve_ = false;
    // Something solved feeds back into the inputs (baselines, readable widths).
    bool hasFeedback_ = false;
    bool removedSinceRetry_ = false;
};

} // namespace ui
