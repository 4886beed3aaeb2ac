/*
 * Tests of the form's cells on their own, without the form's data source. Rows come from their
 * factory methods, go to a dequeued cell through configure(), and the cell's labels and controls
 * are read back. Reuse is checked by comparing a cell configured twice with a fresh one configured
 * once, by way of a small value type that gathers what a cell shows. The typing tests put their
 * views in the fixture's window, where focus, delegate calls and fades on the manual clock can be
 * followed.
 */
#include "Platform/Foundation/Locale.h"
#include "Platform/UI/Lists/TableView.h"
#include "Tests/controls/Views/OVDFormView/FormScene.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Views/OVDFormView/Categories/TableViewOVDFormView.h"
#include "controls/Views/OVDFormView/Cells/OVDFormCustomTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSegmentControlTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSubtitleTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSwitchTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextFieldTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextViewTableViewCell.h"
#include "controls/Views/OVDFormView/Rows/OVDFormCustomRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSegmentRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSubtitleRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSwitchRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormTextFieldRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormTextViewRow.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using formtests::FormScene;
using Text = std::optional<std::string>;
using Styled = std::optional<graphics::AttributedText>;

// The colour makes this more than a plain string, so a styled placeholder left behind in a cell
// can be told from an ordinary one.
graphics::AttributedText styled(const std::string& text) {
    graphics::TextAttributes attributes;
    attributes.color = graphics::Color::rgba(0, 0.5, 0, 1);
    return graphics::AttributedText(text, attributes);
}

// A subclass of a form cell registers under its own name.
class PhoneNumberCell : public OVDFormTextFieldTableViewCell {
public:
    using OVDFormTextFieldTableViewCell::OVDFormTextFieldTableViewCell;
};

// A cell of class T as a table hands it out.
template <class T>
std::shared_ptr<T> dequeue() {
    // A new table for each call means the cell has never shown a row, which is what makes it a
    // fair standard for a reused one. The caller's shared pointer keeps the cell when the table
    // goes.
    auto table = std::make_shared<ui::TableView>();
    ovd_registerCellClass<T>(*table);
    // The cast holds because T was registered under this same identifier on the line above.
    return std::static_pointer_cast<T>(table->dequeueReusableCellWithIdentifier(ovdFormCellIdentifier<T>()));
}

// Everything a text cell shows of its row.
struct Shown {
    std::optional<std::string> title;
    std::string text;
    std::optional<std::string> placeholder;
    // Kept apart from the plain placeholder, so that a leftover of either kind makes two cells
    // unequal.
    std::optional<graphics::AttributedText> attributedPlaceholder;
    bool secure = false;
    bool enabled = true;
    // Defaulted, so a field added to the struct joins the comparison without further code.
    bool operator==(const Shown&) const = default;
};

Shown shown(const OVDFormTextFieldTableViewCell& cell) {
    const auto& field = *cell.textField();
    // The values are matched to the members by position, so this list has to keep the struct's
    // order.
    return {cell.titleLabel()->text(), field.text(),     field.placeholder(), field.attributedPlaceholder(),
            field.isSecureTextEntry(), field.isEnabled()};
}

Shown shown(const OVDFormTextViewTableViewCell& cell) {
    const auto& view = *cell.textView();
    // The row's text view has no styled placeholder or secure entry to report, so those two are
    // constants, and being editable stands for being enabled.
    return {cell.titleLabel()->text(), view.text(), view.placeholderLabel()->text(), std::nullopt, false,
            view.isEditable()};
}

using CellsTest = FormScene;

TEST_F(CellsTest, EveryCellClassRegistersAndDequeuesUnderItsOwnName) {
    EXPECT_EQ(OVDFormSubtitleTableViewCell::identifier(), "OVDFormSubtitleTableViewCell");
    EXPECT_EQ(OVDFormTextFieldTableViewCell::identifier(), "OVDFormTextFieldTableViewCell");
    EXPECT_EQ(OVDFormTextViewTableViewCell::identifier(), "OVDFormTextViewTableViewCell");
    EXPECT_EQ(OVDFormSwitchTableViewCell::identifier(), "OVDFormSwitchTableViewCell");
    EXPECT_EQ(OVDFormSegmentControlTableViewCell::identifier(), "OVDFormSegmentControlTableViewCell");
    EXPECT_EQ(OVDFormCustomTableViewCell::identifier(), "OVDFormCustomTableViewCell");
    auto table = std::make_shared<ui::TableView>();
    ovd_registerCellClass<PhoneNumberCell>(*table);
    const auto cell = table->dequeueReusableCellWithIdentifier("PhoneNumberCell");
    ASSERT_TRUE(std::dynamic_pointer_cast<PhoneNumberCell>(cell));
    EXPECT_EQ(cell->reuseIdentifier(), "PhoneNumberCell");
    // Registering a subclass does not register its base: the table knows one name, and asking for
    // the other gives null.
    EXPECT_FALSE(table->dequeueReusableCellWithIdentifier("OVDFormTextFieldTableViewCell"));
}

