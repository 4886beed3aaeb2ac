/*
 * Checks the geometry a flow layout gives to items, headers and footers, in numbers that can be
 * worked out by hand for a view of 320 by 480 points. A data source that is also the delegate
 * supplies the counts and, where set, its own metrics; the fixture's show puts it in place, so
 * layout and source are chosen before that call. Further tests compare the search by rect with a
 * plain walk over the elements, let cells size themselves, count how often the layout is prepared,
 * mirror it right to left and compare a rendered grid with a snapshot.
 */
#include "Tests/Platform/UI/Lists/CollectionViewTestSupport.h"
#include "Tests/Support/SnapshotAssertion.h"

#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layout/LayoutConstraint.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using graphics::EdgeInsets;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ui::CollectionElementCategory;
using ui::CollectionViewFlowLayout;
using ui::CollectionViewScrollDirection;
using ui::IndexPath;

namespace {

class CollectionViewFlowLayoutTest : public uitests::CollectionViewFixture {
protected:
    // The attributes are dereferenced unchecked, so the path must name an existing item.
    Rect itemFrame(const IndexPath& path) { return collectionView->layoutAttributesForItemAtIndexPath(path)->frame(); }
    // A missing header or footer gives the null rect, which then fails the comparison instead of
    // crashing.
    Rect supplementaryFrame(const char* kind, int section) {
        const auto attributes = collectionView->layoutAttributesForSupplementaryElementOfKind(kind, {section, 0});
        return attributes ? attributes->frame() : Rect::null();
    }
};

// Per-item sizes and per-section metrics, where set.
class MetricsDelegate : public uitests::TextDataSource {
public:
    // No value means that the layout's own item size applies. The rows can thus resize single
    // items and leave the others at 100 by 100.
    std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                   const IndexPath& path) override {
        const auto size = sizes.find(path);
        return size == sizes.end() ? std::nullopt : std::optional<Size>(size->second);
    }
    // This and the two methods below answer for section 1 alone. Section 0 keeps the layout's own
    // values, so a row can show that the metrics of one section do not leak into another.
    std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                         int section) override {
        return section == 1 ? secondSectionInset : std::nullopt;
    }
    std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                  ui::CollectionViewLayout&,
                                                                                  int section) override {
        return section == 1 ? secondSectionLineSpacing : std::nullopt;
    }
    std::optional<Size> collectionViewLayoutReferenceSizeForHeaderInSection(ui::CollectionView&,
                                                                            ui::CollectionViewLayout&,
                                                                            int section) override {
        return section == 1 ? secondSectionHeader : std::nullopt;
    }

    std::map<IndexPath, Size> sizes;
    std::optional<EdgeInsets> secondSectionInset;
    std::optional<double> secondSectionLineSpacing;
    std::optional<Size> secondSectionHeader;
};

// Items, headers and footers list just the elements worth checking; the others are not compared.
// Content size is checked in every row.
struct GeometryCase {
    std::string name;
    std::vector<int> counts;
    std::function<void(CollectionViewFlowLayout&, MetricsDelegate&)> configure;
    std::vector<std::pair<IndexPath, Rect>> items;
    std::vector<std::pair<int, Rect>> headers;
    std::vector<std::pair<int, Rect>> footers;
    Size contentSize;
};

} // namespace

