/*
 * Checks the tree of views: the order of the callbacks as views join, move and leave, the order of
 * subviews and their layers, and what a view takes from its surroundings, such as tint, safe area,
 * traits, responder status and layout direction. Named recording views write into one log, and a
 * filter picks out the kind of callback under test. The scene starts with a parent in a visible
 * window and a child, already holding a grandchild, outside it, so a single addition brings a
 * whole subtree into the window. Tests clear the log after their set-up, so that it holds the
 * effects of the step in question.
 */
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using graphics::Color;
using graphics::EdgeInsets;
using graphics::Rect;
using ui::View;
using ui::ViewPtr;
using ui::Window;

namespace {

using Log = std::vector<std::string>;

// Logs every hierarchy, tint, safe-area and trait callback as "<name> <callback>".
class RecordingView : public View {
public:
    // The log is kept by reference and must outlive the view, since removal callbacks write to it
    // as well.
    RecordingView(std::string name, Log& log, Rect frame = {}) : View(frame), name_(std::move(name)), log_(log) {}

    void willMoveToSuperview(const ViewPtr& superview) override {
        // An absent superview or window marks a departure and gets its own entry, so the log tells
        // leaving from joining.
        record(superview ? "willMoveToSuperview" : "willMoveToSuperview(none)");
    }
    void didMoveToSuperview() override { record("didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<Window>& window) override {
        record(window ? "willMoveToWindow" : "willMoveToWindow(none)");
    }
    void didMoveToWindow() override { record("didMoveToWindow"); }
    void didAddSubview(const ViewPtr&) override { record("didAddSubview"); }
    void willRemoveSubview(const ViewPtr&) override { record("willRemoveSubview"); }
    void tintColorDidChange() override { record("tintColorDidChange"); }
    void safeAreaInsetsDidChange() override { record("safeAreaInsetsDidChange"); }
    void traitCollectionDidChange(const ui::TraitCollection& previous) override {
        // The earlier traits are logged so that a test can check what the view is told it came
        // from.
        record("traitCollectionDidChange from " + previous.description());
    }
    bool canBecomeFirstResponder() const override { return acceptsFirstResponder; }

    // False by default, so a view refuses the first-responder status until a test opts in.
    bool acceptsFirstResponder = false;

private:
    void record(const std::string& callback) { log_.push_back(name_ + " " + callback); }

    std::string name_;
    Log& log_;
};

// The entries that contain one of the words.
Log only(const Log& log, std::initializer_list<const char*> words) {
    // Keeps the entries in their order, since the order is what the tests compare.
    Log kept;
    for (const auto& entry : log)
        for (const char* word : words)
            if (entry.find(word) != std::string::npos) {
                kept.push_back(entry);
                // Stops at the first matching word; an entry matching two, such as one containing
                // both "Move" and "Subview", would otherwise be kept twice.
                break;
            }
    return kept;
}

// Matching is case-sensitive: "willRemoveSubview" is kept for its "Subview", and the tint,
// safe-area and trait entries fall out.
Log moves(const Log& log) { return only(log, {"Move", "Subview"}); }

// The log is declared before the views that refer to it and the application before the window, so
// each is there first and is destroyed later.
struct Scene {
    ui::Application::Scope application;
    Log log;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 375, 812});
    std::shared_ptr<RecordingView> parent = std::make_shared<RecordingView>("parent", log, Rect{0, 0, 375, 812});
    std::shared_ptr<RecordingView> child = std::make_shared<RecordingView>("child", log, Rect{0, 0, 100, 100});
    std::shared_ptr<RecordingView> grandchild = std::make_shared<RecordingView>("grandchild", log, Rect{0, 0, 10, 10});

    Scene() {
        window->makeKeyAndVisible();
        window->addSubview(parent);
        // The child is deliberately left out of the window; tests add it to the parent themselves
        // or observe it while it is loose.
        child->addSubview(grandchild);
        // Drops the callbacks of the set-up, so a test starts with an empty log.
        log.clear();
    }
};

} // namespace

