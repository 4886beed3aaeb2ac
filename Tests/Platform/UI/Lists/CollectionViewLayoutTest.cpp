/*
 * Checks how a collection view drives custom layouts: when it prepares them, how their attributes
 * become views, and where it lets scrolled content rest. The card layouts set their state in
 * prepareLayout and answer later queries from it, so an answer reflects the offset of the last
 * preparation. The tests choose a direction or layout, show data, scroll, and compare offsets,
 * cells and logged calls with worked numbers. A new preparation has to follow each bounds change,
 * or fades and flick targets would be measured from an old offset.
 */
#include "Tests/Platform/UI/Lists/CollectionViewTestSupport.h"

#include "Platform/Foundation/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ui::CollectionViewLayoutAttributes;
using ui::CollectionViewLayoutAttributesPtr;
using ui::IndexPath;

namespace {

class BandView : public ui::CollectionReusableView {
public:
    using CollectionReusableView::CollectionReusableView;
};

// Cards one page wide side by side, each fading with its distance from the
// page in view, on a band (a decoration view) behind them; a paging layout
// whose deceleration comes to rest on a card: the next one in the
// direction of a flick, else the nearest.
class CardLayout : public ui::CollectionViewLayout {
public:
    static constexpr double FlickSpeed = 0.3; // points per millisecond

    CardLayout() { registerClass<BandView>("band"); }

    // Takes count, page width and offset from the view once; the const queries below compute from
    // these copies. Five items in bounds 200 wide give a count of 5 and a page of 200.
    void prepareLayout() override {
        ++prepares;
        const auto view = collectionView();
        count = view->numberOfItemsInSection(0);
        // With no items the page is 0, which makes the content 0 wide and tells the rounding after
        // an update that there is no card to aim for.
        page = count ? view->bounds().width() : 0;
        // The offset as this layout sees it (mirrored in right to left).
        offset = view->contentOffset().x;
        // Card frames are computed left to right in both directions, so only the offset is
        // converted here. With five cards of 200, a view offset of 800 becomes 1000 - 800 - 200 =
        // 0, the first card.
        if (view->effectiveUserInterfaceLayoutDirection() == ui::UserInterfaceLayoutDirection::RightToLeft)
            offset = count * page - offset - page;
    }
    Size collectionViewContentSize() const override { return {count * page, 120}; }
    std::vector<CollectionViewLayoutAttributesPtr> layoutAttributesForElementsInRect(const Rect& rect) const override {
        std::vector<CollectionViewLayoutAttributesPtr> elements;
        for (int item = 0; item < count; ++item) {
            auto card = layoutAttributesForItemAtIndexPath({0, item});
            if (card->frame().intersects(rect)) elements.push_back(card);
        }
        // Added without a test against the rect, since the band reaches 1000 points beyond the
        // cards on both sides.
        elements.push_back(layoutAttributesForDecorationViewOfKind("band", {0, 0}));
        return elements;
    }
    CollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(const IndexPath& path) const override {
        auto card = CollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(path);
        card->setFrame({path.row * page, 0, page, 100});
        // Alpha falls from 1 on the page in view to 0 one page away. At offset 50 with page 200,
        // card 0 is 0.25 pages off and gets 0.75, card 1 gets 0.25; the max keeps farther cards
        // from going negative.
        card->setAlpha(std::max(0.0, 1 - std::abs(offset / page - path.row)));
        return card;
    }
    CollectionViewLayoutAttributesPtr layoutAttributesForDecorationViewOfKind(const std::string& kind,
                                                                              const IndexPath& path) const override {
        auto band = CollectionViewLayoutAttributes::layoutAttributesForDecorationViewOfKind(kind, path);
        band->setFrame({-1000, 0, count * page + 2000, 50});
        band->setZIndex(-1);
        return band;
    }
    // Every scroll step fades the cards again.
    bool shouldInvalidateLayoutForBoundsChange(const Rect&) const override { return true; }
    // After a change of the data or the layout: the nearest card.
    Point targetContentOffsetForProposedContentOffset(Point proposed) const override {
        if (page == 0) return proposed;
        return {std::round(proposed.x / page) * page, proposed.y};
    }
    // Starts from the card nearest the proposed resting place. A flick overrides that and counts
    // from the offset of the last preparation, so it moves on by one card however far the proposal
    // lies. At exactly the flick speed rounding still decides, as both comparisons are strict.
    Point targetContentOffsetForProposedContentOffset(Point proposed, Point velocity) const override {
        double target = std::round(proposed.x / page);
        // Adding 1 to the floor and taking 1 from the ceiling works at rest and in between: from
        // card 2 they name 3 and 1, from 1.25 pages they name 2 and 1.
        if (velocity.x > FlickSpeed) target = std::floor(offset / page) + 1;
        if (velocity.x < -FlickSpeed) target = std::ceil(offset / page) - 1;
        // A flick past an end stays on the end card: backward from offset 0 gives -1, which
        // becomes 0; forward from the last of five gives 5, which becomes 4.
        return {std::clamp(target, 0.0, double(count - 1)) * page, proposed.y};
    }
    // Asks the view to mirror this layout in right to left, so the methods above can think in one
    // direction. Card 0, computed at x 0, then stands at 800.
    bool flipsHorizontallyInOppositeLayoutDirection() const override { return true; }

