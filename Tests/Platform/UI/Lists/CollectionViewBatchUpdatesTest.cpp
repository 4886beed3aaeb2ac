/*
 * Checks how a collection view applies batches of insertions, deletions, moves and reloads. Two
 * tables pair a change of the data source's sections with the calls that announce it; both run
 * inside one performBatchUpdates block, because the view weighs its counts from before the batch
 * against those after it. The first table expects cells, frames and selection to follow their
 * items, the second an exception with an exact reason. The last test follows nested batches
 * through time, from the counts seen inside the block to the completions after the animation.
 */
#include "Tests/Platform/UI/Lists/CollectionViewTestSupport.h"

#include "Platform/Foundation/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using ui::CollectionView;
using ui::IndexPath;
using Sections = std::vector<std::vector<std::string>>;

namespace {

// Items of 50 points, five to a line: every item of these tests is on screen.
class CollectionViewBatchUpdatesTest : public uitests::CollectionViewFixture {
protected:
    CollectionViewBatchUpdatesTest() { layout->setItemSize({50, 50}); }

    // Joins the sections in order, which is the order visibleTexts is compared in. An empty
    // section adds nothing.
    std::vector<std::string> allTexts(const Sections& sections) const {
        std::vector<std::string> texts;
        for (const auto& section : sections) texts.insert(texts.end(), section.begin(), section.end());
        return texts;
    }

    // An item's text serves as its identity across an update, because index paths shift. The texts
    // on screen must therefore differ: a repeated one would replace the earlier cell in the map.
    std::map<std::string, ui::CollectionViewCellPtr> cellsByText() const {
        std::map<std::string, ui::CollectionViewCellPtr> cells;
        for (const auto& cell : collectionView->visibleCells())
            cells[static_cast<uitests::TextCell&>(*cell).text()] = cell;
        return cells;
    }

    // Looks the paths up in the source's current sections, so it needs the view and the source to
    // agree. Halfway through a batch a path could name another item or lie past the end.
    std::vector<std::string> selectedTexts() const {
        std::vector<std::string> texts;
        for (const auto& path : collectionView->indexPathsForSelectedItems())
            texts.push_back(source->sections[std::size_t(path.section)][std::size_t(path.row)]);
        return texts;
    }

    // The section counts 5, 2 and 1 are written out in the expected reasons further down, and the
    // selection loop counts on three sections. Changing them means changing those as well.
    const Sections start = {{"a", "b", "c", "d", "e"}, {"f", "g"}, {"h"}};
};

// One row of the table: change edits the sections, updates tells the view about it, and after is
// what the edit must leave behind.
struct UpdateCase {
    std::string name;
    std::function<void(Sections&)> change;
    std::function<void(CollectionView&)> updates;
    Sections after;
    // Texts whose cells are made again (reloaded), besides the new ones.
    std::vector<std::string> remade;
};

// A call that does not throw gives a text instead of a failure, so the mismatch is printed beside
// the reason that was expected. Exceptions of other types pass through.
std::string reasonOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const foundation::Exception& exception) {
        return exception.reason();
    }
    return "no exception";
}

} // namespace