TEST_F(CollectionViewFlowLayoutTest, LinesTakeTheItemsThatFitAndSpreadThem) {
    using L = CollectionViewFlowLayout;
    using M = MetricsDelegate;
    // Unless a row says otherwise, items are 100 by 100 with gaps of at least 10. Three fill a
    // line exactly, 3 * 100 + 2 * 10 = 320, and an item alone on its line starts at (320 - 100) /
    // 2 = 110.
    const std::vector<GeometryCase> cases = {
        {"three to a line, a lone item in the middle",
         {4},
         [](L&, M&) {},
         {{{0, 0}, {0, 0, 100, 100}}, {{0, 2}, {220, 0, 100, 100}}, {{0, 3}, {110, 110, 100, 100}}},
         {},
         {},
         {320, 210}},
        {"the last line spread too",
         {5},
         [](L&, M&) {},
         {{{0, 3}, {0, 110, 100, 100}}, {{0, 4}, {220, 110, 100, 100}}},
         {},
         {},
         {320, 210}},
        {"items centred along their line",
         {3},
         [](L&, M& m) {
             m.sizes[{0, 0}] = {100, 50};
             m.sizes[{0, 2}] = {100, 70};
         },
         {{{0, 0}, {0, 25, 100, 50}}, {{0, 1}, {110, 0, 100, 100}}, {{0, 2}, {220, 15, 100, 70}}},
         {},
         {},
         {320, 100}},
        {"insets and spacings",
         {6},
         [](L& l, M&) {
             // Insets run top, left, bottom, right. Three items need 3 * 80 + 2 * 5 = 250 of the
             // 260 points, and the rest widens the gaps. The second line starts at 10 + 40 + 7 =
             // 57.
             l.setItemSize({80, 40});
             l.setSectionInset({10, 20, 30, 40});
             l.setMinimumInteritemSpacing(5);
             l.setMinimumLineSpacing(7);
         },
         // 260 points of room: three items with two gaps of 10.
         {{{0, 0}, {20, 10, 80, 40}}, {{0, 1}, {110, 10, 80, 40}}, {{0, 5}, {200, 57, 80, 40}}},
         {},
         {},
         {320, 10 + 40 + 7 + 40 + 30}},
        {"headers and footers across the view",
         {2, 1},
         [](L& l, M&) {
             // Only the extent along the scroll direction counts: a width of 999 or 0 still gives
             // 320. Down the view come header 0 to 44, items to 144, footer to 164, then the
             // second section from header 164 to footer 328.
             l.setHeaderReferenceSize({999, 44});
             l.setFooterReferenceSize({0, 20});
         },
         {{{0, 1}, {220, 44, 100, 100}}, {{1, 0}, {110, 208, 100, 100}}},
         {{0, {0, 0, 320, 44}}, {1, {0, 164, 320, 44}}},
         {{0, {0, 144, 320, 20}}, {1, {0, 308, 320, 20}}},
         {320, 328}},
        {"a section's own metrics from the delegate",
         {1, 4},
         [](L&, M& m) {
             // Section 0 has no header and ends at 100. Section 1 follows with its header to 110,
             // a top inset to 115, two lines without a gap to 315 and a bottom inset to 320.
             m.secondSectionInset = EdgeInsets{5, 0, 5, 0};
             m.secondSectionLineSpacing = 0;
             m.secondSectionHeader = Size{0, 10};
         },
         {{{1, 0}, {0, 115, 100, 100}}, {{1, 3}, {110, 215, 100, 100}}},
         {{1, {0, 100, 320, 10}}},
         {},
         {320, 320}},
        {"an item wider than the room keeps to its start",
         {2},
         [](L& l, M&) {
             // Centring would put the item at (320 - 400) / 2 = -40, out of reach of scrolling, so
             // it starts at 0. Each one has a line to itself, and the content stays 320 wide.
             l.setItemSize({400, 20});
         },
         {{{0, 0}, {0, 0, 400, 20}}, {{0, 1}, {0, 30, 400, 20}}},
         {},
         {},
         {320, 50}},
        {"horizontal: lines are columns",
         {6},
         [](L& l, M&) {
             // The header's width now counts and its height of 999 does not. The first column
             // starts after it at 30, the second at 30 + 100 + 10 = 140, where items 3 to 5 stand;
             // item 4 is the middle one, at 150 + 15 = 165.
             l.setScrollDirection(CollectionViewScrollDirection::Horizontal);
             l.setItemSize({100, 150});
             l.setHeaderReferenceSize({30, 999});
         },
         // 480 points high: three items with two gaps of 15.
         {{{0, 0}, {30, 0, 100, 150}}, {{0, 2}, {30, 330, 100, 150}}, {{0, 4}, {140, 165, 100, 150}}},
         {{0, {0, 0, 30, 480}}},
         {},
         {240, 480}},
    };
    for (const auto& c : cases) {
        auto metrics = std::make_shared<MetricsDelegate>();
        // A new layout for each row keeps spacings, insets and direction from carrying over into
        // the next one.
        layout = std::make_shared<CollectionViewFlowLayout>();
        layout->setItemSize({100, 100});
        collectionView->setCollectionViewLayout(layout);
        c.configure(*layout, *metrics);
        // The source has to be replaced before show, which fills it and lays out the view.
        source = metrics;
        show(metrics->numbered(c.counts));
        for (const auto& [path, frame] : c.items)
            EXPECT_EQ(itemFrame(path), frame) << c.name << " " << path.description();
        for (const auto& [section, frame] : c.headers)
            EXPECT_EQ(supplementaryFrame(ui::CollectionElementKindSectionHeader, section), frame) << c.name;
        for (const auto& [section, frame] : c.footers)
            EXPECT_EQ(supplementaryFrame(ui::CollectionElementKindSectionFooter, section), frame) << c.name;
        EXPECT_EQ(collectionView->contentSize(), c.contentSize) << c.name;
    }
}

