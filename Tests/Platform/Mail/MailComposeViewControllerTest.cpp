// The mail composer presented by a host screen: it can send only with a
// mail service installed, Send hands the service the message and reports
// how it went, Cancel reports a cancellation, and it looks like a mail form.

#include "Platform/Mail/MailComposeViewController.h"
#include "Platform/Mail/MailError.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/RecordingMailService.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What one delegate call reported, kept so that a test can check it after the composer has been
// dismissed.
struct Outcome {
    mail::MailComposeResult result;
    foundation::ErrorPtr error;
};

// Plays the host app's delegate: it logs the outcomes in the order they come and then dismisses
// the composer, since closing it is left to the delegate. That dismissal is what lets one test
// present several composers in turn from the same host.
struct FinishRecorder : mail::MailComposeViewControllerDelegate {
    void mailComposeControllerDidFinishWithResult(mail::MailComposeViewController& controller,
                                                  mail::MailComposeResult result,
                                                  const foundation::ErrorPtr& error) override {
        outcomes.push_back({result, error});
        // Without animation the host is free for the next presentation at once, with no need to
        // advance the clock in between.
        controller.dismissViewControllerAnimated(false, nullptr);
    }
    std::vector<Outcome> outcomes;
};

class MailComposer : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The host leaves the window before the base fixture undoes its own set-up, the reverse of
        // the order in SetUp.
        window->setRootViewController(nullptr);
        AnimationTestFixture::TearDown();
    }

    // Presents a filled-in plain-text composer and returns it ready for taps. The result is
    // shared, so a caller that passes `*present()` straight to tapBarButton keeps the composer
    // alive until that statement ends.
    std::shared_ptr<mail::MailComposeViewController> present() {
        auto composer = mail::MailComposeViewController::create();
        composer->setMailComposeDelegate(recorder);
        composer->setSubject("Orvane Demo Debug Logs");
        composer->setMessageBody("2026-12-12 17:29:03 +0000 OVDefaultLoggerDomain Map loaded\n"
                                 "2026-12-12 17:29:01 +0000 OVCampaignLoggerDomain Entered region 7/1\n",
                                 false);
        host->presentViewController(composer, true, nullptr);
        // The presentation is animated, so the clock is moved on by its whole duration; the layout
        // pass after it gives the bar buttons the final frames that a tap is aimed at.
        advance(ui::ViewController::TransitionDuration);
        window->layoutIfNeeded();
        return composer;
    }
    // A real tap on the left (0) or right (1) button of the composer's bar.
    void tapBarButton(mail::MailComposeViewController& composer, int side) {
        const auto& bar = composer.navigationBar();
        const auto& views = side == 0 ? bar->leftItemViews() : bar->rightItemViews();
        // A failed ASSERT returns from this helper only, so the calling test goes on and fails at
        // its own later checks as well.
        ASSERT_EQ(views.size(), 1u);
        // Touches are made on the window, so the button's centre is converted out of the button's
        // own coordinates first.
        touches.tap(views[0]->convertPointToView(views[0]->bounds().center(), nullptr));
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 520});
    std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
    // Built from `window`, so it has to stay declared after it.
    ui::TouchSynthesis touches{window};
    std::shared_ptr<FinishRecorder> recorder = std::make_shared<FinishRecorder>();
};

TEST_F(MailComposer, SendsOnlyThroughAnInstalledService) {
    // This has to come before the scope below, which installs the service for the rest of the
    // test.
    EXPECT_FALSE(mail::MailComposeViewController::canSendMail());
    const auto service = std::make_shared<testsupport::RecordingMailService>();
    mail::MailService::Slot::Scope installed(service);
    EXPECT_TRUE(mail::MailComposeViewController::canSendMail());

    const auto composer = present();
    EXPECT_TRUE(service->sent.empty()) << "nothing is sent before Send";
    tapBarButton(*composer, 1);
    ASSERT_EQ(service->sent.size(), 1u);
    // The message is compared whole with the composer's own, which can still be asked for because
    // `composer` outlives the dismissal.
    EXPECT_EQ(service->sent[0], composer->message());
    EXPECT_EQ(service->sent[0].subject, "Orvane Demo Debug Logs");
    EXPECT_FALSE(service->sent[0].isHTML);
    EXPECT_TRUE(service->sent[0].toRecipients.empty());
    ASSERT_EQ(recorder->outcomes.size(), 1u);
    EXPECT_EQ(recorder->outcomes[0].result, mail::MailComposeResult::Sent);
    EXPECT_EQ(recorder->outcomes[0].error, nullptr);
    EXPECT_EQ(host->presentedViewController(), nullptr) << "the delegate dismissed it";
}

// Send reports Failed with the service's error, or with a send-failed
// error when no service is installed; Cancel sends nothing.
TEST_F(MailComposer, FailuresAndCancellation) {
    const auto service = std::make_shared<testsupport::RecordingMailService>();
    // With `failure` set the service still records the message it is handed but answers with this
    // error.
    service->failure = foundation::Error::withDescription("SMTP", 550, "Mailbox unavailable");
    {
        // Two composers run with the service installed, Send on the first and Cancel on the
        // second. The third Send comes after the scope has closed, so it finds no service.
        mail::MailService::Slot::Scope installed(service);
        tapBarButton(*present(), 1);
        tapBarButton(*present(), 0);
    }
    tapBarButton(*present(), 1);

    // The one entry is the first, failed Send; neither Cancel nor the Send without a service adds
    // to it.
    EXPECT_EQ(service->sent.size(), 1u) << "Cancel sends nothing";
    ASSERT_EQ(recorder->outcomes.size(), 3u);
    EXPECT_EQ(recorder->outcomes[0].result, mail::MailComposeResult::Failed);
    EXPECT_EQ(recorder->outcomes[0].error, service->failure);
    EXPECT_EQ(recorder->outcomes[1].result, mail::MailComposeResult::Cancelled);
    EXPECT_EQ(recorder->outcomes[1].error, nullptr);
    EXPECT_EQ(recorder->outcomes[2].result, mail::MailComposeResult::Failed);
    ASSERT_NE(recorder->outcomes[2].error, nullptr);
    // With no service there is no error to pass on, so the composer supplies one from the mail
    // domain.
    EXPECT_EQ(recorder->outcomes[2].error->domain(), mail::ErrorDomain);
    EXPECT_EQ(recorder->outcomes[2].error->code(), mail::ErrorSendFailed);
}

// Cancel and Send in the bar, the subject as the title, the To and Subject
// rows and the body below.
TEST_F(MailComposer, LooksLikeAMailForm) {
    // Set before presenting, so that the form is laid out below the inset from the start.
    window->setDeviceSafeAreaInsets({20, 0, 0, 0});
    const auto composer = present();
    EXPECT_EQ(composer->topViewController()->navigationItem()->title(), "Orvane Demo Debug Logs");
    const ui::Renderer renderer(2);
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "mail-composer", 8);
}

} // namespace
