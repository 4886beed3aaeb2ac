/*
 * Turns one line of the visual format language into layout constraints in two passes. The parser
 * walks the format from left to right with a single position and fills a Line, resolving names to
 * views and metric values as it meets them; a parse error throws with a caret under the offending
 * place. The builder then reads the Line and emits constraints in a fixed order: the leading
 * superview edge, each view's connection to the previous one and its sizes, the trailing superview
 * edge, and last the alignments.
 */
#include "Platform/UI/Layout/VisualFormat.h"

#include "Platform/Foundation/Exception.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace ui {

namespace {

// One term of a parenthesised list: relation, a constant or another view,
// and a priority.
struct Predicate {
    LayoutRelation relation = LayoutRelation::Equal;
    double constant = 0;
    // Null when the term compares against the constant. When it is set, the constant is not used.
    ViewPtr view;
    LayoutPriority priority = LayoutPriorityRequired;
};

// The space between two neighbours of the line: none ("]["), the standard
// space ("-"), or predicates.
struct Connection {
    // Adjacent is also what parseConnection returns at the end of the format, since it only looks
    // for a '-'.
    enum class Kind { Adjacent, Standard, Predicates } kind = Kind::Adjacent;
    std::vector<Predicate> predicates;
};

struct ViewTerm {
    ViewPtr view;
    std::vector<Predicate> predicates;
    std::size_t position = 0;
};

// The parse result. After parse() there is at least one view and exactly one connection fewer than
// views, which is why the builder calls front() and back() and indexes connections without checks.
struct Line {
    bool vertical = false;
    // Unset when the line does not begin with '|'. That differs from an Adjacent connection:
    // "|[a]" pins a to its superview's edge, "[a]" leaves it free.
    std::optional<Connection> leadingSuperview;
    std::vector<ViewTerm> views;
    // connections[i] lies between views[i] and views[i + 1].
    std::vector<Connection> connections;
    std::optional<Connection> trailingSuperview;
    // The bar positions mean something only when the matching connection above is set. They are
    // kept so that the builder can point its caret at the right '|'.
    std::size_t leadingBarPosition = 0;
    std::size_t trailingBarPosition = 0;
};

// The position is an offset into the format, and that many spaces put the caret under the
// character: in "[a(x)]" position 3 marks the x.
[[noreturn]] void fail(const std::string& problem, const std::string& format, std::size_t position) {
    throw foundation::Exception(foundation::InvalidArgumentException, "Unable to parse constraint format: \n" +
                                                                          problem + " \n" + format + " \n" +
                                                                          std::string(position, ' ') + "^");
}

// Reads by recursive descent without going back: each parse method starts at position_ and leaves
// it just past what it consumed. The arguments are held by reference and must outlive the parser;
// the Line it returns does not refer to them.
class Parser {
public:
    Parser(const std::string& format, const std::map<std::string, double>& metrics,
           const std::map<std::string, ViewPtr>& views)
        : format_(format), metrics_(metrics), views_(views) {}

    // For "H:|-[a]-8-[b]|" this gives a Standard leading connection, the views a and b, one
    // connection with the constant 8 between them, and an Adjacent trailing connection.
    Line parse() {
        Line line;
        // Both characters are needed for an orientation. A lone "H" is not taken as one and fails
        // in parseView, which expects a '['.
        if (format_.size() >= 2 && format_[1] == ':' && (format_[0] == 'H' || format_[0] == 'V')) {
            line.vertical = format_[0] == 'V';
            position_ = 2;
        }
        if (accept('|')) {
            line.leadingBarPosition = position_ - 1;
            line.leadingSuperview = parseConnection();
        }
        line.views.push_back(parseView());
        while (!atEnd()) {
            // The connection is read before it is known where it leads. The character after it
            // decides whether it joins two views or ends at the superview.
            Connection connection = parseConnection();
            if (peek() == '[') {
                line.connections.push_back(std::move(connection));
                line.views.push_back(parseView());
            } else if (peek() == '|') {
                line.trailingBarPosition = position_++;
                line.trailingSuperview = std::move(connection);
                // A '|' closes the line, so text after it is an error rather than the start of
                // another view.
                if (!atEnd()) fail("Expected the end of the format after '|'", format_, position_);
            } else {
                fail("Expected a view or '|' here", format_, position_);
            }
        }
        return line;
    }

private:
    bool atEnd() const { return position_ >= format_.size(); }
    // Gives '\0' at the end, so callers can compare the next character without checking the length
    // first.
    char peek() const { return atEnd() ? '\0' : format_[position_]; }

    bool accept(char c) {
        if (peek() != c) return false;
        ++position_;
        return true;
    }

    void expect(char c) {
        if (!accept(c)) fail(std::string("Expected a '") + c + "' here", format_, position_);
    }