TEST(ViewHierarchyTest, CallbacksComeInThePlatformsOrder) {
    Scene scene;
    scene.parent->addSubview(scene.child);
    // Both "will" calls for the window go down the subtree before the first "did", so no view
    // hears that it has arrived while another has yet to be warned. The superview's "did" comes
    // after the window's, and the new parent is told last.
    EXPECT_EQ(moves(scene.log),
              (Log{"child willMoveToSuperview", "child willMoveToWindow", "grandchild willMoveToWindow",
                   "child didMoveToWindow", "grandchild didMoveToWindow", "child didMoveToSuperview",
                   "parent didAddSubview"}));
    EXPECT_EQ(scene.child->window(), scene.window);
    EXPECT_EQ(scene.grandchild->window(), scene.window);

    // Within one window: no window callbacks.
    scene.log.clear();
    const auto other = std::make_shared<RecordingView>("other", scene.log);
    scene.parent->addSubview(other);
    // Clears what adding the new parent has logged, leaving the child's move alone.
    scene.log.clear();
    other->addSubview(scene.child);
    // On a move the child is told before the old parent; on a plain removal, below, the old parent
    // comes first.
    EXPECT_EQ(moves(scene.log), (Log{"child willMoveToSuperview", "parent willRemoveSubview",
                                     "child didMoveToSuperview", "other didAddSubview"}));
    // The child has left its old parent without an explicit removal: a view has one superview.
    EXPECT_EQ(scene.parent->subviews(), (std::vector<ViewPtr>{other}));

    scene.log.clear();
    scene.child->removeFromSuperview();
    EXPECT_EQ(moves(scene.log),
              (Log{"other willRemoveSubview", "child willMoveToSuperview(none)", "child willMoveToWindow(none)",
                   "grandchild willMoveToWindow(none)", "child didMoveToWindow", "grandchild didMoveToWindow",
                   "child didMoveToSuperview"}));
    EXPECT_EQ(scene.child->superview(), nullptr);
    EXPECT_EQ(scene.child->window(), nullptr);
    // The layer tree has to follow the view tree, or the removed view would still be drawn.
    EXPECT_EQ(scene.child->layer()->superlayer(), nullptr);

    // Outside any window only the superview callbacks run.
    scene.log.clear();
    const auto loose = std::make_shared<RecordingView>("loose", scene.log);
    loose->addSubview(scene.child);
    EXPECT_EQ(moves(scene.log), (Log{"child willMoveToSuperview", "child didMoveToSuperview", "loose didAddSubview"}));
}