namespace {

// Pseudo-random sizes, the same on every run.
class Scatter {
public:
    // The state wraps around modulo 2^64, which is well defined for unsigned numbers. Its upper 53
    // bits, as many as a double holds exactly, are divided by 2^53 to give a fraction from 0 to
    // below 1, which is then stretched from low to high.
    double next(double low, double high) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return low + double(state_ >> 11) / double(1ull << 53) * (high - low);
    }

private:
    unsigned long long state_ = 42;
};

// Kind, index path and frame of an element, comparable.
using Element = std::tuple<std::string, IndexPath, double, double, double, double>;

// As sets, two results compare equal whatever order their elements come in, and a repeated element
// counts once. The frame is part of the element, so a right path with a wrong frame is still a
// difference.
std::set<Element> elementsOf(const std::vector<ui::CollectionViewLayoutAttributesPtr>& attributes) {
    std::set<Element> elements;
    for (const auto& a : attributes) {
        const Rect frame = a->frame();
        elements.emplace(a->representedElementKind(), a->indexPath(), frame.minX(), frame.minY(), frame.width(),
                         frame.height());
    }
    return elements;
}

} // namespace

TEST_F(CollectionViewFlowLayoutTest, TheElementsInARectAreThoseAWalkOverEveryElementFinds) {
    Scatter scatter;
    // Large sections make the search cover many lines, and the empty one still has a header and a
    // footer to be found.
    const std::vector<int> counts = {3000, 0, 4000, 3000};
    auto sized = std::make_shared<MetricsDelegate>();
    // Values in braces are evaluated from left to right, so the width is drawn before the height
    // and the sizes stay the same on every run.
    for (int section = 0; section < int(counts.size()); ++section)
        for (int item = 0; item < counts[std::size_t(section)]; ++item)
            sized->sizes[{section, item}] = {scatter.next(10, 150), scatter.next(10, 90)};
    struct Case {
        std::string name;
        std::shared_ptr<MetricsDelegate> delegate; // nullptr: none
        Size itemSize;
        double spacing;
    };
    // The first row gives each item a size of its own, so its empty item size is not used. In the
    // third the delegate is asked but answers nothing, which leads back to the layout's 64 by 48.
    const std::vector<Case> cases = {
        {"sizes per item", sized, {}, 10},
        {"one size, without a flow delegate", nullptr, {37, 23}, 10},
        {"one size from a delegate that gives none", std::make_shared<MetricsDelegate>(), {64, 48}, 3},
        {"one size, no spacing", nullptr, {30, 30}, 0},
        {"items wider than the room", nullptr, {700, 500}, 10},
    };
    // Header, footer and inset values are non-zero on both axes, so they take up room in either
    // scroll direction.
    layout->setHeaderReferenceSize({40, 40});
    layout->setFooterReferenceSize({25, 25});
    layout->setSectionInset({5, 7, 9, 11});
    for (const auto& c : cases) {
        layout->setItemSize(c.itemSize);
        layout->setMinimumInteritemSpacing(c.spacing);
        layout->setMinimumLineSpacing(c.spacing);
        source = c.delegate ? c.delegate : std::make_shared<MetricsDelegate>();
        for (const auto direction :
             {CollectionViewScrollDirection::Vertical, CollectionViewScrollDirection::Horizontal}) {
            layout->setScrollDirection(direction);
            show(source->numbered(counts));
            // The delegate is removed after show and once per direction, since show is called anew
            // for each. The second layout pass then works without a delegate to ask for sizes.
            if (!c.delegate) {
                collectionView->setDelegate({});
                collectionView->layoutIfNeeded();
            }
            // The walk that serves as the reference: attributes asked for one by one, by path,
            // without any search by position. In each section the header and footer come first,
            // then the items.
            std::vector<ui::CollectionViewLayoutAttributesPtr> all;
            for (int section = 0; section < int(counts.size()); ++section) {
                for (const char* kind :
                     {ui::CollectionElementKindSectionHeader, ui::CollectionElementKindSectionFooter})
                    all.push_back(layout->layoutAttributesForSupplementaryViewOfKind(kind, {section, 0}));
                for (int item = 0; item < counts[std::size_t(section)]; ++item)
                    all.push_back(layout->layoutAttributesForItemAtIndexPath({section, item}));
            }
            const Size content = layout->collectionViewContentSize();
            for (int probe = 0; probe < 300; ++probe) {
                // Corners from -50 onwards give rects that begin outside the content, and those
                // near the far edge reach beyond it.
                const Rect rect{scatter.next(-50, content.width), scatter.next(-50, content.height),
                                scatter.next(1, 400), scatter.next(1, 900)};
                std::vector<ui::CollectionViewLayoutAttributesPtr> expected;
                for (const auto& a : all)
                    if (a->frame().intersects(rect)) expected.push_back(a);
                // Ends the test at the first difference, as thousands of further probes would only
                // repeat it.
                ASSERT_EQ(elementsOf(layout->layoutAttributesForElementsInRect(rect)), elementsOf(expected))
                    << c.name << " " << rect.description();
            }
            // No item overlaps the next one, and all lie within the content
            // (but for items wider than the room).
            for (std::size_t index = 0; index + 1 < all.size(); ++index) {
                EXPECT_FALSE(all[index]->frame().intersects(all[index + 1]->frame())) << c.name;
                // Items of 700 by 500 exceed the room in both directions, 320 across when
                // scrolling down and 480 when scrolling sideways, so they stick out of the
                // content.
                if (c.itemSize.width < 700) {
                    EXPECT_TRUE((Rect{{0, 0}, content}).containsRect(all[index]->frame())) << c.name;
                }
            }
        }
    }
}

