/*
 * Puts table view cells through layout and selection and compares the result with exact frames and
 * states. The geometry tests place a 320 × 44 cell in the fixture's window, change its content or
 * settings, run a layout pass and then read the frames, so a setting shows in the geometry only
 * after that pass. The selection tests read highlight and background straight after the setter,
 * with no layout between. The last tests cover measuring a cell from its text and building content
 * in a subclass constructor.
 */
#include "Platform/UI/Lists/TableViewCell.h"

#include "Tests/Platform/UI/ControlsTestFixture.h"

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/ImageView.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using graphics::Rect;
using graphics::Size;
using ui::TableViewCell;
using ui::TableViewCellStyle;

namespace {

class TableViewCellTest : public uitests::ControlsTestFixture {
protected:
    // The cell has to be in the window, since the tests lay out through window->layoutIfNeeded().
    // The window keeps the cell after the caller's pointer is gone.
    std::shared_ptr<TableViewCell> makeCell(TableViewCellStyle style, double width = 320, double height = 44) {
        auto cell = std::make_shared<TableViewCell>(style, "Cell");
        cell->setFrame({0, 0, width, height});
        window->addSubview(cell);
        return cell;
    }
};

} // namespace

TEST_F(TableViewCellTest, TheStylesArrangeTheirLabelsInTheContentView) {
    struct Case {
        TableViewCellStyle style;
        bool hasDetail;
    };
    for (const Case c : {Case{TableViewCellStyle::Default, false}, Case{TableViewCellStyle::Value1, true},
                         Case{TableViewCellStyle::Value2, true}, Case{TableViewCellStyle::Subtitle, true}}) {
        SCOPED_TRACE(int(c.style));
        const auto cell = makeCell(c.style);
        cell->textLabel()->setText("Title");
        EXPECT_EQ(cell->detailTextLabel() != nullptr, c.hasDetail);
        // Default has no detail label and returns null for it, so the text may be set only where
        // the case expects one.
        if (c.hasDetail) cell->detailTextLabel()->setText("Detail");
        window->layoutIfNeeded();
        const Rect content = cell->contentView()->frame();
        // The content view: the bounds less the separator (half a point at scale 2).
        EXPECT_EQ(content, (Rect{0, 0, 320, 43.5}));
        EXPECT_EQ(cell->textLabel()->superview(), cell->contentView());
        EXPECT_EQ(cell->textLabel()->frame().minX(), 16);
        if (!c.hasDetail) continue;
        const Rect text = cell->textLabel()->frame();
        const Rect detail = cell->detailTextLabel()->frame();
        switch (c.style) {
        case TableViewCellStyle::Value1:
            EXPECT_EQ(detail.maxX(), 320 - 16);
            // Value1 pins the detail to the trailing margin, 320 - 16 = 304. The title may end
            // anywhere before the detail begins, so only the order of the two is checked.
            EXPECT_LE(text.maxX(), detail.minX());
            break;
        // Value2 places the detail by the title's right edge, with a gap of 6 points, rather than
        // by the cell's margin.
        case TableViewCellStyle::Value2: EXPECT_EQ(detail.minX(), text.maxX() + 6); break;
        case TableViewCellStyle::Subtitle:
            // Subtitle stacks the two labels without a gap and lines up their left edges; the
            // smaller font tells them apart.
            EXPECT_EQ(detail.minY(), text.maxY());
            EXPECT_EQ(detail.minX(), text.minX());
            EXPECT_LT(cell->detailTextLabel()->font().pointSize(), cell->textLabel()->font().pointSize());
            break;
        default: break;
        }
        cell->removeFromSuperview();
    }
}

TEST_F(TableViewCellTest, AnImageComesBeforeTheText) {
    const auto cell = makeCell(TableViewCellStyle::Default);
    std::vector<std::uint32_t> pixels(40 * 40, 0xFF0000FFu);
    // 40 pixels at scale 2 make an image of 20 points, which is the size expected of the image
    // view.
    cell->imageView()->setImage(std::make_shared<graphics::Image>(40, 40, pixels, 2));
    cell->textLabel()->setText("Title");
    window->layoutIfNeeded();
    EXPECT_EQ(cell->imageView()->frame(), (Rect{16, 12, 20, 20}));
    // Margin, image and gap push the title to 16 + 20 + 16 = 52.
    EXPECT_EQ(cell->textLabel()->frame().minX(), 16 + 20 + 16);
}

TEST_F(TableViewCellTest, AccessoriesTakeTheirRoomFromTheContentView) {
    struct Case {
        std::string name;
        ui::TableViewCellAccessoryType type;
        Size size;
    };
    using Type = ui::TableViewCellAccessoryType;
    const std::vector<Case> cases{{"disclosure", Type::DisclosureIndicator, {8, 13}},
                                  {"checkmark", Type::Checkmark, {14, 11}},
                                  {"detail button", Type::DetailButton, {22, 22}},
                                  {"detail disclosure", Type::DetailDisclosureButton, {42, 22}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cell = makeCell(TableViewCellStyle::Default);
        cell->setAccessoryType(c.type);
        window->layoutIfNeeded();
        // The content view loses the 16 point margin, the accessory's width and a gap of 9. For
        // the disclosure indicator that leaves 320 - 16 - 8 - 9 = 287.
        EXPECT_EQ(cell->contentView()->frame().width(), 320 - 16 - c.size.width - 9);
        // Going back to None on the same cell must return the full width, or a reused cell would
        // keep room for an accessory it no longer has.
        cell->setAccessoryType(Type::None);
        window->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->frame().width(), 320);
        cell->removeFromSuperview();
    }
    // A view of one's own stands where the type's would.
    const auto cell = makeCell(TableViewCellStyle::Default);
    auto own = std::make_shared<ui::View>(Rect{0, 0, 30, 30});
    cell->setAccessoryType(Type::Checkmark);
    // The type is still Checkmark here. The 30 point view wins over it: it starts at 320 - 16 - 30
    // = 274 and leaves the content view 265 wide, where the checkmark would have left 281.
    cell->setAccessoryView(own);
    window->layoutIfNeeded();
    EXPECT_EQ(own->superview(), cell);
    EXPECT_EQ(own->frame(), (Rect{320 - 16 - 30, 7, 30, 30}));
    EXPECT_EQ(cell->contentView()->frame().width(), 320 - 16 - 30 - 9);
}

