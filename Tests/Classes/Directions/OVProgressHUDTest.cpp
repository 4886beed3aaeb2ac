/*
 * Plays sequences of reports, dismissals and clock moves against the progress HUD and checks what
 * it shows afterwards. Reports and dismissals take effect through the main queue, so a test has to
 * pump before it sees them, and timers and fades need the clock moved. The order of pumps and
 * advances is therefore part of what is tested: a dismissal may come before the message is shown,
 * while it is up or while it fades. Operations are plain values, so a whole sequence fits into one
 * row of a table, and one drawn snapshot covers the looks.
 */
#include "Classes/Directions/OVProgressHUD.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Directions/OVProgressRingView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Views/OVDLoadingIndicator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the caller does, in order: report a message (type, text, delay),
// dismiss, let the main queue run, or move the clock (and run what is due).
struct Op {
    enum Kind { Report, Dismiss, Pump, Advance } kind;
    OVProgressHUDType type = OVProgressHUDTypeStatus;
    const char* text = "";
    // Read according to the operation: the delay before a status message appears, the fraction
    // done for a progress message, or the time to move the clock. Success and error reports ignore
    // it.
    double seconds = 0;
};
Op report(OVProgressHUDType type, const char* text, double delay = 0) { return {Op::Report, type, text, delay}; }
Op dismiss() { return {Op::Dismiss}; }
Op pump() { return {Op::Pump}; }
// The type and text only fill the places before seconds; run() does not read them for an advance.
Op advance(double seconds) { return {Op::Advance, 0, "", seconds}; }

constexpr OVProgressHUDType kSuccess = OVProgressHUDTypeSuccess;
constexpr OVProgressHUDType kError = OVProgressHUDTypeError;
constexpr OVProgressHUDType kStatus = OVProgressHUDTypeStatus;

// The images one beside the other, top-aligned, on transparent pixels.
graphics::Image besideEachOther(const std::vector<graphics::ImagePtr>& images) {
    // Widths add up and the tallest image sets the height: 2x3 and 4x1 pixels give 6x3. The list
    // must not be empty, since the scale comes from its first image, and the images should share
    // that scale.
    int width = 0, height = 0;
    for (const auto& image : images) {
        width += image->pixelWidth();
        height = std::max(height, image->pixelHeight());
    }
    // Zero is a transparent pixel, so the area below a shorter image needs no filling of its own.
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), 0);
    int left = 0;
    for (const auto& image : images) {
        // Copies row by row because the rows of source and result differ in length. With 2x3 and
        // 4x1 images, row 0 of the second goes to offset 0 * 6 + 2.
        for (int y = 0; y < image->pixelHeight(); ++y)
            std::copy_n(image->pixels().begin() + std::ptrdiff_t(y) * image->pixelWidth(), image->pixelWidth(),
                        pixels.begin() + std::ptrdiff_t(y) * width + left);
        left += image->pixelWidth();
    }
    return graphics::Image(width, height, std::move(pixels), images.front()->scale());
}

// Points the kit at its bundle on construction.
struct KitResources {
    KitResources() { testsupport::useKitResources(); }
};

// Gives every test a key window, a clock moved by hand and a HUD of its own.
class ProgressHUDTest : public ::testing::Test {
protected:
    ProgressHUDTest() { window->makeKeyAndVisible(); }

    void run(const Op& op) {
        switch (op.kind) {
        case Op::Report:
            // The if chain ends in progress, so a type that is none of the three named ones is
            // reported with seconds as its fraction.
            if (op.type == kStatus) OVProgressHUD::reportStatus(op.text, OVProgressHUDMaskTypeDimmed, op.seconds);
            else if (op.type == kSuccess) OVProgressHUD::reportSuccess(op.text);
            else if (op.type == kError) OVProgressHUD::reportError(op.text);
            else OVProgressHUD::reportStatusWithProgress(op.text, op.seconds);
            break;
        case Op::Dismiss: OVProgressHUD::dismiss(); break;
        case Op::Pump: foundation::RunLoop::main().runPendingTasks(); break;
        case Op::Advance:
            clock->advance(op.seconds);
            // Timers that became due may have put work on the main queue; running it here spares
            // each sequence a pump after every advance.
            foundation::RunLoop::main().runPendingTasks();
            break;
        }
    }

    // The fixture's own HUD, even while a test has a further scope open. Tests that create a fresh
    // HUD must look at that scope's instance instead.
    OVProgressHUD& hud() const { return *hudScope.instance(); }
    std::optional<std::string> status() const { return hud().statusLabel()->text(); }

