/*
 * Checks both directions between a font and its descriptor. The first test turns fonts into
 * descriptors, compares family, size, weight and traits, then resolves each descriptor again and
 * expects an equal font. The second starts from hand-built descriptors and expects a particular
 * face name and point size. Each test is a table run through one loop, so a new case is a new row.
 */
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/Font.h"

#include <gtest/gtest.h>

using namespace graphics;

TEST(FontDescriptorTest, FontsDescribeTheirFamilySizeWeightAndTraits) {
    struct Case {
        Font font;
        // Compared as the whole bit set, so an extra trait fails like a missing one. A semibold
        // font already reports the bold trait.
        unsigned traits;
    } cases[] = {
        {Font::systemFont(17), 0},
        {Font::systemFont(17, FontWeight::Semibold), FontDescriptorTraitBold},
        {Font::boldSystemFont(12), FontDescriptorTraitBold},
        {Font::italicSystemFont(12), FontDescriptorTraitItalic},
        {Font::boldSystemFont(12).withItalic(true), FontDescriptorTraitBold | FontDescriptorTraitItalic},
        {Font::monospacedFont(11), FontDescriptorTraitMonoSpace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.description());
        FontDescriptor descriptor = c.font.fontDescriptor();
        EXPECT_EQ(descriptor.familyName(), c.font.familyName());
        EXPECT_EQ(descriptor.pointSize(), c.font.pointSize());
        EXPECT_EQ(descriptor.weight(), c.font.weight());
        EXPECT_EQ(descriptor.symbolicTraits(), c.traits);
        EXPECT_EQ(Font::fontWithDescriptor(descriptor), c.font) << "back to the same face";
    }
}

TEST(FontDescriptorTest, DescriptorsFindTheNearestInstalledFace) {
    struct Case {
        // An empty family or "Helvetica Neue" ends in an Open Sans face, but the monospace trait
        // leads to Inconsolata instead. The bold trait wins over a Regular weight.
        FontDescriptor descriptor;
        // Zero keeps the descriptor's own size; 20 replaces its 15.
        double size;
        std::string fontName;
        double pointSize;
    } cases[] = {
        {FontDescriptor("", 15), 0, "OpenSans", 15},
        {FontDescriptor("", 15, FontWeight::Regular, FontDescriptorTraitBold | FontDescriptorTraitItalic), 20,
         "OpenSans-BoldItalic", 20},
        {FontDescriptor("", 15, FontWeight::Light), 0, "OpenSans-Light", 15},
        {FontDescriptor("", 13, FontWeight::Regular, FontDescriptorTraitMonoSpace), 0, "Inconsolata", 13},
        {FontDescriptor("Helvetica Neue", 13, FontWeight::Semibold), 0, "OpenSans-Semibold", 13},
        {FontDescriptor("Open Sans", 10).withSymbolicTraits(FontDescriptorTraitItalic).withSize(11), 0,
         "OpenSans-Italic", 11},
    };
    for (const Case& c : cases) {
        Font font = Font::fontWithDescriptor(c.descriptor, c.size);
        EXPECT_EQ(font.fontName(), c.fontName) << c.descriptor.familyName();
        EXPECT_EQ(font.pointSize(), c.pointSize) << c.descriptor.familyName();
    }
}