    int prepares = 0;
    int count = 0;
    double page = 0;
    double offset = 0;
};

// Cards one page wide whose attributes the layout keeps from one
// preparation to the next and fades in place, as layouts that build their
// geometry once do.
class KeptCardsLayout : public ui::CollectionViewLayout {
public:
    // Builds the frames at the first preparation that finds items; later ones change only the
    // alphas of the same objects. The number of cards and their places stay as first built.
    void prepareLayout() override {
        const auto view = collectionView();
        const double page = view->bounds().width();
        if (cards.empty()) {
            for (int item = 0; item < view->numberOfItemsInSection(0); ++item) {
                cards.push_back(CollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({0, item}));
                cards.back()->setFrame({item * page, 0, page, 100});
            }
        }
        for (std::size_t item = 0; item < cards.size(); ++item)
            cards[item]->setAlpha(std::max(0.0, 1 - std::abs(view->contentOffset().x / page - double(item))));
    }
    // The right edge of the last card is the content width, 600 for three cards of 200. Without
    // cards there is no last one to ask, hence the 0.
    Size collectionViewContentSize() const override { return {cards.empty() ? 0 : cards.back()->frame().maxX(), 120}; }
    std::vector<CollectionViewLayoutAttributesPtr> layoutAttributesForElementsInRect(const Rect& rect) const override {
        std::vector<CollectionViewLayoutAttributesPtr> elements;
        for (const auto& card : cards)
            if (card->frame().intersects(rect)) elements.push_back(card);
        return elements;
    }
    CollectionViewLayoutAttributesPtr layoutAttributesForItemAtIndexPath(const IndexPath& path) const override {
        // Hands out the kept object itself, so a later preparation changes attributes a caller may
        // still hold, and comparing pointers cannot reveal it. Rows past the last card get null.
        return path.row < int(cards.size()) ? cards[std::size_t(path.row)] : nullptr;
    }
    bool shouldInvalidateLayoutForBoundsChange(const Rect&) const override { return true; }

    std::vector<CollectionViewLayoutAttributesPtr> cards;
};

// Five cards in a strip 200 wide.
class CollectionViewLayoutTest : public uitests::CollectionViewFixture {
protected:
    // The width of 200 becomes the page, so card i rests at 200 i, and the height of 120 equals
    // the content height. The member cards is initialized before this body runs.
    CollectionViewLayoutTest() {
        collectionView->setFrame({0, 0, 200, 120});
        collectionView->setCollectionViewLayout(cards);
    }

