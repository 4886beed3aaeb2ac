#include "Classes/MapScreen/Details/OVDMapTagViewController.h"

#include "Classes/MapScreen/Details/OVDBottomSheetDetailsDataSource.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"

#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Classes/Annotations/DecodingHold.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Gate;
using testsupport::Reply;
using namespace std::chrono_literals;

constexpr const char* kPicturePath = "/api/tags/picture.png";
const foundation::Date kNow(1'750'000'000.0);

// A 180 × 120 point picture of a trolley on a pale floor, as PNG bytes.
std::string picturePNG() {
    graphics::Context context({180, 120}, 2, true);
    context.setFillColor(graphics::Color::rgba(0.93, 0.95, 0.97, 1));
    context.fill(graphics::Rect{0, 0, 180, 120});
    context.setFillColor(graphics::Color::rgba(0.18, 0.48, 0.74, 1));
    context.fill(graphics::Path::withRoundedRect({40, 30, 100, 50}, 8, 8));
    context.setFillColor(graphics::Color::rgba(0.2, 0.22, 0.25, 1));
    context.fillEllipse({52, 78, 18, 18});
    context.fillEllipse({110, 78, 18, 18});
    const auto data = context.makeImage()->pngData();
    return std::string(data->bytes(), data->bytes() + data->length());
}

// An 8192 × 8192 picture of stripes (256 MiB of pixels) in about 260 KB of
// PNG: every row is the same, made from one row of pixels.
const std::string& hugePNG() {
    static const std::string png = [] {
        constexpr int side = 8192;
        std::vector<std::uint32_t> row(side);
        for (int x = 0; x < side; ++x) row[std::size_t(x)] = (x / 256) % 2 ? 0xFF2E7ABD : 0xFFEEF2F7;
        const auto bytes = graphics::ImageCodec::encodePNG(row.data(), side, side, 0, true);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }();
    return png;
}

Reply pictureReply(std::string body) { return Reply{.body = std::move(body), .contentType = "image/png"}; }

struct DirectionsRecorder : OVDMapTagDelegate {
    void directionsStartedForTag(const OVTagPtr& tag) override { tags.push_back(tag); }
    std::vector<OVTagPtr> tags;
};

// The texts of a row's labels, in subview order.
std::vector<std::string> textsOf(const ui::ViewPtr& row) {
    std::vector<std::string> texts;
    for (const auto& subview : row->subviews())
        if (const auto label = std::dynamic_pointer_cast<ui::Label>(subview))
            texts.push_back(label->text().value_or(""));
    return texts;
}

// A phone-sized host screen (375 × 800) on the manual clock, talking to the
// loopback editor service, with a second loopback server standing for
// another host; the sheet is put up as a non-expandable bottom sheet, as
// the map screen puts up a details sheet.
class TagSheet : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    TagSheet() {
        testsupport::useKitResources();
        mainScreen->setBounds({0, 0, 375, 800});
        window->setWindowTraitCollection({ui::UserInterfaceSizeClass::Compact, ui::UserInterfaceSizeClass::Regular, 1});
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        host->view()->setBackgroundColor(graphics::Color::rgba(0.85, 0.88, 0.9, 1));
    }
    ~TagSheet() override { settle(); }

    OVTagPtr makeTag(std::optional<std::string> imageURL) {
        auto tag = std::make_shared<OVTag>();
        tag->setMac("aa:bb:cc:dd:ee:01");
        tag->setName("Infusion pump 12");
        tag->setLabels(std::vector<std::optional<std::string>>{"Cardiology", "Floor 2"});
        auto location = std::make_shared<OVLocation>();
        location->setTimestamp(foundation::Date(kNow.timeIntervalSince1970() - 180));
        tag->setLocation(location);
        tag->setExternalID("ASSET-0042");
        if (imageURL) tag->setImageURL(net::URL::fromString(*imageURL));
        return tag;
    }
    // A tag with nothing but a name and, when given, a picture: it sends
    // no content notice of its own, so only its picture can open the sheet.
    OVTagPtr bareTag(std::optional<std::string> imageURL) {
        auto tag = std::make_shared<OVTag>();
        tag->setName("Wheelchair 3");
        if (imageURL) tag->setImageURL(net::URL::fromString(*imageURL));
        return tag;
    }
    std::string editorPicture() const { return server.baseURL() + std::string(kPicturePath).substr(1); }

    OVDMapTagViewControllerPtr show(const OVTagPtr& tag, bool floatOnTablet = false) {
        auto controller = std::make_shared<OVDMapTagViewController>(tag);
        controller->setDelegate(recorder);
        sheet = OVDBottomSheetViewController::addSheetController(controller, host, host->view(), false, floatOnTablet);
        settle();
        return controller;
    }
    // Until the downloads under way have ended, then lays out. An endless
    // body takes a few seconds on a loaded machine to reach the size limit.
    void waitForDownloads() {
        EXPECT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); }, 30s))
            << "the picture download did not end";
        EXPECT_TRUE(annotationtests::waitForDecodedPictures()) << "the downloaded picture was not decoded";
        settle();
    }
    void settle() {
        foundation::RunLoop::main().runPendingTasks();
        clock->advance(1);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    void tap(const ui::ViewPtr& view) {
        touches.tap(view->convertPointToView(view->bounds().center(), nullptr));
        settle();
    }
    // Credentials that go to every host of the service domain, here the
    // loopback address, with identifying headers beside the token.
    void useCredentials() {
        requestManager()->addMiddleware(OVTokenAuthMiddleware::bearerTokenAuthMiddlewareWithToken(
            std::string("s3cret"), OVAuthenticationMiddleware::Headers{{"User-Email", "ann@example.com"}},
            std::nullopt));
    }
    static bool carriesCredentials(const testsupport::RecordedRequest& request) {
        return request.headers.contains("Authorization") || request.headers.contains("User-Email");
    }
    void expectNoPicture(const OVDMapTagViewControllerPtr& controller) {
        EXPECT_TRUE(controller->tagImageContainerView()->isHidden());
        EXPECT_EQ(controller->imageViewContainerHeightConstraint()->constant(), 0);
        EXPECT_EQ(controller->tagImageView()->image(), nullptr);
        EXPECT_EQ(controller->labelFormView()->frame().minY(), 0) << "no gap above the labels";
        EXPECT_FALSE(sheet->expandable()) << "the container heard of no content";
        EXPECT_EQ(sheet->currentState(), 1);
    }

    graphics::Screen::Scope mainScreen;
    OVDomainConfig::DomainName::Scope domain{std::make_shared<OVDomainConfig::DomainName>("127.0.0.1")};
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock{1000.0, kNow};
    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    ui::Layer::EngineScope installed{engine};
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 800});
    ui::ViewControllerPtr host = std::make_shared<ui::ViewController>();
    std::shared_ptr<DirectionsRecorder> recorder = std::make_shared<DirectionsRecorder>();
    std::shared_ptr<OVDBottomSheetViewController> sheet;
    ui::TouchSynthesis touches{window};
    testsupport::TestHTTPServer otherHost;
};