TEST_F(CollectionViewBatchUpdatesTest, ItemsAndSectionsMoveAsTheIndexRulesSay) {
    const std::vector<UpdateCase> cases = {
        {"insertions at new indexes",
         [](Sections& s) {
             // With "x" at 1 the section reads a x b c d e, so 4 is then the place between "c" and
             // "d".
             s[0].insert(s[0].begin() + 1, "x");
             s[0].insert(s[0].begin() + 4, "y");
         },
         [](CollectionView& v) {
             // Both paths are positions in the finished section, so listing them in the opposite
             // order to the edits makes no difference.
             v.insertItemsAtIndexPaths({{0, 4}, {0, 1}});
         },
         {{"a", "x", "b", "c", "y", "d", "e"}, {"f", "g"}, {"h"}},
         {}},
        {"deletions at old indexes",
         [](Sections& s) {
             s[0] = {"a", "c", "e"};
         },
         [](CollectionView& v) {
             // Items 3 and 1 are counted in the section as it was, so "d" and "b" go. Removing
             // item 1 does not turn "d" into item 2. "b" was selected and takes its selection with
             // it.
             v.deleteItemsAtIndexPaths({{0, 3}, {0, 1}});
         },
         {{"a", "c", "e"}, {"f", "g"}, {"h"}},
         {}},
        {"a deletion and an insertion at the same index",
         [](Sections& s) { s[0][0] = "z"; },
         [](CollectionView& v) {
             // The insertion is called first, yet the deletion still means old item 0, "a", and
             // "z" becomes new item 0. Applied one after the other, the deletion would take "z"
             // away again.
             v.insertItemsAtIndexPaths({{0, 0}});
             v.deleteItemsAtIndexPaths({{0, 0}});
         },
         {{"z", "b", "c", "d", "e"}, {"f", "g"}, {"h"}},
         {}},
        {"a reload",
         [](Sections& s) { s[0][2] = "C"; },
         [](CollectionView& v) {
             // "C" is both a new text and a remade one; the loop below still counts a single
             // request for it.
             v.reloadItemsAtIndexPaths({{0, 2}});
         },
         {{"a", "b", "C", "d", "e"}, {"f", "g"}, {"h"}},
         {"C"}},
        {"a move within a section",
         [](Sections& s) {
             s[0] = {"b", "c", "d", "e", "a"};
         },
         [](CollectionView& v) {
             v.moveItemAtIndexPath({0, 0}, {0, 4});
         },
         {{"b", "c", "d", "e", "a"}, {"f", "g"}, {"h"}},
         {}},
        {"a move to another section with a deletion before it",
         [](Sections& s) {
             s[0] = {"c", "d", "e"};
             s[1] = {"f", "b", "g"};
         },
         [](CollectionView& v) {
             v.deleteItemsAtIndexPaths({{0, 0}});
             // "b" is old item 1 even though "a" before it is deleted, while {1, 1} is its place
             // in the finished section f b g.
             v.moveItemAtIndexPath({0, 1}, {1, 1});
         },
         {{"c", "d", "e"}, {"f", "b", "g"}, {"h"}},
         {}},
        {"a section inserted",
         [](Sections& s) {
             s.insert(s.begin() + 1, {"n", "o"});
         },
         [](CollectionView& v) { v.insertSections({1}); },
         {{"a", "b", "c", "d", "e"}, {"n", "o"}, {"f", "g"}, {"h"}},
         {}},
        {"a section deleted with items of the next inserted",
         [](Sections& s) {
             s.erase(s.begin());
             // After the erase s[0] is the former section 1, so it becomes f g i.
             s[0].push_back("i");
         },
         [](CollectionView& v) {
             v.deleteSections({0});
             // Deletions use the old section numbers and insertions the new ones: section 0 is a
             // to e in the call above and f g i here.
             v.insertItemsAtIndexPaths({{0, 2}});
         },
         {{"f", "g", "i"}, {"h"}},
         {}},
        {"a section moved",
         [](Sections& s) { std::rotate(s.begin(), s.begin() + 2, s.end()); },
         [](CollectionView& v) { v.moveSection(2, 0); },
         {{"h"}, {"a", "b", "c", "d", "e"}, {"f", "g"}},
         {}},
        {"a section reloaded",
         [](Sections& s) { s[1] = {"g"}; },
         [](CollectionView& v) { v.reloadSections({1}); },
         {{"a", "b", "c", "d", "e"}, {"g"}, {"h"}},
         {"g"}},
        {"everything at once",
         [](Sections& s) {
             s.erase(s.begin() + 1);
             s[0] = {"a", "b", "c", "d"};
             s[1] = {"x", "h"};
             s.push_back({"y"});
         },
         [](CollectionView& v) {
             // {1, 0} puts "x" before "h", in the section that was number 2. The deleted section 1
             // is f g, the inserted section 2 is "y", and {0, 4} is "e". Of the two selected items
             // only "b" is left.
             v.insertItemsAtIndexPaths({{1, 0}});
             v.deleteSections({1});
             v.insertSections({2});
             v.deleteItemsAtIndexPaths({{0, 4}});
         },
         {{"a", "b", "c", "d"}, {"x", "h"}, {"y"}},
         {}},
    };
    for (const auto& c : cases) {
        // Going back to the same sections keeps the rows independent of each other. Multiple
        // selection is needed for "b" and "g" to be selected together.
        show(start);
        collectionView->setAllowsMultipleSelection(true);
        for (const auto& text : {"b", "g"}) {
            for (int section = 0; section < 3; ++section)
                for (int item = 0; item < int(start[std::size_t(section)].size()); ++item)
                    if (start[std::size_t(section)][std::size_t(item)] == text)
                        collectionView->selectItemAtIndexPath(IndexPath{section, item}, false,
                                                              ui::CollectionViewScrollPositionNone);
        }
        // The map holds shared pointers, so the old cells stay alive and a new cell cannot turn up
        // at the address of an old one and pass for it.
        const auto before = cellsByText();
        const int requests = source->cellRequests;
        collectionView->performBatchUpdates([&] {
            c.change(source->sections);
            c.updates(*collectionView);
        });
        // Stops the test if the row's own edit does not give the sections it promises, as the
        // checks below rest on them.
        ASSERT_EQ(source->sections, c.after) << c.name;
        collectionView->layoutIfNeeded();
        EXPECT_EQ(visibleTexts(), allTexts(c.after)) << c.name;
        // Items that stayed keep their cell (and their selection); the data
        // source is asked for the new and reloaded ones only.
        const auto after = cellsByText();
        int asked = 0;
        for (const auto& [text, cell] : after) {
            const bool remade = std::count(c.remade.begin(), c.remade.end(), text) > 0;
            // A request is expected once for each text that was not on screen before or is listed
            // as remade. In the row of the reloaded section that is "g" alone: 1.
            if (!before.count(text) || remade) ++asked;
            if (before.count(text) && !remade) {
                EXPECT_EQ(cell, before.at(text)) << c.name << ": " << text;
            }
            // The frame is compared without waiting for the animation, since the model frame is
            // final at once and only the presentation layer trails behind.
            const auto path = *collectionView->indexPathForCell(*cell);
            EXPECT_EQ(cell->frame(), collectionView->layoutAttributesForItemAtIndexPath(path)->frame()) << c.name;
        }
        EXPECT_EQ(source->cellRequests - requests, asked) << c.name;
        std::vector<std::string> selected;
        // A reloaded item loses its selection, and a deleted one is no longer in the map. "b"
        // comes before "g" in the paths of each row that keeps both, so this order matches
        // selectedTexts.
        for (const auto& text : {"b", "g"})
            if (std::count(c.remade.begin(), c.remade.end(), text) == 0 && after.count(text)) selected.push_back(text);
        EXPECT_EQ(selectedTexts(), selected) << c.name;
        for (const auto& [text, cell] : after)
            EXPECT_EQ(cell->isSelected(), std::count(selected.begin(), selected.end(), text) > 0)
                << c.name << ": " << text;
        // One subview per cell: the cell of a deleted item still attached to the view would make
        // the number larger.
        EXPECT_EQ(collectionView->subviews().size(), after.size()) << c.name;
        EXPECT_EQ(source->wrongTextsDisplayed, 0) << c.name;
        // Lets the animation end before the next row starts; the last test sees its completions
        // run within 0.35.
        advance(1);
    }
}