    std::shared_ptr<CardLayout> cards = std::make_shared<CardLayout>();
};

} // namespace

TEST_F(CollectionViewLayoutTest, APagingLayoutBringsADecelerationToRestOnACard) {
    // The values are in the view's coordinates, while the layout works in mirrored ones. For the
    // right to left case 800, 650, -0.5 the layout sees offset 0 and velocity 0.5, picks 200, and
    // the view returns 800 - 200 = 600.
    struct Case {
        double current;
        double proposed;
        double velocity;
        double target;
    };
    // Left to right: card i at 200 i.
    const std::vector<Case> leftToRight = {
        {0, 90, 0, 0},        {0, 110, 0, 200},    {0, 150, 0.5, 200}, {200, 180, -0.5, 0},
        {200, 350, 0.1, 400}, {600, 2000, 3, 800}, {0, -80, -2, 0},    {400, 430, 0.2, 400},
    };
    // Right to left: card i at 800 - 200 i, so the next card lies to the
    // left and a flick towards it moves the offset down.
    const std::vector<Case> rightToLeft = {
        {800, 710, 0, 800},    {800, 690, 0, 600}, {800, 650, -0.5, 600}, {600, 620, 0.5, 800},
        {400, 320, -0.1, 400}, {200, -900, -3, 0}, {800, 900, 2, 800},
    };
    for (const auto direction :
         {ui::SemanticContentAttribute::ForceLeftToRight, ui::SemanticContentAttribute::ForceRightToLeft}) {
        const bool rtl = direction == ui::SemanticContentAttribute::ForceRightToLeft;
        collectionView->setSemanticContentAttribute(direction);
        show(source->numbered({5}));
        for (const auto& c : rtl ? rightToLeft : leftToRight) {
            // Comes before the question because flick targets are counted from the offset last
            // prepared, not from the proposal.
            scrollTo({c.current, 0});
            EXPECT_EQ(collectionView->targetContentOffsetForProposedContentOffset({c.proposed, 0}, {c.velocity, 0}),
                      (Point{c.target, 0}))
                << (rtl ? "right to left" : "left to right") << " from " << c.current << " towards " << c.proposed
                << " at " << c.velocity;
        }
        // The first card stands at the leading edge.
        EXPECT_EQ(collectionView->layoutAttributesForItemAtIndexPath({0, 0})->frame(),
                  (Rect{rtl ? 800.0 : 0.0, 0, 200, 100}));
    }
}

TEST_F(CollectionViewLayoutTest, ScrollStepsBetweenCardsFadeThemThroughTheBoundsChangeInvalidation) {
    for (const auto direction :
         {ui::SemanticContentAttribute::ForceLeftToRight, ui::SemanticContentAttribute::ForceRightToLeft}) {
        const bool rtl = direction == ui::SemanticContentAttribute::ForceRightToLeft;
        collectionView->setSemanticContentAttribute(direction);
        show(source->numbered({5}));
        const double start = rtl ? 800 : 0;
        scrollTo({start, 0});
        // A flick towards the second card, then the deceleration in steps of 1/60 s.
        const Point target = collectionView->targetContentOffsetForProposedContentOffset({start + (rtl ? -60 : 60), 0},
                                                                                         {rtl ? -1.0 : 1.0, 0});
        ASSERT_EQ(target, (Point{rtl ? 600.0 : 200.0, 0}));
        const int prepares = cards->prepares;
        for (int step = 1; step <= 10; ++step) {
            // Step 3 left to right stands at 60, where card 0 has alpha 0.7 and card 1 has 0.3;
            // right to left it stands at 740 with the same alphas.
            const double x = start + (target.x - start) * step / 10;
            scrollTo({x, 0});
            const double progress = step / 10.0;
            for (const auto& [item, alpha] : {std::pair{0, 1 - progress}, std::pair{1, progress}}) {
                // At step 10 left to right the bounds begin at 200, just where card 0 ends. Edges
                // that only touch do not intersect, so its cell is gone.
                const auto cell = collectionView->cellForItemAtIndexPath({0, item});
                // The first card leaves the bounds at the last step.
                ASSERT_EQ(cell != nullptr, step < 10 || item == 1) << step;
                if (cell) {
                    EXPECT_NEAR(cell->alpha(), alpha, 1e-9) << "card " << item << " at step " << step;
                }
            }
        }
        EXPECT_EQ(cards->prepares, prepares + 10);
        EXPECT_EQ(collectionView->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 1}}));
    }
}