    // Reads the space before the next view or bar and leaves position_ on that '[' or '|'. No dash
    // means Adjacent, and nothing is consumed.
    Connection parseConnection() {
        Connection connection;
        if (!accept('-')) return connection;
        // A dash directly before a view or a bar is the whole connection. Otherwise a list or a
        // single constant must follow, closed by a second dash, as in "-(>=8,<=20@500)-", which
        // gives two predicates.
        if (peek() == '[' || peek() == '|') {
            connection.kind = Connection::Kind::Standard;
            return connection;
        }
        connection.kind = Connection::Kind::Predicates;
        if (peek() == '(') connection.predicates = parsePredicateList(false);
        else connection.predicates.push_back(parseSimplePredicate());
        expect('-');
        return connection;
    }

    ViewTerm parseView() {
        ViewTerm term;
        term.position = position_;
        expect('[');
        const std::size_t namePosition = position_;
        const std::string name = parseIdentifier();
        if (name.empty()) fail("Expected a view name here", format_, namePosition);
        const auto view = views_.find(name);
        // An entry with a null view counts as missing, so the views in a Line are not null.
        if (view == views_.end() || !view->second)
            fail(name + " is not a key in the views dictionary.", format_, namePosition);
        term.view = view->second;
        // Only a view's own list may name other views, because only there can the term mean a
        // size. The list of a connection takes constants alone.
        if (peek() == '(') term.predicates = parsePredicateList(true);
        expect(']');
        return term;
    }

    // A metric or a positive number standing alone between two dashes.
    Predicate parseSimplePredicate() {
        Predicate predicate;
        predicate.constant = parseConstant(false);
        return predicate;
    }

    std::vector<Predicate> parsePredicateList(bool viewsAllowed) {
        std::vector<Predicate> predicates;
        expect('(');
        // The body runs before the comma is looked for, so a list has at least one term: "()"
        // fails when parseNumber meets the ')'.
        do {
            predicates.push_back(parsePredicate(viewsAllowed));
        } while (accept(','));
        expect(')');
        return predicates;
    }

    Predicate parsePredicate(bool viewsAllowed) {
        Predicate predicate;
        predicate.relation = parseRelation();
        // Taken after the relation, so that the caret points at the unknown name and not at the
        // "==" before it.
        const std::size_t objectPosition = position_;
        if (isIdentifierStart(peek())) {
            const std::string name = parseIdentifier();
            // Metrics are searched first: a name that is in both dictionaries is read as the
            // metric's number, even inside a view's list.
            if (const auto metric = metrics_.find(name); metric != metrics_.end()) {
                predicate.constant = metric->second;
            } else if (const auto view = views_.find(name); viewsAllowed && view != views_.end() && view->second) {
                predicate.view = view->second;
            } else {
                fail(name + (viewsAllowed ? " is not a key in the metrics or views dictionaries."
                                          : " is not a key in the metrics dictionary."),
                     format_, objectPosition);
            }
        } else {
            // Inside parentheses a negative number is allowed, so "-(-5)-" makes neighbours
            // overlap by 5, while "--5-" is rejected by parseSimplePredicate's unsigned reading.
            predicate.constant = parseNumber(true);
        }
        if (accept('@')) {
            const std::size_t priorityPosition = position_;
            const double priority = parseConstant(true);
            // Written as a negated range test so that a metric holding NaN, which fails every
            // comparison, is rejected too.
            if (!(priority > 0 && priority <= LayoutPriorityRequired))
                fail("A priority must be greater than 0 and at most 1000.", format_, priorityPosition);
            predicate.priority = LayoutPriority(priority);
        }
        return predicate;
    }

    LayoutRelation parseRelation() {
        // compare() shortens its range at the end of the string, so with fewer than two characters
        // left it reports a difference instead of reading past the end.
        if (format_.compare(position_, 2, "==") == 0) {
            position_ += 2;
            return LayoutRelation::Equal;
        }
        if (format_.compare(position_, 2, "<=") == 0) {
            position_ += 2;
            return LayoutRelation::LessThanOrEqual;
        }
        if (format_.compare(position_, 2, ">=") == 0) {
            position_ += 2;
            return LayoutRelation::GreaterThanOrEqual;
        }
        // Nothing is consumed when no relation is written: "(50)" means the same as "(==50)".
        return LayoutRelation::Equal;
    }

    // Takes a name as a metric and anything else as a number. The sign rule applies to numbers
    // written in the format; a metric's value is returned as stored.
    double parseConstant(bool signAllowed) {
        if (!isIdentifierStart(peek())) return parseNumber(signAllowed);
        const std::size_t namePosition = position_;
        const std::string name = parseIdentifier();
        const auto metric = metrics_.find(name);
        if (metric == metrics_.end()) fail(name + " is not a key in the metrics dictionary.", format_, namePosition);
        return metric->second;
    }

