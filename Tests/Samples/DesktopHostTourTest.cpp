// The desktop host playing tours headless: each shot of the tour of every
// screen matches its reference picture, and the user is told when no
// position comes for the locate button.

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"
#include "Samples/DesktopHost/Tour.h"
#include "Tests/Samples/ServerAddressCover.h"
#include "Tests/Support/ShellCommand.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kTour = std::filesystem::path(ORVANE_TOURS_DIR) / "every-screen.tour";

// Runs the host headless on `tour`; answers its exit status and output.
int playHeadless(const std::filesystem::path& tour, const std::filesystem::path& screens, std::string& output) {
    auto result =
        testsupport::runShellCommand(std::string(ORVANE_DESKTOP_PROGRAM) + " --headless --tour '" + tour.string() +
                                     "' --screens '" + screens.string() + "' --size 390x844 --paused --no-tags");
    output = std::move(result.output);
    return result.status;
}

// Plays a tour given as its text, written to a file of its own.
int playScript(const char* script, std::string& output) {
    testsupport::TemporaryDirectory directory;
    const std::filesystem::path tour = directory.file("case.tour");
    if (!foundation::Data::fromString(script).writeToFile(tour.string(), true)) {
        output = "the tour could not be written to " + tour.string();
        return -1;
    }
    return playHeadless(tour, directory.file("screens"), output);
}

TEST(DesktopHostTour, EveryScreenMatchesItsReference) {
    std::string error;
    const auto tour = desktop::Tour::load(kTour, &error);
    ASSERT_TRUE(tour) << error;
    testsupport::TemporaryDirectory screens;
    std::string output;
    ASSERT_EQ(playHeadless(kTour, screens.path(), output), 0) << output;
    for (const std::string& shot : tour->shots()) {
        SCOPED_TRACE(shot);
        const auto data = foundation::Data::contentsOfFile(screens.file(shot + ".png"));
        ASSERT_TRUE(data);
        const auto picture = graphics::Image::fromData(*data, 2);
        ASSERT_TRUE(picture);
        EXPECT_SNAPSHOT(shot == "debug-menu" ? *desktoptests::withServerAddressCovered(*picture) : *picture,
                        "tour-" + shot, 8);
    }
}

// With the walk standing still there is no position: the locate button
// waits for one, then the kit's alert says that none could be found; OK
// takes it away, and the map is tapped again.
TEST(DesktopHostTour, TheLocateButtonWithoutAPositionSaysSo) {
    std::string output;
    EXPECT_EQ(playScript("wait still\n"
                         "tap at 345 94\n"
                         "wait text \"No Location\"\n"
                         "wait text \"Your current location could not be determined at this "
                         "time.\"\n"
                         "wait still\n"
                         "tap text \"OK\"\n"
                         "wait still\n"
                         "tap placemark \"Meeting room\"\n"
                         "wait text \"Directions\"\n",
                         output),
              0)
        << output;
}

// Two tours played headless to their end: directions to the sample
// friend, who does not share her location, tell the user so and come to
// rest; the host's own keys given while the kit's screen waits for a route
// it asked for act on nothing (its D would set a route to the kitchen), and
// the start-place search comes to take typing. Neither sets a route.
TEST(DesktopHostTour, DirectionsToAFriendNotSharingAndKeysWhileARouteIsAskedForPlayToTheEnd) {
    const struct Case {
        const char* name;
        const char* tour;
    } cases[] = {
        {"directions to a friend who does not share", "wait still\n"
                                                      "tap placemark \"Ada Park\"\n"
                                                      "wait still\n"
                                                      "tap text \"Directions\"\n"
                                                      "wait text \"This friend is not sharing their location.\"\n"
                                                      "wait still\n"
                                                      "tap text \"OK\"\n"
                                                      "wait still\n"},
        {"keys while a route is asked for", "wait still\n"
                                            "tap placemark \"Office B\"\n"
                                            "wait still\n"
                                            "tap text \"Directions\"\n"
                                            "key d\n"
                                            "key escape\n"
                                            "wait still\n"
                                            "type \"Kitch\"\n"
                                            "wait still\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(playScript(c.tour, output), 0) << output;
        EXPECT_EQ(output.find("\nroute "), std::string::npos) << "a route was set:\n" << output;
    }
}

// Escape in the search sheet goes back from a list pushed for a chosen
// category (the grouped row of the results, which that list lacks) to the
// results it was chosen from, and from an amenity's list (its rows name
// their floors) to the amenities, the field emptied of the amenity's name.
TEST(DesktopHostTour, EscapeGoesBackFromAListPushedInTheSearchSheet) {
    const struct Case {
        const char* name;
        const char* tour;
    } cases[] = {
        {"a category's list", "wait still\n"
                              "tap text \"Search\"\n"
                              "type \"toil\"\n"
                              "wait text \"View 3 On Main building - Ground floor\"\n"
                              "wait still\n"
                              "tap text \"View 3 On Main building - Ground floor\"\n"
                              "wait still\n"
                              "key escape\n"
                              "wait text \"View 3 On Main building - Ground floor\"\n"
                              "wait still\n"},
        {"an amenity's list", "wait still\n"
                              "tap text \"Search\"\n"
                              "wait text \"Stairs\"\n"
                              "wait still\n"
                              "tap text \"Stairs\"\n"
                              "wait text \"Main building - Ground floor\"\n"
                              "wait still\n"
                              "key escape\n"
                              "wait text \"Search\"\n"
                              "wait text \"Information\"\n"
                              "wait still\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(playScript(c.tour, output), 0) << output;
    }
}

// A tour that stops says where and why, and fails.
TEST(DesktopHostTour, AStepThatCannotGoOnStopsTheTourWithItsLine) {
    std::string output;
    EXPECT_EQ(playScript("wait still\ntap placemark \"Nowhere\"\n", output), 1);
    EXPECT_NE(output.find("the tour stopped at line 2: still waiting for the placemark \"Nowhere\""), std::string::npos)
        << output;
}

} // namespace