TEST_F(TableViewCellTest, TheSeparatorRunsAlongTheBottomWithinItsInsets) {
    const auto cell = makeCell(TableViewCellStyle::Default);
    window->layoutIfNeeded();
    // The separator is found as the last subview, in front of the others. The pointer is kept, so
    // the checks below follow the same view as its inset changes.
    const auto separator = cell->subviews().back();
    EXPECT_EQ(separator->frame(), (Rect{16, 43.5, 304, 0.5}));
    EXPECT_FALSE(separator->isHidden());
    // Insets run top, left, bottom, right. The separator starts at 40 and is 320 - 40 - 10 = 270
    // wide; its height and its place at the bottom do not change.
    cell->setSeparatorInset({0, 40, 0, 10});
    window->layoutIfNeeded();
    EXPECT_EQ(separator->frame(), (Rect{40, 43.5, 270, 0.5}));
    // The kit's way of hiding one row's separator: an inset beyond any width.
    cell->setSeparatorInset({0, DBL_MAX, 0, 0});
    window->layoutIfNeeded();
    EXPECT_TRUE(separator->isHidden());
}

TEST_F(TableViewCellTest, SelectionHighlightsAnImageViewGivenAsTheAccessory) {
    const auto cell = makeCell(TableViewCellStyle::Default);
    const auto mark = std::make_shared<ui::ImageView>();
    cell->setAccessoryView(mark);
    // The cell passes its selected state on to the accessory because that is an image view; the
    // test never touches the mark itself.
    cell->setSelected(true);
    EXPECT_TRUE(mark->isHighlighted());
    cell->setSelected(false);
    EXPECT_FALSE(mark->isHighlighted());
}

TEST_F(TableViewCellTest, SelectionShowsTheSelectedBackgroundUnlessTheStyleIsNone) {
    const auto cell = makeCell(TableViewCellStyle::Subtitle);
    cell->textLabel()->setText("Title");
    cell->detailTextLabel()->setText("Detail");
    // The selected background counts as shown while it is a subview of the cell. Hiding it means
    // taking it out of the cell, so its superview is what to ask.
    const auto shows = [&] { return cell->selectedBackgroundView()->superview() == cell; };
    cell->setHighlighted(true);
    EXPECT_TRUE(shows());
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    EXPECT_TRUE(cell->detailTextLabel()->isHighlighted());
    cell->setHighlighted(false);
    EXPECT_FALSE(shows());
    EXPECT_FALSE(cell->textLabel()->isHighlighted());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setSelected(true);
    // With the style None the cell is selected all the same, but neither the background nor the
    // label shows it.
    EXPECT_FALSE(shows());
    EXPECT_FALSE(cell->textLabel()->isHighlighted());
    // Behind the content.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Default);
    // The cell is still selected from above, so changing the style alone must bring the background
    // back.
    EXPECT_TRUE(shows());
    EXPECT_EQ(cell->subviews().front(), cell->selectedBackgroundView());
    // A cell going back for reuse has to drop its selection, or the next row to use it would look
    // selected.
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
    EXPECT_FALSE(shows());
}

TEST_F(TableViewCellTest, DefaultStylesSizeToTheirText) {
    const auto cell = makeCell(TableViewCellStyle::Subtitle);
    EXPECT_EQ(cell->sizeThatFits({320, 0}), (Size{320, 44})) << "at least the standard height";
    cell->textLabel()->setText("Title");
    cell->detailTextLabel()->setText("Detail");
    const double text = cell->textLabel()->sizeThatFits({0, 0}).height;
    const double detail = cell->detailTextLabel()->sizeThatFits({0, 0}).height;
    // The content is the two text heights plus 22, but at least 43.5, and the separator adds 0.5.
    // Texts of 20 and 15 points would give 57.5, while short ones end at the standard 44.
    EXPECT_EQ(cell->systemLayoutSizeFittingSize({320, 0}), (Size{320, std::max(43.5, text + detail + 22) + 0.5}));
}

TEST_F(TableViewCellTest, ContentAddedInASubclassConstructorIsInTheCell) {
    class Custom : public TableViewCell {
    public:
        // The base constructor has run by now, so the content view must already exist. The label
        // exists too, as member initializers run before the constructor's body.
        Custom() {
            label->setText("Own");
            contentView()->addSubview(label);
        }
        std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>();
    };
    const auto cell = std::make_shared<Custom>();
    // Checked only after make_shared returns, because no shared pointer owns the cell while its
    // constructor runs.
    EXPECT_EQ(cell->contentView()->superview(), cell);
    EXPECT_EQ(cell->label->superview(), cell->contentView());
    EXPECT_FALSE(cell->reuseIdentifier());
}