namespace {

// A label pinned 8 points inside the content view: its text gives the size.
class SizingCell : public ui::CollectionViewCell {
public:
    // The label's autoresizing mask is switched off so that it adds no constraints that compete
    // with the four below. Trailing and bottom take -8 because the offset points inwards there, so
    // the content view ends up 16 points larger than the text each way.
    explicit SizingCell(const Rect& frame) : CollectionViewCell(frame) {
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        const auto& content = contentView();
        content->addSubview(label);
        ui::LayoutConstraint::activateConstraints({
            label->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor(), 8),
            label->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor(), -8),
            label->topAnchor()->constraintEqualToAnchor(content->topAnchor(), 8),
            label->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor(), -8),
        });
    }
    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>();
};

class SizingDataSource : public uitests::TextDataSource {
public:
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                   const IndexPath& path) override {
        // The cast is unchecked and relies on "sizing" being registered with SizingCell, which the
        // test does before it shows anything. Setting the text here means the cell is measured
        // with the text of its new item.
        auto cell = std::static_pointer_cast<SizingCell>(view.dequeueReusableCellWithReuseIdentifier("sizing", path));
        cell->label->setText(sections[std::size_t(path.section)][std::size_t(path.row)]);
        return cell;
    }
};

} // namespace

TEST_F(CollectionViewFlowLayoutTest, CellsOfALayoutThatEstimatesTakeTheSizeTheirConstraintsGive) {
    const auto sizing = std::make_shared<SizingDataSource>();
    collectionView->registerClass<SizingCell>("sizing");
    layout->setEstimatedItemSize({50, 50});
    source = sizing;
    std::vector<std::string> texts;
    // Texts of one to seven letters repeat along the list, so neighbouring cells differ in width.
    // Item 199 has 1 + 199 % 7 = 4 letters.
    for (int item = 0; item < 200; ++item) texts.push_back(std::string(std::size_t(1 + item % 7), 'W'));
    show({texts});
    ASSERT_FALSE(collectionView->visibleCells().empty());
    // The null rect intersects nothing, so the first cell passes the overlap check.
    Rect previous = Rect::null();
    for (const auto& cell : collectionView->visibleCells()) {
        const auto& label = static_cast<SizingCell&>(*cell).label;
        const Size natural = label->intrinsicContentSize();
        const auto path = *collectionView->indexPathForCell(*cell);
        EXPECT_EQ(cell->frame().size, (Size{natural.width + 16, natural.height + 16})) << path.description();
        EXPECT_EQ(cell->frame(), collectionView->layoutAttributesForItemAtIndexPath(path)->frame());
        EXPECT_EQ(label->frame(), (Rect{8, 8, natural.width, natural.height})) << path.description();
        EXPECT_FALSE(cell->frame().intersects(previous)) << path.description();
        previous = cell->frame();
    }
    // Items not shown yet keep the estimate.
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 199})->size(), (Size{50, 50}));
    // Scrolled to, they take their own size as well.
    scrollTo({0, collectionView->contentSize().height - 480});
    // The first scroll brings in cells that are then measured, which changes the content height.
    // The second goes to the end as it is now.
    scrollTo({0, collectionView->contentSize().height - 480});
    const auto last = collectionView->cellForItemAtIndexPath({0, 199});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->frame().size.width, static_cast<SizingCell&>(*last).label->intrinsicContentSize().width + 16);
}

