/*
 * Runs friend sharing end to end: sessions, invites, location posts, friends lists and map markers
 * work against a sample service whose state and requests the tests read back. Most tests start
 * with signUpBoth() and use the ada and grace sessions from there, moving time with advance() and
 * letting callbacks arrive with waitFor() or settle(). Results come through completion callbacks
 * or through adaHears and graceHears, which collect lists and errors. Checks then set the client's
 * view against the service's: position counts, request counts and the credentials held. Some tests
 * swap the shared request manager or the service's replies part way, so the order of steps inside
 * a test matters.
 */
#include "SharingServiceFixture.h"

#include "Classes/Analytics/Base/OVDAnalyticsLocationSharingEvent.h"
#include "Classes/Core/REST/OVBasicAuthMiddleware.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Classes/Live/OVFriendAnnotationView.h"
#include "Classes/Live/OVInvite.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LoopbackProxy.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <cmath>
#include <set>

namespace livetests {
namespace {

using foundation::ErrorPtr;

// The values events->count() is asked for. If the recorded events are ever renumbered, these have
// to follow, or the invite checks look at the wrong events.
constexpr std::int64_t InviteCreated = 1, InviteAccepted = 2, InviteRevoked = 3;

using SharingService = SharingServiceFixture;

// Two people befriend each other through an invite and one shares her walk
// through the sample floor; the other sees her move on the map.
TEST_F(SharingService, TwoUsersInviteEachOtherAndShareAWalk) {
    signUpBoth();
    const auto invite = createInvite(*ada);
    ASSERT_TRUE(invite && invite->shareURL());
    EXPECT_EQ(invite->friendKey()->identifier(), ada->key()->identifier());

    // Grace's application learns the invite's application before accepting.
    const auto inviteApp = OVInviteURLGetAppKey(*invite->shareURL());
    ASSERT_TRUE(inviteApp);
    EXPECT_EQ(inviteApp->identifier(), service.appIdentifier());
    const auto [inviter, acceptError] = acceptByURL(*invite->shareURL(), *grace);
    ASSERT_EQ(acceptError, nullptr);
    EXPECT_EQ(inviter->name(), "Ada Lovelace");
    // Revoking after acceptance takes back the invite but not the friendship: Ada's list below
    // still holds Grace.
    EXPECT_EQ(revoke(*invite, *ada), nullptr);
    EXPECT_EQ(events->count(InviteCreated), 1u);
    EXPECT_EQ(events->count(InviteAccepted), 1u);
    EXPECT_EQ(events->count(InviteRevoked), 1u);

    // Both listen; Ada walks and shares her position every 5 s.
    const samples::SimulatedWalk walk = samples::WalkSimulator(floor).simulate(floor.route());
    // Listening comes before posting because a session posts nothing until it knows of a friend.
    // The first poll, let through by settle(), is what makes hasFriends() true here.
    ada->startListeningForUpdates();
    grace->startListeningForUpdates();
    settle();
    ASSERT_FALSE(adaHears->lists.empty());
    ASSERT_EQ(adaHears->lists.back().size(), 1u);
    EXPECT_EQ(adaHears->lists.back()[0]->name(), "Grace Hopper");
    EXPECT_TRUE(ada->hasFriends());

    walkTo(walk.path.front().point);
    ada->startPostingLocationUpdates();
    settle();
    // Index of the last path point whose timestamp is not after t. With points at start + 0, 2, 4
    // and 6 s, t = start + 5 stops at the one at 4 s. It never goes back, since t only grows, and
    // the size check keeps Ada at the final point if the path ends early.
    std::size_t step = 0;
    for (double t = walk.start; t <= walk.start + 60; t += OVSharingSession::PostInterval) {
        while (step + 1 < walk.path.size() && walk.path[step + 1].timestamp <= t) ++step;
        walkTo(walk.path[step].point);
        advance(OVSharingSession::PostInterval);
    }
    // About 13 rounds fit into 60 s at 5 s each, both ends included. The bound is lower because a
    // tick without enough movement posts nothing.
    const std::size_t posts = service.sharing().positionUpdateCount(ada->key()->identifier());
    EXPECT_GE(posts, 8u) << "most 5-second ticks of a walk move more than 5 m";

    // Ada stands still: her last place reaches the service, and Grace's next
    // friends list shows her there.
    advance(OVSharingSession::PostInterval);
    // A whole poll interval makes sure that Grace polls again after Ada's last post; without it
    // her newest list could be older than the position read from the service next.
    advance(grace->pollInterval());
    const auto shared = service.sharing().positionOf(ada->key()->identifier());
    ASSERT_TRUE(shared.is_object());
    ASSERT_FALSE(graceHears->lists.empty());
    ASSERT_EQ(graceHears->lists.back().size(), 1u);
    const OVFriendPtr seen = graceHears->lists.back()[0];
    EXPECT_EQ(seen->name(), "Ada Lovelace");
    ASSERT_TRUE(seen->mapKey());
    EXPECT_EQ(seen->mapKey()->identifier(), service.mapIdentifier());
    // Compared with what the service stored rather than with the walk, so the check does not
    // depend on which path point was posted last.
    EXPECT_NEAR(seen->point().x, shared["x"].get<double>(), 0.01);
    EXPECT_NEAR(seen->point().y, shared["y"].get<double>(), 0.01);
    EXPECT_TRUE(seen->sharing());
    EXPECT_TRUE(seen->locationAvailable());
    EXPECT_EQ(seen->subtitle(), "Now");

    // Ada puts up a picture; Grace's map shows her with it, beside a friend
    // without one.
    graphics::Context painter({120, 80}, 1, true);
    painter.setFillColor(graphics::Color::rgba(0.15, 0.55, 0.35, 1));
    painter.fill(graphics::Rect{0, 0, 120, 80});
    painter.setFillColor(graphics::Color::rgba(0.98, 0.85, 0.3, 1));
    // The circle sits in the middle of the 120 by 80 picture: 35 + 25 = 60 and 15 + 25 = 40.
    painter.fillEllipse({35, 15, 50, 50});
    std::optional<net::URL> pictureURL;
    bool uploaded = false;
    // The upload needs only a friend object with Ada's key; name and location stay unset.
    auto adaHerself = std::make_shared<OVFriend>();
    adaHerself->setKey(ada->key());
    adaHerself->uploadImage(*painter.makeImage(), *ada, [&](const std::optional<net::URL>& url, const ErrorPtr& error) {
        EXPECT_EQ(error, nullptr);
        pictureURL = url;
        uploaded = true;
    });
    // The callback writes to locals by reference, so the test has to wait here until it has run.
    waitFor([&] { return uploaded; });
    ASSERT_TRUE(pictureURL);
    // Grace learns of the picture only from a later friends list, so a poll has to pass and the
    // friend has to be taken anew from the latest list; the one in seen came from an earlier list.
    advance(grace->pollInterval());
    const OVFriendPtr pictured = graceHears->lists.back()[0];
    ASSERT_EQ(pictured->imageURL(), pictureURL);

    testsupport::useKitResources();
    // Matches the Renderer(2) below, so the 150 by 80 canvas comes out as 300 by 160 pixels.
    graphics::Screen::main()->setScale(2);
    auto canvas = std::make_shared<ui::View>(graphics::Rect{0, 0, 150, 80});
    canvas->setBackgroundColor(graphics::Color::white());
    auto adaMarker = OVFriendAnnotationView::create(pictured, OVFriendAnnotationViewReuseIdentifier);
    // The stray blanks and lower case put the initials to the test: "  grace   hopper " has to
    // come out as "GH" below. Without an image_url this marker shows its label instead of a
    // picture.
    auto other =
        OVFriendAnnotationView::create(OVFriend::friendWithJSON({{"id", "g"}, {"full_name", "  grace   hopper "}}),
                                       OVFriendAnnotationViewReuseIdentifier);
    other->setColor(graphics::Color::rgba(0.2, 0.45, 0.9, 1));
    adaMarker->setSelected(true, false);
    adaMarker->setCenter({40, 40});
    other->setCenter({110, 40});
    canvas->addSubview(adaMarker);
    canvas->addSubview(other);
    // The picture arrives asynchronously, and a snapshot taken before it is there would show a
    // different marker.
    waitFor([&] { return adaMarker->profileImageView()->image() != nullptr; });
    clock->advance(0.5);
    pump();
    EXPECT_FALSE(adaMarker->profileImageView()->isHidden());
    EXPECT_TRUE(other->profileImageView()->isHidden());
    EXPECT_EQ(other->label()->text(), std::optional<std::string>("GH"));
    auto image = ui::Renderer(2).renderView(*canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_SNAPSHOT(*image, "friend_markers", 12);

    // Stopping tells the service; nothing ever carried credentials astray.
    ada->stopPostingLocationUpdates();
    settle();
    EXPECT_EQ(ada->lastPostedLocation(), nullptr);
    // Grace's last list still shows Ada sharing; only a poll made after the stop can show the
    // change.
    advance(grace->pollInterval());
    EXPECT_FALSE(graceHears->lists.back()[0]->sharing());
    EXPECT_FALSE(graceHears->lists.back()[0]->location()) << "not shown any more";
    EXPECT_EQ(leaks(), std::vector<std::string>{});
}

// A second user logging in after a first one's session goes out with her
// own credentials only; wrong ones are refused by the service.
TEST_F(SharingService, LoginCarriesOnlyTheGivenCredentials) {
    signUpBoth();
    // Kept as strings of their own, since both sessions are logged out before the identifiers are
    // used to log in again.
    const std::string adaID = ada->key()->identifier(), graceID = grace->key()->identifier();
    ada->logout();
    grace->logout();
    settle();

    const auto [again, error] = logIn(adaID, "analytical-engine");
    ASSERT_EQ(error, nullptr);
    ASSERT_TRUE(again);
    // Ada is logged in again at this point, so her credentials are at hand when Grace's login goes
    // out; a mix-up would show as an error here.
    const auto [graceAgain, graceError] = logIn(graceID, "cobol-1959");
    EXPECT_EQ(graceError, nullptr) << "Grace's login went out with someone else's credentials";
    EXPECT_TRUE(graceAgain);
    // Grace is still logged in while this attempt fails. The refusal must not disturb her
    // session's credential or add a second one, which is why the count for her is exactly 1 below.
    const auto [wrong, wrongError] = logIn(graceID, "fortran");
    EXPECT_FALSE(wrong);
    ASSERT_NE(wrongError, nullptr);
    EXPECT_EQ(wrongError->code(), 401);
    EXPECT_EQ(leaks(), std::vector<std::string>{});

    // Logging out and deleting the account take the credentials away.
    auto credentialsOf = [&](const std::string& user) {
        std::size_t count = 0;
        // The cast is unchecked and relies on the identifier lookup returning only
        // OVBasicAuthMiddleware objects. Each comparison adds 0 or 1 to the count.
        for (const auto& middleware : client->middlewareForIdentifier(OVBasicAuthMiddleware::kIdentifier))
            count += std::static_pointer_cast<OVBasicAuthMiddleware>(middleware)->username() == user;
        return count;
    };
    EXPECT_EQ(credentialsOf(graceID), 1u);
    // The credential has to be gone when logout() returns: nothing is waited for between this call
    // and the check.
    graceAgain->logout();
    EXPECT_EQ(credentialsOf(graceID), 0u);
    bool deleted = false;
    // Unlike logout(), deletion needs the service's answer, so the credential is checked only
    // after the completion has run.
    again->deleteAccountWithCompletion([&](const ErrorPtr& deleteError) {
        EXPECT_EQ(deleteError, nullptr);
        deleted = true;
    });
    waitFor([&] { return deleted; });
    EXPECT_EQ(credentialsOf(adaID), 0u);
}

// Credentials stay with the service: a friend's picture elsewhere is fetched
// without them, also from another port of the service's own host, and
// login refuses a plain-http service on another machine.
TEST_F(SharingService, CredentialsNeverReachAnotherHost) {
    signUpBoth();
    testsupport::TestHTTPServer& elsewhere = server; // another port of this machine
    const std::string adaPath = "/api/sharing/users/" + ada->key()->identifier();
    // Two spellings of the same machine are tried, so that a comparison of host names alone cannot
    // tell this server from a service that goes by the same name; the port has to count as well.
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        // The server keeps its requests across both rounds, so each round measures from the count
        // it starts with.
        const auto before = elsewhere.requestCount();
        // The path lies under Ada's own user path on the service, so credentials matched by path
        // alone would be sent along and caught below.
        const std::string picture = "http://" + host + ":" + std::to_string(elsewhere.port()) + adaPath + "/image.png";
        auto person = OVFriend::friendWithJSON({{"id", "x"}, {"full_name", "Mallory"}, {"image_url", picture}});
        auto marker = OVFriendAnnotationView::create(person, OVFriendAnnotationViewReuseIdentifier);
        // The picture view is shown as soon as the friend has a picture address, before the fetch
        // is waited for.
        EXPECT_FALSE(marker->profileImageView()->isHidden());
        elsewhere.waitForRequests(before + 1);
        const auto requests = elsewhere.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().path, adaPath + "/image.png");
        // The message after << is evaluated only if the check fails, so at() is not reached when
        // the header is absent.
        EXPECT_EQ(requests.back().headers.count("Authorization"), 0u) << requests.back().headers.at("Authorization");
        settle();
    }

