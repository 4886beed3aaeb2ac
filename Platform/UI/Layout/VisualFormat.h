#pragma once

#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Views/View.h"

#include <map>
#include <string>
#include <vector>

namespace ui {

// The visual format language: one line of views and the spaces between
// them, turned into layout constraints (not activated).
//
//   format     ::= (("H" | "V") ":")? ("|" connection)? view (connection view)* (connection "|")?
//   view       ::= "[" name ("(" predicate ("," predicate)* ")")? "]"
//   connection ::= "" | "-" | "-" simple "-" | "-(" predicate ("," predicate)* ")-"
//   simple     ::= metric | positive number
//   predicate  ::= ("==" | "<=" | ">=")? (metric | number | view name) ("@" (metric | number))?
//
// The orientation is horizontal unless "V:" says otherwise; horizontal lines
// use the leading and trailing edges and widths, vertical ones the top and
// bottom edges and heights. "|" is the superview of the view next to it. A
// connection of "" puts two edges together, "-" leaves the standard space
// (8 points between siblings, 20 to the superview's edge). A view's predicate
// sizes it: a constant, or another view's size in the same orientation. A
// predicate is an equality unless it names a relation, and required unless
// it names a priority (above 0, at most 1000).
//
// `options` may hold LayoutFormatAlignAll… values across the orientation
// (top, bottom, centre y and baselines for horizontal lines; left, right,
// leading, trailing and centre x for vertical ones): each view of the line
// is then aligned with the next on those attributes.
//
// A format that does not parse, a name missing from `views` or `metrics`,
// "|" next to a view without a superview, or alignment along the line's own
// orientation throws foundation::Exception (InvalidArgumentException) whose
// reason names the problem and shows the format with a caret under it.
class VisualFormat {
public:
    static std::vector<LayoutConstraintPtr> constraints(const std::string& format, unsigned options,
                                                        const std::map<std::string, double>& metrics,
                                                        const std::map<std::string, ViewPtr>& views);

    // The standard spaces of "-".
    static constexpr double StandardSpacing = 8;
    static constexpr double StandardSuperviewSpacing = 20;
};

} // namespace ui
