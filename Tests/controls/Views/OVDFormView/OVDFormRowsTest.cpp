/*
 * Exercises the form rows and the section that gathers them, with no form view on screen. Rows
 * come from their factory functions and are read back through type, value, initial value and
 * placeholder; a section then turns its rows into a map from title to value. Styled values pass
 * through the section's text transform on the way into that map, and the data transform gets the
 * finished map last. The final test compares a text row's height with a measurement made here in
 * the same font.
 */
#include "Platform/UI/Text/FontMetrics.h"
#include "Platform/UI/Views/View.h"
#include "controls/Views/OVDFormView/Rows/OVDFormCustomRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSection.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSegmentRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSubtitleRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSwitchRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormTextFieldRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormTextViewRow.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

using Text = std::optional<std::string>;
using Styled = std::optional<graphics::AttributedText>;

// The red colour sets the text apart from an unstyled one, so comparing equal to it means the
// attributes were kept as well as the characters.
graphics::AttributedText styled(const std::string& text) {
    graphics::TextAttributes attributes;
    attributes.color = graphics::Color::rgba(1, 0, 0, 1);
    return graphics::AttributedText(text, attributes);
}

// Two different markers keep a missing entry apart from one that holds another type, so a failed
// comparison shows which of the two happened.
std::string textOf(const OVDFormData& data, const std::string& key) {
    const auto found = data.find(key);
    if (found == data.end()) return "<none>";
    const auto* text = std::get_if<std::string>(&found->second);
    return text ? *text : "<not text>";
}

TEST(OVDFormRowsTest, ConstructorsSetTypeValuesAndPlaceholders) {
    // The third argument fills both the initial and the current value; the second is the
    // placeholder and never shows up as a value.
    const auto field = OVDFormTextFieldRow::textFieldRowWithTitle("Name", Text("Your name"), Text("abc"));
    EXPECT_EQ(field->type(), OVDFormRowTypeTextField);
    EXPECT_FALSE(field->secureEntry());
    EXPECT_EQ(field->initialValue(), OVDFormValue(std::string("abc")));
    EXPECT_EQ(field->value(), OVDFormValue(std::string("abc")));
    EXPECT_FALSE(field->disabled());
    EXPECT_FALSE(field->canBeDeleted());

    const auto secure = OVDFormTextFieldRow::textFieldRowWithSecureInputTitle("Password", Text("secret"));
    EXPECT_EQ(secure->type(), OVDFormRowTypeSecureTextField);
    EXPECT_TRUE(secure->secureEntry());
    EXPECT_FALSE(secure->initialValue());
    EXPECT_FALSE(secure->value());

    // A plain placeholder wins over a styled one, in both text rows.
    field->setAttributedPlaceholder(styled("styled"));
    EXPECT_EQ(field->placeholderValue(), OVDFormPlaceholder(std::string("Your name")));
    // With no plain placeholder given, the styled one is returned. Setting a plain one afterwards
    // takes over without the styled one being cleared first.
    const auto textView = OVDFormTextViewRow::textViewRowWithTitle("Notes", Styled(styled("Write")), Text());
    EXPECT_EQ(textView->placeholderValue(), OVDFormPlaceholder(styled("Write")));
    textView->setPlaceholder("plain");
    EXPECT_EQ(textView->placeholderValue(), OVDFormPlaceholder(std::string("plain")));
    EXPECT_FALSE(OVDFormSwitchRow::switchRowWithTitle("On", true)->placeholderValue()) << "no placeholder";

    const auto subtitle = OVDFormSubtitleRow::subtitleRowWithTitle("Build", "5.8.0", true);
    EXPECT_EQ(subtitle->type(), OVDFormRowTypeSubtitle);
    EXPECT_TRUE(subtitle->monospaced());
    EXPECT_EQ(subtitle->initialValue(), OVDFormValue(std::string("5.8.0")));
}