    // A name under .invalid never resolves, so a login that did try to connect would fail with a
    // lookup error and not with -1022, the code for a refused insecure connection.
    OVEditorRequestManager::setManager(OVEditorRequestManager::create("http://sharing.example.invalid/"));
    const auto [session, error] = logIn(ada->key()->identifier(), "analytical-engine");
    EXPECT_FALSE(session);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), -1022);
}

// Every sharing call carries a credential (the password and application
// token of account creation, the session's Basic credentials), so none goes
// in the clear to a service on another machine: each fails with -1022 and
// nothing of it reaches the wire. The other server stands in for that
// machine as the test's HTTP proxy, so only loopback is ever reached.
TEST_F(SharingService, NoSharingCallGoesInTheClearToAnotherHost) {
    // Both sessions are created against the sample service and everything pending is settled
    // before the manager is swapped; the calls below then use valid sessions with the remote
    // address.
    signUpBoth();
    settle();
    const testsupport::LoopbackProxy proxy(server.port());
    const auto remote = OVEditorRequestManager::create("http://edit.orvane.example/");
    // With a token in place, account creation gets past the check that otherwise ends in 8007 and
    // has to fail for the insecure address instead.
    remote->addMiddleware(OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken(std::string(Token), "api"));
    OVEditorRequestManager::setManager(remote);
    const auto settleRemote = [&] { waitFor([&] { return !remote->isPerformingOperations(); }); };

    // The route is open: a request without credentials gets through.
    bool reached = false;
    // This is the control for the whole test: unless a request can reach the proxy, an unchanged
    // count at the end would prove nothing. It accounts for the single request that the final
    // check still expects.
    remote->sendRequest(remote->GET("api/ping", nullptr),
                        [&](const OVResponseObject&, const net::URLResponsePtr&, const ErrorPtr&) { reached = true; });
    waitFor([&] { return reached; });
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].headers.at("Host"), "edit.orvane.example");

    using ErrorSink = std::function<void(const ErrorPtr&)>;
    auto adaHerself = std::make_shared<OVFriend>();
    adaHerself->setKey(ada->key());
    graphics::Context painter({8, 8}, 1, true);
    const auto picture = painter.makeImage();
    // Each entry adapts one call's own completion to a plain error sink, so the loop can treat all
    // eight alike. The sink is captured by value because the parameter is gone by the time the
    // completion runs; the rest is captured by reference and lives until the test ends.
    const std::vector<std::pair<const char*, std::function<void(ErrorSink)>>> calls = {
        {"create account",
         [&](ErrorSink done) {
             OVSharingSession::createAccountWithPassword(
                 "pw", "Eve", appKey(), [done](const OVSharingSessionPtr&, const ErrorPtr& error) { done(error); });
         }},
        {"log in",
         [&](ErrorSink done) {
             OVSharingSession::loginWithKey(ada->key(), "analytical-engine", appKey(),
                                            [done](const OVSharingSessionPtr&, const ErrorPtr& error) { done(error); });
         }},
        {"friends",
         [&](ErrorSink done) {
             OVFriend::getAllFriendsWithSession(
                 *ada, [done](const std::vector<OVFriendPtr>&, const ErrorPtr& error) { done(error); });
         }},
        {"post", [&](ErrorSink done) { adaHerself->updateLocationAndFriends(nullptr, ada, done); }},
        {"name",
         [&](ErrorSink done) {
             adaHerself->updateName("Ada", *ada, [done](const OVFriendPtr&, const ErrorPtr& error) { done(error); });
         }},
        {"picture",
         [&](ErrorSink done) {
             adaHerself->uploadImage(*picture, *ada,
                                     [done](const std::optional<net::URL>&, const ErrorPtr& error) { done(error); });
         }},
        {"accept",
         [&](ErrorSink done) {
             OVInvite::acceptInviteWithId("inv-1", *ada,
                                          [done](const OVFriendPtr&, const ErrorPtr& error) { done(error); });
         }},
        {"delete account", [&](ErrorSink done) { ada->deleteAccountWithCompletion(done); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        ErrorPtr failure;
        bool done = false;
        call([&](const ErrorPtr& error) {
            failure = error;
            done = true;
        });
        // Even a refusal decided without any network traffic is reported on a later turn, so
        // callers never see their completion run inside the call itself.
        EXPECT_FALSE(done) << "completes later";
        waitFor([&] { return done; });
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->domain(), "NSURLErrorDomain");
        EXPECT_EQ(failure->code(), -1022);
    }
    // Lets every remaining operation finish first, so that a request still on its way cannot
    // arrive after the count is checked.
    settleRemote();
    EXPECT_EQ(server.requestCount(), 1u) << server.requests().back().path;
}

