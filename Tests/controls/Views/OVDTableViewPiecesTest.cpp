#include "controls/Views/OVDImageTableViewCell.h"
#include "controls/Views/OVDNoResultsView.h"
#include "controls/Views/OVDTableLoadingErrorView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Tests/Support/ContrastRatio.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/ScopedValue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

graphics::ImagePtr image() {
    return std::make_shared<graphics::Image>(2, 2, std::vector<std::uint32_t>(4, 0xff336699u));
}

// The constraints `view` holds that tie a width to another view's width.
std::vector<ui::LayoutConstraintPtr> widthTies(const ui::View& view) {
    std::vector<ui::LayoutConstraintPtr> ties;
    for (const auto& constraint : view.constraints())
        if (constraint->firstAttribute() == ui::LayoutAttribute::Width && constraint->secondItem())
            ties.push_back(constraint);
    return ties;
}

class TablePieces : public ::testing::Test {
protected:
    TablePieces() { testsupport::useKitResources(); }
    ~TablePieces() override { foundation::RunLoop::main().runPendingTasks(); }
    foundation::ManualClock::Scope clock;
};

TEST_F(TablePieces, HeroImageCellRebuildsItsVerticalConstraintsOnlyForANewImage) {
    const auto cell = std::make_shared<OVDImageTableViewCell>();
    // The row's separator takes half a point below the content.
    cell->setFrame({0, 0, 320, 249.5});
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->placemarkImageViewContainer()->frame(), (graphics::Rect{0, 17, 320, 212}));
    EXPECT_EQ(cell->constraintMetrics().at("imageViewHeight"), 212);
    EXPECT_EQ(cell->heroImageView()->layer()->cornerRadius(), 4);
    EXPECT_EQ(cell->placemarkImageViewContainer()->layer()->shadowOpacity(), 0.5);
    const auto built = cell->verticalConstraints();
    const auto hero = image();
    cell->setHeroImage(hero);
    const auto rebuilt = cell->verticalConstraints();
    EXPECT_NE(rebuilt.front(), built.front());
    EXPECT_FALSE(built.front()->isActive());
    cell->setHeroImage(hero);
    EXPECT_EQ(cell->verticalConstraints().front(), rebuilt.front()) << "the same image changes nothing";
    EXPECT_EQ(cell->heroImageView()->image(), hero);

    std::shared_ptr<OVDImageTableViewCell> later;
    {
        testsupport::ScopedValue height(OVDImageViewHeight, 150.0);
        later = std::make_shared<OVDImageTableViewCell>();
    }
    EXPECT_EQ(later->constraintMetrics().at("imageViewHeight"), 150);
    EXPECT_EQ(cell->constraintMetrics().at("imageViewHeight"), 212);
    EXPECT_EQ(later->contentView()->systemLayoutSizeFittingSize({320, 0}).height, 17 + 150 + 20);
}

TEST_F(TablePieces, LoadingErrorViewTiesItsButtonToTheCurrentSuperviewOnly) {
    const auto view = OVDTableLoadingErrorView::create("Offline");
    EXPECT_EQ(view->messageLabel()->text(), "Offline");
    EXPECT_GE(testsupport::contrastRatio(view->messageLabel()->textColor(), graphics::Color::white()), 4.5)
        << "readable on the white of a sheet";
    EXPECT_EQ(view->retryButton()->titleForState(ui::ControlStateNormal), "Retry");
    EXPECT_EQ(view->spacing(), 24);
    EXPECT_FALSE(view->retryWidthRatioConstraint());
    const auto first = std::make_shared<ui::View>(graphics::Rect{0, 0, 300, 400});
    const auto second = std::make_shared<ui::View>(graphics::Rect{0, 0, 500, 400});
    first->addSubview(view);
    second->addSubview(view);
    ASSERT_TRUE(view->retryWidthRatioConstraint());
    EXPECT_EQ(view->retryWidthRatioConstraint()->multiplier(), 0.344);
    EXPECT_EQ(view->retryWidthRatioConstraint()->secondItem()->layoutItemView(), second.get());
    EXPECT_TRUE(widthTies(*first).empty());
    EXPECT_EQ(widthTies(*second).size(), 1u);
    view->removeFromSuperview();
    EXPECT_FALSE(view->retryWidthRatioConstraint());
    EXPECT_TRUE(widthTies(*second).empty());
}

TEST_F(TablePieces, NoResultsViewNamesTheQuery) {
    const auto view = OVDNoResultsView::create(std::string("cafe"));
    EXPECT_EQ(view->messageLabel()->text(), "No results for 'cafe'");
    view->setQueryText(std::nullopt);
    EXPECT_EQ(view->messageLabel()->text(), "No results for 'cafe'");
    EXPECT_FALSE(view->queryText());
    view->setQueryText("desk 4");
    EXPECT_EQ(view->queryText(), "desk 4");
    EXPECT_EQ(view->messageLabel()->text(), "No results for 'desk 4'");
}

} // namespace