TEST_F(TagSheet, ShowsTheTagAndOpensThePictureFrameWhenThePictureArrives) {
    server.reply("GET", kPicturePath, pictureReply(picturePNG()));
    const auto controller = show(makeTag(editorPicture()));
    waitForDownloads();

    EXPECT_EQ(server.requests().at(0).headers.at("Accept"), "image/*");
    EXPECT_FALSE(controller->tagImageContainerView()->isHidden());
    EXPECT_EQ(controller->imageViewContainerHeightConstraint()->constant(), 120);
    EXPECT_EQ(controller->tagImageContainerView()->frame().height(), 120);
    ASSERT_NE(controller->tagImageView()->image(), nullptr);
    EXPECT_EQ(controller->tagImageView()->image()->pixelWidth(), 360);
    EXPECT_TRUE(sheet->expandable());
    EXPECT_EQ(sheet->currentState(), 2);

    EXPECT_EQ(controller->tagNameLabel()->text(), std::optional<std::string>("Infusion pump 12"));
    EXPECT_EQ(controller->tagNameLabel()->superview(), controller->topContentView());
    EXPECT_EQ(textsOf(controller->labelFormView()), std::vector<std::string>{"LABEL"});
    EXPECT_EQ(textsOf(controller->lastHeardFormView()), (std::vector<std::string>{"LAST HEARD", "3m"}));
    EXPECT_EQ(textsOf(controller->externalIDFormView()), (std::vector<std::string>{"EXTERNAL ID", "ASSET-0042"}));
    EXPECT_EQ(controller->labelFormView()->frame().minY(), 120 + 18);

    sheet->showAtState(4, false, nullptr);
    settle();
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "tag-sheet", 8);
}

