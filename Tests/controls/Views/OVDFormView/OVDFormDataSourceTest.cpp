/*
 * Tests of the data source that shows sections of rows as a table and writes edits back into those
 * rows. The main fixture holds two sections covering the row types; makeForm() gives them to a
 * data source, and the tests then tap, type or swipe and read the outcome through data() and
 * hasChanges(). The table's bottom inset serves as the measure of what the keyboard covers.
 * Fixture and data source share the sections, so a test that changes them directly does so before
 * makeForm(), reloads the table, or wants cells and rows out of step.
 */
#include "controls/Views/OVDFormView/OVDFormDataSource.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Text/Keyboard.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PixelCount.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/controls/Views/OVDFormView/FormScene.h"
#include "controls/Views/OVDFormView/Cells/OVDFormCustomTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSegmentControlTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSwitchTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextFieldTableViewCell.h"
#include "controls/Views/OVDFormView/Cells/OVDFormTextViewTableViewCell.h"
#include "controls/Views/OVDFormView/Rows/OVDFormCustomRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSection.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSegmentRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSubtitleRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormSwitchRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormTextFieldRow.h"
#include "controls/Views/OVDFormView/Rows/OVDFormTextViewRow.h"

#include <string>
#include <vector>

namespace {

using formtests::FormScene;
using Text = std::optional<std::string>;

// The value of `key` in section `section` of the form's data, as text.
std::string entry(const std::vector<OVDFormData>& data, std::size_t section, const std::string& key) {
    // The markers keep three cases apart: no such section, no value under the key, and a value
    // that is an empty text, which comes back as "".
    if (section >= data.size()) return "<no section>";
    const auto found = data[section].find(key);
    if (found == data[section].end()) return "<none>";
    return std::visit(
        [](const auto& value) -> std::string {
            using V = std::decay_t<decltype(value)>;
            // Each branch is compiled only for the type it fits. The last one takes the
            // alternatives that are held by pointer, which is why it tests for null before asking
            // for a description.
            if constexpr (std::is_same_v<V, std::string>) return value;
            else if constexpr (std::is_same_v<V, graphics::AttributedText>) return "styled:" + value.string();
            else if constexpr (std::is_same_v<V, bool>) return value ? "YES" : "NO";
            else if constexpr (std::is_same_v<V, unsigned long>) return std::to_string(value);
            else return value ? value->description() : "nil";
        },
        found->second);
}

// A form of every row type, in a grouped table whose bottom (660) lies
// above the screen's (800): a keyboard 291 high covers its lowest 151 points.
class FormDataSourceTest : public FormScene {
protected:
    // The frame and screen height are parameters so that a derived fixture can show the same form
    // on another screen.
    explicit FormDataSourceTest(const graphics::Rect& tableFrame = {0, 100, 375, 560}, double screenHeight = 800)
        : FormScene(screenHeight), table(std::make_shared<ui::TableView>(tableFrame, ui::TableViewStyle::Grouped)) {
        table->setBackgroundColor(graphics::Color::rgba(0.94, 0.94, 0.96, 1));
        window->addSubview(table);
        swatch->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The height is fixed and the width left to the cell, so a tap in the swatch's middle
        // lands at y = 18.
        swatch->heightAnchor()->constraintEqualToConstant(36)->setActive(true);
        swatch->setBackgroundColor(graphics::Color::rgba(0.18, 0.48, 0.74, 1));
    }
    // The table does not outlive its data source in the window.
    ~FormDataSourceTest() override { table->removeFromSuperview(); }

    void makeForm() {
        // Call it after any change to `profile` or `visit` that the first load should show.
        dataSource = OVDFormDataSource::dataSourceWithTableView(table, {profile, visit});
        settle();
    }
    template <class Cell>
    std::shared_ptr<Cell> cellAt(int section, int row) {
        // Null when the table has no cell at that place or the cell is of another class, so a
        // wrong row type fails the test instead of being misread.
        return std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath({section, row}));
    }
    // Taps `view` where it is now.
    void tap(const ui::View& view) {
        // The position is taken at the moment of the tap, so scrolling done by an earlier step is
        // allowed for.
        touches.tap(centerOf(view));
        settle();
    }
    double coveredBottom() const { return table->contentInset().bottom; }