    double parseNumber(bool signAllowed) {
        // from_chars does not depend on the locale, accepts no leading space or '+', and stops at
        // the first character that cannot belong to the number. In "-8-[b]" it reads 8 and leaves
        // the closing dash for parseConnection.
        const char* begin = format_.data() + position_;
        const char* end = format_.data() + format_.size();
        double value = 0;
        const bool signed_ = peek() == '-';
        const auto result = std::from_chars(begin, end, value);
        // from_chars also reads "inf" and "nan", which no layout can satisfy.
        if ((signed_ && !signAllowed) || result.ec != std::errc() || result.ptr == begin || !std::isfinite(value))
            fail("Expected a number or a metric here", format_, position_);
        // Moves on only after success, so that on failure the caret still marks where the number
        // should have begun.
        position_ += std::size_t(result.ptr - begin);
        return value;
    }

    // The cast matters: isalpha is undefined for negative values, which a plain char can hold for
    // bytes outside ASCII.
    static bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

    // Returns an empty string and does not move when no identifier starts here; parseView turns
    // that into an error.
    std::string parseIdentifier() {
        const std::size_t start = position_;
        if (!isIdentifierStart(peek())) return {};
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_')) ++position_;
        return format_.substr(start, position_ - start);
    }

    const std::string& format_;
    const std::map<std::string, double>& metrics_;
    const std::map<std::string, ViewPtr>& views_;
    std::size_t position_ = 0;
};

// The attributes of the line's orientation.
struct Edges {
    LayoutAttribute leading;
    LayoutAttribute trailing;
    LayoutAttribute size;
};

// Chooses the two edges and the dimension once, so that the rest of the builder need not know the
// orientation.
Edges edgesFor(bool vertical) {
    if (vertical) return {LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Height};
    return {LayoutAttribute::Leading, LayoutAttribute::Trailing, LayoutAttribute::Width};
}

// Turns a parsed Line into constraints. It holds references to the format and the Line, which must
// outlive it.
class Builder {
public:
    Builder(const std::string& format, const Line& line)
        : format_(format), line_(line), edges_(edgesFor(line.vertical)) {}

    // Meant to be called once per builder, since the result is moved out of constraints_ at the
    // end.
    std::vector<LayoutConstraintPtr> build(unsigned options) {
        // Worked out first, so that options along the wrong axis throw before a constraint is
        // made.
        const auto alignments = alignmentAttributes(options);
        if (line_.leadingSuperview) {
            const auto& first = line_.views.front();
            connect(*line_.leadingSuperview, superviewOf(first, line_.leadingBarPosition), edges_.leading, first.view,
                    edges_.leading, StandardEdge::Superview);
        }
        for (std::size_t i = 0; i < line_.views.size(); ++i) {
            // The connection at i - 1 is the one between this view and the one before it.
            if (i > 0)
                connect(line_.connections[i - 1], line_.views[i - 1].view, edges_.trailing, line_.views[i].view,
                        edges_.leading, StandardEdge::Sibling);
            size(line_.views[i]);
        }
        if (line_.trailingSuperview) {
            const auto& last = line_.views.back();
            connect(*line_.trailingSuperview, last.view, edges_.trailing, superviewOf(last, line_.trailingBarPosition),
                    edges_.trailing, StandardEdge::Superview);
        }
        // Aligns neighbours pairwise, which links the whole line: for a, b and c with one
        // attribute it adds a to b and b to c. A single view gets no alignment.
        for (const LayoutAttribute attribute : alignments)
            for (std::size_t i = 1; i < line_.views.size(); ++i)
                add(LayoutConstraint::constraintWithItem(line_.views[i - 1].view, attribute, LayoutRelation::Equal,
                                                         line_.views[i].view, attribute, 1, 0),
                    LayoutPriorityRequired);
        return std::move(constraints_);
    }

private:
    enum class StandardEdge { Sibling, Superview };

    // Each end asks its own neighbouring view, so the first and last views supply the leading and
    // trailing superviews separately.
    ViewPtr superviewOf(const ViewTerm& term, std::size_t barPosition) const {
        auto superview = term.view->superview();
        if (!superview)
            fail("Unable to interpret '|' character, because the related view doesn't have a superview", format_,
                 barPosition);
        return superview;
    }