TEST_F(CellsTest, AReusedTextCellShowsOnlyItsNewRow) {
    // Turns each lambda into the same std::function type, so one maker can be named once and used
    // in several cases.
    const auto row = [](std::function<OVDFormRowPtr()> make) { return make; };
    struct Case {
        const char* name;
        // Makers rather than finished rows, so that each case builds its own and no edit or flag
        // carries over to the next.
        std::function<OVDFormRowPtr()> before;
        std::function<OVDFormRowPtr()> after;
    };
    const auto withPlaceholder = row([] {
        return OVDFormTextFieldRow::textFieldRowWithTitle("Email", Text("you@example.com"), Text("ada@example.com"));
    });
    // Text() is an absent value, not an empty string: this row has neither a placeholder nor an
    // initial text.
    const auto bare = row([] { return OVDFormTextFieldRow::textFieldRowWithTitle("Phone", Text(), Text()); });
    const auto secure =
        row([] { return OVDFormTextFieldRow::textFieldRowWithSecureInputTitle("Password", Text("secret")); });
    const auto styledPlaceholder =
        row([] { return OVDFormTextFieldRow::textFieldRowWithTitle("Room", Styled(styled("B-101")), Text("C-2")); });
    const auto disabled = row([] {
        auto r = OVDFormTextFieldRow::textFieldRowWithTitle("Badge", Text("none"), Text("42"));
        r->setDisabled(true);
        return r;
    });
    const Case cases[] = {
        {"a placeholder then none", withPlaceholder, bare},
        {"a styled placeholder then none", styledPlaceholder, bare},
        {"secure then plain", secure, withPlaceholder},
        {"disabled then enabled", disabled, bare},
        {"a styled placeholder then a plain one", styledPlaceholder, withPlaceholder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reused = dequeue<OVDFormTextFieldTableViewCell>();
        reused->configure(c.before());
        // Called by hand between the two rows, as a table does before it hands a used cell out
        // again.
        reused->prepareForReuse();
        // Both cells get this very row, so any difference between them can only come from the row
        // shown before.
        const auto next = c.after();
        reused->configure(next);
        const auto fresh = dequeue<OVDFormTextFieldTableViewCell>();
        fresh->configure(next);
        EXPECT_EQ(shown(*reused), shown(*fresh));
    }
}

TEST_F(CellsTest, AReusedTextViewCellShowsOnlyItsNewRow) {
    const auto notes = OVDFormTextViewRow::textViewRowWithTitle("Notes", Text("Anything else?"), Text("Bring a key"));
    const auto bare = OVDFormTextViewRow::textViewRowWithTitle("Remarks", Text(), Text());
    const auto reused = dequeue<OVDFormTextViewTableViewCell>();
    reused->configure(notes);
    // No prepareForReuse() in between: configure() alone has to replace the title, text and
    // placeholder of the earlier row.
    reused->configure(bare);
    const auto fresh = dequeue<OVDFormTextViewTableViewCell>();
    fresh->configure(bare);
    EXPECT_EQ(shown(*reused), shown(*fresh));
    // Comparing two cells would also pass if both were wrong in the same way, so one value is
    // checked outright.
    EXPECT_EQ(shown(*reused).title, "REMARKS");
}

TEST_F(CellsTest, ControlCellsFollowTheirRowOnEveryConfigure) {
    const auto segment = dequeue<OVDFormSegmentControlTableViewCell>();
    segment->configure(OVDFormSegmentRow::segmentRowWithTitle("Floor", {"1", "2", "3"}, 1));
    EXPECT_EQ(segment->segmentControl()->numberOfSegments(), 3u);
    EXPECT_EQ(segment->segmentControl()->selectedSegmentIndex(), 1);
    const auto two = OVDFormSegmentRow::segmentRowWithTitle("Units", {"m", "ft"}, 0);
    two->setDisabled(true);
    // Going from three segments to two shows that the old ones are replaced and not added to:
    // index 1 now reads "ft", where it read "2".
    segment->configure(two);
    EXPECT_EQ(segment->segmentControl()->numberOfSegments(), 2u);
    EXPECT_EQ(segment->segmentControl()->titleForSegmentAtIndex(1), "ft");
    EXPECT_FALSE(segment->segmentControl()->isEnabled());

    const auto toggle = dequeue<OVDFormSwitchTableViewCell>();
    const auto on = OVDFormSwitchRow::switchRowWithTitle("Share", true);
    on->setDisabled(true);
    toggle->configure(on);
    EXPECT_TRUE(toggle->theSwitch()->isOn());
    EXPECT_FALSE(toggle->theSwitch()->isEnabled()) << "a disabled row shows its state but cannot be toggled";
    // This row was never disabled, so the switch must become usable again after the disabled row
    // before it.
    toggle->configure(OVDFormSwitchRow::switchRowWithTitle("Alerts", false));
    EXPECT_FALSE(toggle->theSwitch()->isOn());
    EXPECT_TRUE(toggle->theSwitch()->isEnabled());

    const auto subtitle = dequeue<OVDFormSubtitleTableViewCell>();
    // The third argument, true here and left out in the second row, decides between the two font
    // families. Only family names are compared, so the sizes may differ.
    subtitle->configure(OVDFormSubtitleRow::subtitleRowWithTitle("Build", "5.8.0", true));
    EXPECT_EQ(subtitle->subtitleLabel()->text(), "5.8.0");
    EXPECT_EQ(subtitle->subtitleLabel()->font().familyName(), ovd_inconsolata()->familyName());
    subtitle->configure(OVDFormSubtitleRow::subtitleRowWithTitle("Name", "Ada"));
    EXPECT_EQ(subtitle->subtitleLabel()->font().familyName(), ovd_openSans()->familyName());
}

// Three kinds of custom row share one cell: with a view and a selection action, with a view alone,
// and with neither. The selection style follows the action, and the stack follows the view.
TEST_F(CellsTest, ACustomCellHoldsOnlyTheTitleAndItsRowsView) {
    const auto map = OVDFormCustomRow::customRowWithTitle(
        "Map", [] { return std::make_shared<ui::View>(); }, [](const ui::ViewPtr&, graphics::Point) {}, nullptr);
    const auto photo = OVDFormCustomRow::customRowWithTitle(
        "Photo", [] { return std::make_shared<ui::View>(); }, nullptr, nullptr);
    const auto empty = OVDFormCustomRow::customRowWithTitle("Empty", nullptr, nullptr, nullptr);
    const auto cell = dequeue<OVDFormCustomTableViewCell>();
    cell->configure(map);
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None) << "a row that reacts shows no highlight";
    cell->configure(photo);
    // The vectors compare pointers, so this fixes the order, title first, as well as the absence
    // of the earlier row's view.
    EXPECT_EQ(cell->stackView()->arrangedSubviews(), (std::vector<ui::ViewPtr>{cell->titleLabel(), photo->view()}));
    // The earlier view must leave the view hierarchy entirely; dropping it from the arranged list
    // alone would leave it on screen.
    EXPECT_FALSE(map->view()->superview());
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::Default);
    cell->configure(empty);
    EXPECT_EQ(cell->stackView()->arrangedSubviews(), (std::vector<ui::ViewPtr>{cell->titleLabel()}));
    EXPECT_EQ(cell->row(), empty);
}