    std::shared_ptr<ui::TableView> table;
    ui::ViewPtr swatch = std::make_shared<ui::View>();
    int swatchTaps = 0;
    graphics::Point swatchTapPoint;
    std::shared_ptr<OVDFormSection> profile = OVDFormSection::sectionWithTitle(
        "Profile", {
                       OVDFormSubtitleRow::subtitleRowWithTitle("Member since", "2019"),
                       OVDFormTextFieldRow::textFieldRowWithTitle("Name", Text("Your name"), Text("Ada")),
                       OVDFormTextFieldRow::textFieldRowWithSecureInputTitle("Password", Text("Password")),
                   });
    std::shared_ptr<OVDFormSection> visit = OVDFormSection::sectionWithTitle(
        "Visit", {
                     OVDFormSwitchRow::switchRowWithTitle("Share location", false),
                     OVDFormSegmentRow::segmentRowWithTitle("Units", {"Metres", "Feet"}, 0),
                     OVDFormCustomRow::customRowWithTitle(
                         "Badge colour", [this] { return swatch; },
                         [this](const ui::ViewPtr&, graphics::Point point) {
                             ++swatchTaps;
                             swatchTapPoint = point;
                         },
                         [this](const ui::ViewPtr&) -> std::optional<OVDFormValue> {
                             if (swatchTaps == 0) return std::nullopt;
                             return OVDFormValue(std::string("blue"));
                         }),
                     OVDFormTextViewRow::textViewRowWithTitle("Notes", Text("Anything else?"), Text()),
                 });
    std::shared_ptr<OVDFormDataSource> dataSource;
};

// The form alone on a screen tall enough for all of it.
class WholeFormTest : public FormDataSourceTest {
protected:
    // One constant for both the table and the screen, so the table fills the screen exactly. Being
    // static, it can be used before the base is constructed.
    static constexpr double kFormHeight = 600;
    WholeFormTest() : FormDataSourceTest({0, 0, 375, kFormHeight}, kFormHeight) {}
};

TEST_F(WholeFormTest, EveryRowTypeAsDrawn) {
    makeForm();
    // Stops the test before it compares an image whose last rows are cut off.
    ASSERT_LE(table->contentSize().height, table->bounds().height()) << "nothing cut at the bottom";
    const auto image = render();
    EXPECT_SNAPSHOT(*image, "form_every_row_type", 8);
    // The segmented choice in the theme's accent, not the platform's blue.
    EXPECT_EQ(testsupport::countPixelsNear(*image, testsupport::kSystemBlue), 0);
}