TEST_F(CollectionViewLayoutTest, DecorationViewsComeFromTheLayoutsClassesBehindTheCells) {
    show(source->numbered({5}));
    // Yields the first subview of the band's type, or null. Asking again after a scroll or reload
    // shows whether the same object is still in place.
    const auto band = [&]() -> std::shared_ptr<BandView> {
        for (const auto& subview : collectionView->subviews())
            if (auto view = std::dynamic_pointer_cast<BandView>(subview)) return view;
        return nullptr;
    };
    const auto first = band();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame(), (Rect{-1000, 0, 3000, 50}));
    EXPECT_EQ(first->layer()->zPosition(), -1);
    EXPECT_EQ(first->reuseIdentifier(), "band");
    // In front of it, the cards take the touches.
    EXPECT_EQ(collectionView->hitTest({20, 20}, nullptr),
              collectionView->cellForItemAtIndexPath({0, 0})->contentView());
    // The band ends at 2000, so it still meets the bounds from 600 to 800 and its view has to
    // stay.
    scrollTo({600, 0});
    EXPECT_EQ(band(), first);
    collectionView->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(band(), first);

    // Registering null removes the class. The reload itself does not throw; the exception is
    // expected in the layout pass, where the band has to be made.
    cards->registerClass(nullptr, "band");
    collectionView->reloadData();
    try {
        window->layoutIfNeeded();
        ADD_FAILURE() << "no exception";
    } catch (const foundation::Exception& exception) {
        EXPECT_EQ(exception.reason(), "could not dequeue a view of kind: band with identifier band - must register a "
                                      "nib or a class for the identifier or connect a prototype cell in a storyboard");
    }
    cards->registerClass<BandView>("band");
}

namespace {

// An invalidation context that always invalidates everything, as a layout
// of the kit's pages uses after replacing its sections.
class EverythingContext : public ui::CollectionViewLayoutInvalidationContext {
public:
    bool invalidateEverything() const override { return true; }
};

// Logs what reaches it.
class RecordingLayout : public ui::CollectionViewFlowLayout {
public:
    void prepareLayout() override {
        log.push_back("prepare");
        CollectionViewFlowLayout::prepareLayout();
    }
    // Flattens the context into one entry in a fixed order: everything, counts, then single item
    // paths. The expected logs compare whole strings, so a change of wording or order changes them
    // too.
    void invalidateLayoutWithContext(const ui::CollectionViewLayoutInvalidationContext& context) override {
        std::string entry = "invalidate";
        if (context.invalidateEverything()) entry += " everything";
        if (context.invalidateDataSourceCounts()) entry += " counts";
        for (const auto& path : context.invalidatedItemIndexPaths()) entry += " " + path.description();
        log.push_back(entry);
        CollectionViewFlowLayout::invalidateLayoutWithContext(context);
    }
    bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const override {
        // The override is const but the log has to grow; the cast is well defined because the test
        // creates the layout as a non-const object.
        const_cast<RecordingLayout*>(this)->log.push_back("bounds " + newBounds.description());
        return invalidateOnScroll || CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(newBounds);
    }
    ui::CollectionViewLayoutInvalidationContextPtr makeInvalidationContext() const override {
        if (everythingContexts) return std::make_shared<EverythingContext>();
        return CollectionViewFlowLayout::makeInvalidationContext();
    }
    ui::CollectionViewLayoutInvalidationContextPtr
    invalidationContextForBoundsChange(const Rect& newBounds) const override {
        auto context = CollectionViewFlowLayout::invalidationContextForBoundsChange(newBounds);
        // The exchange hands the adjustment over once and leaves zero behind. Applying it changes
        // the bounds again and leads back here, where a value left in place would move the content
        // by another 30.
        context->setContentOffsetAdjustment(std::exchange(const_cast<RecordingLayout*>(this)->offsetAdjustment, {}));
        return context;
    }

