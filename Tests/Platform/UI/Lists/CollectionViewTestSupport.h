/*
 * Supplies collection view tests with item texts, a recording delegate and a window to show them
 * in. A test built on the fixture hands its texts to show(), which attaches one object as both
 * data source and delegate and lays the window out. The collection view then asks that object for
 * counts, cells and headers, and tells it about touches and display, which it keeps as counters
 * and a text log. The identifiers it dequeues by are those the fixture's constructor registers, so
 * the two must change together.
 */
#pragma once

#include "Tests/Platform/UI/AnimationTestFixture.h"

#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewDelegateFlowLayout.h"
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace uitests {

// A cell that shows its item's text in a label filling its content.
class TextCell : public ui::CollectionViewCell {
public:
    explicit TextCell(const graphics::Rect& frame) : CollectionViewCell(frame) {
        // The label starts at the cell's full size. The flexible mask lets it follow when the
        // content view is resized, so no layout code is needed here.
        label->setFrame({{0, 0}, frame.size});
        label->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        contentView()->addSubview(label);
    }
    void prepareForReuse() override {
        // The base class resets its own state first. The label's text is left as it was, so a
        // reused cell shows its old text until the data source sets a new one.
        CollectionViewCell::prepareForReuse();
        ++reuses;
    }
    // A label without a text and one with an empty text both read as "".
    std::string text() const { return label->text().value_or(""); }

    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>();
    int reuses = 0;
};

// A header or footer with a label.
class TextView : public ui::CollectionReusableView {
public:
    explicit TextView(const graphics::Rect& frame) : CollectionReusableView(frame) {}
    void setText(const std::string& text) {
        // The label joins the view at the first text, and the check keeps later calls from adding
        // it again. Its frame is taken from the bounds at each call, so after a resize it fits
        // again only once a text is set.
        if (!label->superview()) addSubview(label);
        label->setText(text);
        label->setFrame(bounds());
    }
    std::string text() const { return label->text().value_or(""); }

    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>();
};

// Sections of item texts; cells "cell" and headers and footers "text"
// show them. Records what the collection view tells its delegate.
class TextDataSource : public ui::CollectionViewDataSource, public ui::CollectionViewDelegateFlowLayout {
public:
    // `count` items "0", "1", … in each section.
    static std::vector<std::vector<std::string>> numbered(std::vector<int> counts) {
        std::vector<std::vector<std::string>> sections;
        for (int count : counts) {
            // A count of 0 still adds its section, so the indexes match `counts`: {2, 0} gives
            // {{"0", "1"}, {}}.
            sections.emplace_back();
            for (int item = 0; item < count; ++item) sections.back().push_back(std::to_string(item));
        }
        return sections;
    }

    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return int(sections.size()); }
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override {
        // at() throws for a section outside the data instead of reading past its end.
        return int(sections.at(std::size_t(section)).size());
    }
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                   const ui::IndexPath& path) override {
        ++cellRequests;
        // The cast is unchecked: "cell" has to stay registered with a factory that makes TextCell,
        // as the fixture's constructor does.
        auto cell = std::static_pointer_cast<TextCell>(view.dequeueReusableCellWithReuseIdentifier("cell", path));
        cell->label->setText(sections.at(std::size_t(path.section)).at(std::size_t(path.row)));
        return cell;
    }
    ui::CollectionReusableViewPtr collectionViewViewForSupplementaryElementOfKind(ui::CollectionView& view,
                                                                                  const std::string& kind,
                                                                                  const ui::IndexPath& path) override {
        auto header =
            std::static_pointer_cast<TextView>(view.dequeueReusableSupplementaryViewOfKind(kind, "text", path));
        // A kind other than the header's is taken for a footer. Section 1 reads "Section 1" above
        // its items and "End of 1" below them.
        const bool isHeader = kind == ui::CollectionElementKindSectionHeader;
        header->setText((isHeader ? "Section " : "End of ") + std::to_string(path.section));
        return header;
    }

    bool collectionViewShouldHighlightItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) override {
        // The question is logged before the answer is given, so a refusal leaves its "should"
        // entry in the log.
        log.push_back("should highlight " + path.description());
        return highlightable;
    }
    void collectionViewDidHighlightItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) override {
        log.push_back("highlight " + path.description());
    }
    void collectionViewDidUnhighlightItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) override {
        log.push_back("unhighlight " + path.description());
    }
    bool collectionViewShouldSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) override {
        log.push_back("should select " + path.description());
        return selectable;
    }
    bool collectionViewShouldDeselectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) override {
        log.push_back("should deselect " + path.description());
        return deselectable;
    }
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) override {
        log.push_back("select " + path.description());
    }
    void collectionViewDidDeselectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) override {
        log.push_back("deselect " + path.description());
    }
    void scrollViewWillEndDragging(ui::ScrollView&, graphics::Point, graphics::Point& target) override {
        // The proposed target is logged but not changed, so scrolling ends where the scroll view
        // meant it to.
        log.push_back("will end dragging at " + target.description());
    }
    void collectionViewWillDisplayCell(ui::CollectionView&, ui::CollectionViewCell& cell,
                                       const ui::IndexPath& path) override {
        ++displayed;
        // Compares the text on the cell with the data at the moment of display. A cell that was
        // reused without being filled again, or filled for another path, is counted here.
        if (static_cast<TextCell&>(cell).text() != sections.at(std::size_t(path.section)).at(std::size_t(path.row)))
            ++wrongTextsDisplayed;
    }
    void collectionViewDidEndDisplayingCell(ui::CollectionView&, ui::CollectionViewCell&,
                                            const ui::IndexPath&) override {
        ++endedDisplaying;
    }

    std::vector<std::vector<std::string>> sections;
    std::vector<std::string> log;
    bool highlightable = true;
    bool selectable = true;
    bool deselectable = true;
    int cellRequests = 0;
    int displayed = 0;
    int endedDisplaying = 0;
    int wrongTextsDisplayed = 0;
};