// One long session on a single form: every edit stays in place for the steps after it, so the
// order counts. hasChanges() can be checked as false only until the password is typed in.
TEST_F(FormDataSourceTest, AFormWithEveryRowTypeIsEditedByTouchAndTyping) {
    makeForm();
    EXPECT_FALSE(dataSource->hasChanges());
    auto data = dataSource->data();
    EXPECT_EQ(entry(data, 0, "Member since"), "2019");
    EXPECT_EQ(entry(data, 0, "Name"), "Ada");
    EXPECT_EQ(entry(data, 0, "Password"), "<none>");
    EXPECT_EQ(entry(data, 1, "Share location"), "NO");
    EXPECT_EQ(entry(data, 1, "Units"), "0");
    EXPECT_EQ(entry(data, 1, "Badge colour"), "<none>");
    EXPECT_EQ(entry(data, 1, "Notes"), "<none>");

    // The name: typed onto and back again.
    const auto name = cellAt<OVDFormTextFieldTableViewCell>(0, 1)->textField();
    tap(*name);
    ASSERT_TRUE(name->isFirstResponder());
    EXPECT_DOUBLE_EQ(coveredBottom(), 151) << "the part of the table under the keyboard";
    name->insertText("!");
    EXPECT_EQ(entry(dataSource->data(), 0, "Name"), "Ada!");
    EXPECT_TRUE(dataSource->hasChanges());
    name->deleteBackward();
    EXPECT_EQ(entry(dataSource->data(), 0, "Name"), "Ada");
    EXPECT_FALSE(dataSource->hasChanges()) << "back to its initial text";

    // The password: a row without initial text stays changed once typed in.
    const auto password = cellAt<OVDFormTextFieldTableViewCell>(0, 2)->textField();
    EXPECT_TRUE(password->isSecureTextEntry());
    tap(*password);
    ASSERT_TRUE(password->isFirstResponder());
    password->insertText("x");
    password->deleteBackward();
    // An empty text is now stored, where there was no entry before. That difference is why the row
    // still counts as changed.
    EXPECT_EQ(entry(dataSource->data(), 0, "Password"), "");
    EXPECT_TRUE(dataSource->hasChanges());

    // The switch, the segment and the custom row.
    tap(*cellAt<OVDFormSwitchTableViewCell>(1, 0)->theSwitch());
    EXPECT_EQ(entry(dataSource->data(), 1, "Share location"), "YES");
    const auto units = cellAt<OVDFormSegmentControlTableViewCell>(1, 1)->segmentControl();
    // A small square around the middle of the second of two equal segments, converted to the
    // window. For a control 200 wide it runs from 149 to 151, so the tap lands at 150.
    const graphics::Rect feet =
        units->convertRectToView({units->bounds().width() * 0.75 - 1, units->bounds().height() / 2 - 1, 2, 2}, nullptr);
    touches.tap({feet.midX(), feet.midY()});
    settle();
    EXPECT_EQ(entry(dataSource->data(), 1, "Units"), "1");
    tap(*swatch);
    EXPECT_EQ(swatchTaps, 1);
    EXPECT_NEAR(swatchTapPoint.x, swatch->bounds().width() / 2, 1);
    EXPECT_NEAR(swatchTapPoint.y, 18, 1) << "the tap's point inside the row's view";
    EXPECT_EQ(entry(dataSource->data(), 1, "Badge colour"), "blue");
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "selection is undone at once";

    // The notes, at the bottom: scrolled clear of the keyboard as it comes up.
    ASSERT_TRUE(password->resignFirstResponder());
    // The keyboard has to be gone before the inset is compared and the bottom row's cell is
    // fetched.
    settle();
    EXPECT_EQ(table->contentInset(), dataSource->originalContentInset()) << "the keyboard went";
    const auto notesCell = cellAt<OVDFormTextViewTableViewCell>(1, 3);
    ASSERT_TRUE(notesCell);
    const auto notes = notesCell->textView();
    tap(*notes);
    ASSERT_TRUE(notes->isFirstResponder());
    // Taken in the table's content coordinates, where the visible part ends at offset + height −
    // inset. With no scrolling that is 560 − 151 = 409, so the notes must have been scrolled up to
    // end there or higher; half a point is allowed for rounding.
    const graphics::Rect shown = notes->convertRectToView(notes->bounds(), table.get());
    EXPECT_LE(shown.maxY(), table->contentOffset().y + table->bounds().height() - coveredBottom() + 0.5)
        << "the text view is above the keyboard";
    notes->insertText("Bring a key");
    EXPECT_EQ(entry(dataSource->data(), 1, "Notes"), "Bring a key");
    EXPECT_DOUBLE_EQ(notes->placeholderLabel()->alpha(), 0);

    ASSERT_TRUE(notes->resignFirstResponder());
    settle();
    EXPECT_EQ(table->contentInset(), dataSource->originalContentInset());
    EXPECT_EQ(entry(dataSource->data(), 1, "Notes"), "Bring a key");
    // The cell is fetched again because a reload may give the row another one. Its text can then
    // only come from the row, which shows that the edit was stored.
    EXPECT_EQ(cellAt<OVDFormTextViewTableViewCell>(1, 3)->textView()->text(), "Bring a key") << "after the reload";
}