namespace {

class CountingFlowLayout : public CollectionViewFlowLayout {
public:
    // The count goes up before the inherited method does the real work; without that call there
    // would be no frames.
    void prepareLayout() override {
        ++prepares;
        CollectionViewFlowLayout::prepareLayout();
    }
    int prepares = 0;
};

} // namespace

TEST_F(CollectionViewFlowLayoutTest, OnlyAChangeOfTheRoomAcrossPreparesTheLayoutAgain) {
    const auto counting = std::make_shared<CountingFlowLayout>();
    counting->setItemSize({100, 100});
    layout = counting;
    collectionView->setCollectionViewLayout(counting);
    show(source->numbered({100}));
    // Showing the view may prepare the layout more than once, so later counts are taken relative
    // to this one.
    const int prepared = counting->prepares;
    for (double y = 0; y < 1000; y += 25) scrollTo({0, y});
    EXPECT_EQ(counting->prepares, prepared);
    // Only the height changes. Lines run across the width, so the frames remain valid.
    collectionView->setFrame({0, 0, 320, 300});
    collectionView->layoutIfNeeded();
    EXPECT_EQ(counting->prepares, prepared);
    // Narrower: two items to a line.
    collectionView->setFrame({0, 0, 250, 300});
    collectionView->layoutIfNeeded();
    EXPECT_EQ(counting->prepares, prepared + 1);
    // Two items need 210 of the 250 points and three would need 320. Item 3 is the second on the
    // second line, at 250 - 100 = 150 and 100 + 10 = 110.
    EXPECT_EQ(collectionView->layoutAttributesForItemAtIndexPath({0, 3})->frame(), (Rect{150, 110, 100, 100}));
    // A safe area that insets the content sideways narrows it too.
    collectionView->setContentInset({0, 20, 0, 20});
    collectionView->layoutIfNeeded();
    EXPECT_EQ(counting->prepares, prepared + 2);
    EXPECT_EQ(collectionView->contentSize().width, 210);
    // The insets leave 250 - 20 - 20 = 210, just enough for two items with a gap of 10. The second
    // one starts at 110, counted from the inset content.
    EXPECT_EQ(collectionView->layoutAttributesForItemAtIndexPath({0, 3})->frame(), (Rect{110, 110, 100, 100}));
}