// Two sheets of one tag share one download while it is under way; a later
// sheet takes the picture from the cache.
TEST_F(TagSheet, SheetsOfOneTagShareTheDownloadAndTheCache) {
    auto gate = std::make_shared<Gate>();
    Reply reply = pictureReply(picturePNG());
    reply.headers["Cache-Control"] = "max-age=600";
    reply.holdUntil = gate;
    server.reply("GET", kPicturePath, reply);
    const auto tag = makeTag(editorPicture());
    const auto first = show(tag);
    const auto second = std::make_shared<OVDMapTagViewController>(tag);
    second->view();
    server.waitForRequests(1);
    gate->open();
    waitForDownloads();
    const auto third = std::make_shared<OVDMapTagViewController>(tag);
    third->view();
    waitForDownloads();

    EXPECT_EQ(server.requestCount(), 1u);
    for (const auto& controller : {first, second, third}) EXPECT_NE(controller->tagImageView()->image(), nullptr);
}

// The picture URL comes from the server: the editor's credentials go only
// to the editor service's own scheme, host and port, and never follow a
// redirect away from there. Both details sheets that show a picture from
// the server, the tag's and the placemark's, are held to it.
TEST_F(TagSheet, EachSheetsPictureCarriesCredentialsOnlyToTheEditorService) {
    useCredentials();
    server.reply("GET", kPicturePath, pictureReply(picturePNG()));
    server.reply("GET", "/api/tags/moved.png", Reply{.redirectTo = otherHost.baseURL() + "api/tags/picture.png"});
    otherHost.reply("GET", kPicturePath, pictureReply(picturePNG()));
    // Each opens its sheet on a picture at a URL and answers whether the
    // picture came.
    struct Sheet {
        std::string name;
        std::function<bool(const std::string& url)> showsPictureFrom;
    };
    const std::vector<Sheet> sheets{
        {"the tag sheet",
         [&](const std::string& url) {
             const auto controller = show(bareTag(url));
             waitForDownloads();
             const bool shown = controller->tagImageView()->image() != nullptr;
             OVDBottomSheetViewController::removeSheetController(sheet);
             return shown;
         }},
        {"the placemark sheet",
         [&](const std::string& url) {
             const auto placemark = std::make_shared<OVPlacemark>();
             placemark->setName("Kitchen");
             placemark->setImageURL(net::URL::fromString(url));
             const auto controller = std::make_shared<OVDMapPlacemarkViewController>(placemark);
             const auto rows = std::make_shared<OVDBottomSheetDetailsDataSource>();
             controller->setAnnotationTableDataSource(rows);
             controller->loadViewIfNeeded();
             waitForDownloads();
             return rows->heroImage() != nullptr;
         }},
    };
    struct Case {
        std::string name, url;
        std::size_t editorRequests, otherRequests;
    };
    const std::vector<Case> cases{
        {"on the editor service", editorPicture(), 1, 0},
        {"on another host", otherHost.baseURL() + "api/tags/picture.png", 0, 1},
        {"redirected to another host", server.baseURL() + "api/tags/moved.png", 1, 1},
    };
    for (const auto& s : sheets) {
        for (const auto& c : cases) {
            SCOPED_TRACE(s.name + ", " + c.name);
            const std::size_t editorBefore = server.requestCount();
            const std::size_t otherBefore = otherHost.requestCount();
            EXPECT_TRUE(s.showsPictureFrom(c.url));
            const auto editor = server.requests();
            const auto other = otherHost.requests();
            ASSERT_EQ(editor.size() - editorBefore, c.editorRequests);
            ASSERT_EQ(other.size() - otherBefore, c.otherRequests);
            for (std::size_t i = editorBefore; i < editor.size(); ++i) {
                EXPECT_EQ(editor[i].headers.at("Authorization"), "Bearer s3cret");
                EXPECT_EQ(editor[i].headers.at("User-Email"), "ann@example.com");
            }
            for (std::size_t i = otherBefore; i < other.size(); ++i) EXPECT_FALSE(carriesCredentials(other[i]));
            requestManager()->session()->configuration().urlCache->removeAllCachedResponses();
        }
    }
}