// Without a configured application token there is no account creation, and
// no built-in token takes its place.
TEST_F(SharingService, AccountCreationNeedsAConfiguredToken) {
    // Left without an application token, which is the case under test. signUpBoth() is not used
    // here, because creating its accounts would need that token.
    auto config = std::make_shared<OVConfig>();
    configureKit(config);
    useSampleService();
    // Taken after the set-up, so that the equal count below speaks for the account creation alone.
    const auto sent = requestCount();
    ErrorPtr failure;
    bool done = false;
    OVSharingSession::createAccountWithPassword("pw", "Nobody", appKey(),
                                                [&](const OVSharingSessionPtr& session, const ErrorPtr& error) {
                                                    EXPECT_FALSE(session);
                                                    failure = error;
                                                    done = true;
                                                });
    EXPECT_FALSE(done) << "completes later";
    waitFor([&] { return done; });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->code(), 8007);
    EXPECT_EQ(requestCount(), sent);
    EXPECT_FALSE(client->hasMiddlewareForIdentifier(OVTokenAuthMiddleware::kIdentifier));
}

// Invite links come from other people: anything but the plain form is
// refused with 2001 on a later turn, before any request.
TEST_F(SharingService, HostileInviteLinksAreRefusedBeforeAnyRequest) {
    signUpBoth();
    // Between them the links cover dot segments, extra segments, a query, a fragment, an empty
    // invite identifier, a host in capitals, and a foreign scheme and host. A new rule for links
    // needs an entry here.
    const char* links[] = {
        "orvane://orvane/sharing/locations/venue-1/invite/../../../users/x",
        "orvane://orvane/sharing/locations/venue-1/invite/a/accept?x=",
        "orvane://orvane/sharing/locations/venue-1/invite/inv?next=1",
        "orvane://orvane/sharing/locations/venue-1/invite/inv#frag",
        "orvane://orvane/sharing/locations/venue-1/invite/",
        "orvane://orvane/sharing/locations/venue-1/invite/.",
        "orvane://orvane/sharing/locations/./invite/inv",
        "orvane://orvane/sharing/locations/venue-1/invite/a/invite/b",
        "orvane://ORVANE/sharing/locations/venue-1/invite/inv",
        "orvane://orvane/sharing/locations/ven/ue/invite/inv",
        "https://evil.example/sharing/locations/venue-1/invite/inv",
    };
    const auto sent = requestCount();
    for (const char* link : links) {
        SCOPED_TRACE(link);
        const auto url = net::URL::fromString(link);
        // Each link has to parse as a URL, so that the refusal comes from the invite code and not
        // from the URL parser.
        ASSERT_TRUE(url);
        EXPECT_EQ(OVInviteURLGetAppKey(*url), nullptr);
        bool done = false;
        ErrorPtr failure;
        // A null return means that no operation was started, not that the completion is skipped:
        // it still runs later with the error.
        EXPECT_EQ(OVInvite::acceptInviteWithURL(*url, *grace,
                                                [&](const OVFriendPtr& person, const ErrorPtr& error) {
                                                    EXPECT_FALSE(person);
                                                    failure = error;
                                                    done = true;
                                                }),
                  nullptr);
        EXPECT_FALSE(done);
        waitFor([&] { return done; });
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->code(), 2001);
    }
    // Checked once after the loop, as a request caused by any of the links would raise the total.
    EXPECT_EQ(requestCount(), sent);
    EXPECT_TRUE(service.sharing().friendsOf(grace->key()->identifier()).empty());
}