TEST_F(FormDataSourceTest, SelectingARowOnlyDeselectsItUnlessItIsACustomRow) {
    makeForm();
    // Every row except {1, 2}, the custom row, which is tried separately below.
    for (const ui::IndexPath path : {ui::IndexPath{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 3}}) {
        SCOPED_TRACE(testing::Message() << path.section << "," << path.row);
        table->selectRowAtIndexPath(path, false, ui::TableViewScrollPosition::None);
        // The row is selected in code, so the test itself makes the call that a touch would lead
        // to.
        dataSource->didSelectRowAtIndexPath(*table, path);
        EXPECT_FALSE(table->indexPathForSelectedRow());
    }
    EXPECT_EQ(swatchTaps, 0);
    EXPECT_FALSE(dataSource->hasChanges());

    // A tap on the custom row's title: the point, in the view's coordinates, lies above the view.
    const auto custom = cellAt<OVDFormCustomTableViewCell>(1, 2);
    ASSERT_TRUE(custom);
    // The title stands above the swatch in the cell, so the same tap has a negative y when
    // measured from the swatch's top.
    tap(*custom->titleLabel());
    EXPECT_EQ(swatchTaps, 1);
    EXPECT_LT(swatchTapPoint.y, 0);
    EXPECT_FALSE(table->indexPathForSelectedRow());

    // A custom row without a selection action is simply deselected.
    visit->setRows({OVDFormCustomRow::customRowWithTitle("Bare", nullptr, nullptr, nullptr)});
    // Replacing the section's rows does not by itself tell the table, which would otherwise still
    // show the four old cells.
    table->reloadData();
    settle();
    table->selectRowAtIndexPath(ui::IndexPath{1, 0}, false, ui::TableViewScrollPosition::None);
    dataSource->didSelectRowAtIndexPath(*table, {1, 0});
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(FormDataSourceTest, TheKeyboardInsetIsThePartOfTheTableItCovers) {
    struct Case {
        const char* name;
        graphics::Rect tableFrame;
        ui::IndexPath field;
        // The expected bottom inset: the table's bottom less the keyboard's top at 509, and not
        // below zero. 660 gives 151, 800 gives 291, and 500 gives 0.
        double covered;
        bool scrolls;
    };
    // The keyboard's top is at 800 − 291 = 509. The password field lies
    // above it in every table; the notes (at the bottom) lie under it.
    const Case cases[] = {
        {"ending above the screen's bottom", {0, 100, 375, 560}, {1, 3}, 151, true},
        {"ending above the screen's bottom, a field above the keyboard", {0, 100, 375, 560}, {0, 2}, 151, false},
        {"ending at the screen's bottom", {0, 60, 375, 740}, {0, 2}, 291, false},
        {"entirely above the keyboard", {0, 0, 375, 500}, {0, 2}, 0, false},
    };
    makeForm();
    // One form serves all the cases. Each ends with the keyboard hidden and the inset back at 0,
    // so the next starts from the same state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->setFrame(c.tableFrame);
        // The first case scrolls the table; without this reset, its offset would make the later
        // cases look as if they had scrolled too.
        table->setContentOffset({0, 0});
        settle();
        const auto cell = table->cellForRowAtIndexPath(c.field);
        ASSERT_TRUE(cell);
        ui::ViewPtr field;
        // A cell that is not the notes is taken to be a text field cell without a check, so a new
        // case may name only those two kinds of row.
        if (const auto notes = std::dynamic_pointer_cast<OVDFormTextViewTableViewCell>(cell)) field = notes->textView();
        else field = std::static_pointer_cast<OVDFormTextFieldTableViewCell>(cell)->textField();
        ASSERT_TRUE(field->becomeFirstResponder());
        settle();
        EXPECT_DOUBLE_EQ(coveredBottom(), c.covered);
        EXPECT_EQ(table->contentOffset().y > 0, c.scrolls) << "only a field under the keyboard moves";
        const graphics::Rect shown = field->convertRectToView(field->bounds(), table.get());
        EXPECT_LE(shown.maxY(), table->contentOffset().y + table->bounds().height() - coveredBottom() + 0.5);
        field->resignFirstResponder();
        settle();
        EXPECT_DOUBLE_EQ(coveredBottom(), 0);
    }
}

TEST_F(FormDataSourceTest, AFreedDataSourceStopsListeningToTheKeyboard) {
    const auto center = foundation::NotificationCenter::defaultCenter();
    // The centre is shared, so the count is compared with what was there before and not with zero.
    const std::size_t before = center->observerCount();
    auto made = OVDFormDataSource::dataSourceWithTableView(table, {});
    EXPECT_EQ(center->observerCount(), before + 3) << "will show, will change frame, will hide";
    // This was the only owner: the table does not keep its data source alive, so the object is
    // destroyed here and its three observers go with it.
    made.reset();
    EXPECT_EQ(center->observerCount(), before);
    // An arbitrary inset that a listener would overwrite. The notification below carries the frame
    // of a shown keyboard, so a 7 that survives means nobody answered it.
    table->setContentInset({0, 0, 7, 0});
    center->post("UIKeyboardWillShowNotification", nullptr,
                 {{"UIKeyboardFrameEndUserInfoKey", std::any(ui::Keyboard::shownFrame())}});
    EXPECT_DOUBLE_EQ(table->contentInset().bottom, 7);
}

