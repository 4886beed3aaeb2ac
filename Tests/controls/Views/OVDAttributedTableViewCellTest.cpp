#include "controls/Views/OVDAttributedTableViewCell.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingCellDelegate : public OVDAttributedTableViewCellDelegate {
public:
    bool didTapAddressURL(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

class SilentCellDelegate : public OVDAttributedTableViewCellDelegate {};

// "Visit the front desk" in a cell on screen, "front desk" a link.
class AttributedCell : public ::testing::Test {
protected:
    AttributedCell() {
        window->makeKeyAndVisible();
        cell->setFrame({0, 100, 375, 60});
        window->addSubview(cell);
        graphics::AttributedText shown(prefix, plain);
        graphics::TextAttributes link = plain;
        link.link = "https://example.com/desk";
        shown.append("front desk", link);
        text = std::make_shared<const graphics::AttributedText>(shown);
        cell->setAttributedText(text);
        cell->setDelegate(delegate);
        window->layoutIfNeeded();
    }
    ~AttributedCell() override { foundation::RunLoop::main().runPendingTasks(); }

    // A point on the n-th character after the prefix, in window coordinates.
    graphics::Point onText(double afterPrefix) const {
        const auto& label = *cell->attributedLabel();
        const double x = graphics::sizeWithAttributes(prefix, plain).width + afterPrefix;
        return label.convertPointToView({x, label.bounds().height() / 2}, nullptr);
    }

    const std::string prefix = "Visit the ";
    const graphics::TextAttributes plain{};
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 667});
    std::shared_ptr<OVDAttributedTableViewCell> cell = OVDAttributedTableViewCell::create();
    std::shared_ptr<const graphics::AttributedText> text;
    std::shared_ptr<RecordingCellDelegate> delegate = std::make_shared<RecordingCellDelegate>();
    ui::TouchSynthesis touches{window};
};

TEST_F(AttributedCell, ATapOnALinkReportsItsURL) {
    touches.tap(onText(20));
    EXPECT_EQ(delegate->urls, (std::vector<std::string>{"https://example.com/desk"}));
    touches.tap(onText(-40));
    EXPECT_EQ(delegate->urls.size(), 1u) << "plain text is no link";
}

TEST_F(AttributedCell, WithoutAListeningDelegateATapDoesNothing) {
    const auto silent = std::make_shared<SilentCellDelegate>();
    cell->setDelegate(silent);
    touches.tap(onText(20));
    cell->setDelegate({});
    touches.tap(onText(20));
    EXPECT_TRUE(delegate->urls.empty());
}

TEST_F(AttributedCell, TheSameTextObjectIsNotSetAgainButAnEqualCopyIs) {
    const graphics::AttributedText other("Something else", plain);
    cell->attributedLabel()->setAttributedText(other);
    cell->setAttributedText(text);
    EXPECT_EQ(cell->attributedLabel()->attributedText(), other) << "the very same text changes nothing";
    cell->setAttributedText(std::make_shared<const graphics::AttributedText>(*text));
    EXPECT_EQ(cell->attributedLabel()->attributedText(), *text);
}

} // namespace