TEST_F(CollectionViewBatchUpdatesTest, CountsTheChangesDoNotExplainAreRefused) {
    // The reason is compared whole, down to the numbers and the double spaces after full stops.
    struct Case {
        std::string name;
        std::function<void(Sections&)> change;
        std::function<void(CollectionView&)> updates;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"an insertion the data source did not make", [](Sections&) {},
         [](CollectionView& v) {
             // Five items after the update are numbered 0 to 4, so 5 is out of range and the index
             // is reported rather than the count.
             v.insertItemsAtIndexPaths({{0, 5}});
         },
         "attempt to insert item 5 into section 0, but there are only 5 items in section 0 after the update"},
        {"an insertion counted twice", [](Sections& s) { s[0].push_back("x"); },
         [](CollectionView& v) {
             // Each index exists, but 5 + 2 makes 7 and the source has 6.
             v.insertItemsAtIndexPaths({{0, 0}, {0, 1}});
         },
         "Invalid update: invalid number of items in section 0.  The number of items contained in an existing "
         "section after the update (6) must be equal to the number of items contained in that section before the "
         "update (5), plus or minus the number of items inserted or deleted from that section (2 inserted, 0 "
         "deleted) and plus or minus the number of items moved into or out of that section (0 moved in, 0 moved "
         "out)."},
        {"a change not told", [](Sections& s) { s[1].pop_back(); }, [](CollectionView&) {},
         "Invalid update: invalid number of items in section 1.  The number of items contained in an existing "
         "section after the update (1) must be equal to the number of items contained in that section before the "
         "update (2), plus or minus the number of items inserted or deleted from that section (0 inserted, 0 "
         "deleted) and plus or minus the number of items moved into or out of that section (0 moved in, 0 moved "
         "out)."},
        {"a move the data source did not make", [](Sections&) {},
         [](CollectionView& v) {
             // Section 0 should fall to 5 - 1 = 4 and still has 5. Section 1 does not add up
             // either, 2 + 1 against 2, but the reason names section 0.
             v.moveItemAtIndexPath({0, 0}, {1, 0});
         },
         "Invalid update: invalid number of items in section 0.  The number of items contained in an existing "
         "section after the update (5) must be equal to the number of items contained in that section before the "
         "update (5), plus or minus the number of items inserted or deleted from that section (0 inserted, 0 "
         "deleted) and plus or minus the number of items moved into or out of that section (0 moved in, 1 moved "
         "out)."},
        {"a section insertion the data source did not make", [](Sections&) {},
         [](CollectionView& v) { v.insertSections({1}); },
         "Invalid update: invalid number of sections.  The number of sections contained in the collection view "
         "after the update (3) must be equal to the number of sections contained in the collection view before the "
         "update (3), plus or minus the number of sections inserted or deleted (1 inserted, 0 deleted)."},
        {"a deletion beyond the items", [](Sections& s) { s[0].pop_back(); },
         [](CollectionView& v) {
             // One item really went, so the counts alone would balance at 5 - 1 = 4; it is the
             // index that is refused.
             v.deleteItemsAtIndexPaths({{0, 9}});
         },
         "attempt to delete item 9 from section 0 which only contains 5 items before the update"},
        {"a deletion in a section that is not there", [](Sections&) {},
         [](CollectionView& v) {
             v.deleteItemsAtIndexPaths({{7, 0}});
         },
         "attempt to delete item 0 from section 7, but there are only 3 sections before the update"},
        {"a section inserted beyond the sections", [](Sections& s) { s.push_back({}); },
         [](CollectionView& v) { v.insertSections({5}); },
         "attempt to insert section 5 but there are only 4 sections after the update"},
        {"a deletion and a reload of one item", [](Sections& s) { s[0].erase(s[0].begin() + 1); },
         [](CollectionView& v) {
             // The source dropped one item, which matches the deletion. The conflict lies in
             // naming old item 1 twice.
             v.deleteItemsAtIndexPaths({{0, 1}});
             v.reloadItemsAtIndexPaths({{0, 1}});
         },
         "attempt to delete and reload the same index path ([0, 1])"},
        {"two moves to one place", [](Sections&) {},
         [](CollectionView& v) {
             // Moves within a section leave its count at 5. Both claim new item 2, and the reason
             // names the second move.
             v.moveItemAtIndexPath({0, 0}, {0, 2});
             v.moveItemAtIndexPath({0, 1}, {0, 2});
         },
         "attempt to move index path ([0, 1]) to index path ([0, 2]), which is the target of another move"},
    };
    for (const auto& c : cases) {
        show(start);
        collectionView->selectItemAtIndexPath(IndexPath{0, 0}, false, ui::CollectionViewScrollPositionNone);
        // The whole call is wrapped, so it does not matter whether the exception comes from a call
        // inside the block or from the checks at its end.
        EXPECT_EQ(reasonOf([&] {
                      collectionView->performBatchUpdates([&] {
                          c.change(source->sections);
                          c.updates(*collectionView);
                      });
                  }),
                  c.reason)
            << c.name;
        // The collection view then shows what the data source has.
        window->layoutIfNeeded();
        // The source keeps its edit although the batch was refused, and the view has to follow: in
        // the row counted twice, "x" is shown after "e".
        EXPECT_EQ(visibleTexts(), allTexts(source->sections)) << c.name;
        // "a" is still in the source in each of these rows, yet its selection does not survive a
        // refused batch.
        EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty()) << c.name;
    }
}

