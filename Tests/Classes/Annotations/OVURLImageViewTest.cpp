/*
 * Points an image view at a test server and checks which picture, frame and delegate calls come of
 * it. A fetch passes two stages: the request ends when the data has arrived, and the delegate
 * hears of success once the picture is decoded, so a test can stop between the two with a decoding
 * hold. Callbacks land in a list of strings while the main run loop spins, hence the waits before
 * the expectations. The served pictures differ in size, and the size tells which one a view ended
 * up with.
 */
#include "Classes/Annotations/OVURLImageView.h"

#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Screen.h"
#include "Tests/Classes/Annotations/DecodingHold.h"
#include "Tests/Support/EditorServiceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using annotationtests::DecodingHold;
using graphics::Rect;
using testsupport::Reply;

namespace {

// Flattens each callback into one string, so a single comparison covers the kind, the order, the
// number and the error code of the calls.
class RecordingDelegate : public OVURLImageViewDelegate {
public:
    void URLImageViewDidLoadImage(OVURLImageView&) override { events.push_back("loaded"); }
    void URLImageView(OVURLImageView&, const foundation::ErrorPtr& e) override {
        // A failure without an error object is logged as "failed 0" and so still shows up in the
        // list.
        events.push_back("failed " + std::to_string(e ? e->code() : 0));
    }
    std::vector<std::string> events;
};

// Returns the encoded bytes as a string because a reply takes its body that way. The tests expect
// the decoded picture to report the size passed in here, such as 120 × 80.
std::string pngOf(graphics::Size size, graphics::Color colour) {
    const auto image = graphics::ImageContext::render(
        size,
        [&](graphics::Context& c) {
            c.setFillColor(colour);
            c.fill(Rect{{0, 0}, size});
        },
        false, 1);
    const auto data = image->pngData();
    return data->toString();
}

class OVURLImageViewTest : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override {
        server.reply("GET", "/red.png",
                     Reply{.body = pngOf({120, 80}, graphics::Color::red()), .contentType = "image/png"});
        view->setDelegate(delegate);
        // The frame is neither as large as the picture nor placed at the origin, so a change of
        // size and a lost position both show.
        view->setFrame({10, 20, 50, 50});
    }
    // The path is appended directly to the base URL: callers pass "red.png" for the reply
    // registered under "/red.png".
    net::URL url(const std::string& path) { return *net::URL::fromString(server.baseURL() + path); }
    // The count runs from the last time the list was cleared, so the second event of a test needs
    // 2, not 1. A failed assertion leaves only this helper; the calling test carries on.
    void waitForEvents(std::size_t count) {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delegate->events.size() >= count; }));
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<OVURLImageView> view = std::make_shared<OVURLImageView>();
};

} // namespace

TEST_F(OVURLImageViewTest, AnImageLoadsAndSizesTheViewUnlessAdjustmentIsOff) {
    for (const bool disable : {false, true}) {
        // Each pass needs a view without a picture and with the original frame. The delegate is
        // shared by both passes, which is why its list is cleared below.
        view = std::make_shared<OVURLImageView>();
        view->setDelegate(delegate);
        view->setFrame({10, 20, 50, 50});
        view->setDisableAutoSizeAdjustment(disable);
        delegate->events.clear();
        view->setImageURL(url("red.png"));
        // The request exists as soon as the URL is set, before the run loop has turned.
        EXPECT_TRUE(view->request());
        waitForEvents(1);
        EXPECT_EQ(delegate->events, std::vector<std::string>{"loaded"});
        ASSERT_TRUE(view->image());
        EXPECT_EQ(view->image()->size(), (graphics::Size{120, 80}));
        // Adjustment changes the size alone: 50 × 50 becomes 120 × 80 while the origin stays at
        // (10, 20).
        EXPECT_EQ(view->frame(), disable ? (Rect{10, 20, 50, 50}) : (Rect{10, 20, 120, 80}));
        EXPECT_FALSE(view->request());
    }
    // The request asked for an image.
    EXPECT_EQ(server.requests().back().headers.at("accept"), "image/*");
}