// Identifiers that cannot stand as one path segment are refused before any
// request; others are percent-encoded.
TEST_F(SharingService, IdentifiersArePlainEncodedPathSegments) {
    signUpBoth();
    const auto sent = requestCount();
    for (const char* hostile : {"", ".", "..", "a/../b", "x?admin=1", "x#y", "../"}) {
        SCOPED_TRACE(hostile);
        ErrorPtr failure;
        bool done = false;
        // Each identifier goes through two calls, one placing it as a user and one as an invite. A
        // bad bare identifier gives 5001, whereas a bad link gives 2001.
        OVFriend::removeFriendWithKey(OVEditorKey::keyWithIdentifier(std::string(hostile)), *ada,
                                      [&](const ErrorPtr& error) {
                                          failure = error;
                                          done = true;
                                      });
        waitFor([&] { return done; });
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->code(), 5001);
        // Without this reset the next waitFor() would return at once and the check would read the
        // error left by the first call.
        done = false;
        OVInvite::acceptInviteWithId(hostile, *ada, [&](const OVFriendPtr&, const ErrorPtr& error) {
            failure = error;
            done = true;
        });
        waitFor([&] { return done; });
        EXPECT_EQ(failure->code(), 5001);
    }
    EXPECT_EQ(requestCount(), sent);

    bool done = false;
    // Only the path matters here, so the completion ignores its result. The space becomes %20, the
    // plus %2B, and ü its two UTF-8 bytes, %C3%BC.
    OVFriend::getFriendWithKey(OVEditorKey::keyWithIdentifier(std::string("grace hopper+ü")), *ada,
                               [&](const OVFriendPtr&, const ErrorPtr&) { done = true; });
    waitFor([&] { return done; });
    EXPECT_EQ(service.server().requests().back().path, "/api/sharing/users/grace%20hopper%2B%C3%BC");
}