    std::vector<std::string> log;
    bool invalidateOnScroll = false;
    bool everythingContexts = false;
    Point offsetAdjustment;
};

} // namespace

TEST_F(CollectionViewLayoutTest, InvalidationsReachTheLayoutWithContextsThatSayWhat) {
    const auto recording = std::make_shared<RecordingLayout>();
    recording->setItemSize({100, 100});
    collectionView->setFrame({0, 0, 320, 480});
    collectionView->setCollectionViewLayout(recording);
    show(source->numbered({100}));
    const auto take = [&] { return std::exchange(recording->log, {}); };
    using Log = std::vector<std::string>;
    EXPECT_EQ(take().back(), "prepare");

    struct Step {
        std::string name;
        std::function<void()> action;
        Log log;
    };
    // The steps run in order on one view and build on each other, flags and offset included. An
    // invalidation alone logs no preparation; that waits for the next layout pass.
    const std::vector<Step> steps = {
        {"a scroll step",
         [&] {
             scrollTo({0, 50});
         },
         {"bounds {{0, 50}, {320, 480}}"}},
        {"a plain invalidation", [&] { recording->invalidateLayout(); }, {"invalidate everything"}},
        {"the pass after it", [&] { collectionView->layoutIfNeeded(); }, {"prepare"}},
        {"a reload",
         [&] {
             collectionView->reloadData();
             collectionView->layoutIfNeeded();
         },
         {"invalidate everything counts", "prepare"}},
        {"batch updates",
         [&] {
             // The source gets its new item, number 100 counted from 0, before the view is told,
             // so the counts agree when the view asks.
             source->sections[0].push_back("new");
             collectionView->insertItemsAtIndexPaths({{0, 100}});
         },
         {"invalidate counts", "prepare"}},
        {"a scroll step the layout follows",
         [&] {
             recording->invalidateOnScroll = true;
             scrollTo({0, 80});
         },
         {"bounds {{0, 80}, {320, 480}}", "invalidate", "prepare"}},
        {"the layout's own kind of context",
         [&] {
             recording->everythingContexts = true;
             scrollTo({0, 90});
         },
         {"bounds {{0, 90}, {320, 480}}", "invalidate everything", "prepare"}},
        {"an offset adjustment",
         [&] {
             recording->everythingContexts = false;
             recording->offsetAdjustment = {0, 30};
             scrollTo({0, 100});
             EXPECT_EQ(collectionView->contentOffset(), (Point{0, 130}));
         },
         {"bounds {{0, 100}, {320, 480}}", "invalidate", "bounds {{0, 130}, {320, 480}}", "invalidate", "prepare"}},
    };
    for (const auto& step : steps) {
        step.action();
        EXPECT_EQ(take(), step.log) << step.name;
    }
}

TEST_F(CollectionViewLayoutTest, AfterUpdatesTheContentRestsWhereTheLayoutSays) {
    show(source->numbered({5}));
    scrollTo({330, 0});
    // Even an empty batch asks the layout where to rest: 330 is 1.65 pages, which rounds to card 2
    // at 400.
    collectionView->performBatchUpdates({});
    EXPECT_EQ(collectionView->contentOffset(), (Point{400, 0}));
    // The last card goes while in view: the content rests on the new last one.
    scrollTo({800, 0});
    // Source first, then the view, so both agree on four cards. These are 800 wide, which leaves
    // 600 as the last offset that fills the strip.
    source->sections[0].pop_back();
    collectionView->deleteItemsAtIndexPaths({{0, 4}});
    EXPECT_EQ(collectionView->contentOffset(), (Point{600, 0}));
    EXPECT_EQ(collectionView->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 3}}));
}