    // `after`'s edge relates to `before`'s edge plus the space: after REL before + space.
    void connect(const Connection& connection, const ViewPtr& before, LayoutAttribute beforeEdge, const ViewPtr& after,
                 LayoutAttribute afterEdge, StandardEdge standard) {
        // The later item is the constraint's first one, so a positive space pushes apart at both
        // ends. "|-[a]-|" gives a.leading == superview.leading + 20 and superview.trailing ==
        // a.trailing + 20.
        auto constrain = [&](LayoutRelation relation, double space, LayoutPriority priority) {
            add(LayoutConstraint::constraintWithItem(after, afterEdge, relation, before, beforeEdge, 1, space),
                priority);
        };
        switch (connection.kind) {
        case Connection::Kind::Adjacent: constrain(LayoutRelation::Equal, 0, LayoutPriorityRequired); break;
        case Connection::Kind::Standard:
            constrain(LayoutRelation::Equal,
                      standard == StandardEdge::Sibling ? VisualFormat::StandardSpacing
                                                        : VisualFormat::StandardSuperviewSpacing,
                      LayoutPriorityRequired);
            break;
        case Connection::Kind::Predicates:
            // Each predicate becomes its own constraint on the same two edges, so ">=8,<=20" keeps
            // the gap within a range.
            for (const Predicate& predicate : connection.predicates)
                constrain(predicate.relation, predicate.constant, predicate.priority);
            break;
        }
    }

    // Adds one constraint for each predicate on the view's width or height: against the same
    // dimension of another view, or against a constant with no second item. For "[a(>=50,b)]" a is
    // at least 50 wide and as wide as b.
    void size(const ViewTerm& term) {
        for (const Predicate& predicate : term.predicates) {
            if (predicate.view)
                add(LayoutConstraint::constraintWithItem(term.view, edges_.size, predicate.relation, predicate.view,
                                                         edges_.size, 1, 0),
                    predicate.priority);
            else
                add(LayoutConstraint::constraintWithItem(term.view, edges_.size, predicate.relation, nullptr,
                                                         LayoutAttribute::NotAnAttribute, 1, predicate.constant),
                    predicate.priority);
        }
    }

    void add(LayoutConstraintPtr constraint, LayoutPriority priority) {
        // Relies on a new constraint being required already, and sets only priorities that differ
        // from that.
        if (priority != LayoutPriorityRequired) constraint->setPriority(priority);
        constraints_.push_back(std::move(constraint));
    }

    // The attributes the options align the views on; throws for any along the line.
    std::vector<LayoutAttribute> alignmentAttributes(unsigned options) const {
        struct Alignment {
            unsigned option;
            LayoutAttribute attribute;
            bool horizontalEdge; // an attribute of the vertical axis
        };
        static constexpr Alignment alignments[] = {
            {LayoutFormatAlignAllLeft, LayoutAttribute::Left, false},
            {LayoutFormatAlignAllRight, LayoutAttribute::Right, false},
            {LayoutFormatAlignAllTop, LayoutAttribute::Top, true},
            {LayoutFormatAlignAllBottom, LayoutAttribute::Bottom, true},
            {LayoutFormatAlignAllLeading, LayoutAttribute::Leading, false},
            {LayoutFormatAlignAllTrailing, LayoutAttribute::Trailing, false},
            {LayoutFormatAlignAllCenterX, LayoutAttribute::CenterX, false},
            {LayoutFormatAlignAllCenterY, LayoutAttribute::CenterY, true},
            {LayoutFormatAlignAllLastBaseline, LayoutAttribute::LastBaseline, true},
            {LayoutFormatAlignAllFirstBaseline, LayoutAttribute::FirstBaseline, true},
        };
        std::vector<LayoutAttribute> attributes;
        for (const Alignment& alignment : alignments) {
            // The options are tested as a mask, so several alignments may be combined; each adds
            // its own set of constraints.
            if (!(options & alignment.option)) continue;
            // Horizontal lines align on horizontal edges (top, bottom, …), vertical ones on vertical edges.
            if (alignment.horizontalEdge == line_.vertical) {
                const char* axis = line_.vertical ? "vertical" : "horizontal";
                throw foundation::Exception(foundation::InvalidArgumentException,
                                            std::string("Options mask required views to be aligned on a ") + axis +
                                                " edge, which is not allowed for layout that is also " + axis + ". \n" +
                                                format_);
            }
            // For a horizontal line LayoutFormatAlignAllTop gets here, because top is marked as a
            // horizontal edge and the line is not vertical. LayoutFormatAlignAllLeft would have
            // thrown above.
            attributes.push_back(alignment.attribute);
        }
        return attributes;
    }

    const std::string& format_;
    const Line& line_;
    Edges edges_;
    std::vector<LayoutConstraintPtr> constraints_;
};

} // namespace

std::vector<LayoutConstraintPtr> VisualFormat::constraints(const std::string& format, unsigned options,
                                                           const std::map<std::string, double>& metrics,
                                                           const std::map<std::string, ViewPtr>& views) {
    // Kept in a named variable because the builder only refers to it.
    const Line line = Parser(format, metrics, views).parse();
    return Builder(format, line).build(options);
}

} // namespace ui