// A post the service did not take is no reason to leave out the next one.
TEST_F(SharingService, AFailedPostIsNotTakenAsPosted) {
    signUpBoth();
    const auto invite = createInvite(*ada);
    acceptByURL(*invite->shareURL(), *grace);
    ada->setDelegate(adaHears);
    // Ada has to learn of Grace by polling first, since a session without friends posts nothing.
    ada->startListeningForUpdates();
    walkTo({10, 3});
    ada->startPostingLocationUpdates();
    settle();
    const std::string adaID = ada->key()->identifier();
    // Gives the condition up to four post intervals, because the exact tick on which a post or an
    // error shows up is not fixed.
    auto advanceUntil = [&](const std::function<bool()>& done) {
        for (int tick = 0; tick < 4 && !done(); ++tick) advance(OVSharingSession::PostInterval);
        ASSERT_TRUE(done());
    };
    advanceUntil([&] { return service.sharing().positionUpdateCount(adaID) == 1; });
    ASSERT_TRUE(ada->lastPostedLocation());

    // Set before Ada moves, so that the post for her new place is the one refused.
    service.sharing().failNextPositionUpdates(1);
    walkTo({20, 3}); // ten metres on
    advanceUntil([&] { return !adaHears->errors.empty(); });
    advance(OVSharingSession::PostInterval);
    // The first place and the repeated second one make 2; the refused attempt is not counted by
    // the service.
    EXPECT_EQ(service.sharing().positionUpdateCount(adaID), 2u) << "the refused place is posted again";
    // The walk is in metres and the service stores map coordinates, ten to the metre here: 20
    // becomes 200.
    EXPECT_NEAR(service.sharing().positionOf(adaID)["x"].get<double>(), 200, 0.01);
    advance(OVSharingSession::PostInterval);
    EXPECT_EQ(service.sharing().positionUpdateCount(adaID), 2u) << "then left out: nothing moved";
}

