/*
 * Runs a state machine over the bytes to stop at a start tag with too many attributes. scan keeps
 * its state in the members, so pieces must come in document order and may break anywhere, even
 * inside an opener or a closer. step chooses the state after '<', and leaves the bytes after "<!"
 * to stepBang and the search for a closing run to stepClosedBy. Once over_ is set, nothing resets
 * it, so a scanner serves one document.
 */
#include "EmbeddedLibs/svgreader/SVGStartTagScanner.h"

#include <cstring>

namespace {

constexpr std::string_view kCommentOpener = "--";
constexpr std::string_view kCDataOpener = "[CDATA[";

} // namespace

bool SVGStartTagScanner::scan(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && !over_; ++i) {
        if (markup_ == Markup::Text) {
            // Most of a plan is text between tags, and path data.
            const void* open = std::memchr(bytes.data() + i, '<', bytes.size() - i);
            // No '<' is left in this piece, so the state stays Text for the next one.
            if (!open) break;
            i = static_cast<std::size_t>(static_cast<const char*>(open) - bytes.data());
        }
        over_ = !step(bytes[i]);
    }
    return !over_;
}

bool SVGStartTagScanner::step(char c) {
    switch (markup_) {
    case Markup::Text:
        if (c == '<') markup_ = Markup::Open;
        return true;
    case Markup::Open:
        if (c == '!') {
            markup_ = Markup::Bang;
            bangLength_ = 0;
        } else if (c == '?') {
            enterClosedBy(Markup::Instruction, '?', 1);
        } else if (c == '/') {
            markup_ = Markup::EndTag;
        } else if (c != '<') {
            markup_ = Markup::StartTag;
            quote_ = 0;
            attributes_ = 0;
            // The byte is stepped again as part of the tag, so that "<>" ends at once.
            return step(c);
        }
        return true;
    case Markup::Bang: stepBang(c); return true;
    case Markup::StartTag:
        // Attribute values never hold '<': a stray quote is forgotten at
        // the next one, which starts markup (the parser fails at it).
        if (c == '<') {
            markup_ = Markup::Open;
        } else if (quote_) {
            if (c == quote_) quote_ = 0;
        } else if (c == '"' || c == '\'') {
            quote_ = c;
        } else if (c == '>') {
            markup_ = Markup::Text;
        } else if (c == '=') {
            // With a maximum of 2, the third '=' of a tag gives false.
            return ++attributes_ <= maximumAttributes_;
        }
        return true;
    case Markup::EndTag:
        if (c == '>') markup_ = Markup::Text;
        else if (c == '<') markup_ = Markup::Open;
        return true;
    case Markup::Declaration:
        if (c == '"' || c == '\'') {
            markup_ = Markup::Literal;
            quote_ = c;
        } else if (c == '[' || c == '>') {
            // '[' opens a doctype's internal subset: declarations,
            // comments and instructions, each started by '<'.
            markup_ = Markup::Text;
        } else if (c == '<') {
            markup_ = Markup::Open;
        }
        return true;
    case Markup::Literal:
        if (c == quote_) markup_ = Markup::Declaration;
        return true;
    case Markup::Comment:
    case Markup::Instruction:
    case Markup::CData: stepClosedBy(c); return true;
    }
    return true;
}

void SVGStartTagScanner::stepBang(char c) {
    if (bangLength_ == 0) {
        bangOpener_ = c == kCommentOpener[0] ? kCommentOpener : c == kCDataOpener[0] ? kCDataOpener : "";
    }
    // In "<!DOCTYPE" the 'D' picks no opener, so it goes on as the first byte of a declaration.
    if (bangOpener_.empty() || c != bangOpener_[bangLength_]) {
        markup_ = Markup::Declaration;
        step(c);
        return;
    }
    if (++bangLength_ < bangOpener_.size()) return;
    if (bangOpener_ == kCommentOpener) enterClosedBy(Markup::Comment, '-', 2);
    else enterClosedBy(Markup::CData, ']', 2);
}

void SVGStartTagScanner::enterClosedBy(Markup markup, char closer, std::size_t count) {
    markup_ = markup;
    closer_ = closer;
    closersNeeded_ = count;
    // The opener's own bytes do not count: after "<!-->" the comment is still open.
    closersSeen_ = 0;
}

void SVGStartTagScanner::stepClosedBy(char c) {
    if (c == closer_) {
        ++closersSeen_;
        return;
    }
    // A longer run closes too, as in "--->"; another byte in between starts the count again.
    if (c == '>' && closersSeen_ >= closersNeeded_) markup_ = Markup::Text;
    closersSeen_ = 0;
}