TEST(OVDFormRowsTest, SwitchAndSegmentValuesFollowTheirSettersButNotTheInitialValue) {
    const auto toggle = OVDFormSwitchRow::switchRowWithTitle("Share", false);
    toggle->setOn(true);
    EXPECT_EQ(toggle->value(), OVDFormValue(true));
    EXPECT_EQ(toggle->initialValue(), OVDFormValue(false));

    const auto choice = OVDFormSegmentRow::segmentRowWithTitle("Units", {"m", "ft"}, 1);
    // The suffix makes the literal an unsigned long, the type in which a selected index is held,
    // so both sides of the comparison carry the same alternative.
    EXPECT_EQ(choice->initialValue(), OVDFormValue(1ul));
    choice->setSelectedSegmentIndex(0);
    EXPECT_EQ(choice->value(), OVDFormValue(0ul));
    EXPECT_EQ(choice->initialValue(), OVDFormValue(1ul));
}

TEST(OVDFormRowsTest, CustomRowBuildsItsViewOnceAndAsksItsDataActionOnEveryRead) {
    // Both locals are captured by reference and declared before the row, so they outlive it and
    // the blocks may still use them whenever the row calls them.
    int built = 0;
    std::string reading = "first";
    const auto row = OVDFormCustomRow::customRowWithTitle(
        "Colour",
        [&] {
            ++built;
            return std::make_shared<ui::View>();
        },
        nullptr,
        [&](const ui::ViewPtr& view) -> std::optional<OVDFormValue> {
            // The data action is handed the view that the first block built, so it can read its
            // answer from that view.
            EXPECT_TRUE(view);
            return OVDFormValue(reading);
        });
    // The view is built during construction, before anything asks for it. The same count at the
    // end shows that reading values does not build another.
    EXPECT_EQ(built, 1);
    EXPECT_EQ(row->type(), OVDFormRowTypeCustom);
    EXPECT_EQ(row->initialValue(), OVDFormValue(std::string("first")));
    reading = "second";
    EXPECT_EQ(row->value(), OVDFormValue(std::string("second")));
    EXPECT_EQ(built, 1);

    // With all three blocks null the row still constructs, and its reads must come back empty
    // instead of calling a block that is not there.
    const auto bare = OVDFormCustomRow::customRowWithTitle("Bare", nullptr, nullptr, nullptr);
    EXPECT_FALSE(bare->view());
    EXPECT_FALSE(bare->value());
    EXPECT_FALSE(bare->initialValue());
}

TEST(OVDFormRowsTest, SectionDataMapsTitlesToValuesThroughItsTransforms) {
    const auto first = OVDFormTextFieldRow::textFieldRowWithTitle("Name", Text(), Text("Ada"));
    const auto empty = OVDFormTextFieldRow::textFieldRowWithTitle("Empty", Text(), Text());
    const auto notes = OVDFormTextViewRow::textViewRowWithTitle("Notes", Text(), Styled(styled("bold words")));
    const auto again = OVDFormTextFieldRow::textFieldRowWithTitle("Name", Text(), Text("Grace"));
    // Four rows give two entries: "Empty" has no value, and the two "Name" rows share one key.
    const auto section = OVDFormSection::sectionWithTitle("About", {first, empty, notes, again});

    OVDFormData data = section->data();
    EXPECT_EQ(data.size(), 2u) << "rows without a value are left out";
    EXPECT_EQ(textOf(data, "Name"), "Grace") << "the last row of a title wins";
    EXPECT_EQ(textOf(data, "Notes"), "bold words") << "styled text becomes its plain characters";
    // No row here was given an identifier of its own, so the title serves as one. Lookup and
    // data() settle a repeated title in opposite ways.
    EXPECT_EQ(section->rowForIdentifier("Name"), first) << "while the first row of a title is found";
    EXPECT_EQ(section->rowForIdentifier("Nothing"), nullptr);

    // Replaces the transform that the factory installed, which gave the plain characters. The next
    // call of data() already uses the new one.
    section->setAttributedTextTransformBlock(
        [](const graphics::AttributedText& text) -> std::optional<std::string> { return "<" + text.string() + ">"; });
    EXPECT_EQ(textOf(section->data(), "Notes"), "<bold words>");
    section->setAttributedTextTransformBlock(
        [](const graphics::AttributedText&) -> std::optional<std::string> { return std::nullopt; });
    EXPECT_EQ(textOf(section->data(), "Notes"), "<none>") << "a transform without a result drops the entry";

    // The data transform runs after the text transform: "Notes" has just been dropped by the null
    // result, so the map passed in holds only "Name" and the count is 1. What the block returns
    // replaces the whole map.
    section->setDataTransformBlock([](const OVDFormData& in) {
        OVDFormData out;
        out.emplace("count", OVDFormValue(static_cast<unsigned long>(in.size())));
        return out;
    });
    EXPECT_EQ(section->data(), (OVDFormData{{"count", OVDFormValue(1ul)}}));

    // Constructing the section directly skips the factory and with it the default transforms.
    const auto plain = std::make_shared<OVDFormSection>();
    EXPECT_FALSE(plain->attributedTextTransformBlock()->operator bool()) << "the plain section has no blocks";
    EXPECT_TRUE(plain->data().empty());
    plain->setRows({notes});
    // textOf would answer "<not text>" for a styled value, so this also shows that the entry was
    // stored as a std::string.
    EXPECT_EQ(textOf(plain->data(), "Notes"), "bold words") << "without a transform styled text stays plain text";
}