TEST_F(CollectionViewBatchUpdatesTest, TheCountsChangeAtTheEndAndTheCompletionRunsAfterTheAnimation) {
    show(start);
    std::vector<std::string> steps;
    collectionView->performBatchUpdates(
        [&] {
            source->sections[2].push_back("i");
            collectionView->insertItemsAtIndexPaths({{2, 1}});
            // A nested batch becomes part of the outer one. When it returns, nothing has been
            // applied yet, so its deletion and the outer insertion are both judged against the
            // counts from before the outer batch.
            collectionView->performBatchUpdates(
                [&] {
                    source->sections[1].erase(source->sections[1].begin());
                    collectionView->deleteItemsAtIndexPaths({{1, 0}});
                },
                [&](bool finished) { steps.push_back(finished ? "inner finished" : "inner cut short"); });
            // The source already has 1 and 2 items in these sections, while the view still answers
            // 2 and 1 until the outer batch ends.
            steps.push_back("counts " + std::to_string(collectionView->numberOfItemsInSection(1)) + " " +
                            std::to_string(collectionView->numberOfItemsInSection(2)));
        },
        [&](bool finished) { steps.push_back(finished ? "outer finished" : "outer cut short"); });
    steps.push_back("counts " + std::to_string(collectionView->numberOfItemsInSection(1)) + " " +
                    std::to_string(collectionView->numberOfItemsInSection(2)));
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"a", "b", "c", "d", "e", "g", "h", "i"}));
    // "g", alone on its line now, slides to its middle over the animation.
    const auto g = collectionView->cellForItemAtIndexPath({1, 0});
    // The frame is at its goal immediately: (320 - 50) / 2 = 135. The presentation layer starts
    // where "g" was as the last of two, at x 270, which puts its centre at 295.
    EXPECT_EQ(g->frame().origin, (graphics::Point{135, 50}));
    EXPECT_EQ(g->layer()->presentationLayer()->position(), (graphics::Point{295, 75}));
    advance(0.1);
    // The animation is still running at 0.1, so neither completion has been called.
    EXPECT_EQ(steps, (std::vector<std::string>{"counts 2 1", "counts 1 2"}));
    advance(0.25);
    // By 0.35 both have run, the inner one before the outer.
    EXPECT_EQ(steps, (std::vector<std::string>{"counts 2 1", "counts 1 2", "inner finished", "outer finished"}));
    EXPECT_EQ(g->layer()->presentationLayer()->position(), (graphics::Point{160, 75}));

    // A call outside a batch is a batch of its own.
    source->sections[0].pop_back();
    // The source has to change before this call, because there is no block to do it in and the
    // counts are compared straight away.
    collectionView->deleteItemsAtIndexPaths({{0, 4}});
    collectionView->layoutIfNeeded();
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"a", "b", "c", "d", "g", "h", "i"}));
}
