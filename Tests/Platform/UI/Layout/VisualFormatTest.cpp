/*
 * Checks the visual format parser of LayoutConstraint from three sides: the frames that activated
 * formats lead to, the exact constraints a format produces, and the exceptions for formats it
 * cannot read. The tests share a fixture whose map of named views is passed to the parser, so the
 * names in a format are the map's keys. Frames need activation and a layout pass, while the tests
 * of constraints and errors look at the parser's result directly.
 */
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/FrameAssertion.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using graphics::Rect;
using ui::LayoutAttribute;
using ui::LayoutConstraint;
using ui::LayoutRelation;
using ui::View;
using uitests::expectFrame;

namespace {

using Metrics = std::map<std::string, double>;

// A 320×480 window with a container and views "a" and "b" in it, none of
// them translating autoresizing masks; "orphan" has no superview.
struct FormatFixture {
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<View> container = std::make_shared<View>();
    // Initialized from container, which must therefore be declared before it.
    std::map<std::string, ui::ViewPtr> views{{"container", container},
                                             {"a", std::make_shared<View>()},
                                             {"b", std::make_shared<View>()},
                                             {"orphan", std::make_shared<View>()}};

    FormatFixture() {
        window->addSubview(container);
        container->addSubview(views["a"]);
        container->addSubview(views["b"]);
        // Leaves placement to the formats alone; otherwise the views' empty frames would also
        // become constraints and conflict with them.
        for (const auto& [name, view] : views) view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }

    // Parses and activates in one step, so a parsing exception leaves nothing from this format
    // active.
    void activate(const std::string& format, const Metrics& metrics = {}, unsigned options = 0) {
        LayoutConstraint::activateConstraints(
            LayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views));
    }

    // Turns a constraint's item back into its format name by comparing pointers. A missing item,
    // as in a constraint against a plain number, gives "-", and an item outside the fixture gives
    // "?".
    std::string nameOf(const ui::LayoutItemPtr& item) const {
        if (!item) return "-";
        for (const auto& [name, view] : views)
            if (item == ui::LayoutItemPtr(view)) return name;
        return item == ui::LayoutItemPtr(window) ? "window" : "?";
    }
};

} // namespace

TEST(VisualFormatTest, RowsGiveExactFrames) {
    struct Case {
        const char* name;
        std::vector<std::string> formats;
        // Earlier formats get 0 because an alignment must suit its format's direction. In the case
        // that uses it, the last format is the vertical one.
        unsigned options; // for the last format
        Metrics metrics;
        Rect container, a, b;
    };
    const Metrics sheet{{"imageViewTopMargin", 17}, {"imageViewHeight", 212}, {"bottomMargin", 20}};
    // In the first row 320 - 17 - 15 - 17 = 271 is split into two widths of 135.5. A bare "-"
    // means 20 to the superview and 8 between siblings, so b starts at 20 + 50 + 8 = 78. The
    // metrics give a content height of 17 + 212 + 20 = 249. With priorities, b wants 250 but
    // yields to the required a >= 50 and gap >= 20: 280 - 50 - 20 = 210. In the last case only the
    // alignment option sets b's x.
    const Case cases[] = {
        {"buttons in a row",
         {"H:|[container]|", "V:|[container]|", "H:|-(17)-[a]-(15)-[b(==a)]-(17)-|", "V:|-(20)-[a(54)]",
          "V:|-(20)-[b(54)]"},
         0,
         {},
         {0, 0, 320, 480},
         {17, 20, 135.5, 54},
         {167.5, 20, 135.5, 54}},
        {"standard spacing to the superview",
         {"H:|[container]|", "V:|[container]|", "H:|-[a]-|", "V:|-[a]-|", "H:|[b(10)]", "V:[b(10)]|"},
         0,
         {},
         {0, 0, 320, 480},
         {20, 20, 280, 440},
         {0, 470, 10, 10}},
        {"standard spacing between siblings, adjacent views",
         {"H:|[container]|", "V:|[container]|", "H:|-[a(50)]-[b(50)]", "V:|[a(30)][b(40)]"},
         0,
         {},
         {0, 0, 320, 480},
         {20, 0, 50, 30},
         {78, 30, 50, 40}},
        {"content height from metrics",
         {"H:|[container]|", "V:|[container]", "V:|-(imageViewTopMargin)-[a(imageViewHeight)]-(bottomMargin)-|",
          "H:|[a]|", "H:[b(10)]-(30)-|", "V:[b(10)]|"},
         0,
         sheet,
         {0, 0, 320, 249},
         {0, 17, 320, 212},
         {280, 239, 10, 10}},
        {"relations and priorities",
         {"H:|[container]|", "V:|[container]|", "H:|-[a(>=50,<=100)]-(>=20)-[b(250@750)]-|",
          "V:|-m-[a(10)]-(==gap@500)-[b(10)]"},
         0,
         {{"m", 5}, {"gap", 7}},
         {0, 0, 320, 480},
         {20, 5, 50, 10},
         {90, 22, 210, 10}},
        {"aligned on the left edges",
         {"H:|[container]|", "V:|[container]|", "H:|-(30)-[a(100)]", "H:[b(40)]", "V:|-(18)-[a(27)]-(18)-[b(54)]"},
         ui::LayoutFormatAlignAllLeft,
         {},
         {0, 0, 320, 480},
         {30, 18, 100, 27},
         {30, 63, 40, 54}},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        // All formats of a case are active together before the single layout pass, since one
        // format alone leaves positions or sizes open.
        for (std::size_t i = 0; i < c.formats.size(); ++i)
            f.activate(c.formats[i], c.metrics, i + 1 == c.formats.size() ? c.options : 0);
        f.window->layoutIfNeeded();
        expectFrame(f.container->frame(), c.container, std::string(c.name) + ": container");
        expectFrame(f.views["a"]->frame(), c.a, std::string(c.name) + ": a");
        expectFrame(f.views["b"]->frame(), c.b, std::string(c.name) + ": b");
    }
}