    // Before the HUD makes its labels: their fonts load from the bundle, once
    // per font set.
    KitResources kitResources;
    OVDFormFonts::Scope fonts;
    // The scopes are built from here down and torn down in reverse, so the HUD goes before the
    // window, the application and the clock it was used with.
    foundation::ManualClock::Scope clock;
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 844});
    OVProgressHUD::Scope hudScope{OVProgressHUD::create()};
};

TEST_F(ProgressHUDTest, MessageSequences) {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        bool visible;
        const char* status; // when visible
    };
    // Fades take an advance of their own, since they start only when the timer fires at the end of
    // the one before: 3.0 s, then 0.5 s. In the case of the success followed by a status, the
    // success would leave at 3 s; "Syncing" comes at 2 s and is looked at 9 s after the start,
    // well past that moment.
    const Case cases[] = {
        {"a status message stays", {report(kStatus, "Loading"), pump(), advance(10)}, true, "Loading"},
        {"a success message leaves 3 s after it is shown",
         {report(kSuccess, "Saved"), pump(), advance(2.9)},
         true,
         "Saved"},
        {"... and is gone after its fade-out",
         {report(kSuccess, "Saved"), pump(), advance(3.0), advance(0.5)},
         false,
         ""},
        {"an error message leaves likewise", {report(kError, "Failed"), pump(), advance(3.0), advance(0.5)}, false, ""},
        {"a dismissal fades the message out",
         {report(kStatus, "Loading"), pump(), advance(1), dismiss(), pump(), advance(0.5)},
         false,
         ""},
        {"a report right after a dismissal keeps the new message",
         {report(kStatus, "Loading"), pump(), advance(1), dismiss(), report(kStatus, "Again"), pump(), advance(1)},
         true,
         "Again"},
        {"a second report replaces the first in place",
         {report(kStatus, "Loading"), pump(), report(kError, "Failed"), pump(), advance(2)},
         true,
         "Failed"},
        // The pending auto-dismissal of an earlier success must not end a
        // later status message.
        {"a status message after a success outlives the success's 3 s",
         {report(kSuccess, "Saved"), pump(), advance(2), report(kStatus, "Syncing"), pump(), advance(1.5), advance(0.5),
          advance(5)},
         true,
         "Syncing"},
        // A dismissal asked before the message was shown still ends it, so
        // the mask does not stay over the window for ever.
        {"a dismissal asked before the display ran",
         {report(kStatus, "Loading"), dismiss(), pump(), advance(0.5), advance(0.5)},
         false,
         ""},
        // A message reported while the HUD fades out is not taken away with
        // it.
        {"a report during the fade-out",
         {report(kStatus, "Loading"), pump(), advance(1), dismiss(), pump(), advance(0.2), report(kStatus, "Again"),
          pump(), advance(0.5), advance(1)},
         true,
         "Again"},
        {"a dismissal of an older message does nothing",
         {report(kStatus, "Loading"), pump(), report(kStatus, "Newer"), dismiss(), report(kStatus, "Newest"), pump(),
          advance(1)},
         true,
         "Newest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new HUD for each row, so no message, timer or tap action carries over from the row
        // before.
        OVProgressHUD::Scope fresh{OVProgressHUD::create()};
        for (const Op& op : c.ops) run(op);
        const auto& shown = *fresh.instance();
        EXPECT_EQ(shown.superview() != nullptr, c.visible);
        EXPECT_EQ(OVProgressHUD::isVisible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(shown.statusLabel()->text(), std::string(c.status));
            // Fully opaque, which rules out a HUD that is still in the window but on its way out.
            EXPECT_EQ(shown.alpha(), 1);
        }
        // All rows share one window, so the HUD is taken down and its fade finished before its
        // scope ends.
        OVProgressHUD::dismiss();
        run(pump());
        run(advance(1));
    }
}