namespace {

// A layout whose targets are no numbers.
class LostLayout : public CardLayout {
public:
    // One form is unusable in x, the other in y, so checking a single coordinate would miss one of
    // them.
    Point targetContentOffsetForProposedContentOffset(Point) const override { return {NAN, 0}; }
    Point targetContentOffsetForProposedContentOffset(Point, Point) const override { return {0, INFINITY}; }
};

} // namespace

TEST_F(CollectionViewLayoutTest, TargetsThatAreNoNumbersLeaveTheOffsetAlone) {
    show(source->numbered({5}));
    scrollTo({400, 0});
    collectionView->setCollectionViewLayout(std::make_shared<LostLayout>());
    EXPECT_EQ(collectionView->contentOffset(), (Point{400, 0}));
    // Here the fallback is the proposal of 500, not the current offset of 400.
    EXPECT_EQ(collectionView->targetContentOffsetForProposedContentOffset({500, 0}, {1, 0}), (Point{500, 0}));
    collectionView->performBatchUpdates({});
    EXPECT_EQ(collectionView->contentOffset(), (Point{400, 0}));
}

TEST_F(CollectionViewLayoutTest, AFlickDeceleratesToTheCardTheLayoutNamesInEitherDirection) {
    for (const auto direction :
         {ui::SemanticContentAttribute::ForceLeftToRight, ui::SemanticContentAttribute::ForceRightToLeft}) {
        const bool rtl = direction == ui::SemanticContentAttribute::ForceRightToLeft;
        collectionView->setSemanticContentAttribute(direction);
        show(source->numbered({5}));
        const double start = rtl ? 800 : 0;
        scrollTo({start, 0});
        takeLog();
        // Towards the second card at 600 points per second; the content
        // follows the finger after its first 10 points, before the card
        // under it hears of the finger (so it is never highlighted).
        touches.drag({rtl ? 50.0 : 150.0, 50}, {rtl ? 140.0 : 60.0, 50}, 600);
        // The drag covers 90 points at 0.6 points per millisecond, twice the flick speed, so the
        // next card is chosen by direction.
        const double second = rtl ? 600 : 200;
        EXPECT_EQ(takeLog(), (std::vector<std::string>{"will end dragging at " + Point{second, 0}.description()}));
        EXPECT_TRUE(collectionView->isDecelerating());
        // The normal deceleration rate keeps 0.998 of the speed per millisecond.
        advance(5);
        EXPECT_EQ(collectionView->contentOffset(), (Point{second, 0}));
        EXPECT_FALSE(collectionView->isDecelerating());
        const auto card = collectionView->cellForItemAtIndexPath({0, 1});
        ASSERT_NE(card, nullptr) << "the second card is not in view";
        EXPECT_EQ(card->alpha(), 1);
        EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());
    }
}

TEST_F(CollectionViewLayoutTest, ALayoutThatChangesItsAttributesInPlaceMovesTheViews) {
    const auto kept = std::make_shared<KeptCardsLayout>();
    collectionView->setCollectionViewLayout(kept);
    show(source->numbered({3}));
    scrollTo({50, 0});
    // Both pointers are kept across the next scroll: the same cells have to take new alphas
    // although the layout returns the same attribute objects.
    const auto first = collectionView->cellForItemAtIndexPath({0, 0});
    const auto second = collectionView->cellForItemAtIndexPath({0, 1});
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->alpha(), 0.75);
    EXPECT_DOUBLE_EQ(second->alpha(), 0.25);
    scrollTo({100, 0});
    EXPECT_DOUBLE_EQ(first->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(second->alpha(), 0.5);
}