// Compares the parser's output field by field, including its order: constraints come in reading
// order along the line, and alignments from the options follow at the end.
TEST(VisualFormatTest, ConstraintsFollowTheLine) {
    struct Expected {
        std::string first;
        LayoutAttribute firstAttribute;
        LayoutRelation relation;
        std::string second;
        LayoutAttribute secondAttribute;
        double constant;
        float priority;
    };
    using A = LayoutAttribute;
    using R = LayoutRelation;
    struct Case {
        std::string format;
        unsigned options;
        std::vector<Expected> expected;
    };
    // The later item comes first in a spacing, so constants stay positive: b's top is a's bottom +
    // 20. A format without "H:" or "V:" is horizontal. A view's size follows the spacing before
    // it. The two options on the third format give one constraint each, top before centre. The
    // last format names one view, so its alignment option has nothing to align and adds no
    // constraint.
    const Case cases[] = {
        {"|-[a]-|",
         0,
         {{"a", A::Leading, R::Equal, "container", A::Leading, 20, 1000},
          {"container", A::Trailing, R::Equal, "a", A::Trailing, 20, 1000}}},
        {"V:[a]-(<=20)-[b(>=50@750)]",
         0,
         {{"b", A::Top, R::LessThanOrEqual, "a", A::Bottom, 20, 1000},
          {"b", A::Height, R::GreaterThanOrEqual, "-", A::NotAnAttribute, 50, 750}}},
        {"H:[a(==b)][b]",
         ui::LayoutFormatAlignAllTop | ui::LayoutFormatAlignAllCenterY,
         {{"a", A::Width, R::Equal, "b", A::Width, 0, 1000},
          {"b", A::Leading, R::Equal, "a", A::Trailing, 0, 1000},
          {"a", A::Top, R::Equal, "b", A::Top, 0, 1000},
          {"a", A::CenterY, R::Equal, "b", A::CenterY, 0, 1000}}},
        {"H:[a]-5.5-[b]", 0, {{"b", A::Leading, R::Equal, "a", A::Trailing, 5.5, 1000}}},
        {"V:[a(-4)]", ui::LayoutFormatAlignAllLeading, {{"a", A::Height, R::Equal, "-", A::NotAnAttribute, -4, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        FormatFixture f;
        const auto constraints = LayoutConstraint::constraintsWithVisualFormat(c.format, c.options, {}, f.views);
        // Stops the test on a mismatch, because the loop uses the same index for both lists.
        ASSERT_EQ(constraints.size(), c.expected.size());
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            const auto& constraint = *constraints[i];
            const Expected& e = c.expected[i];
            EXPECT_EQ(f.nameOf(constraint.firstItem()), e.first) << i;
            EXPECT_EQ(constraint.firstAttribute(), e.firstAttribute) << i;
            EXPECT_EQ(constraint.relation(), e.relation) << i;
            EXPECT_EQ(f.nameOf(constraint.secondItem()), e.second) << i;
            EXPECT_EQ(constraint.secondAttribute(), e.secondAttribute) << i;
            EXPECT_EQ(constraint.multiplier(), 1) << i;
            EXPECT_EQ(constraint.constant(), e.constant) << i;
            EXPECT_EQ(constraint.priority(), e.priority) << i;
            // Parsing only creates constraints; they have no effect until the caller activates
            // them.
            EXPECT_FALSE(constraint.isActive()) << i;
        }
    }
}

// An exception must carry the invalid argument name and a reason that contains both the problem
// and the format it was found in.
TEST(VisualFormatTest, BadFormatsThrowNamingTheProblem) {
    struct Case {
        std::string format;
        unsigned options;
        std::string problem;
    };
    // A name inside a size may be a metric or a view, so its message mentions both dictionaries,
    // while a name in a spacing can only be a metric. The priorities 0 and 1001 lie just outside
    // the accepted range. The inf and nan spellings are ones that strtod would accept as numbers,
    // yet the parser must refuse them.
    const Case cases[] = {
        {"", 0, "Expected a '[' here"},
        {"H:|-[missing]-|", 0, "missing is not a key in the views dictionary."},
        {"H:[a]-(gap)-[b]", 0, "gap is not a key in the metrics dictionary."},
        {"H:[a]-gap-[b]", 0, "gap is not a key in the metrics dictionary."},
        {"H:[a(width)]", 0, "width is not a key in the metrics or views dictionaries."},
        {"H:[a]-(20-[b]", 0, "Expected a ')' here"},
        {"H:[a]]", 0, "Expected a view or '|' here"},
        {"H:|[a]|[b]", 0, "Expected the end of the format after '|'"},
        {"H:[a(>=50@0)]", 0, "A priority must be greater than 0 and at most 1000."},
        {"H:[a(>=50@1001)]", 0, "A priority must be greater than 0 and at most 1000."},
        {"H:[a(==)]", 0, "Expected a number or a metric here"},
        {"H:[a]--5-[b]", 0, "Expected a number or a metric here"},
        // Numbers a layout cannot satisfy.
        {"H:[a(-inf)]", 0, "Expected a number or a metric here"},
        {"H:[a(>=-infinity)]", 0, "Expected a number or a metric here"},
        {"H:[a]-(-nan)-[b]", 0, "Expected a number or a metric here"},
        {"X:[a]", 0, "Expected a '[' here"},
        {"H:|[orphan]", 0, "Unable to interpret '|' character, because the related view doesn't have a superview"},
        {"H:[a][b]", ui::LayoutFormatAlignAllLeading,
         "Options mask required views to be aligned on a horizontal edge, which is not allowed for layout that is "
         "also horizontal."},
        {"V:[a][b]", ui::LayoutFormatAlignAllBottom,
         "Options mask required views to be aligned on a vertical edge, which is not allowed for layout that is also "
         "vertical."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        FormatFixture f;
        try {
            // The metrics are empty, so every metric name in the table is unknown. The result is
            // not needed, since the call is expected to throw.
            LayoutConstraint::constraintsWithVisualFormat(c.format, c.options, {}, f.views);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const foundation::Exception& exception) {
            EXPECT_EQ(exception.name(), foundation::InvalidArgumentException);
            EXPECT_NE(exception.reason().find(c.problem), std::string::npos) << exception.reason();
            EXPECT_NE(exception.reason().find(c.format), std::string::npos) << exception.reason();
        }
    }
}

// Pins the whole reason text: the problem, the format and a caret line, each on its own line. The
// caret follows nine spaces, which puts it under character 9 of the format counted from 0, the "n"
// of the unknown name and not its bracket.
TEST(VisualFormatTest, TheCaretPointsAtTheProblem) {
    FormatFixture f;
    try {
        LayoutConstraint::constraintsWithVisualFormat("H:|-[a]-[nope]", 0, {}, f.views);
        FAIL() << "no exception";
    } catch (const foundation::Exception& exception) {
        EXPECT_EQ(exception.reason(),
                  "Unable to parse constraint format: \nnope is not a key in the views dictionary. \nH:|-[a]-[nope] \n"
                  "         ^");
    }
}