TEST_F(FormDataSourceTest, SwipeDeletesRowsOfSectionsWithADeleteBlock) {
    struct Call {
        OVDFormSectionPtr section;
        std::size_t index;
        OVDFormRowPtr row;
        // Noted inside the block, since the section has already lost the row by the time the test
        // looks.
        std::size_t rowsWhenCalled;
    };
    std::vector<Call> calls;
    // A row can be swiped away only if it allows it and its section has a delete block. The first
    // visit row lacks the permission, the name row lacks the block, and the units row has both.
    for (const auto& row : visit->rows()) row->setCanBeDeleted(true);
    visit->rows()[0]->setCanBeDeleted(false);
    visit->setDeleteRowBlock([&](const OVDFormSectionPtr& section, std::size_t index, const OVDFormRowPtr& row) {
        calls.push_back({section, index, row, section->rows().size()});
    });
    profile->rows()[1]->setCanBeDeleted(true);
    makeForm();

    EXPECT_FALSE(table->trailingSwipeActionsForRowAtIndexPath({0, 1})) << "its section has no delete block";
    EXPECT_FALSE(table->trailingSwipeActionsForRowAtIndexPath({1, 0})) << "the row cannot be deleted";
    const auto actions = table->trailingSwipeActionsForRowAtIndexPath({1, 1});
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->actions().size(), 1u);
    EXPECT_EQ(actions->actions()[0]->title(), "Delete");

    // Kept before the deletion, because index 1 stands for another row afterwards.
    const auto units = visit->rows()[1];
    // The swipe has to open the row first; the action is then chosen by its index, and 0 is the
    // only one offered.
    ASSERT_TRUE(table->swipeRowAtIndexPath({1, 1}));
    ASSERT_TRUE(table->performSwipeAction(0));
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].section, visit);
    EXPECT_EQ(calls[0].index, 1u);
    EXPECT_EQ(calls[0].row, units);
    EXPECT_EQ(calls[0].rowsWhenCalled, 4u) << "the block runs before the row leaves";
    EXPECT_EQ(visit->rows().size(), 3u);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    // The deletion reaches the data as well: with the row gone, its key has no entry.
    EXPECT_EQ(entry(dataSource->data(), 1, "Units"), "<none>");
}

// A section that offers only the required members.
class PlainSection : public OVDFormSectionProtocol {
public:
    explicit PlainSection(std::vector<OVDFormRowPtr> rows) : rows_(std::move(rows)) {}
    const std::vector<OVDFormRowPtr>& rows() const override { return rows_; }
    void setRows(std::vector<OVDFormRowPtr> rows) override { rows_ = std::move(rows); }
    const std::optional<std::string>& title() const override { return title_; }
    void setTitle(std::optional<std::string> title) override { title_ = std::move(title); }
    // Always empty, whatever values the rows hold.
    OVDFormData data() const override { return {}; }
    OVDFormRowPtr rowForIdentifier(const std::string&) const override { return nullptr; }

private:
    std::vector<OVDFormRowPtr> rows_;
    std::optional<std::string> title_;
};

