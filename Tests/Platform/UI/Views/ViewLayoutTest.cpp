/*
 * Checks how marks for layout turn into layoutSubviews calls, and how a resized superview resizes
 * its subviews. The layout tests build a tree of views that append their names to one shared log,
 * mark some of them, run a pass through layoutIfNeeded or the main run loop, and compare the log
 * with the expected order. Building the tree already causes a pass, so the log is emptied before a
 * test starts. The autoresizing tests need neither log nor pass: they resize a plain parent and
 * read the child's geometry straight afterwards.
 */
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using graphics::Rect;
using ui::View;

namespace {

// Writes "<name>" to the log at each layoutSubviews and runs `onLayout`.
class LayoutView : public View {
public:
    LayoutView(std::string name, std::vector<std::string>& log, Rect frame = {})
        : View(frame), name_(std::move(name)), log_(log) {}

    void layoutSubviews() override {
        // The name goes in before the hook runs, so the log keeps the order of the calls even when
        // the hook marks further views.
        log_.push_back(name_);
        if (onLayout) onLayout();
    }

    std::function<void()> onLayout;

private:
    std::string name_;
    // Held by reference, so the log has to outlive the view.
    std::vector<std::string>& log_;
};

// host window → root → a → (b → d, c), every view laid out once and the log cleared.
struct Tree {
    // Members are built in this order and destroyed in reverse: the application scope surrounds
    // the windows and views, and the log exists before the views that refer to it.
    ui::Application::Scope application;
    std::vector<std::string> log;
    std::shared_ptr<LayoutView> root = std::make_shared<LayoutView>("root", log);
    // A plain Window, so the host's own layout leaves no entry in the log.
    std::shared_ptr<ui::Window> host = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<LayoutView> a = std::make_shared<LayoutView>("a", log, Rect{0, 0, 300, 300});
    std::shared_ptr<LayoutView> b = std::make_shared<LayoutView>("b", log, Rect{0, 0, 100, 100});
    std::shared_ptr<LayoutView> c = std::make_shared<LayoutView>("c", log, Rect{100, 0, 100, 100});
    std::shared_ptr<LayoutView> d = std::make_shared<LayoutView>("d", log, Rect{0, 0, 50, 50});

    Tree() {
        host->addSubview(root);
        root->addSubview(a);
        a->addSubview(b);
        a->addSubview(c);
        b->addSubview(d);
        // Uses up the marks left by building the tree; otherwise the first pass of a test would
        // log these views too.
        host->layoutIfNeeded();
        log.clear();
    }
};

} // namespace

TEST(ViewLayoutTest, LaysOutOnlyTheMarkedViewsTopDown) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> mark;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing marked", [](Tree&) {}, {}},
        {"a leaf", [](Tree& t) { t.d->setNeedsLayout(); }, {"d"}},
        {"marked bottom up, laid out top down",
         [](Tree& t) {
             // The marks run d, c, a, but the pass goes from superview to subview and through b's
             // subtree before c, giving a, d, c. The unmarked b is passed through without being
             // laid out.
             t.d->setNeedsLayout();
             t.c->setNeedsLayout();
             t.a->setNeedsLayout();
         },
         {"a", "d", "c"}},
        {"a resized view",
         [](Tree& t) {
             // The width goes from 100 to 120. The superview a is not marked by this, and d keeps
             // its size, so b stands alone in the log.
             t.b->setFrame({0, 0, 120, 100});
         },
         {"b"}},
        {"a moved view lays out nothing",
         [](Tree& t) {
             // The centre moves from (50, 50) to (70, 70) while the size stays 100 × 100.
             t.b->setCenter({70, 70});
         },
         {}},
        {"a scrolled view (bounds origin)",
         [](Tree& t) {
             // The size is unchanged; the new origin, y = 30, is enough to mark b.
             t.b->setBounds({0, 30, 100, 100});
         },
         {"b"}},
        {"a new subview and its new superview",
         [](Tree& t) { t.c->addSubview(std::make_shared<LayoutView>("e", t.log)); },
         {"c", "e"}},
        {"a removed subview's superview", [](Tree& t) { t.d->removeFromSuperview(); }, {"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, so no marks or moved views carry over.
        Tree tree;
        c.mark(tree);
        tree.host->layoutIfNeeded();
        EXPECT_EQ(tree.log, c.expected);
        // Also holds for the case that takes d out of the tree: the removal marks the old
        // superview, not d itself.
        EXPECT_FALSE(tree.d->needsLayout());
    }
}