TEST(ViewHierarchyTest, SubviewOrderAndLayerOrderAgree) {
    struct Case {
        const char* name;
        // Receives the parent, holding views 0 to 2, and all four views; number 3 is a spare that
        // is in no tree yet.
        std::function<void(View& parent, const std::vector<ViewPtr>& v)> change;
        std::vector<int> expected;
    };
    // The numbers read from back to front. Inserting above view 0 puts the spare at index 1,
    // giving {0, 3, 1, 2}. An index past the end appends, while exchanging with the index 3, which
    // three subviews don't have, changes nothing.
    const Case cases[] = {
        {"added in order", [](View&, const auto&) {}, {0, 1, 2}},
        {"insert at 1", [](View& p, const auto& v) { p.insertSubviewAt(v[3], 1); }, {0, 3, 1, 2}},
        {"insert at past the end", [](View& p, const auto& v) { p.insertSubviewAt(v[3], 9); }, {0, 1, 2, 3}},
        {"insert above", [](View& p, const auto& v) { p.insertSubviewAbove(v[3], v[0]); }, {0, 3, 1, 2}},
        {"insert below", [](View& p, const auto& v) { p.insertSubviewBelow(v[3], v[2]); }, {0, 1, 3, 2}},
        {"move an existing subview above a later one",
         [](View& p, const auto& v) { p.insertSubviewAbove(v[0], v[1]); },
         {1, 0, 2}},
        {"move an existing subview below an earlier one",
         [](View& p, const auto& v) { p.insertSubviewBelow(v[2], v[1]); },
         {0, 2, 1}},
        {"re-adding brings to the top", [](View& p, const auto& v) { p.addSubview(v[0]); }, {1, 2, 0}},
        {"bring to front", [](View& p, const auto& v) { p.bringSubviewToFront(v[0]); }, {1, 2, 0}},
        {"send to back", [](View& p, const auto& v) { p.sendSubviewToBack(v[2]); }, {2, 0, 1}},
        {"exchange", [](View& p, const auto&) { p.exchangeSubviewAt(0, 2); }, {2, 1, 0}},
        {"exchange neighbours", [](View& p, const auto&) { p.exchangeSubviewAt(1, 0); }, {1, 0, 2}},
        {"exchange out of range", [](View& p, const auto&) { p.exchangeSubviewAt(0, 3); }, {0, 1, 2}},
        {"remove", [](View&, const auto& v) { v[1]->removeFromSuperview(); }, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parent = std::make_shared<View>();
        std::vector<ViewPtr> views;
        // New views for each case, so no earlier superview affects the next one.
        for (int i = 0; i < 4; ++i) views.push_back(std::make_shared<View>());
        for (int i = 0; i < 3; ++i) parent->addSubview(views[i]);
        c.change(*parent, views);
        std::vector<ViewPtr> expectedViews;
        std::vector<ui::LayerPtr> expectedLayers;
        for (int i : c.expected) {
            expectedViews.push_back(views[i]);
            expectedLayers.push_back(views[i]->layer());
        }
        EXPECT_EQ(parent->subviews(), expectedViews);
        // The layers decide what is drawn in front, so they must show the same order as the
        // subviews.
        EXPECT_EQ(parent->layer()->sublayers(), expectedLayers);
    }
}

// Reordering the subviews is not a layout change: a view that brings a
// subview to the front while it lays out must not be laid out again for it.
TEST(ViewHierarchyTest, ReorderingSubviewsAsksForNoLayout) {
    const auto parent = std::make_shared<View>(graphics::Rect{0, 0, 100, 100});
    std::vector<ViewPtr> views;
    for (int i = 0; i < 3; ++i) {
        views.push_back(std::make_shared<View>());
        parent->addSubview(views.back());
    }
    // Finishes the layout asked for by adding the subviews; without it the checks for no pending
    // layout would fail from the start.
    parent->layoutIfNeeded();
    // The stamp is compared for being the same or different, so its value doesn't matter.
    const auto stamp = parent->layer()->contentStamp();
    parent->bringSubviewToFront(views[2]);
    EXPECT_EQ(parent->layer()->contentStamp(), stamp) << "already in front: nothing changes";
    parent->bringSubviewToFront(views[0]);
    // With view 0 in front the order is 1, 2, 0, so view 1 is at the back already; the change of
    // stamp comes from the line before.
    parent->sendSubviewToBack(views[1]);
    EXPECT_NE(parent->layer()->contentStamp(), stamp) << "drawn in the new order";
    EXPECT_FALSE(parent->needsLayout());
    // View and layer each answer for a pending layout, so both are asked.
    EXPECT_FALSE(parent->layer()->needsLayout());
}

TEST(ViewHierarchyTest, RefusesToMakeACycle) {
    const auto parent = std::make_shared<View>();
    const auto child = std::make_shared<View>();
    parent->addSubview(child);
    EXPECT_THROW(parent->addSubview(parent), foundation::Exception);
    // The longer cycle: the parent is an ancestor of the child it would be put into.
    EXPECT_THROW(child->addSubview(parent), foundation::Exception);
    // The refusal must come before anything is changed, leaving both views as they were.
    EXPECT_EQ(child->subviews().size(), 0u);
    EXPECT_EQ(parent->superview(), nullptr);
}

TEST(ViewHierarchyTest, TintColorIsInheritedUntilSet) {
    Scene scene;
    // The tint of a view when neither it nor a superview has one set.
    const Color blue{0, 122.0 / 255, 1, 1};
    EXPECT_EQ(scene.parent->tintColor(), blue);
    scene.parent->addSubview(scene.child);
    scene.log.clear();

    scene.parent->setTintColor(Color::red());
    EXPECT_EQ(scene.grandchild->tintColor(), Color::red());
    // The whole log is compared: the change goes down from the parent, and nothing but the tint
    // callback runs.
    EXPECT_EQ(scene.log,
              (Log{"parent tintColorDidChange", "child tintColorDidChange", "grandchild tintColorDidChange"}));

    // A view with its own tint keeps it, and so do the views below it.
    scene.log.clear();
    scene.child->setTintColor(Color::green());
    scene.parent->setTintColor(Color::orange());
    EXPECT_EQ(scene.grandchild->tintColor(), Color::green());
    // The first two entries belong to green. Orange is reported by the parent alone, since the
    // child's own tint shields it and the grandchild.
    EXPECT_EQ(scene.log,
              (Log{"child tintColorDidChange", "grandchild tintColorDidChange", "parent tintColorDidChange"}));

    // Unset again, it follows its superview; moved away, the default.
    scene.log.clear();
    // An empty value removes the child's tint, as opposed to setting a colour.
    scene.child->setTintColor(std::nullopt);
    EXPECT_EQ(scene.grandchild->tintColor(), Color::orange());
    scene.child->removeFromSuperview();
    EXPECT_EQ(scene.grandchild->tintColor(), blue);
    // Two changes, each seen by child and grandchild: from green to orange on unsetting, from
    // orange to the default blue on removal. The filter leaves out the callbacks of the removal
    // itself.
    EXPECT_EQ(only(scene.log, {"tint"}), (Log{"child tintColorDidChange", "grandchild tintColorDidChange",
                                              "child tintColorDidChange", "grandchild tintColorDidChange"}));
}

TEST(ViewHierarchyTest, SafeAreaIsTheOverlapWithTheWindowsUnsafeMargins) {
    struct Case {
        const char* name;
        Rect frame;
        EdgeInsets expected;
    };
    // A notched phone: 44 points unsafe at the top, 34 at the bottom.
    const Case cases[] = {
        {"full screen", {0, 0, 375, 812}, {44, 0, 34, 0}},
        {"clear of the margins", {0, 100, 375, 200}, {0, 0, 0, 0}},
        {"partly under the top margin", {0, 20, 375, 100}, {24, 0, 0, 0}},
        {"reaching the bottom", {0, 700, 375, 112}, {0, 0, 34, 0}},
        {"wholly under the top margin", {0, 0, 375, 30}, {30, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.window->setDeviceSafeAreaInsets({44, 0, 34, 0});
        EXPECT_EQ(scene.window->safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));
        scene.child->setFrame(c.frame);
        // The parent fills the window from (0, 0), so the child's frame can be read as window
        // coordinates.
        scene.parent->addSubview(scene.child);
        EXPECT_EQ(scene.child->safeAreaInsets(), c.expected);
        // The default margins of 8 points are added to the safe area, not replaced by it: 8 + 44 =
        // 52 at the top of the full screen.
        EXPECT_EQ(scene.child->effectiveLayoutMargins(),
                  (EdgeInsets{8 + c.expected.top, 8 + c.expected.left, 8 + c.expected.bottom, 8 + c.expected.right}));
    }
}

TEST(ViewHierarchyTest, SafeAreaFollowsMovesAndTheWindow) {
    Scene scene;
    // 60 points high at the top of the child: it reaches under the top margin and stays far from
    // the bottom one.
    scene.grandchild->setFrame({0, 0, 375, 60});
    scene.child->setFrame({0, 0, 375, 812});
    EXPECT_EQ(scene.child->safeAreaInsets(), EdgeInsets{});

    // Entering a window with insets; a grandchild overlaps through its parent.
    scene.window->setDeviceSafeAreaInsets({44, 0, 34, 0});
    EXPECT_EQ(scene.parent->safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));
    scene.log.clear();
    scene.parent->addSubview(scene.child);
    // Just the top is unsafe for the grandchild; it ends at 60, while the bottom margin starts at
    // 812 - 34 = 778.
    EXPECT_EQ(scene.grandchild->safeAreaInsets(), (EdgeInsets{44, 0, 0, 0}));
    EXPECT_EQ(only(scene.log, {"safeArea"}),
              (Log{"child safeAreaInsetsDidChange", "grandchild safeAreaInsetsDidChange"}));

    // Moving the child 20 points down shifts what it and its subviews
    // overlap (it now reaches 20 points past the bottom).
    scene.log.clear();
    // Moved by its center, from 406 to 426, so the view spans 20 to 832: 44 - 20 = 24 at the top
    // and 832 - 778 = 54 at the bottom.
    scene.child->setCenter({187.5, 426});
    EXPECT_EQ(scene.child->safeAreaInsets(), (EdgeInsets{24, 0, 54, 0}));
    EXPECT_EQ(scene.grandchild->safeAreaInsets(), (EdgeInsets{24, 0, 0, 0}));
    // The grandchild's frame in the child is unchanged, yet it is told, since its place in the
    // window has moved.
    EXPECT_EQ(scene.log, (Log{"child safeAreaInsetsDidChange", "grandchild safeAreaInsetsDidChange"}));

    // New device insets reach every view they change, and only those.
    scene.child->setCenter({187.5, 406});
    // Putting the child back changes its insets too, so the log is cleared after that.
    scene.log.clear();
    scene.window->setDeviceSafeAreaInsets({20, 0, 0, 0});
    EXPECT_EQ(scene.grandchild->safeAreaInsets(), (EdgeInsets{20, 0, 0, 0}));
    // Reported from the top down, each view before its subviews.
    EXPECT_EQ(scene.log, (Log{"parent safeAreaInsetsDidChange", "child safeAreaInsetsDidChange",
                              "grandchild safeAreaInsetsDidChange"}));
    scene.log.clear();
    scene.window->setDeviceSafeAreaInsets({20, 0, 10, 0});
    EXPECT_EQ(scene.child->safeAreaInsets(), (EdgeInsets{20, 0, 10, 0}));
    // A new bottom margin of 10 doesn't reach the grandchild, whose insets stay {20, 0, 0, 0}, so
    // it hears nothing.
    EXPECT_EQ(scene.log, (Log{"parent safeAreaInsetsDidChange", "child safeAreaInsetsDidChange"}));

    // Out of the window there is no unsafe area.
    scene.window->setDeviceSafeAreaInsets({44, 0, 34, 0});
    scene.parent->removeFromSuperview();
    EXPECT_EQ(scene.parent->safeAreaInsets(), EdgeInsets{});
    // What remains is the default margin of 8 points.
    EXPECT_EQ(scene.parent->effectiveLayoutMargins(), (EdgeInsets{8, 8, 8, 8}));
}

TEST(ViewHierarchyTest, TraitsComeFromTheWindow) {
    Scene scene;
    // The traits a window gives without any being set on it; the scale is read from the main
    // screen, so the test doesn't depend on its value.
    const ui::TraitCollection phone{ui::UserInterfaceSizeClass::Compact, ui::UserInterfaceSizeClass::Regular,
                                    graphics::Screen::main()->scale()};
    EXPECT_EQ(scene.parent->traitCollection(), phone);
    // Outside a window the child has the unspecified traits, which is also what it reports as its
    // previous ones on joining.
    EXPECT_EQ(scene.child->traitCollection(), ui::TraitCollection{});

    scene.parent->addSubview(scene.child);
    EXPECT_EQ(scene.grandchild->traitCollection(), phone);
    const std::string unspecified = ui::TraitCollection{}.description();
    // Filtered, as joining the window logs the move callbacks too.
    EXPECT_EQ(only(scene.log, {"trait"}), (Log{"child traitCollectionDidChange from " + unspecified,
                                               "grandchild traitCollectionDidChange from " + unspecified}));

    scene.log.clear();
    const ui::TraitCollection tablet{ui::UserInterfaceSizeClass::Regular, ui::UserInterfaceSizeClass::Regular, 2};
    scene.window->setWindowTraitCollection(tablet);
    EXPECT_EQ(scene.grandchild->traitCollection(), tablet);
    // The previous traits are the phone's, and the parent, which was in the window all along, is
    // told as well.
    EXPECT_EQ(scene.log, (Log{"parent traitCollectionDidChange from " + phone.description(),
                              "child traitCollectionDidChange from " + phone.description(),
                              "grandchild traitCollectionDidChange from " + phone.description()}));
}

TEST(ViewHierarchyTest, TheResponderChainAndTheFirstResponder) {
    Scene scene;
    scene.parent->addSubview(scene.child);
    EXPECT_EQ(scene.grandchild->nextResponder(), scene.child);
    EXPECT_EQ(scene.parent->nextResponder(), scene.window);
    // The chain climbs the superviews to the window and goes on to the application.
    EXPECT_EQ(scene.window->nextResponder(), ui::Application::shared());

    // Refused because the view doesn't accept the status, although it is in a window.
    EXPECT_FALSE(scene.child->becomeFirstResponder());
    scene.child->acceptsFirstResponder = true;
    scene.grandchild->acceptsFirstResponder = true;
    EXPECT_TRUE(scene.child->becomeFirstResponder());
    EXPECT_TRUE(scene.child->isFirstResponder());
    EXPECT_EQ(scene.window->firstResponder(), scene.child);

    EXPECT_TRUE(scene.grandchild->becomeFirstResponder());
    // A window has one first responder: the grandchild's gain is the child's loss.
    EXPECT_FALSE(scene.child->isFirstResponder());

    // Leaving the window gives the status up.
    scene.child->removeFromSuperview();
    // The view removed is the child, but the holder of the status is the grandchild inside it, so
    // the whole subtree has to be considered.
    EXPECT_FALSE(scene.grandchild->isFirstResponder());
    EXPECT_EQ(scene.window->firstResponder(), nullptr);
    // It would still accept the status; what it lacks now is a window.
    EXPECT_FALSE(scene.grandchild->becomeFirstResponder());
}

TEST(ViewHierarchyTest, ViewWithTagSearchesDepthFirst) {
    Scene scene;
    scene.parent->addSubview(scene.child);
    scene.child->setTag(7);
    // The same tag as its superview, to show which of two matches is returned.
    scene.grandchild->setTag(7);
    const auto later = std::make_shared<View>();
    later->setTag(9);
    scene.parent->addSubview(later);
    // A view is compared before its subviews, so the child wins over the grandchild.
    EXPECT_EQ(scene.window->viewWithTag(7), scene.child);
    // Found after the search has gone through the child's subtree without a match.
    EXPECT_EQ(scene.window->viewWithTag(9), later);
    EXPECT_EQ(scene.window->viewWithTag(3), nullptr);
}

TEST(ViewHierarchyTest, LayoutDirectionFollowsTheSemanticContentAttribute) {
    using ui::SemanticContentAttribute;
    using ui::UserInterfaceLayoutDirection;
    Scene scene;
    scene.parent->addSubview(scene.child);
    // With nothing set on the views the direction is the application's, which is left to right
    // here.
    EXPECT_EQ(scene.grandchild->effectiveUserInterfaceLayoutDirection(), UserInterfaceLayoutDirection::LeftToRight);
    ui::Application::shared()->setUserInterfaceLayoutDirection(UserInterfaceLayoutDirection::RightToLeft);
    EXPECT_EQ(scene.grandchild->effectiveUserInterfaceLayoutDirection(), UserInterfaceLayoutDirection::RightToLeft);
    scene.child->setSemanticContentAttribute(SemanticContentAttribute::ForceLeftToRight);
    // The forced direction on the child also governs the grandchild, although the application now
    // runs from right to left.
    EXPECT_EQ(scene.grandchild->effectiveUserInterfaceLayoutDirection(), UserInterfaceLayoutDirection::LeftToRight);
    // Playback content isn't mirrored, so the grandchild stays left to right; the last check
    // confirms it.
    scene.grandchild->setSemanticContentAttribute(SemanticContentAttribute::Playback);
    // This form takes an attribute and no view, so for an unspecified one the application's
    // direction decides.
    EXPECT_EQ(View::userInterfaceLayoutDirectionForSemanticContentAttribute(SemanticContentAttribute::Unspecified),
              UserInterfaceLayoutDirection::RightToLeft);
    EXPECT_EQ(View::userInterfaceLayoutDirectionForSemanticContentAttribute(SemanticContentAttribute::ForceRightToLeft),
              UserInterfaceLayoutDirection::RightToLeft);
    EXPECT_EQ(scene.grandchild->effectiveUserInterfaceLayoutDirection(), UserInterfaceLayoutDirection::LeftToRight);
}