// The map travels with the position: Grace sees Ada under the key of the floor she is on. A place
// on an unknown map reports an error to Ada's delegate and leaves the service's count and stored
// position as they were.
TEST_F(SharingService, AFriendUpstairsIsSeenOnTheFirstFloorAndAPlaceOffTheLocationIsRefused) {
    signUpBoth();
    const auto invite = createInvite(*ada);
    acceptByURL(*invite->shareURL(), *grace);
    ada->setDelegate(adaHears);
    grace->setDelegate(graceHears);
    grace->startListeningForUpdates();
    ada->startListeningForUpdates();
    walkTo({36, 4}, "floor-2"); // in the café
    ada->startPostingLocationUpdates();
    settle();
    const std::string adaID = ada->key()->identifier();
    // Until the first post arrives the service has no position object for Ada; the loop stops as
    // soon as there is one, after at most four intervals.
    for (int tick = 0; tick < 4 && !service.sharing().positionOf(adaID).is_object(); ++tick)
        advance(OVSharingSession::PostInterval);
    ASSERT_TRUE(service.sharing().positionOf(adaID).is_object()) << "Ada's place reaches the service";
    advance(grace->pollInterval());
    ASSERT_FALSE(graceHears->lists.empty());
    ASSERT_EQ(graceHears->lists.back().size(), 1u);
    const OVFriendPtr seen = graceHears->lists.back()[0];
    ASSERT_TRUE(seen->mapKey());
    EXPECT_EQ(seen->mapKey()->identifier(), "floor-2");
    // 36 m on the floor are 360 in map coordinates.
    EXPECT_NEAR(seen->point().x, 360, 0.01);

    const std::size_t before = service.sharing().positionUpdateCount(adaID);
    walkTo({5, 5}, "floor-9");
    // Ends at the first error, so it relies on none having reached Ada's delegate earlier in the
    // test.
    for (int tick = 0; tick < 4 && adaHears->errors.empty(); ++tick) advance(OVSharingSession::PostInterval);
    EXPECT_FALSE(adaHears->errors.empty()) << "a place on a map the location does not have is refused";
    EXPECT_EQ(service.sharing().positionUpdateCount(adaID), before);
    EXPECT_EQ(service.sharing().positionOf(adaID)["map_id"], "floor-2");
}

