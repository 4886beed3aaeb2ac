/*
 * Checks the small helpers around the page layout: null-tolerant equality, layout attributes that
 * carry an offset, the invalidation context, a scroll view's separately tracked share of the
 * indicator insets, and clearing a selection. Most of these run on plain objects, and only the
 * selection test needs a page from the shared fixture. The inset steps build on one another and
 * have to run in their listed order.
 */
#include "Tests/EmbeddedLibs/LYPageLayout/PageLayoutFixture.h"

#include "EmbeddedLibs/LYPageLayout/CollectionViewLYAdditions.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "EmbeddedLibs/LYPageLayout/LYEqualObjects.h"
#include "EmbeddedLibs/LYPageLayout/ScrollViewLYAdditions.h"
#include "EmbeddedLibs/LYPageLayout/WLCollectionViewLayoutInvalidationContext.h"
#include "Platform/UI/Lists/ScrollView.h"

#include <gtest/gtest.h>

using graphics::EdgeInsets;

namespace {

// Position, size and index path are the same on each call, so two results can differ only in their
// offset. An equality check that left the offset out would call them all equal.
std::shared_ptr<LYCollectionViewLayoutAttributes> attributes(graphics::Point offset) {
    auto made = LYCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({2, 0});
    made->setFrame({0, 10, 320, 40});
    made->setOffset(offset);
    return made;
}

} // namespace

// Two nulls are equal, a null and an object are not, whichever comes first, and distinct objects
// are compared by content. Lists compare element by element and must have the same length: {a} and
// {a, a} differ although their common part matches.
TEST(LYEqualObjectsTest, SameObjectOrEqualFirst) {
    const auto a = attributes({0, 10});
    struct Case {
        std::string name;
        foundation::ObjectPtr first;
        foundation::ObjectPtr second;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"nil and nil", nullptr, nullptr, true},
        {"nil and an object", nullptr, a, false},
        {"an object and nil", a, nullptr, false},
        {"the same object", a, a, true},
        {"distinct equal objects", a, attributes({0, 10}), true},
        {"distinct objects that differ", a, attributes({0, 20}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(LYEqualObjects(c.first, c.second), c.equal) << c.name;

    using List = std::vector<std::shared_ptr<LYCollectionViewLayoutAttributes>>;
    EXPECT_TRUE(LYEqualObjects(List{a, attributes({1, 1})}, List{attributes({0, 10}), attributes({1, 1})}));
    EXPECT_FALSE(LYEqualObjects(List{a}, List{a, a}));
    EXPECT_TRUE(LYEqualObjects(List{}, List{}));
}

// Changing the copy's offset has to break equality while the original still describes itself with
// {0, 140}. That shows both that the offset takes part in the comparison and that the two objects
// share no state.
TEST(LYCollectionViewLayoutAttributesTest, CopiesKeepTheOffset) {
    const auto original = attributes({0, 140});
    original->setZIndex(3);
    // The cast gives null if copying falls back to the base class, which would lose the offset;
    // the assertion then stops the test before the pointer is used.
    const auto copy = std::dynamic_pointer_cast<LYCollectionViewLayoutAttributes>(original->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->offset(), (graphics::Point{0, 140}));
    EXPECT_TRUE(copy->isEqual(*original));
    copy->setOffset({0, 0});
    EXPECT_FALSE(copy->isEqual(*original));
    EXPECT_EQ(original->description(), "<cell [2, 0] frame {{0, 10}, {320, 40}} z 3 offset {0, 140}>");
}

// No setter is called first, so these are the answers of a newly built context: a full layout is
// requested, but not a new count of sections and items.
TEST(WLCollectionViewLayoutInvalidationContextTest, AlwaysInvalidatesEverything) {
    WLCollectionViewLayoutInvalidationContext context;
    EXPECT_TRUE(context.invalidateEverything());
    EXPECT_FALSE(context.invalidateDataSourceCounts());
}

// Each step: what other code sets (if anything), then the layout's share.
TEST(ScrollViewLYAdditionsTest, TheLayoutsShareReplacesOnlyItself) {
    // An empty others means that nobody else touched the insets since the previous step. The
    // expected value is the total on the scroll view, that is, the others' part plus the share.
    struct Step {
        std::string name;
        std::optional<EdgeInsets> others;
        EdgeInsets share;
        EdgeInsets expected;
    };
    // A new total is the current total minus the old share plus the new one. Setting a share of 10
    // twice keeps the top at 15 and does not raise it to 25. When others then write 16 while the
    // share is still 10, their own part is taken as 6, so dropping the share to 0 leaves 6.
    const std::vector<Step> steps = {
        {"others' insets, then a share", EdgeInsets{5, 1, 5, 1}, {10, 0, 0, 0}, {15, 1, 5, 1}},
        {"the same share again", std::nullopt, {10, 0, 0, 0}, {15, 1, 5, 1}},
        {"others change theirs in between", EdgeInsets{16, 1, 5, 1}, {0, 0, 0, 0}, {6, 1, 5, 1}},
        {"a share on every edge", std::nullopt, {1, 2, 3, 4}, {7, 3, 8, 5}},
        {"no share", std::nullopt, {}, {6, 1, 5, 1}},
    };
    // One scroll view serves all the steps, because each step starts from the share stored by the
    // one before.
    const auto scrollView = std::make_shared<ui::ScrollView>();
    EXPECT_EQ(LYScrollIndicatorInsets(*scrollView), EdgeInsets::zero());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The others' value must be written first: it replaces the total, and the share that is
        // removed next is still the previous step's.
        if (step.others) scrollView->setScrollIndicatorInsets(*step.others);
        setLYScrollIndicatorInsets(*scrollView, step.share);
        EXPECT_EQ(scrollView->scrollIndicatorInsets(), step.expected);
        EXPECT_EQ(LYScrollIndicatorInsets(*scrollView), step.share);
    }
    EXPECT_EQ(LYScrollIndicatorInsets(*std::make_shared<ui::ScrollView>()), EdgeInsets::zero())
        << "the share belongs to its scroll view";
}

class CollectionViewLYAdditionsTest : public lytests::PageLayoutFixture {};

// Multiple selection has to be on, or selecting the second item would replace the first and the
// precondition of two would fail. The repeated call covers an empty selection.
TEST_F(CollectionViewLYAdditionsTest, DeselectAllItems) {
    show({{{320, 40}, nullptr}, {{320, 40}, nullptr}, {{320, 40}, nullptr}});
    collectionView->setAllowsMultipleSelection(true);
    collectionView->selectItemAtIndexPath(ui::IndexPath{0, 0}, false, ui::CollectionViewScrollPositionNone);
    collectionView->selectItemAtIndexPath(ui::IndexPath{2, 0}, false, ui::CollectionViewScrollPositionNone);
    ASSERT_EQ(collectionView->indexPathsForSelectedItems().size(), 2u);
    LYDeselectAllItems(*collectionView);
    EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());
    LYDeselectAllItems(*collectionView);
    EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());
}