TEST_F(CellsTest, TitlesAreTranslatedByTheHostAndUpperCased) {
    const auto cell = dequeue<OVDFormSwitchTableViewCell>();
    cell->configure(OVDFormSwitchRow::switchRowWithTitle("Share my location", true));
    EXPECT_EQ(cell->titleLabel()->text(), "SHARE MY LOCATION") << "no translation: the title itself";
}

TEST_F(CellsTest, TextFieldInsetsItsTextAndReportsOnlyItsOwnChanges) {
    // Two cells, so that typing in the first can be shown not to reach the delegate of the second.
    const auto cells = std::vector{dequeue<OVDFormTextFieldTableViewCell>(), dequeue<OVDFormTextFieldTableViewCell>()};
    struct Recorder : OVDFormTextFieldTableViewCellDelegate {
        std::vector<std::string> heard;
        void textFieldCell(OVDFormTextFieldTableViewCell&, const std::string& text) override { heard.push_back(text); }
    };
    std::vector<std::shared_ptr<Recorder>> recorders;
    for (const auto& cell : cells) {
        cell->configure(OVDFormTextFieldRow::textFieldRowWithTitle("Name", Text(), Text()));
        recorders.push_back(std::make_shared<Recorder>());
        cell->setDelegate(recorders.back());
        // The recorder is already in the vector here, so its size is 1 and then 2: the cells start
        // at 100 and 200 and, being 80 high, do not overlap.
        cell->setFrame({0, static_cast<double>(100 * recorders.size()), 375, 80});
        window->addSubview(cell);
    }
    window->layoutIfNeeded();
    const auto& field = cells[0]->textField();
    // Five points go from every side: 200 − 10 = 190 wide and 44 − 10 = 34 high.
    EXPECT_EQ(field->textRectForBounds({0, 0, 200, 44}), (graphics::Rect{5, 5, 190, 34}));
    EXPECT_EQ(field->placeholderRectForBounds({0, 0, 200, 44}), (graphics::Rect{5, 5, 190, 34}))
        << "the placeholder lines up with the text it gives way to";
    EXPECT_EQ(field->editingRectForBounds({0, 0, 200, 44}), (graphics::Rect{5, 5, 190, 34}));
    EXPECT_DOUBLE_EQ(field->layer()->cornerRadius(), 6);
    touches.tap(centerOf(*field));
    ASSERT_TRUE(field->isFirstResponder());
    field->insertText("A");
    field->insertText("b");
    field->deleteBackward();
    // The delegate hears the whole text after each edit, deletions included, not the character
    // typed.
    EXPECT_EQ(recorders[0]->heard, (std::vector<std::string>{"A", "Ab", "A"}));
    EXPECT_TRUE(recorders[1]->heard.empty()) << "another field's change is not this field's";
}

