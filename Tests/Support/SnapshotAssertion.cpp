/*
 * Compares a rendered image with a PNG stored beside the test, or stores it as the new PNG when
 * recording is switched on. The image is encoded first, since both recording and the report of a
 * mismatch write those bytes. A missing reference is a failure, not an implicit recording. A
 * mismatch leaves the rendering in the build tree, and a later match removes it.
 */
#include "Tests/Support/SnapshotAssertion.h"

#include "Platform/Foundation/Data.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

namespace {

// For a test file "/t/FooTests.cpp" and the name "bar" this gives "/t/Snapshots/bar.png".
std::filesystem::path referencePath(const std::string& testFile, const std::string& name) {
    return std::filesystem::path(testFile).parent_path() / "Snapshots" / (name + ".png");
}

// Where a mismatching picture goes: under the build tree, in a folder of the
// running test's own, so that tests running side by side never write over
// each other's pictures.
std::filesystem::path actualPath(const std::string& name) {
    // Stands in when no test is running, where current_test_info() is null.
    std::string test = "no-test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have slashes in their names, which would otherwise split the folder into
    // nested ones: "All/Foo.bar/0" becomes "All_Foo.bar_0".
    for (char& c : test)
        if (c == '/') c = '_';
    return std::filesystem::path(ORVANE_TEST_OUTPUT_DIR) / "actual" / test / (name + ".actual.png");
}

// Only the exact value "1" switches recording on.
bool recording() {
    const char* value = std::getenv("ORVANE_RECORD_SNAPSHOTS");
    return value && std::string(value) == "1";
}

} // namespace

::testing::AssertionResult matchesSnapshot(const graphics::Image& image, const std::string& testFile,
                                           const std::string& name, int tolerance) {
    auto png = image.pngData();
    if (!png) return ::testing::AssertionFailure() << "the image cannot be encoded";
    std::filesystem::path reference = referencePath(testFile, name);
    if (recording()) {
        std::filesystem::create_directories(reference.parent_path());
        if (!png->writeToFile(reference.string(), true))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess() << "recorded " << reference;
    }
    auto expected = graphics::Image::contentsOfFile(reference.string());
    if (!expected)
        return ::testing::AssertionFailure()
               << "no reference " << reference << " (record it with ORVANE_RECORD_SNAPSHOTS=1)";
    int difference = graphics::Image::maxChannelDifference(image, *expected);
    const std::filesystem::path actual = actualPath(name);
    std::error_code ignored;
    // A rendering left from an earlier run that differed would read as this
    // run's.
    if (difference <= tolerance) {
        // The error code overload keeps a failed removal from throwing, so it cannot turn a match
        // into a failure.
        std::filesystem::remove(actual, ignored);
        return ::testing::AssertionSuccess();
    }
    std::filesystem::create_directories(actual.parent_path(), ignored);
    png->writeToFile(actual.string(), false);
    return ::testing::AssertionFailure() << name << " differs from " << reference << " by " << difference
                                         << " (tolerance " << tolerance << "); the rendering is in " << actual;
}

} // namespace testsupport
