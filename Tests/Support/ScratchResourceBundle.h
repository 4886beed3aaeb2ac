#pragma once

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Screen.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

// The kit's resource bundle replaced by an empty one in a temporary
// directory; the main screen goes back to scale 2 afterwards. A fixture
// derived from it installs a fresh resource library (Library::Scope), so
// that no cached image or icon outlives its test.
class ScratchResourceBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bundlePath());
        foundation::Bundle::setKitResourcesPath(bundlePath());
    }
    void TearDown() override {
        graphics::Screen::main()->setScale(2);
        useKitResources();
    }

    std::string bundlePath() const { return directory.file("OrvaneResources.bundle"); }
    std::string file(const std::string& name) const { return bundlePath() + "/" + name; }

    // Writes a red PNG of the given point size and scale.
    static void writeImage(const std::string& path, double width, double height, double scale) {
        graphics::Context context({width, height}, scale);
        context.setFillColor(graphics::Color::red());
        context.fill(graphics::Rect{0, 0, width, height});
        ASSERT_TRUE(context.makeImage()->pngData()->writeToFile(path, true));
    }

    TemporaryDirectory directory;
};

// The reason of the exception named "Exception" that `call` throws; ""
// when it throws none.
template <class Call>
std::string thrownReason(Call call) {
    try {
        call();
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), "Exception");
        return e.reason();
    }
    return "";
}

// Whether some opaque pixel of the image passes `test`.
template <class Test>
bool hasOpaquePixel(const graphics::Image& image, Test test) {
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (auto p = image.pixelAt(x, y); p.alpha == 255 && test(p)) return true;
    return false;
}

} // namespace testsupport