// A huge picture from the server is decoded off the main thread, which
// goes on turning meanwhile, and no larger than the sheet shows it: the
// tag's 120-point frame, the placemark's hero row, neither wider than the
// screen.
TEST_F(TagSheet, EachSheetDecodesAHugePictureOffTheMainThreadToTheSizeItShows) {
    ASSERT_GT(hugePNG().size(), 0u);
    server.reply("GET", kPicturePath, pictureReply(hugePNG()));
    struct Sheet {
        std::string name;
        std::function<std::function<graphics::ImagePtr()>()> open;
    };
    const std::vector<Sheet> sheets{
        {"the tag sheet",
         [&] {
             const auto controller = show(bareTag(editorPicture()));
             return std::function<graphics::ImagePtr()>([controller] { return controller->tagImageView()->image(); });
         }},
        {"the placemark sheet",
         [&] {
             const auto placemark = std::make_shared<OVPlacemark>();
             placemark->setName("Kitchen");
             placemark->setImageURL(net::URL::fromString(editorPicture()));
             const auto controller = std::make_shared<OVDMapPlacemarkViewController>(placemark);
             const auto rows = std::make_shared<OVDBottomSheetDetailsDataSource>();
             controller->setAnnotationTableDataSource(rows);
             controller->loadViewIfNeeded();
             return std::function<graphics::ImagePtr()>([controller, rows] { return rows->heroImage(); });
         }},
    };
    const double scale = graphics::Screen::main()->scale();
    const double widestShown = graphics::Screen::main()->bounds().width() * scale;
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        annotationtests::DecodingHold hold;
        const auto picture = s.open();
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); }, 60s))
            << "the picture download did not end";
        settle();
        EXPECT_TRUE(picture() == nullptr) << "the picture is not decoded on the main thread";

        hold.release();
        ASSERT_TRUE(annotationtests::waitForDecodedPictures()) << "the picture was not decoded";
        settle();
        const auto image = picture();
        ASSERT_NE(image, nullptr) << "the picture shows";
        EXPECT_LT(std::max(image->pixelWidth(), image->pixelHeight()), 2 * widestShown)
            << "decoded to " << image->pixelWidth() << " x " << image->pixelHeight();
        EXPECT_NEAR(image->size().width, 8192, 1e-6) << "the picture keeps its size in points";
        if (sheet) OVDBottomSheetViewController::removeSheetController(sheet);
        requestManager()->session()->configuration().urlCache->removeAllCachedResponses();
    }
}