TEST_F(CollectionViewFlowLayoutTest, RightToLeftMirrorsTheLinesAndTheirHeaders) {
    layout->setHeaderReferenceSize({0, 30});
    collectionView->setSemanticContentAttribute(ui::SemanticContentAttribute::ForceRightToLeft);
    show(source->numbered({5}));
    struct Case {
        IndexPath item;
        Rect frame;
    };
    // A mirrored x is 320 - x - width: item 0 goes from 0 to 220, and item 4 from 220 to 0. The
    // lines keep their height, at 30 below the header and 30 + 100 + 10 = 140.
    for (const auto& c : std::vector<Case>{{{0, 0}, {220, 30, 100, 100}},
                                           {{0, 1}, {110, 30, 100, 100}},
                                           {{0, 2}, {0, 30, 100, 100}},
                                           {{0, 3}, {220, 140, 100, 100}},
                                           {{0, 4}, {0, 140, 100, 100}}}) {
        EXPECT_EQ(collectionView->cellForItemAtIndexPath(c.item)->frame(), c.frame) << c.item.description();
        // Looking up a point must use the mirrored frames too. The centre of item 0 is (270, 80),
        // where the unmirrored layout has item 2.
        EXPECT_EQ(collectionView->indexPathForItemAtPoint(c.frame.center()), c.item);
    }
    // A header across the full width is its own mirror image.
    EXPECT_EQ(collectionView->supplementaryViewForElementKind(ui::CollectionElementKindSectionHeader, {0, 0})->frame(),
              (Rect{0, 0, 320, 30}));
    // The layout itself keeps working left to right.
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 0})->frame(), (Rect{0, 30, 100, 100}));
}

namespace {

// Cells filled with a colour of their own and their number.
class SwatchDataSource : public uitests::TextDataSource {
public:
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                   const IndexPath& path) override {
        auto cell = TextDataSource::collectionViewCellForItemAtIndexPath(view, path);
        static const graphics::Color colours[] = {
            graphics::Color::rgba(0.85, 0.3, 0.25), graphics::Color::rgba(0.2, 0.55, 0.85),
            graphics::Color::rgba(0.3, 0.7, 0.35), graphics::Color::rgba(0.95, 0.7, 0.2)};
        // Section 0 runs through colours 0, 1, 2, 3, 0 and section 1 starts at 3, so items next to
        // each other on a line differ in colour.
        cell->contentView()->setBackgroundColor(colours[(path.section * 3 + path.row) % 4]);
        auto& label = *static_cast<uitests::TextCell&>(*cell).label;
        label.setTextAlignment(graphics::TextAlignment::Center);
        label.setTextColor(graphics::Color::white());
        return cell;
    }
    ui::CollectionReusableViewPtr collectionViewViewForSupplementaryElementOfKind(ui::CollectionView& view,
                                                                                  const std::string& kind,
                                                                                  const IndexPath& path) override {
        auto header = TextDataSource::collectionViewViewForSupplementaryElementOfKind(view, kind, path);
        header->setBackgroundColor(graphics::Color::white(0.9));
        return header;
    }
};

} // namespace

TEST_F(CollectionViewFlowLayoutTest, RendersAGridWithHeaders) {
    const auto swatches = std::make_shared<SwatchDataSource>();
    collectionView->setFrame({0, 0, 240, 300});
    collectionView->setBackgroundColor(graphics::Color::white());
    // The insets leave 240 - 24 = 216 points: three items of 64 with gaps widened to 12.
    layout->setItemSize({64, 48});
    layout->setMinimumLineSpacing(8);
    layout->setSectionInset({8, 12, 12, 12});
    layout->setHeaderReferenceSize({0, 28});
    source = swatches;
    // The second section begins at 152 with its header, and its lines start at 188, 244 and 300.
    // The view is 300 high, so the seventh item lies just below the picture.
    show(swatches->numbered({5, 7}));
    const auto image = ui::Renderer(2).renderView(*collectionView);
    // Stops here if rendering gave no image, because the next check dereferences it.
    ASSERT_TRUE(image);
    // Text antialiasing differs slightly between font library builds.
    EXPECT_SNAPSHOT(*image, "collection_view_flow_grid_with_headers", 16);
}
