/*
 * Builds constraints from anchors and from the raw factory, then checks their stored values, which
 * view holds them once active, and when they fall out again. No layout pass is run, so only the
 * bookkeeping is under test and constraints that contradict each other do no harm here. Each test
 * builds a fresh tree, because a constraint's holder follows from where its items sit in it.
 * Activation picks the holder itself, while addConstraint names one explicitly; both need the
 * holder to contain each item.
 */
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Views/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using graphics::Rect;
using ui::LayoutAttribute;
using ui::LayoutConstraint;
using ui::LayoutConstraintPtr;
using ui::LayoutItemPtr;
using ui::LayoutRelation;
using ui::View;
using ui::ViewPtr;

namespace {

// parent → (a, b → c); `other` in a tree of its own.
struct Views {
    ViewPtr parent = std::make_shared<View>(Rect{0, 0, 300, 200});
    ViewPtr a = std::make_shared<View>();
    ViewPtr b = std::make_shared<View>();
    ViewPtr c = std::make_shared<View>();
    ViewPtr other = std::make_shared<View>();

    // Putting c under b and not beside it gives a and c different superviews, so their nearest
    // common ancestor is two levels above c.
    Views() {
        parent->addSubview(a);
        parent->addSubview(b);
        b->addSubview(c);
    }
};

// Converts to the item pointer type, so that an expectation can set a view against what
// firstItem() returns.
LayoutItemPtr item(const ViewPtr& view) { return view; }

} // namespace