// Whatever the download does, the sheet goes on without a picture: the
// frame stays closed, the labels follow the button with no gap, and the
// container is not told of content.
TEST_F(TagSheet, APictureThatFailsLeavesNoGap) {
    const std::string png = picturePNG();
    // The manager sends a GET that fails with a server error or a time-out
    // again, 2, 4 and 6 seconds after each failure: those cases see four
    // attempts, each of them driven here to its end.
    struct Case {
        std::string name;
        Reply reply;
        double clockAdvance = 0;
        bool warns = false;
        std::size_t attempts = 1;
    };
    const auto raw = [](std::string head, std::string body, bool endless) {
        return [head, body, endless](const std::function<bool(std::string_view)>& send) {
            if (!send(head) || !send(body)) return;
            const std::string chunk(64 * 1024, 'x');
            while (endless && send(chunk)) {}
        };
    };
    auto slow = std::make_shared<Gate>();
    const std::vector<Case> cases{
        {"a failure status", Reply{.status = 500, .body = "{}"}, 0, false, 4},
        {"no such picture", Reply{.status = 404, .body = "missing", .contentType = "image/png"}},
        {"bytes that are no image", pictureReply("<html>not a picture</html>"), 0, true},
        {"a picture cut short in its body", pictureReply(png.substr(0, png.size() / 2)), 0, true},
        {"a connection closed early",
         Reply{.raw = raw("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 50000\r\n\r\n",
                          png.substr(0, 100), false)}},
        {"an endless body",
         Reply{.raw = raw("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n", png, true)}},
        // Timed out at 15 s without a byte and resent 2 s later, as often
        // as the three retries allow: a picture is not held to an API call's 30 s.
        // The clock moves a second at a time.
        {"a server that never answers", Reply{.holdUntil = slow}, 1, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        server.reply("GET", kPicturePath, c.reply);
        const std::size_t requestsBefore = server.requestCount();
        const auto controller = show(bareTag(editorPicture()));
        if (c.clockAdvance > 0) {
            server.waitForRequests(requestsBefore + 1);
            EXPECT_TRUE(requestManager()->isPerformingOperations()) << "the picture is still on its way";
            EXPECT_EQ(controller->labelFormView()->frame().minY(), 0);
            // The server never answers, so the clock may run past time-outs
            // and resend waits as often as it takes until the last attempt
            // has timed out.
            int polls = 0;
            ASSERT_TRUE(foundation::RunLoop::main().runUntil(
                [&] {
                    if (server.requestCount() >= requestsBefore + c.attempts &&
                        !requestManager()->isPerformingOperations())
                        return true;
                    if (polls++ % 50 == 0) clock->advance(c.clockAdvance);
                    return false;
                },
                60s))
                << "the attempts did not end";
        }
        for (std::size_t attempt = 1; attempt <= c.attempts; ++attempt) {
            // A resend waits on the clock: it moves only while nothing is on
            // its way, so a slow answer is never timed out.
            ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] {
                if (server.requestCount() >= requestsBefore + attempt) return true;
                if (!requestManager()->isPerformingOperations()) clock->advance(1);
                return false;
            })) << "attempt "
                << attempt << " was not sent";
            waitForDownloads();
        }
        clock->advance(60);
        settle();
        EXPECT_FALSE(requestManager()->isPerformingOperations()) << "no attempt after the last";
        EXPECT_EQ(server.requestCount(), requestsBefore + c.attempts);
        expectNoPicture(controller);
        EXPECT_EQ(log.countContaining("is not an image"), c.warns ? 1u : 0u);
        OVDBottomSheetViewController::removeSheetController(sheet);
    }
}

TEST_F(TagSheet, ADownloadDoesNotKeepAClosedSheet) {
    auto gate = std::make_shared<Gate>();
    Reply reply = pictureReply(picturePNG());
    reply.holdUntil = gate;
    server.reply("GET", kPicturePath, reply);
    std::weak_ptr<OVDMapTagViewController> closed = show(bareTag(editorPicture()));
    server.waitForRequests(1);
    OVDBottomSheetViewController::removeSheetController(sheet);
    sheet.reset();
    settle();
    EXPECT_TRUE(closed.expired());
    gate->open();
    waitForDownloads();
}

TEST_F(TagSheet, DirectionsDimTheSheetUntilItDisappears) {
    const auto tag = makeTag(std::nullopt);
    const auto controller = show(tag);
    tap(controller->directionsButton());

    ASSERT_EQ(recorder->tags.size(), 1u);
    EXPECT_EQ(recorder->tags[0], tag);
    EXPECT_TRUE(controller->isLoading());
    const double dimmed = 0.1f;
    EXPECT_EQ(controller->tagNameLabel()->alpha(), dimmed);
    EXPECT_EQ(controller->directionsButton()->alpha(), dimmed);
    EXPECT_EQ(controller->tagImageContainerView()->alpha(), dimmed);

    OVDBottomSheetViewController::removeSheetController(sheet);
    settle();
    EXPECT_FALSE(controller->isLoading());
    EXPECT_EQ(controller->tagNameLabel()->alpha(), 1);
    EXPECT_EQ(controller->directionsButton()->alpha(), 1);
}