TEST(OVDFormRowsTest, SectionRowListIsReplacedOnInsertionAndRemoval) {
    const auto a = OVDFormSwitchRow::switchRowWithTitle("a", true);
    const auto b = OVDFormSwitchRow::switchRowWithTitle("b", true);
    const auto c = OVDFormSwitchRow::switchRowWithTitle("c", true);
    const auto section = OVDFormSection::sectionWithTitle(std::nullopt, {a, c});
    const auto before = section->rows();
    EXPECT_TRUE(section->insertRow(b, 1));
    // Rows are compared as pointers, so this checks that the very same objects are kept, in order.
    EXPECT_EQ(section->rows(), (std::vector<OVDFormRowPtr>{a, b, c}));
    EXPECT_EQ(before, (std::vector<OVDFormRowPtr>{a, c})) << "a copy taken before is not changed";
    EXPECT_TRUE(section->removeRowAtIndex(0));
    EXPECT_EQ(section->rows(), (std::vector<OVDFormRowPtr>{b, c}));
    // Two rows are left, so index 2 is one past the last and still a valid place to insert.
    EXPECT_TRUE(section->insertRow(a, 2));
    EXPECT_EQ(section->rows().back(), a) << "the count appends";
}

TEST(OVDFormRowsTest, TextViewRowIsAsHighAsItsTextInTheBodyFont) {
    const auto row = OVDFormTextViewRow::textViewRowWithTitle("Notes", Text(), Text());
    graphics::TextAttributes body;
    body.font = ui::preferredFontForTextStyle(graphics::FontTextStyle::Body);
    const auto measured = [&](const std::string& text) {
        // Only the width is limited; the unlimited height lets every wrapped line count towards
        // the result.
        return graphics::AttributedText(text, body).boundingRect({200, std::numeric_limits<double>::max()}).height();
    };
    EXPECT_DOUBLE_EQ(row->heightOfRowConstrainedToWidth(200), measured("")) << "no value measures as empty text";
    row->setValue(OVDFormValue(styled("short")));
    const double oneLine = row->heightOfRowConstrainedToWidth(200);
    // The styled value carries a colour but no font. Equal heights mean the row measures it in the
    // body font, like plain text.
    EXPECT_DOUBLE_EQ(oneLine, measured("short")) << "styled text measures by its characters";
    EXPECT_GT(oneLine, 0);
    // One break at the space would give two lines only. Exceeding twice the height of a line needs
    // a break inside a word too.
    row->setValue(OVDFormValue(std::string(60, 'w') + " " + std::string(60, 'w')));
    EXPECT_GT(row->heightOfRowConstrainedToWidth(200), 2 * oneLine) << "long text wraps at the width";
}

} // namespace
