// The kit as a host developer takes it: installed with cmake --install,
// found by find_package(Orvane) from a project of its own (Samples/EmbedHost),
// whose program draws the sample map against the sample editor service, and
// tells its user what to put where when the bundle or the usage description
// is missing.

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Support/ShellCommand.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if defined(ORVANE_BINARY_DIR)

namespace {

// Runs `command` in a shell; answers its exit status, its output in `output`.
int run(const std::string& command, std::string& output) {
    auto result = testsupport::runShellCommand(command);
    output = std::move(result.output);
    return result.status;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Pixels of the picture that differ from its top left one, the map's
// background.
double drawnShare(const graphics::Image& picture) {
    const auto background = picture.pixelAt(0, 0);
    std::size_t drawn = 0;
    for (int y = 0; y < picture.pixelHeight(); ++y)
        for (int x = 0; x < picture.pixelWidth(); ++x) drawn += picture.pixelAt(x, y) != background;
    return double(drawn) / (double(picture.pixelWidth()) * picture.pixelHeight());
}

TEST(EmbedHost, TheInstalledKitBuildsAHostThatDrawsTheMap) {
    testsupport::TemporaryDirectory directory;
    const std::string prefix = directory.file("prefix");
    const std::string build = directory.file("build");
    std::string output;
    ASSERT_EQ(run("cmake --install " + quoted(ORVANE_BINARY_DIR) + " --prefix " + quoted(prefix), output), 0) << output;
    ASSERT_EQ(run("cmake -S " + quoted(ORVANE_EMBED_HOST_DIR) + " -B " + quoted(build) +
                      " -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=" + quoted(prefix) +
                      " -DCMAKE_CXX_COMPILER=" + quoted(ORVANE_CXX_COMPILER) + " -DCMAKE_CXX_FLAGS=" +
                      quoted(ORVANE_EMBED_FLAGS) + " -DCMAKE_EXE_LINKER_FLAGS=" + quoted(ORVANE_EMBED_FLAGS),
                  output),
              0)
        << output;
    ASSERT_EQ(run("cmake --build " + quoted(build), output), 0) << output;
    ASSERT_EQ(run("cmake --install " + quoted(build) + " --prefix " + quoted(prefix), output), 0) << output;

    samples::SampleEditorService service;
    const std::string host = "env -u ORVANE_RESOURCES_PATH " + quoted(prefix + "/bin/orvane-embed-host") + " " +
                             quoted(service.baseURL()) + " " + quoted(service.appIdentifier()) + " " +
                             quoted(service.mapIdentifier()) + " ";
    const std::string picturePath = directory.file("map.png");
    ASSERT_EQ(run(host + quoted(picturePath), output), 0) << output;
    const auto data = foundation::Data::contentsOfFile(picturePath);
    ASSERT_TRUE(data) << "no picture written";
    const auto picture = graphics::Image::fromData(*data, 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 780);
    EXPECT_EQ(picture->pixelHeight(), 1200);
    EXPECT_GT(drawnShare(*picture), 0.2) << "the map's plan is not in the picture";

    // Without the usage description, the message names the file to put it in.
    const std::string plist = prefix + "/bin/Info.plist";
    std::filesystem::rename(plist, plist + ".away");
    EXPECT_EQ(run(host + quoted(directory.file("none.png")), output), 1);
    EXPECT_NE(output.find("NSLocationWhenInUseUsageDescription"), std::string::npos) << output;
    EXPECT_NE(output.find("in " + std::filesystem::canonical(prefix + "/bin").string() + "/Info.plist."),
              std::string::npos)
        << output;
    std::filesystem::rename(plist + ".away", plist);

    // Without the bundle, the message names it and where it was looked for.
    const std::string bundle = prefix + "/share/orvane/OrvaneResources.bundle";
    std::filesystem::rename(bundle, bundle + ".away");
    EXPECT_EQ(run(host + quoted(directory.file("none.png")), output), 1);
    EXPECT_NE(output.find("\"OrvaneResources.bundle\", was not found"), std::string::npos) << output;
    EXPECT_NE(output.find(std::filesystem::canonical(prefix).string() + "/share/orvane/OrvaneResources.bundle"),
              std::string::npos)
        << output;
}

} // namespace

#endif
