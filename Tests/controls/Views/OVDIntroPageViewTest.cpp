/*
 * Tests a page view that stacks a picture, a text and a button, and the page objects that supply
 * their content. Setting a page fills the views and decides whether the button shows; without a
 * button title, a placeholder joins the stack so that the picture and text keep their places. The
 * fixture supplies a key window, a manual clock and synthetic touches, and show() must run before
 * a test reads frames or taps. Taps travel from the button through the view to a delegate that it
 * holds weakly.
 */
#include "controls/Views/OVIntroPageView/OVDIntroPageView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Text/FontMetrics.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Text = std::optional<std::string>;

class TapCounter : public OVDIntroPageViewDelegate {
public:
    void introPageViewDidTapButton(OVDIntroPageView&) override { ++taps; }
    int taps = 0;
};

// An intro page view filling a key window 375 × 667 on a manual clock.
class IntroPageViewTest : public ::testing::Test {
protected:
    IntroPageViewTest() : window(std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 667})) {
        // Must come before the image lookup, which searches the kit's resource bundle.
        testsupport::useKitResources();
        image = graphics::Image::named("PlacemarkIcon", foundation::Bundle::kitResources().get());
        // The main run loop is shared by the tests of a process, so tasks still queued are run
        // here, before the window becomes key.
        foundation::RunLoop::main().runPendingTasks();
        mainScreen->setBounds({0, 0, 375, 667});
        window->makeKeyAndVisible();
    }
    // The body of a destructor runs before the members are destroyed, so the last tasks still find
    // the window, the clock and the application scope alive.
    ~IntroPageViewTest() override { foundation::RunLoop::main().runPendingTasks(); }

    // Adds the view first, because the constraints tie it to the window, then lays out at once so
    // that frames can be read on return.
    void show(const std::shared_ptr<OVDIntroPageView>& view) {
        window->addSubview(view);
        ui::LayoutConstraint::activateConstraints({
            view->leadingAnchor()->constraintEqualToAnchor(window->leadingAnchor()),
            view->trailingAnchor()->constraintEqualToAnchor(window->trailingAnchor()),
            view->topAnchor()->constraintEqualToAnchor(window->topAnchor()),
            view->bottomAnchor()->constraintEqualToAnchor(window->bottomAnchor()),
        });
        window->layoutIfNeeded();
    }
    // Returns a copy, so a list taken earlier can be compared with the arrangement after later
    // page changes.
    static std::vector<ui::ViewPtr> arranged(const OVDIntroPageView& view) {
        return view.stackView()->arrangedSubviews();
    }
    std::shared_ptr<OVDIntroPage> pageWithButton() const {
        return OVDIntroPage::introViewWithImage(image, Text("Find your way to any room, floor by floor."),
                                                Text("Get started"));
    }

    // Declaration order matters here: the scopes are in place before the window is created, and
    // the touches are built from the window. Destruction runs the other way, so the window goes
    // before the scopes it was created under.
    graphics::Screen::Scope mainScreen;
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window;
    ui::TouchSynthesis touches{window};
    graphics::ImagePtr image;
};

TEST_F(IntroPageViewTest, APageWithoutAButtonPutsThePlaceholderAtTheEndOfTheStack) {
    const auto view = OVDIntroPageView::create({});
    const auto parts = arranged(*view);
    // The first and last entries are the spacers around picture, text and button. The placeholder
    // is not arranged yet.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[1], view->imageView());
    EXPECT_EQ(parts[2], view->label());
    EXPECT_EQ(parts[3], view->button());
    EXPECT_FALSE(view->button()->isHidden()) << "before any page the button shows, untitled";

    view->setIntroPage(OVDIntroPage::introPageWithImage(image, Text("Welcome")));
    EXPECT_TRUE(view->button()->isHidden());
    // The hidden button stays arranged, so the placeholder makes six out of five instead of taking
    // the button's slot.
    EXPECT_EQ(arranged(*view).size(), 6u);
    EXPECT_EQ(arranged(*view).back(), view->placeholderView()) << "after the second spacer";
    EXPECT_EQ(view->label()->text(), "Welcome");
    EXPECT_EQ(view->imageView()->image(), image);

    view->setIntroPage(OVDIntroPage::introPageWithImage(image, Text("Again")));
    EXPECT_EQ(arranged(*view).size(), 6u) << "one placeholder, however many pages without a button";

    const auto page = pageWithButton();
    view->setIntroPage(page);
    EXPECT_EQ(arranged(*view), parts) << "the placeholder leaves the arrangement";
    // Taking a view out of a stack's arrangement does not by itself take it out of the view tree,
    // so the superview is checked separately.
    EXPECT_FALSE(view->placeholderView()->superview());
    EXPECT_FALSE(view->button()->isHidden());
    EXPECT_EQ(view->button()->attributedTitleForState(ui::ControlStateNormal), page->attributedButtonTitle());
}