// Revoking is counted only when the service confirms it.
TEST_F(SharingService, OnlyConfirmedRevocationsAreTracked) {
    signUpBoth();
    const auto invite = createInvite(*ada);
    // Grace tries while the invite still exists, so the refusal is about whose invite it is and
    // not about a missing one.
    EXPECT_NE(revoke(*invite, *grace), nullptr) << "not Grace's invite";
    EXPECT_EQ(events->count(InviteRevoked), 0u);
    EXPECT_EQ(revoke(*invite, *ada), nullptr);
    EXPECT_EQ(events->count(InviteRevoked), 1u);
    EXPECT_NE(revoke(*invite, *ada), nullptr) << "gone already";
    EXPECT_EQ(events->count(InviteRevoked), 1u);

    bool done = false;
    // Counted once for the confirmed call, not once per invite: Ada's only invite is already gone,
    // yet the count goes from 1 to 2.
    OVInvite::deleteAllInvitesWithSession(*ada, [&](const ErrorPtr& error) {
        EXPECT_EQ(error, nullptr);
        done = true;
    });
    waitFor([&] { return done; });
    EXPECT_EQ(events->count(InviteRevoked), 2u);
}

// A post answered without a friends list still completes, and changes
// nothing else.
TEST_F(SharingService, APostAnsweredWithoutFriendsStillCompletes) {
    signUpBoth();
    // Set by hand, as no invite was accepted here. A reply without a list that was wrongly read as
    // an empty one would turn it back to false.
    ada->setHasFriends(true);
    service.server().reply("PATCH", "/api/sharing/users/" + ada->key()->identifier() + "/friends",
                           samples::Reply{.body = "{}"});
    auto self = std::make_shared<OVFriend>();
    self->setKey(ada->key());
    bool completed = false;
    self->updateLocationAndFriends(nullptr, ada, [&](const ErrorPtr& error) {
        EXPECT_EQ(error, nullptr);
        completed = true;
    });
    waitFor([&] { return completed; });
    EXPECT_TRUE(ada->hasFriends());
    EXPECT_TRUE(adaHears->lists.empty());

    // The same bare reply to a plain fetch gives an empty list and no error.
    service.server().reply("GET", "/api/sharing/users/" + ada->key()->identifier() + "/friends",
                           samples::Reply{.body = "{}"});
    completed = false;
    OVFriend::getAllFriendsWithSession(*ada, [&](const std::vector<OVFriendPtr>& friends, const ErrorPtr& error) {
        EXPECT_TRUE(friends.empty());
        EXPECT_EQ(error, nullptr);
        completed = true;
    });
    waitFor([&] { return completed; });
}

// Polling starts at once and repeats at the interval; posting waits for
// friends.
TEST_F(SharingService, ListeningPollsAtOnceThenEveryInterval) {
    signUpBoth();
    const std::string friendsPath = "/api/sharing/users/" + ada->key()->identifier() + "/friends";
    // Posts go to the same path with PATCH, so the method has to be compared too, or they would
    // count as polls.
    auto polls = [&] {
        std::size_t count = 0;
        for (const auto& request : service.server().requests())
            count += request.method == "GET" && request.path == friendsPath;
        return count;
    };
    // The accepted range is 1 to 120 seconds; 0 and 121 lie just outside it, and the interval is
    // the default after each.
    for (const std::uint64_t refused : {0, 121}) {
        ada->setPollInterval(refused);
        EXPECT_EQ(ada->pollInterval(), OVSharingSession::DefaultPollInterval);
    }
    // The order matters: 10 comes last and is the interval that the timings below are built on.
    for (const std::uint64_t taken : {1, 120, 10}) {
        ada->setPollInterval(taken);
        EXPECT_EQ(ada->pollInterval(), taken);
    }
    ada->startListeningForUpdates();
    settle();
    EXPECT_EQ(polls(), 1u);
    // One second short of the interval there is still only the first poll; the next second brings
    // the second one.
    advance(9);
    EXPECT_EQ(polls(), 1u);
    advance(1);
    EXPECT_EQ(polls(), 2u);
    ada->stopListeningForUpdates();
    EXPECT_FALSE(ada->pollingTimer());
    // Two full intervals pass, so a timer that was still running would have polled again.
    advance(20);
    EXPECT_EQ(polls(), 2u);
    // Listening again polls at once instead of waiting out an interval, which makes 2 + 1 = 3.
    ada->startListeningForUpdates();
    settle();
    EXPECT_EQ(polls(), 3u);

    // Nobody to share with: nothing is posted.
    walkTo({10, 3});
    ada->startPostingLocationUpdates();
    advance(OVSharingSession::PostInterval);
    advance(OVSharingSession::PostInterval);
    EXPECT_FALSE(ada->hasFriends());
    EXPECT_EQ(service.sharing().positionUpdateCount(ada->key()->identifier()), 0u);
}

