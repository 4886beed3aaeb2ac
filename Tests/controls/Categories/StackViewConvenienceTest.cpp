/*
 * Checks that removeAllArrangedSubviews takes the arranged views out of both the stack's list and
 * the view hierarchy, and leaves other subviews alone.
 */
#include "controls/Categories/StackViewConvenience.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(StackViewConvenience, RemovesEveryArrangedSubviewFromTheStackAndItsSuperview) {
    std::vector<ui::ViewPtr> arranged;
    for (int i = 0; i < 3; ++i) arranged.push_back(std::make_shared<ui::View>());
    const auto stack = std::make_shared<ui::StackView>(arranged);
    // A plain subview that is not arranged stays.
    const auto decoration = std::make_shared<ui::View>();
    stack->addSubview(decoration);

    removeAllArrangedSubviews(*stack);
    EXPECT_TRUE(stack->arrangedSubviews().empty());
    EXPECT_EQ(stack->subviews(), (std::vector<ui::ViewPtr>{decoration}));
    // The views outlive the removal because the vector still holds them, so their superview can be
    // checked.
    for (const auto& view : arranged) EXPECT_EQ(view->superview(), nullptr);

    // An empty stack stays empty.
    removeAllArrangedSubviews(*stack);
    EXPECT_EQ(stack->subviews().size(), 1u);
}
