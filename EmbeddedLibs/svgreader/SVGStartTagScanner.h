#pragma once

#include <cstddef>
#include <string_view>

// Follows the markup of an XML document handed over in pieces, as a push
// parser reads it, and counts the attributes (each '=' outside quotes) of
// every start tag, so that a tag of countless attributes is known before
// the parser reads it. Only start tags count: comments, processing
// instructions, CDATA sections, end tags and declarations (a doctype, the
// declarations of its internal subset and their quoted literals) are passed
// over, however the pieces cut them.
class SVGStartTagScanner {
public:
    explicit SVGStartTagScanner(std::size_t maximumAttributes) : maximumAttributes_(maximumAttributes) {}

    // Reads on through the next piece; false once a start tag has held
    // more than the maximum of attributes (and from then on).
    bool scan(std::string_view bytes);

private:
    enum class Markup {
        Text,        // character data, and the internal subset between its declarations
        Open,        // just after '<'
        Bang,        // after "<!": a comment, a CDATA section or a declaration
        StartTag,    // counting, with quote_ open or not
        EndTag,      // to '>'
        Declaration, // to '>', with its quoted literals
        Literal,     // a quoted literal of a declaration, to quote_
        Comment,     // to "-->"
        Instruction, // to "?>"
        CData,       // to "]]>"
    };

    // Steps over one byte; false when a start tag goes over the maximum.
    bool step(char c);
    // The byte after "<!" (bangLength_ bytes of "--" or "[CDATA[" read).
    void stepBang(char c);
    // Markup that ends with `closer` repeated `count` times and '>'.
    void enterClosedBy(Markup markup, char closer, std::size_t count);
    void stepClosedBy(char c);

    std::size_t maximumAttributes_;
    Markup markup_ = Markup::Text;
    bool over_ = false;
    char quote_ = 0;
    std::size_t attributes_ = 0;
    std::string_view bangOpener_;
    std::size_t bangLength_ = 0;
    char closer_ = 0;
    std::size_t closersNeeded_ = 0;
    std::size_t closersSeen_ = 0;
};