TEST_F(TagSheet, TheDirectionsButtonShowsWhileThereIsADelegate) {
    const auto controller = std::make_shared<OVDMapTagViewController>(makeTag(std::nullopt));
    EXPECT_EQ(controller->directionsButton(), nullptr) << "no views before the view loads";
    controller->setDelegate({});
    controller->view();
    EXPECT_FALSE(controller->directionsButton()->isHidden()) << "set before loading: stays visible";
    controller->directions();
    EXPECT_FALSE(controller->isLoading()) << "without a delegate the button does nothing";

    controller->setDelegate({});
    EXPECT_TRUE(controller->directionsButton()->isHidden());
    controller->setDelegate(recorder);
    EXPECT_FALSE(controller->directionsButton()->isHidden());
}

// The sheet tells its container on appearing that there is content when
// the tag has a last-heard time or an external ID; a tag with neither, and
// without labels, still shows every row's header.
TEST_F(TagSheet, AppearingWithContentOpensTheSheet) {
    struct Case {
        bool heard, externalID, opens;
    };
    for (const auto& c : std::vector<Case>{{true, false, true}, {false, true, true}, {false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.heard) + std::to_string(c.externalID));
        const auto tag = bareTag(std::nullopt);
        if (c.heard) {
            tag->setLocation(std::make_shared<OVLocation>());
            tag->location()->setTimestamp(foundation::Date(kNow.timeIntervalSince1970() - 7200));
        }
        if (c.externalID) tag->setExternalID("E-1");
        const auto controller = show(tag);
        EXPECT_EQ(sheet->expandable(), c.opens);
        EXPECT_EQ(textsOf(controller->lastHeardFormView()),
                  (std::vector<std::string>{"LAST HEARD", c.heard ? "2h" : ""}));
        EXPECT_EQ(textsOf(controller->labelFormView()), std::vector<std::string>{"LABEL"});
        EXPECT_EQ(controller->labelFormView()->frame().height(), 50);
        OVDBottomSheetViewController::removeSheetController(sheet);
    }
}

TEST_F(TagSheet, AFloatingSheetPrefersTheMiddleState) {
    const auto compact = show(makeTag(std::nullopt), true);
    EXPECT_EQ(compact->preferredInitialSelectionState(), 2);
    EXPECT_EQ(compact->peekHeightOffset(), 45);
    OVDBottomSheetViewController::removeSheetController(sheet);

    window->setWindowTraitCollection({ui::UserInterfaceSizeClass::Regular, ui::UserInterfaceSizeClass::Regular, 1});
    const auto floating = show(makeTag(std::nullopt), true);
    ASSERT_TRUE(sheet->isFloatingSheet());
    EXPECT_EQ(floating->preferredInitialSelectionState(), 3);
    EXPECT_EQ(floating->peekHeightOffset(), 90);
}

TEST_F(TagSheet, TheDetailsScrollClearOfAVisibleTabBar) {
    const auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({host}, false);
    window->setRootViewController(tabs);
    const auto controller = show(makeTag(std::nullopt));
    const double barHeight = tabs->tabBar()->frame().height();
    ASSERT_GT(barHeight, 0);

    controller->scrollStateDidChangeToEnabled(true);
    EXPECT_EQ(controller->scrollView()->contentSize(), controller->stackView()->frame().size);
    EXPECT_EQ(controller->scrollView()->contentInset(), (graphics::EdgeInsets{0, 0, barHeight, 0}));
    EXPECT_TRUE(controller->scrollView()->isScrollEnabled());
    controller->scrollStateDidChangeToEnabled(false);
    EXPECT_FALSE(controller->scrollView()->isScrollEnabled());
}

} // namespace
