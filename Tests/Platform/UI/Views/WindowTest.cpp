/*
 * Checks the application's list of windows, the handover of key status between them, and the
 * application's status bar, URL requests and state. Each test opens its own application scope
 * first, and windows enter that application's list when shown, not when created. Key changes are
 * followed through a log shared by the windows, which shows their order as well as the final
 * result.
 */
#include "Platform/UI/Views/Window.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Views/Application.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using graphics::Rect;
using ui::Window;

namespace {

class KeyWindow : public Window {
public:
    // Gives the base class no frame, so the window takes its default one, which the test compares
    // with the screen's bounds.
    KeyWindow(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void becomeKeyWindow() override { log_.push_back(name_ + " becomes key"); }
    void resignKeyWindow() override { log_.push_back(name_ + " resigns key"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

} // namespace

TEST(WindowTest, VisibleWindowsGoByLevelAndOneIsKey) {
    ui::Application::Scope application;
    std::vector<std::string> log;
    const auto main = std::make_shared<KeyWindow>("main", log);
    const auto alert = std::make_shared<KeyWindow>("alert", log);
    const auto debug = std::make_shared<KeyWindow>("debug", log);
    alert->setWindowLevel(ui::WindowLevelAlert);
    EXPECT_TRUE(main->isHidden());
    EXPECT_EQ(main->frame(), graphics::Screen::main()->bounds());
    EXPECT_TRUE(application->windows().empty());

    // Shown without being made key, so it adds nothing to the log.
    alert->setHidden(false);
    main->makeKeyAndVisible();
    debug->makeKeyAndVisible();
    // The alert window was shown first but comes last, because its level is higher. The other two
    // share a level and stay in the order they were shown.
    EXPECT_EQ(application->windows(), (std::vector<std::shared_ptr<Window>>{main, debug, alert}));
    EXPECT_EQ(application->keyWindow(), debug);
    EXPECT_TRUE(debug->isKeyWindow());
    EXPECT_FALSE(main->isKeyWindow());
    // The old key window resigns before the new one is told.
    EXPECT_EQ(log, (std::vector<std::string>{"main becomes key", "main resigns key", "debug becomes key"}));

    // Hiding takes a window off the list; making the old one key again.
    debug->setHidden(true);
    main->makeKeyWindow();
    // Repeated on purpose: main is already key, so this must not log again.
    main->makeKeyWindow();
    EXPECT_EQ(application->windows(), (std::vector<std::shared_ptr<Window>>{main, alert}));
    EXPECT_EQ(application->keyWindow(), main);
    EXPECT_EQ(log.back(), "main becomes key");
    // Three entries from before and two since, the last being main's.
    EXPECT_EQ(log.size(), 5u);
}

TEST(WindowTest, ApplicationStatusBarURLsAndState) {
    ui::Application::Scope application;
    EXPECT_EQ(application->statusBarFrame(), (Rect{0, 0, graphics::Screen::main()->bounds().width(), 44}));
    application->setStatusBarFrame(Rect{0, 0, 320, 20});
    EXPECT_EQ(application->statusBarFrame(), (Rect{0, 0, 320, 20}));
    // Without a value, the frame goes back to the default height.
    application->setStatusBarFrame(std::nullopt);
    EXPECT_EQ(application->statusBarFrame().size.height, 44);

    // Empty until the callback runs, which tells "not called yet" from "called with false".
    std::optional<bool> opened;
    application->openURL("app-settings:", {}, nullptr);
    application->openURL("https://example.com/", {{"universalLinksOnly", "1"}},
                         [&](bool success) { opened = success; });
    // Stops the test here if a request is absent, since the next lines index the list.
    ASSERT_EQ(application->openURLRequests().size(), 2u);
    EXPECT_EQ(application->openURLRequests()[0].url, "app-settings:");
    EXPECT_EQ(application->openURLRequests()[1].options.at("universalLinksOnly"), "1");
    // Tests that the optional is empty, not that it holds false: the answer does not arrive within
    // openURL.
    EXPECT_FALSE(opened);
    foundation::RunLoop::main().runPendingTasks();
    // Now it must hold a value, and that value is false.
    EXPECT_EQ(opened, false);

    EXPECT_EQ(application->applicationState(), foundation::Application::shared()->applicationState());
}