TEST(LayoutConstraintTest, AnchorsMakeInactiveConstraintsOfTheirAttributes) {
    Views v;
    // The constraint is made by a function, so it is built inside the loop, where the trace names
    // the failing case.
    struct Case {
        std::function<LayoutConstraintPtr()> make;
        LayoutAttribute first;
        LayoutRelation relation;
        // Only the presence of a second item is compared, not which item it is.
        bool hasSecond;
        LayoutAttribute second;
        double multiplier;
        double constant;
    };
    const std::vector<Case> cases{
        {[&] { return v.a->leadingAnchor()->constraintEqualToAnchor(v.b->trailingAnchor(), 8); },
         LayoutAttribute::Leading, LayoutRelation::Equal, true, LayoutAttribute::Trailing, 1, 8},
        {[&] { return v.a->topAnchor()->constraintGreaterThanOrEqualToAnchor(v.b->firstBaselineAnchor()); },
         LayoutAttribute::Top, LayoutRelation::GreaterThanOrEqual, true, LayoutAttribute::FirstBaseline, 1, 0},
        {[&] { return v.a->centerXAnchor()->constraintLessThanOrEqualToAnchor(v.parent->centerXAnchor(), -3); },
         LayoutAttribute::CenterX, LayoutRelation::LessThanOrEqual, true, LayoutAttribute::CenterX, 1, -3},
        {[&] { return v.a->widthAnchor()->constraintEqualToConstant(44); }, LayoutAttribute::Width,
         LayoutRelation::Equal, false, LayoutAttribute::NotAnAttribute, 1, 44},
        {[&] { return v.a->heightAnchor()->constraintLessThanOrEqualToConstant(10); }, LayoutAttribute::Height,
         LayoutRelation::LessThanOrEqual, false, LayoutAttribute::NotAnAttribute, 1, 10},
        {[&] { return v.a->heightAnchor()->constraintEqualToAnchor(v.a->widthAnchor(), 0.5, 2); },
         LayoutAttribute::Height, LayoutRelation::Equal, true, LayoutAttribute::Width, 0.5, 2},
        {[&] {
             // The guide is an item in its own right, so its bottom anchor yields plain Bottom
             // with the guide as second item, not the parent's BottomMargin attribute.
             return v.a->lastBaselineAnchor()->constraintEqualToAnchor(v.parent->layoutMarginsGuide()->bottomAnchor());
         },
         LayoutAttribute::LastBaseline, LayoutRelation::Equal, true, LayoutAttribute::Bottom, 1, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Making a constraint must not install it, so the first expectation is that it is still
        // inactive.
        const auto constraint = cases[i].make();
        EXPECT_FALSE(constraint->isActive());
        EXPECT_EQ(constraint->firstItem(), item(v.a));
        EXPECT_EQ(constraint->firstAttribute(), cases[i].first);
        EXPECT_EQ(constraint->relation(), cases[i].relation);
        EXPECT_EQ(constraint->secondItem() != nullptr, cases[i].hasSecond);
        EXPECT_EQ(constraint->secondAttribute(), cases[i].second);
        // Exact comparison of doubles works because the values are only stored and 0.5 is exactly
        // representable.
        EXPECT_EQ(constraint->multiplier(), cases[i].multiplier);
        EXPECT_EQ(constraint->constant(), cases[i].constant);
        EXPECT_EQ(constraint->priority(), ui::LayoutPriorityRequired);
    }
}

TEST(LayoutConstraintTest, RefusesPairingsThePlatformRefuses) {
    Views v;
    struct Case {
        LayoutItemPtr first;
        LayoutAttribute firstAttribute;
        LayoutItemPtr second;
        LayoutAttribute secondAttribute;
    };
    // In order: no first item; no first attribute; an edge with nothing to measure from; a second
    // item without an attribute; horizontal against vertical; a size against a position; and two
    // mixes of a direction-relative edge with a fixed one. The last mix shows that the margin
    // attributes follow the same rule as the plain edges.
    const std::vector<Case> cases{
        {nullptr, LayoutAttribute::Width, nullptr, LayoutAttribute::NotAnAttribute},
        {v.a, LayoutAttribute::NotAnAttribute, nullptr, LayoutAttribute::NotAnAttribute},
        {v.a, LayoutAttribute::Left, nullptr, LayoutAttribute::NotAnAttribute},
        {v.a, LayoutAttribute::Left, v.b, LayoutAttribute::NotAnAttribute},
        {v.a, LayoutAttribute::Left, v.b, LayoutAttribute::Top},
        {v.a, LayoutAttribute::Width, v.b, LayoutAttribute::Left},
        {v.a, LayoutAttribute::Leading, v.b, LayoutAttribute::Right},
        {v.a, LayoutAttribute::LeftMargin, v.b, LayoutAttribute::TrailingMargin},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // The factory itself throws, so a bad pairing is refused before activation is ever tried.
        EXPECT_THROW(LayoutConstraint::constraintWithItem(c.first, c.firstAttribute, LayoutRelation::Equal, c.second,
                                                          c.secondAttribute, 1, 0),
                     foundation::Exception);
    }
    // Width against height (an aspect ratio) is fine.
    EXPECT_NO_THROW(LayoutConstraint::constraintWithItem(v.a, LayoutAttribute::Width, LayoutRelation::Equal, v.a,
                                                         LayoutAttribute::Height, 2, 0));
}

// The holder is the lowest view containing all the items. For a and c that is the parent; a
// constraint on c alone sits in c; and a guide counts as part of its owning view, so c against b's
// guide sits in b.
TEST(LayoutConstraintTest, ActivationInstallsInTheNearestCommonAncestor) {
    Views v;
    const auto cousins = v.a->leadingAnchor()->constraintEqualToAnchor(v.c->leadingAnchor());
    const auto own = v.c->widthAnchor()->constraintEqualToConstant(10);
    const auto toGuide = v.c->topAnchor()->constraintEqualToAnchor(v.b->safeAreaLayoutGuide()->topAnchor());
    LayoutConstraint::activateConstraints({cousins, own, toGuide});
    // Activating an active constraint has no effect: the parent's list below must still hold a
    // single entry.
    cousins->setActive(true);
    EXPECT_EQ(v.parent->constraints(), std::vector<LayoutConstraintPtr>{cousins});
    EXPECT_EQ(v.c->constraints(), std::vector<LayoutConstraintPtr>{own});
    EXPECT_EQ(v.b->constraints(), std::vector<LayoutConstraintPtr>{toGuide});
    EXPECT_TRUE(cousins->isActive());

    // The guide constraint is left active on purpose, to show at the end that b keeps it when it
    // leaves the tree.
    LayoutConstraint::deactivateConstraints({cousins, own});
    EXPECT_FALSE(cousins->isActive());
    EXPECT_TRUE(v.parent->constraints().empty());
    EXPECT_TRUE(v.c->constraints().empty());

    // Removing a view drops the constraints held above it that reach into it.
    cousins->setActive(true);
    // The cousins constraint is held by the parent and reaches c through b, so it is dropped. The
    // guide constraint lies wholly within b and travels with it.
    v.b->removeFromSuperview();
    EXPECT_FALSE(cousins->isActive());
    EXPECT_TRUE(toGuide->isActive());
}

// Removals leave the rest in the order added, whether or not the list is
// read between them.
TEST(LayoutConstraintTest, AHolderKeepsItsConstraintsInTheOrderAddedThroughRemovals) {
    Views v;
    std::vector<LayoutConstraintPtr> held;
    // These widths contradict each other, which is harmless as nothing is laid out. Their nearest
    // holder would be a, but addConstraints places them in the parent explicitly.
    for (int i = 0; i < 8; ++i) held.push_back(v.a->widthAnchor()->constraintEqualToConstant(i));
    v.parent->addConstraints(held);
    // Calling this also reads the list, so where it is called, and where it is left out, decides
    // whether removals are tested with or without a read between them.
    auto expectHeld = [&](const std::vector<int>& indices) {
        std::vector<LayoutConstraintPtr> expected;
        for (int i : indices) expected.push_back(held[std::size_t(i)]);
        EXPECT_EQ(v.parent->constraints(), expected);
    };
    v.parent->removeConstraint(held[3]);
    expectHeld({0, 1, 2, 4, 5, 6, 7});
    // No read follows this removal until two more changes are made. From 0, 1, 2, 4, 5, 6, 7 it
    // leaves 1, 2, 4, 6; adding 0 again then puts it at the end, not back in its old place.
    v.parent->removeConstraints({held[0], held[7], held[5]});
    held[3]->setActive(true); // in `a`, the nearest holder
    v.parent->addConstraint(held[0]);
    expectHeld({1, 2, 4, 6, 0});
    v.parent->removeConstraints({held[1], held[2], held[4], held[6]});
    expectHeld({0});
    // Number 3 was removed from the parent and then activated, so it must appear in a and not in
    // the parent's list.
    EXPECT_EQ(v.a->constraints(), std::vector<LayoutConstraintPtr>{held[3]});
    // Numbers 0 and 3 are skipped because they are active again, each in a different holder.
    for (int i : {1, 2, 4, 5, 6, 7}) EXPECT_FALSE(held[std::size_t(i)]->isActive()) << i;
}

// A view leaving its superview takes with it the constraints held within
// its subtree; those held above that name one of its items (a view or a
// guide of its subtree) are deactivated; the rest stay.
TEST(LayoutConstraintTest, RemovingAViewDropsOnlyTheConstraintsThatReachIntoItFromAbove) {
    struct Case {
        const char* name;
        // Takes the tree as an argument because each case runs on a new one; removing b would
        // spoil a shared tree for the next case.
        std::function<LayoutConstraintPtr(Views&)> make;
        bool activeAfterRemoval;
    };
    const Case cases[] = {
        {"held above, to a view deep inside",
         [](Views& v) { return v.a->topAnchor()->constraintEqualToAnchor(v.c->topAnchor()); }, false},
        {"held above, to the removed view itself",
         [](Views& v) { return v.parent->leftAnchor()->constraintEqualToAnchor(v.b->leftAnchor()); }, false},
        {"held above, to a guide inside",
         [](Views& v) { return v.a->topAnchor()->constraintEqualToAnchor(v.c->layoutMarginsGuide()->topAnchor()); },
         false},
        {"held inside", [](Views& v) { return v.c->leftAnchor()->constraintEqualToAnchor(v.b->leftAnchor()); }, true},
        {"an item against itself inside",
         [](Views& v) { return v.c->widthAnchor()->constraintEqualToAnchor(v.c->heightAnchor()); }, true},
        {"held above, between views that stay",
         [](Views& v) { return v.a->leftAnchor()->constraintEqualToAnchor(v.parent->leftAnchor()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Views v;
        const auto constraint = c.make(v);
        constraint->setActive(true);
        // Others come and go around it.
        const auto before = v.a->widthAnchor()->constraintEqualToAnchor(v.c->widthAnchor());
        // This one is also held by the parent and reaches into b. Adding and removing it after the
        // constraint under test checks that the parent's records for that one survive changes
        // around it.
        before->setActive(true);
        before->setActive(false);
        v.b->removeFromSuperview();
        EXPECT_EQ(constraint->isActive(), c.activeAfterRemoval);
        // Once dropped, it can go in again where its items meet.
        if (!c.activeAfterRemoval) {
            // b has to be back under the parent first, since activation throws when the items
            // share no ancestor.
            v.parent->addSubview(v.b);
            constraint->setActive(true);
            EXPECT_TRUE(constraint->isActive());
            // The second removal shows that activating again restored whatever lets the parent
            // find the constraint when a subtree leaves.
            v.b->removeFromSuperview();
            EXPECT_FALSE(constraint->isActive());
        }
    }
}

TEST(LayoutConstraintTest, RemovingAGuideDeactivatesTheConstraintsNamingIt) {
    Views v;
    const auto guide = std::make_shared<ui::LayoutGuide>();
    v.b->addLayoutGuide(guide);
    // The guide belongs to b, so this is held by the parent, while the next one, between the guide
    // and c, is held by b. Removing the guide must reach both holders.
    const auto fromAbove = v.a->leftAnchor()->constraintEqualToAnchor(guide->leftAnchor());
    const auto fromInside = guide->widthAnchor()->constraintEqualToAnchor(v.c->widthAnchor());
    const auto unrelated = v.c->widthAnchor()->constraintEqualToConstant(5);
    LayoutConstraint::activateConstraints({fromAbove, fromInside, unrelated});
    v.b->removeLayoutGuide(guide);
    EXPECT_FALSE(fromAbove->isActive());
    EXPECT_FALSE(fromInside->isActive());
    EXPECT_TRUE(unrelated->isActive());
    EXPECT_TRUE(v.b->layoutGuides().empty());
}

TEST(LayoutConstraintTest, ItemsWithoutACommonAncestorCannotBeActivated) {
    Views v;
    const auto constraint = v.a->widthAnchor()->constraintEqualToAnchor(v.other->widthAnchor());
    // The failed activation must leave the constraint inactive, not half installed.
    EXPECT_THROW(constraint->setActive(true), foundation::Exception);
    EXPECT_FALSE(constraint->isActive());
    // Naming a holder does not help: the parent contains a but not the other item.
    EXPECT_THROW(v.parent->addConstraint(constraint), foundation::Exception);
    // A constraint added to a view must stay within its subtree.
    EXPECT_THROW(v.b->addConstraint(v.a->widthAnchor()->constraintEqualToAnchor(v.c->widthAnchor())),
                 foundation::Exception);
    const auto inside = v.c->widthAnchor()->constraintEqualToConstant(5);
    // Activation would have put this in c, but an explicit holder may be any view whose subtree
    // contains the items, here one level up.
    v.b->addConstraint(inside);
    EXPECT_EQ(v.b->constraints(), std::vector<LayoutConstraintPtr>{inside});
    v.b->removeConstraint(inside);
    EXPECT_FALSE(inside->isActive());
}

TEST(LayoutConstraintTest, PriorityChangesBetweenRequiredAndOptionalOnlyWhileInactive) {
    Views v;
    const auto constraint = v.a->widthAnchor()->constraintEqualToConstant(10);
    // While inactive, the priority may cross between optional and required in either direction.
    constraint->setPriority(250);
    constraint->setPriority(ui::LayoutPriorityRequired);
    constraint->setActive(true);
    // The refused change must also leave the old value in place.
    EXPECT_THROW(constraint->setPriority(999), foundation::Exception);
    EXPECT_EQ(constraint->priority(), ui::LayoutPriorityRequired);
    constraint->setActive(false);
    constraint->setPriority(750);
    constraint->setActive(true);
    // Moving from one optional value to another is allowed while active; only crossing to or from
    // required throws.
    constraint->setPriority(500);
    EXPECT_EQ(constraint->priority(), 500);
    EXPECT_THROW(constraint->setPriority(ui::LayoutPriorityRequired), foundation::Exception);
}

TEST(LayoutConstraintTest, DescriptionNamesItemsRelationAndPriority) {
    Views v;
    const auto constraint = v.a->widthAnchor()->constraintEqualToAnchor(v.b->widthAnchor(), 0.5, -4);
    constraint->setIdentifier("half");
    constraint->setPriority(750);
    constraint->setActive(true);
    const std::string text = constraint->description();
    // The text after each colon is left unchecked, so the searches cover only the pieces around
    // it.
    EXPECT_NE(text.find("'half' View:"), std::string::npos) << text;
    EXPECT_NE(text.find(".width == 0.5*View:"), std::string::npos) << text;
    // The constant of -4 is written as a subtraction, and the priority appears after it because it
    // is below required.
    EXPECT_NE(text.find(".width - 4 @750   (active)>"), std::string::npos) << text;
}
