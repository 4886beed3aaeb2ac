// The details sheet of an annotation the kit has no sheet of its own for:
// its title beside the close button, its subtitle below when it has one.

#include "Classes/MapScreen/Details/OVDDefaultMapAnnotationViewController.h"
#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Tests/Classes/MapScreen/SheetPicture.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

namespace {

// Each controller under test gets its annotation from viewOf and is then loaded by hand, without
// being presented. SetUp runs the animation fixture's set-up first and turns on the kit's
// resources after it, before a test builds a sheet.
class DefaultSheetTest : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        testsupport::useKitResources();
    }
    // Both texts go to the annotation as given, so std::nullopt reaches the sheet as an absent
    // text and not as an empty string.
    static OVAnnotationViewPtr viewOf(std::optional<std::string> title, std::optional<std::string> subtitle) {
        auto annotation = std::make_shared<OVPointAnnotation>(graphics::Point{10, 10});
        annotation->setTitle(std::move(title));
        annotation->setSubtitle(std::move(subtitle));
        return std::make_shared<OVAnnotationView>(annotation, "Parcel");
    }
};

TEST_F(DefaultSheetTest, TheTitleAndTheSubtitleWhenThereIsOne) {
    const auto withSubtitle = std::make_shared<OVDDefaultMapAnnotationViewController>(
        viewOf("Parcel locker", std::string("Collect with the code in your mail")));
    // The labels and the stack are read only after the view has been loaded.
    withSubtitle->loadViewIfNeeded();
    EXPECT_EQ(withSubtitle->titleLabel()->text(), "Parcel locker");
    ASSERT_EQ(withSubtitle->stackView()->arrangedSubviews().size(), 1u);
    EXPECT_EQ(withSubtitle->subtitleLabel()->text(), "Collect with the code in your mail");

    const auto bare = std::make_shared<OVDDefaultMapAnnotationViewController>(viewOf(std::nullopt, std::nullopt));
    bare->loadViewIfNeeded();
    // The bare sheet is also told that it will appear, so the checks below hold for a sheet about
    // to be shown and not just for a loaded one.
    bare->viewWillAppear(false);
    EXPECT_EQ(bare->titleLabel()->text(), std::nullopt);
    EXPECT_TRUE(bare->stackView()->arrangedSubviews().empty());
    EXPECT_EQ(bare->stackView()->superview(), nullptr) << "an empty stack is not added";
}

TEST_F(DefaultSheetTest, Snapshot) {
    const auto content = std::make_shared<OVDDefaultMapAnnotationViewController>(
        viewOf("Parcel locker", std::string("Collect with the code in your mail")));
    // sheetPicture is a free function, so the lambda lends it the fixture's clock to move the
    // animations forward by the seconds it asks for.
    EXPECT_SNAPSHOT(*mapscreentests::sheetPicture(content, {390, 300}, [this](double s) { advance(s); }),
                    "default-sheet", 8);
}

} // namespace