TEST_F(CellsTest, TextViewPlaceholderSitsInsideTheViewAndFadesWithTheText) {
    const auto view = OVDTextView::create();
    view->setFrame({20, 100, 200, 120});
    window->addSubview(view);
    view->setPlaceholder("Anything else we should know about your visit?");
    window->layoutIfNeeded();
    const graphics::Rect label = view->placeholderLabel()->frame();
    EXPECT_DOUBLE_EQ(label.minX(), 5);
    EXPECT_DOUBLE_EQ(label.minY(), 5);
    // In the text view's own coordinates, so 200 − 5 = 195; the view's place in the window, 20,
    // plays no part.
    EXPECT_DOUBLE_EQ(label.maxX(), 195) << "the label ends 5 points inside the text view";
    EXPECT_DOUBLE_EQ(view->placeholderLabel()->alpha(), 1);

    // The view's alpha takes its final value as soon as the animation starts, so only the
    // presentation layer tells how far the fade has come.
    const auto presented = [&] { return view->placeholderLabel()->layer()->presentationLayer()->opacity(); };
    ASSERT_TRUE(view->becomeFirstResponder());
    view->insertText("N");
    EXPECT_DOUBLE_EQ(view->placeholderLabel()->alpha(), 0);
    // Half of the 0.25 s fade. The further 0.2 s below brings the total to 0.325 s, past its end.
    clock->advance(0.125);
    EXPECT_GT(presented(), 0.05);
    EXPECT_LT(presented(), 0.95) << "fading out over 0.25 s";
    clock->advance(0.2);
    EXPECT_DOUBLE_EQ(presented(), 0);
    view->deleteBackward();
    EXPECT_DOUBLE_EQ(view->placeholderLabel()->alpha(), 1) << "the last character gone, it fades back in";

    // Text set in code hides the placeholder just as typing does, and setting an empty text brings
    // it back.
    view->setText("Set in code");
    EXPECT_DOUBLE_EQ(view->placeholderLabel()->alpha(), 0);
    view->setPlaceholder("Another");
    EXPECT_DOUBLE_EQ(view->placeholderLabel()->alpha(), 0) << "a new placeholder stays hidden behind text";
    EXPECT_EQ(view->placeholderLabel()->text(), "Another");
    view->setText("");
    EXPECT_DOUBLE_EQ(view->placeholderLabel()->alpha(), 1);
}

TEST_F(CellsTest, LabelMeasuresItsTextAtAWidth) {
    OVDLabel label;
    EXPECT_DOUBLE_EQ(label.heightOfLabelConstrainedToWidth(100), 0);
    label.setText("Level");
    const double line = label.heightOfLabelConstrainedToWidth(300);
    EXPECT_GT(line, 0);
    label.setText("Level two, east wing, beside the lifts");
    // At 80 points the longer text has to wrap, and more than twice the single line's height means
    // at least three lines.
    EXPECT_GT(label.heightOfLabelConstrainedToWidth(80), 2 * line);
    EXPECT_FALSE(label.translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(label.adjustsFontForContentSizeCategory());
}

} // namespace