TEST_F(ProgressHUDTest, FadesInAfterTheDelayAndShowsTheIndicatorOfItsType) {
    run(report(kStatus, "Loading", 2));
    run(pump());
    EXPECT_TRUE(OVProgressHUD::isVisible()) << "in the window at once";
    // The delay holds back only the fade-in; the view is already in the window and transparent.
    EXPECT_EQ(hud().alpha(), 0);
    run(advance(1.9));
    EXPECT_EQ(hud().alpha(), 0);
    // 1.9 s and 0.1 s make up the 2 s delay. Alpha reads 1 as soon as the fade starts, with no
    // further time needed.
    run(advance(0.1));
    EXPECT_EQ(hud().alpha(), 1);
    EXPECT_FALSE(hud().loadingIndicator()->isHidden());
    EXPECT_TRUE(hud().loadingIndicator()->isAnimating());
    EXPECT_FALSE(hud().actionLabel()->isHidden());
    EXPECT_TRUE(hud().statusImageView()->isHidden());

    // For this type 0.25 is the fraction done, not a delay, so the ring is checked right after the
    // pump.
    run(report(OVProgressHUDTypeProgress, "Uploading", 0.25));
    run(pump());
    EXPECT_FALSE(hud().progressRingView()->isHidden());
    EXPECT_EQ(hud().progressRingView()->progress(), 0.25);
    EXPECT_FALSE(hud().loadingIndicator()->isAnimating());

    run(report(kSuccess, "Done"));
    run(pump());
    EXPECT_FALSE(hud().statusImageView()->isHidden());
    EXPECT_NE(hud().statusImageView()->image(), nullptr);
    EXPECT_TRUE(hud().actionLabel()->isHidden());
    EXPECT_TRUE(hud().progressRingView()->isHidden());
    // Three kinds of indicator have been shown by now and there are still two constraints, so a
    // change of indicator replaces them instead of adding to them.
    EXPECT_EQ(hud().indicatorConstraints().size(), 2u);
}

// Spinner with its action text, ring, success and error, each over a white
// phone screen once faded in.
TEST_F(ProgressHUDTest, EveryKindAsDrawn) {
    window->setBackgroundColor(graphics::Color::white());
    const Op messages[] = {report(kStatus, "Loading Directions"), report(OVProgressHUDTypeProgress, "Uploading", 0.65),
                           report(kSuccess, "Saved"), report(kError, "The route could not be found")};
    std::vector<graphics::ImagePtr> screens;
    for (const Op& message : messages) {
        OVProgressHUD::Scope fresh{OVProgressHUD::create()};
        // Only the status message gets an action, set before the report so that its text is there
        // when the message is laid out.
        if (message.type == kStatus) OVProgressHUD::addActionWithTitle("Tap to Cancel", [] {});
        run(message);
        run(pump());
        run(advance(OVProgressHUD::FadeDuration));
        // Settles the frames first, so that the picture does not depend on a layout still pending.
        window->layoutIfNeeded();
        screens.push_back(ui::Renderer(2).renderView(*window));
        if (message.type == OVProgressHUDTypeProgress) {
            // For a progress message seconds holds the fraction, here 0.65, which the ring's
            // stroke must have reached.
            EXPECT_EQ(fresh.instance()->progressRingView()->ringAnimatedLayer()->strokeEnd(), message.seconds)
                << "the first progress a HUD shows is drawn";
        }
        // Clears the shared window for the next picture at once, without waiting for a fade.
        fresh.instance()->removeFromSuperview();
    }
    EXPECT_SNAPSHOT(besideEachOther(screens), "progress_hud_kinds", 8);
}

TEST_F(ProgressHUDTest, TheTapActionLastsUntilADismissalEnds) {
    int taps = 0;
    OVProgressHUD::addActionWithTitle("Tap to Cancel", [&] { ++taps; });
    run(report(kError, "Failed"));
    run(pump());
    EXPECT_TRUE(hud().actionLabel()->isHidden());
    // The error hides the action's text but keeps the action, so the tap still counts.
    hud().hudWasTapped();
    EXPECT_EQ(taps, 1) << "a hidden action text still leaves the tap";
    EXPECT_EQ(hud().hudView()->gestureRecognizers().size(), 1u);
    // The error leaves by itself after 3 s; the next half second completes its fade, and only then
    // is the action dropped.
    run(advance(3));
    run(advance(0.5));
    EXPECT_FALSE(OVProgressHUD::isVisible());
    EXPECT_FALSE(hud().tapAction());
    EXPECT_EQ(hud().actionLabel()->text(), std::nullopt);
    hud().hudWasTapped();
    // The second tap finds no action, so the count stays where it was.
    EXPECT_EQ(taps, 1);
}

TEST_F(ProgressHUDTest, WithoutAKeyWindowNothingIsShown) {
    // Replaces the fixture's application for this test with one that has no windows, so there is
    // no key window to show anything in.
    ui::Application::Scope noWindows;
    run(report(kStatus, "Loading"));
    run(pump());
    EXPECT_FALSE(OVProgressHUD::isVisible());
    run(report(kSuccess, "Done"));
    run(pump());
    EXPECT_FALSE(OVProgressHUD::isVisible());
    EXPECT_EQ(hud().autoDismissTimer(), nullptr) << "no auto-dismissal for a message not shown";
}

} // namespace