TEST_F(OVURLImageViewTest, TheSameURLTwiceStartsOneRequestAndNoURLClearsEverything) {
    view->setImageURL(url("red.png"));
    // The run loop has not turned since the first call, so the repeated URL meets a view that
    // still has its request.
    view->setImageURL(url("red.png"));
    waitForEvents(1);
    EXPECT_EQ(server.requestCount(), 1u);

    // Clearing takes effect within the call, with no wait, and the request count below shows that
    // it fetches nothing.
    view->setImageURL(std::nullopt);
    EXPECT_FALSE(view->image());
    EXPECT_FALSE(view->request());
    EXPECT_FALSE(view->imageURL());
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(OVURLImageViewTest, FailuresAndDataThatIsNoImageAreReportedAsFailures) {
    // Both replies claim to be image/png, so neither failure can come from the content type: the
    // first is due to the status, the second to the bytes.
    server.reply("GET", "/missing.png", Reply{.status = 404, .body = "gone", .contentType = "image/png"});
    server.reply("GET", "/words.png", Reply{.body = "not an image at all", .contentType = "image/png"});
    view->setImageURL(url("missing.png"));
    waitForEvents(1);
    view->setImageURL(url("words.png"));
    waitForEvents(2);
    // The code is the HTTP status when the server refuses, and 259 when a body arrives but is no
    // picture.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"failed 404", "failed 259"}));
    EXPECT_FALSE(view->image());
    EXPECT_EQ(view->frame(), (Rect{10, 20, 50, 50}));
}

TEST_F(OVURLImageViewTest, ANewURLSilencesTheCancelledFetch) {
    auto gate = std::make_shared<samples::Gate>();
    server.reply(
        "GET", "/slow.png",
        Reply{.body = pngOf({10, 10}, graphics::Color::blue()), .contentType = "image/png", .holdUntil = gate});
    view->setImageURL(url("slow.png"));
    // The slow request must have reached the server before the URL changes, or there would be no
    // running fetch to cancel.
    server.waitForRequests(1);
    const auto slow = view->request();
    bool slowSettled = false;
    // This completion is attached to the request itself, so it tells when the old fetch has ended
    // even though the view stays silent about it.
    slow->addCompletion(
        [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) { slowSettled = true; });
    view->setImageURL(url("red.png"));
    gate->open();
    waitForEvents(1);
    // Without this wait the list could be compared before the old fetch settles, and a late
    // failure would go unnoticed.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return slowSettled; }));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"loaded"}) << "the cancellation is not reported";
    // The slow picture is 10 × 10, so this size can only come from the red one.
    EXPECT_EQ(view->image()->size(), (graphics::Size{120, 80}));
}

TEST_F(OVURLImageViewTest, APictureIsDecodedOffTheMainThreadAndKeptAtTheSizeTheViewShows) {
    server.reply("GET", "/large.png",
                 Reply{.body = pngOf({1000, 600}, graphics::Color::green()), .contentType = "image/png"});
    // With adjustment on, the view would grow to the picture's 1000 × 600 and there would be no
    // small target to decode for.
    view->setDisableAutoSizeAdjustment(true);
    // Filling 50 × 50 with 1000 × 600 is decided by the height: 600 shrinks to 50 and the width to
    // about 83, so the checks below look at the pixel height.
    view->setContentMode(ui::ContentMode::ScaleAspectFill);
    DecodingHold hold;
    view->setImageURL(url("large.png"));
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !view->request(); }));
    EXPECT_FALSE(view->image()) << "the data arrived, and is not decoded on the main thread";
    EXPECT_TRUE(delegate->events.empty());

    hold.release();
    waitForEvents(1);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"loaded"});
    ASSERT_TRUE(view->image());
    // The view shows 50 × 50 points: the picture covers that many pixels
    // of the screen, and not twice as many.
    const double shown = 50 * graphics::Screen::main()->scale();
    // On a screen of scale 2, for example, 50 points are 100 pixels, and the height must lie from
    // 100 up to but not including 200.
    EXPECT_GE(view->image()->pixelHeight(), shown);
    EXPECT_LT(view->image()->pixelHeight(), 2 * shown);
    EXPECT_NEAR(view->image()->size().width, 1000, 1e-9) << "the picture keeps its size in points";
    EXPECT_EQ(view->frame(), (Rect{10, 20, 50, 50}));
}

TEST_F(OVURLImageViewTest, APictureForAViewThatMovedOnOrWentAwayIsDropped) {
    server.reply("GET", "/blue.png",
                 Reply{.body = pngOf({10, 10}, graphics::Color::blue()), .contentType = "image/png"});
    // This delegate outlives its view, so a callback made after the view is gone would still be
    // recorded.
    auto goneDelegate = std::make_shared<RecordingDelegate>();
    auto gone = std::make_shared<OVURLImageView>();
    gone->setDelegate(goneDelegate);
    DecodingHold hold;
    view->setImageURL(url("red.png"));
    gone->setImageURL(url("red.png"));
    // Both requests must have ended here, so that what remains of each load is the held decoding.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !view->request() && !gone->request(); }));
    // Both pictures wait for the decoder; one view moves on, the other goes.
    view->setImageURL(url("blue.png"));
    gone.reset();
    hold.release();

    // One decoder works through the pictures in turn: the red ones reach
    // the main thread before the blue one.
    waitForEvents(1);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"loaded"});
    ASSERT_TRUE(view->image());
    // A red picture that was not dropped would have come first and measured 120 × 80.
    EXPECT_EQ(view->image()->size(), (graphics::Size{10, 10}));
    EXPECT_TRUE(goneDelegate->events.empty());
}