TEST_F(FormDataSourceTest, ASectionWithoutDeleteMembersHasNoDeletableRows) {
    const auto row = OVDFormSwitchRow::switchRowWithTitle("Alerts", true);
    // The row allows deletion, so it is the section's lack of delete members that makes every
    // answer below a refusal.
    row->setCanBeDeleted(true);
    dataSource = OVDFormDataSource::dataSourceWithTableView(
        table, {std::make_shared<PlainSection>(std::vector{OVDFormRowPtr(row)})});
    settle();
    EXPECT_FALSE(dataSource->canEditRowAtIndexPath(*table, {0, 0}));
    EXPECT_EQ(dataSource->editingStyleForRowAtIndexPath(*table, {0, 0}), ui::TableViewCellEditingStyle::None);
    EXPECT_FALSE(table->swipeRowAtIndexPath({0, 0}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
}

TEST_F(FormDataSourceTest, SectionListEditsAndEdgeCases) {
    // A data source cannot be made without a table: the plain constructor throws, and the factory
    // method is the way in.
    EXPECT_THROW(OVDFormDataSource(), foundation::Exception);
    dataSource = OVDFormDataSource::dataSourceWithTableView(table, {});
    EXPECT_TRUE(dataSource->data().empty());
    EXPECT_FALSE(dataSource->hasChanges());
    // The table's reference has to be locked to be compared, so it does not own the data source;
    // the fixture's member does.
    EXPECT_EQ(table->dataSource().lock(), dataSource);
    EXPECT_EQ(table->keyboardDismissMode(), ui::ScrollViewKeyboardDismissMode::Interactive);

    dataSource->insertSection(profile, 0);
    // An index past the end adds the section as the last one: 10 puts `visit` at 1 and then
    // `extra` at 2.
    dataSource->insertSection(visit, 10);
    const auto extra = OVDFormSection::sectionWithTitle("Extra", {});
    dataSource->insertSection(extra, 10);
    EXPECT_EQ(dataSource->sections(), (std::vector<OVDFormSectionPtr>{profile, visit, extra}));
    // With three sections, index 3 is just past the end: removing there changes nothing, and
    // asking for it gives null.
    dataSource->removeSetionAtIndex(3);
    EXPECT_EQ(dataSource->sections().size(), 3u);
    EXPECT_EQ(dataSource->sectionAtIndex(3), nullptr);
    // From here on `visit` is section 0, so the notes row is {0, 3} below.
    dataSource->removeSetionAtIndex(0);
    EXPECT_EQ(dataSource->sectionAtIndex(0), visit);
    EXPECT_EQ(table->numberOfSections(), 2);

    const auto notes = std::static_pointer_cast<OVDFormTextViewRow>(visit->rows()[3]);
    // The width the text is measured at: 375 − 24 = 351.
    const double width = table->frame().width() - 24;
    notes->setValue(OVDFormValue(std::string("short")));
    EXPECT_DOUBLE_EQ(dataSource->heightForRowAtIndexPath(*table, {0, 3}), 74);
    // 400 letters take several lines at that width, so the row gets its measured height, which is
    // above the 74 a short note has.
    notes->setValue(OVDFormValue(std::string(400, 'w')));
    EXPECT_DOUBLE_EQ(dataSource->heightForRowAtIndexPath(*table, {0, 3}), notes->heightOfRowConstrainedToWidth(width));
    EXPECT_GT(notes->heightOfRowConstrainedToWidth(width), 74);
    // Only the notes row gets a computed height here; the switch row is left to the table's own
    // sizing.
    EXPECT_EQ(dataSource->heightForRowAtIndexPath(*table, {0, 0}), ui::TableViewAutomaticDimension);
}

// A row whose type no cell shows.
class OddRow : public OVDFormSwitchRow {
public:
    // It behaves as a switch row in everything but its type number, so the type alone is what the
    // data source cannot match to a cell.
    OddRow() : OVDFormSwitchRow("Odd") { setType(9); }
};

TEST_F(FormDataSourceTest, MisplacedRowsAndCellsAreReportedAndNoOtherRowIsWritten) {
    testsupport::LogCapture log;
    // The section now holds three rows: the odd one at 0, the switch at 1 and the units at 2. The
    // new list is complete before the old one is replaced, so reading from it here is sound.
    visit->setRows({std::make_shared<OddRow>(), visit->rows()[0], visit->rows()[1]});
    makeForm();
    EXPECT_EQ(log.countContaining("Invalid Row type passed"), 1u);
    EXPECT_TRUE(table->cellForRowAtIndexPath({1, 0})) << "a plain cell stands in";

    const auto stray = std::make_shared<OVDFormTextFieldTableViewCell>(ui::TableViewCellStyle::Default, "stray");
    stray->setUp();
    // The cell was never part of the table, so there is no row to write its text to; the call is
    // logged and changes nothing.
    dataSource->textFieldCell(*stray, "lost");
    EXPECT_EQ(log.countContaining("Fix this. Dis bad"), 1u);

    // The rows change under the cells without a reload: the segment cell
    // now stands for the switch row.
    const auto odd = visit->rows()[0];
    const auto share = visit->rows()[1];
    const auto units = visit->rows()[2];
    const auto unitsCell = cellAt<OVDFormSegmentControlTableViewCell>(1, 2);
    ASSERT_TRUE(unitsCell);
    // Row 2 is now the switch row, while the table still shows the units cell there.
    visit->setRows({odd, units, share});
    unitsCell->segmentControl()->setSelectedSegmentIndex(1);
    // Setting the index does not itself report a change, so the event is sent by hand to make the
    // cell call the data source.
    unitsCell->segmentControl()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(log.countContaining("Invalid Row called `-[OVDFormDataSource segmentCell:selectedIndex:]`\nCell type was "
                                  "OVDFormSwitchRow"),
              1u);
    // Neither row has moved: the switch did not take the index 1, and the units row was not
    // searched for in its new place and updated.
    EXPECT_EQ(entry(dataSource->data(), 1, "Share location"), "NO");
    EXPECT_EQ(entry(dataSource->data(), 1, "Units"), "0");
}

} // namespace
