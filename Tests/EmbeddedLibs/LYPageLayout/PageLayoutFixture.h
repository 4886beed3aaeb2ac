/*
 * Lays out a collection view with an LYCollectionViewLayout in a window so that tests can check
 * the frames it computes. A test hands its section specs to show(), which stores them in the
 * shared source, connects that source as data source and delegate, and forces a layout pass. Sizes
 * and behaviours are answered from the specs, and the test reads the outcome through frameOf() or
 * attributesOf(), moving the page in between with scrollTo().
 */
#pragma once

#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayout.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutAttributes.h"
#include "EmbeddedLibs/LYPageLayout/LYCollectionViewLayoutDelegate.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewDataSource.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace graphics {

// Readable failures.
inline void PrintTo(const Rect& rect, std::ostream* out) { *out << rect.description(); }
// GoogleTest finds PrintTo by argument-dependent lookup, so each overload has to stay in the
// namespace of the type it prints.
inline void PrintTo(const Size& size, std::ostream* out) { *out << size.description(); }
inline void PrintTo(const EdgeInsets& insets, std::ostream* out) { *out << insets.description(); }

} // namespace graphics

namespace lytests {

// One section of a page: the size its cell measures and its behaviour
// (nullptr for the layout's default one).
struct SectionSpec {
    graphics::Size size;
    LYCollectionViewBehaviorPtr behavior;
};

// The sections of a page, one item each, answering the layout's questions.
class Sections : public ui::CollectionViewDataSource, public LYCollectionViewLayoutDelegate {
public:
    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return int(sections.size()); }
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int) override { return 1; }
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                   const ui::IndexPath& path) override {
        return view.dequeueReusableCellWithReuseIdentifier("cell", path);
    }
    LYCollectionViewBehaviorPtr
    collectionViewLayoutBehaviorForSectionAtIndex(ui::CollectionView&, LYCollectionViewLayout&, int section) override {
        return sections.at(std::size_t(section)).behavior;
    }
    std::optional<graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(ui::CollectionView& view,
                                                                             ui::CollectionViewLayout&,
                                                                             const ui::IndexPath& path) override {
        ++sizeQuestions;
        // The hook is taken out of its member before it runs, so a size question it sets off
        // itself does not run it again. The size is looked up only afterwards, so a hook that
        // replaces the sections decides the answer to this very question.
        if (whileMeasuring) std::exchange(whileMeasuring, nullptr)(view);
        return sections.at(std::size_t(path.section)).size;
    }

    std::vector<SectionSpec> sections;
    // Counts over the whole life of the source; show() does not set it back, so a test compares it
    // before and after a step or zeroes it itself.
    int sizeQuestions = 0;
    // Runs once, inside the next size question.
    std::function<void(ui::CollectionView&)> whileMeasuring;
};

// A 320 × 480 collection view on an LYCollectionViewLayout, filling a key
// window on a manual clock.
class PageLayoutFixture : public ::testing::Test {
public:
    PageLayoutFixture() {
        window->makeKeyAndVisible();
        collectionView->registerClass<ui::CollectionViewCell>("cell");
        window->addSubview(collectionView);
    }

    void show(std::vector<SectionSpec> page) {
        source->sections = std::move(page);
        collectionView->setDataSource(source);
        collectionView->setDelegate(source);
        window->layoutIfNeeded();
    }

    // One scroll step: the offset moves, then a layout pass.
    void scrollTo(double offsetY) {
        collectionView->setContentOffset({0, offsetY});
        collectionView->layoutIfNeeded();
    }

    std::shared_ptr<LYCollectionViewLayoutAttributes> attributesOf(int section) const {
        return std::dynamic_pointer_cast<LYCollectionViewLayoutAttributes>(
            layout->layoutAttributesForItemAtIndexPath({section, 0}));
    }
    graphics::Rect frameOf(int section) const {
        const auto attributes = attributesOf(section);
        // A null rect stands for an item without attributes, or with attributes of another class,
        // as the cast in attributesOf() then gives nullptr.
        return attributes ? attributes->frame() : graphics::Rect::null();
    }

    // Members are built in this order and destroyed in reverse: the clock and application scopes
    // surround the views, and the layout has to exist before the collection view that takes it.
    foundation::ManualClock::Scope clock;
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
    std::shared_ptr<LYCollectionViewLayout> layout = std::make_shared<LYCollectionViewLayout>();
    std::shared_ptr<ui::CollectionView> collectionView =
        std::make_shared<ui::CollectionView>(graphics::Rect{0, 0, 320, 480}, layout);
    std::shared_ptr<Sections> source = std::make_shared<Sections>();
};

// Behaviours with their settings, for tables of pages.
template <class Behavior>
std::shared_ptr<Behavior> make(std::function<void(Behavior&)> configure = {}) {
    auto behavior = std::make_shared<Behavior>();
    // An empty function tests false, so without an argument the behaviour keeps the settings it is
    // constructed with.
    if (configure) configure(*behavior);
    return behavior;
}

} // namespace lytests