TEST_F(IntroPageViewTest, TheButtonTellsAWeaklyHeldDelegate) {
    auto delegate = std::make_shared<TapCounter>();
    const auto view = OVDIntroPageView::introPageViewWithPage(pageWithButton(), delegate);
    show(view);
    EXPECT_DOUBLE_EQ(view->button()->frame().width(), view->label()->frame().width()) << "as wide as the text";
    // A null target converts the button's bounds to window coordinates, as the touches are sent to
    // the window.
    touches.tap(
        {view->button()->frame().midX(), view->button()->convertRectToView(view->button()->bounds(), nullptr).midY()});
    EXPECT_EQ(delegate->taps, 1);
    // Drops the only strong reference. The call below passes if it finds the expired pointer and
    // does nothing.
    delegate.reset();
    view->buttonTapped();
    const auto lonely = OVDIntroPageView::introPageViewWithPage(pageWithButton());
    // The same path with a delegate that was never given.
    lonely->buttonTapped();
    EXPECT_FALSE(lonely->delegate().lock());
}

TEST_F(IntroPageViewTest, ConstraintsAreMadeAnewOnEveryRead) {
    const auto view = OVDIntroPageView::create({});
    const auto first = view->stackViewConstraints();
    const auto second = view->stackViewConstraints();
    ASSERT_EQ(first.size(), 4u);
    // Pointers are compared: each read returns new objects. Code that wants to deactivate a
    // constraint later has to keep the one it activated, since reading again yields a different
    // one.
    EXPECT_NE(first[0], second[0]);
    EXPECT_NE(view->buttonWidthConstraint(), view->buttonWidthConstraint());
    EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(view->backgroundColor(), graphics::Color::white());
}

TEST_F(IntroPageViewTest, ButtonTitlesTakeTheDefaultStyle) {
    const auto page = OVDIntroPage::introPageWithImage(image, Text("Hello"));
    EXPECT_FALSE(page->attributedButtonTitle());
    page->setButtonTitle("Next");
    ASSERT_TRUE(page->attributedButtonTitle());
    const auto& run = page->attributedButtonTitle()->runs().at(0);
    EXPECT_EQ(page->attributedButtonTitle()->string(), "Next");
    // Only a plain string was set; the page itself adds the white colour and the body font.
    EXPECT_EQ(run.attributes.color, graphics::Color::white());
    EXPECT_EQ(run.attributes.font, ui::preferredFontForTextStyle(graphics::FontTextStyle::Body));

    const auto copy = page->copy();
    EXPECT_EQ(copy->attributedButtonTitle(), page->attributedButtonTitle());
    // A copy therefore still has a button with the same styled title, although its plain title
    // reads as empty.
    EXPECT_FALSE(copy->buttonTitle()) << "the plain title is not copied";
    EXPECT_EQ(copy->image(), image);

    page->setButtonTitle("");
    ASSERT_TRUE(page->attributedButtonTitle()) << "an empty title still makes a button";
    // A null title, unlike an empty one, removes the plain and the styled form together.
    page->setButtonTitle(std::nullopt);
    EXPECT_FALSE(page->attributedButtonTitle());
    EXPECT_FALSE(page->buttonTitle());
}

TEST_F(IntroPageViewTest, RendersAPageWithAndWithoutItsButton) {
    const auto view = OVDIntroPageView::introPageViewWithPage(pageWithButton());
    show(view);
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "intro_page_button", 8);
    view->setIntroPage(OVDIntroPage::introPageWithImage(image, Text("Your position shows as a blue dot.")));
    // The new page changes the arrangement, so layout has to run again before the second picture
    // is rendered.
    window->layoutIfNeeded();
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "intro_page_plain", 8);
}

// Swiping from a page with a button to one without must not move the
// picture or the text: the button's place stays empty instead.
TEST_F(IntroPageViewTest, ThePictureAndTextStayPutOnAPageWithoutAButton) {
    const auto view = OVDIntroPageView::introPageViewWithPage(pageWithButton());
    show(view);
    // Held by value, since the view's own frame may change with the next layout.
    const graphics::Rect picture = view->imageView()->frame();
    const double textMiddle = view->label()->frame().midY();
    const double buttonMiddle = view->button()->frame().midY();
    // The page is 667 high, so a quarter is 166.75 and the middle may lie between 156.75 and
    // 176.75.
    EXPECT_NEAR(picture.midY(), view->bounds().height() / 4, 10) << "a quarter down the page";

    view->setIntroPage(OVDIntroPage::introPageWithImage(image, Text("Your position shows as a blue dot.")));
    window->layoutIfNeeded();
    EXPECT_EQ(view->imageView()->frame(), picture);
    // The two pages have different texts, so only the label's middle is compared and not its whole
    // frame.
    EXPECT_EQ(view->label()->frame().midY(), textMiddle);
    // The button's middle was measured before the page change, when the button was still showing.
    EXPECT_GT(buttonMiddle, textMiddle + 100) << "the button's place, now empty, lies below the text";
}

} // namespace