TEST(ViewLayoutTest, MarksMadeDuringThePassAreLaidOutInIt) {
    Tree tree;
    // a's layout changes its subviews; they follow in the same pass.
    tree.a->onLayout = [&] { tree.b->setFrame({0, 0, 80, 80}); };
    // Marking a alone starts the chain: a logs its name, its hook shrinks b to 80 × 80, which
    // marks b, and the pass reaches b on its way down.
    tree.a->setNeedsLayout();
    tree.a->layoutIfNeeded();
    EXPECT_EQ(tree.log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(tree.a->needsLayout());

    // layoutIfNeeded of a subtree leaves marks elsewhere for later.
    tree.log.clear();
    tree.a->onLayout = nullptr;
    tree.c->setNeedsLayout();
    tree.d->setNeedsLayout();
    // The pass starts at b, which is unmarked and so logs nothing, and finds d below it. The
    // sibling c lies outside that subtree and keeps its mark.
    tree.b->layoutIfNeeded();
    EXPECT_EQ(tree.log, (std::vector<std::string>{"d"}));
    EXPECT_TRUE(tree.c->needsLayout());
}

TEST(ViewLayoutTest, TheRunLoopLaysOutVisibleWindowsAtTheEndOfEachTurn) {
    Tree tree;
    tree.host->makeKeyAndVisible();
    // Lets the loop finish whatever showing the window has queued or marked, so the log below
    // holds the results of the later changes alone.
    foundation::RunLoop::main().runPendingTasks();
    tree.log.clear();

    foundation::DispatchQueue::main()->async([&] {
        tree.d->setNeedsLayout();
        tree.c->setNeedsLayout();
        tree.log.push_back("task");
    });
    foundation::DispatchQueue::main()->async([&] { tree.log.push_back("second task"); });
    foundation::RunLoop::main().runPendingTasks();
    // Both tasks run in one turn and the layout follows them, although the marks were made in the
    // first task. The order d, c is that of the tree, not of the marks' urgency.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"task", "second task", "d", "c"}));

    // A change made directly is laid out when the loop next turns.
    tree.log.clear();
    tree.b->setNeedsLayout();
    EXPECT_TRUE(tree.log.empty());
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(tree.log, (std::vector<std::string>{"b"}));

    // Hidden windows are left alone.
    tree.log.clear();
    tree.host->setHidden(true);
    tree.b->setNeedsLayout();
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_TRUE(tree.log.empty());
    // The mark survives the turn, so the layout is still owed to the hidden window.
    EXPECT_TRUE(tree.b->needsLayout());
}

// A view scaled for an effect is resized as it is untransformed: once the
// effect ends it has the size the resizing gave it.
TEST(ViewLayoutTest, AutoresizingResizesATransformedViewByItsOwnSize) {
    using namespace ui;
    const auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
    const auto child = std::make_shared<View>(Rect{0, 0, 100, 100});
    child->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    parent->addSubview(child);
    // The child's visible extent becomes 50 × 50 while its bounds stay 100 × 100. The resizing
    // must work from the latter.
    child->setTransform(graphics::AffineTransform::makeScale(0.5, 0.5));
    parent->setFrame({0, 0, 200, 150});
    // The parent gains 100 in width and 50 in height, and all of it goes to the child: 100 + 100
    // by 100 + 50.
    EXPECT_EQ(child->bounds(), (Rect{0, 0, 200, 150}));
    EXPECT_EQ(child->center(), (graphics::Point{100, 75}));
    child->setTransform(graphics::AffineTransform::identity());
    EXPECT_EQ(child->frame(), (Rect{0, 0, 200, 150}));
}

TEST(ViewLayoutTest, AutoresizingMasksShareTheSizeChange) {
    using namespace ui;
    struct Case {
        const char* name;
        // A plain number, so a case can combine flags or give the raw value, as the one with 45
        // does.
        unsigned mask;
        // On each axis the growth is split among the flexible parts by their old sizes. With both
        // margins and the width flexible, 10 + 30 + 60 = 100 shares 100, so x becomes 20 and the
        // width 60. With the two margins alone, the left gets 100 × 10 / 70, about 14.3.
        Rect expected;
    };
    // The superview grows from 100 × 100 to 200 × 150; the child starts at
    // (10, 20, 30, 40): left margin 10, right margin 60, top 20, bottom 40.
    const Case cases[] = {
        {"none", AutoresizingNone, {10, 20, 30, 40}},
        {"flexible width", FlexibleWidth, {10, 20, 130, 40}},
        {"flexible left margin", FlexibleLeftMargin, {110, 20, 30, 40}},
        {"flexible right margin", FlexibleRightMargin, {10, 20, 30, 40}},
        {"both horizontal margins, in proportion",
         FlexibleLeftMargin | FlexibleRightMargin,
         {10 + 100.0 * 10 / 70, 20, 30, 40}},
        {"margins and width, in proportion",
         FlexibleLeftMargin | FlexibleWidth | FlexibleRightMargin,
         {20, 20, 60, 40}},
        {"flexible height", FlexibleHeight, {10, 20, 30, 90}},
        {"both vertical margins", FlexibleTopMargin | FlexibleBottomMargin, {10, 20 + 50.0 * 20 / 60, 30, 40}},
        {"width and height (18)", FlexibleWidth | FlexibleHeight, {10, 20, 130, 90}},
        {"all margins (45)", 45, {10 + 100.0 * 10 / 70, 20 + 50.0 * 20 / 60, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
        const auto child = std::make_shared<View>(Rect{10, 20, 30, 40});
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The mask has to be set by now, since the child is resized by this call and no layout
        // pass follows.
        parent->setFrame({0, 0, 200, 150});
        const Rect frame = child->frame();
        // The proportional cases divide by 70 and 60, so the results are compared with a
        // tolerance.
        EXPECT_NEAR(frame.origin.x, c.expected.origin.x, 1e-9);
        EXPECT_NEAR(frame.origin.y, c.expected.origin.y, 1e-9);
        EXPECT_NEAR(frame.size.width, c.expected.size.width, 1e-9);
        EXPECT_NEAR(frame.size.height, c.expected.size.height, 1e-9);
    }

    // Nothing moves when the superview does not resize its subviews, or
    // only its bounds origin changes.
    const auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
    const auto child = std::make_shared<View>(Rect{10, 20, 30, 40});
    // A mask that would react to any change of the parent's size, so an unmoved child shows that
    // no resizing took place.
    child->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    parent->addSubview(child);
    parent->setBounds({50, 50, 100, 100});
    EXPECT_EQ(child->frame(), (Rect{10, 20, 30, 40}));
    parent->setAutoresizesSubviews(false);
    parent->setFrame({0, 0, 300, 300});
    EXPECT_EQ(child->frame(), (Rect{10, 20, 30, 40}));
}