// A post without a session sends nothing and still completes, with the
// error every sharing call gives when it has nothing to send.
TEST_F(SharingService, APostWithoutASessionCompletesWithAnError) {
    signUpBoth();
    auto self = std::make_shared<OVFriend>();
    self->setKey(ada->key());
    const auto sent = requestCount();
    ErrorPtr failure;
    bool done = false;
    // The first null is the location and the second the session. As with refused links, nothing is
    // started and null is returned, yet the completion still runs.
    EXPECT_EQ(self->updateLocationAndFriends(nullptr, nullptr,
                                             [&](const ErrorPtr& error) {
                                                 failure = error;
                                                 done = true;
                                             }),
              nullptr);
    EXPECT_FALSE(done) << "completes later";
    waitFor([&] { return done; });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->code(), 5001);
    EXPECT_EQ(requestCount(), sent);
}

// A friends list past the bound (a body over 1 MiB, or more than 2000
// friends) is refused, never held nor cut short: the poll and the post
// report NSURLErrorDomain -1103, and the delegate keeps the last list it had.
TEST_F(SharingService, AnOversizedFriendsListIsRefusedAndTheLastOneKept) {
    signUpBoth();
    const auto invite = createInvite(*ada);
    acceptByURL(*invite->shareURL(), *grace);
    ada->startListeningForUpdates();
    settle();
    // The one list Ada has heard is the baseline: the count has to stay at 1 through both rounds
    // below.
    ASSERT_EQ(adaHears->lists.size(), 1u);
    ASSERT_EQ(adaHears->lists.back().size(), 1u);

    foundation::JSON heavy = foundation::JSON::array(), numerous = foundation::JSON::array();
    // Breaks the size bound alone: 600 names of 2000 bytes are 1,200,000 bytes, more than the
    // 1,048,576 of 1 MiB, while 600 friends are well under 2000.
    for (int i = 0; i < 600; ++i)
        heavy.push_back({{"id", "h" + std::to_string(i)}, {"full_name", std::string(2000, 'n')}});
    // Breaks the count bound alone: 2001 entries of about 15 bytes come to only some 30 kB.
    for (int i = 0; i < 2001; ++i) numerous.push_back({{"id", "f" + std::to_string(i)}});
    const std::string friendsPath = "/api/sharing/users/" + ada->key()->identifier() + "/friends";
    for (const auto& [name, list] : {std::pair{"heavy", heavy}, std::pair{"numerous", numerous}}) {
        SCOPED_TRACE(name);
        const samples::Reply oversized{.body = foundation::JSON{{"results", list}}.dump()};
        service.server().reply("GET", friendsPath, oversized);
        const auto errorsBefore = adaHears->errors.size();
        // One poll interval brings one poll, hence exactly one more error for the delegate.
        advance(ada->pollInterval());
        ASSERT_EQ(adaHears->errors.size(), errorsBefore + 1);
        EXPECT_EQ(adaHears->errors.back()->code(), -1103);
        EXPECT_EQ(adaHears->lists.size(), 1u) << "no list in place of the last one";

        service.server().reply("PATCH", friendsPath, oversized);
        auto self = std::make_shared<OVFriend>();
        self->setKey(ada->key());
        // Set to true so that a refused reply which still touched the session would show up as
        // false afterwards.
        ada->setHasFriends(true);
        ErrorPtr failure;
        bool done = false;
        self->updateLocationAndFriends(nullptr, ada, [&](const ErrorPtr& error) {
            failure = error;
            done = true;
        });
        waitFor([&] { return done; });
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->code(), -1103);
        EXPECT_TRUE(ada->hasFriends()) << "a refused reply leaves the session as it was";
        EXPECT_EQ(adaHears->lists.size(), 1u);
    }
}

} // namespace
} // namespace livetests