// A 320 × 480 collection view filling a key window on a manual clock, on a
// flow layout of 100 × 100 items 10 apart (three to a line), with the data
// source as its delegate.
class CollectionViewFixture : public AnimationTestFixture {
protected:
    // Both reusable kinds are registered before show() attaches the data source, since its dequeue
    // calls rely on the identifiers.
    CollectionViewFixture() {
        window->makeKeyAndVisible();
        layout->setItemSize({100, 100});
        collectionView->registerClass(ui::CollectionViewCellFactory([this](const graphics::Rect& frame) {
                                          // Counts cells that are really constructed, while
                                          // `cellRequests` counts requests to the data source. The
                                          // difference between them shows reuse.
                                          ++cellsMade;
                                          return std::make_shared<TextCell>(frame);
                                      }),
                                      "cell");
        collectionView->registerClass<TextView>(ui::CollectionElementKindSectionHeader, "text");
        collectionView->registerClass<TextView>(ui::CollectionElementKindSectionFooter, "text");
        window->addSubview(collectionView);
    }

    void show(std::vector<std::vector<std::string>> sections) {
        // The texts go in before the data source is attached, so the counts are right from the
        // first question on. The layout at the end makes the cells exist when show() returns.
        source->sections = std::move(sections);
        collectionView->setDataSource(source);
        collectionView->setDelegate(source);
        window->layoutIfNeeded();
    }

    // One scroll step: the offset moves, then a layout pass.
    void scrollTo(graphics::Point offset) {
        collectionView->setContentOffset(offset);
        collectionView->layoutIfNeeded();
    }

    std::vector<std::string> visibleTexts() const {
        std::vector<std::string> texts;
        // The texts come in the order visibleCells() gives, which is not sorted here.
        for (const auto& cell : collectionView->visibleCells()) texts.push_back(static_cast<TextCell&>(*cell).text());
        return texts;
    }

    // The window's centre of the item's cell.
    graphics::Point centerOf(const ui::IndexPath& path) const {
        const auto cell = collectionView->cellForItemAtIndexPath(path);
        // An item without a cell, such as one scrolled out of sight, gives (-1, -1), a point
        // outside the window.
        return cell ? cell->convertPointToView(cell->bounds().center(), nullptr) : graphics::Point{-1, -1};
    }

    // Returns the log and leaves it empty, so each call gives just the entries since the one
    // before.
    std::vector<std::string> takeLog() { return std::exchange(source->log, {}); }

    // Members are built in this order and destroyed in reverse: the application scope surrounds
    // the window's life, `layout` exists before the collection view that takes it, and `touches`
    // comes after its window.
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
    std::shared_ptr<ui::CollectionViewFlowLayout> layout = std::make_shared<ui::CollectionViewFlowLayout>();
    std::shared_ptr<ui::CollectionView> collectionView =
        std::make_shared<ui::CollectionView>(graphics::Rect{0, 0, 320, 480}, layout);
    std::shared_ptr<TextDataSource> source = std::make_shared<TextDataSource>();
    ui::TouchSynthesis touches{window};
    int cellsMade = 0;
};

} // namespace uitests
