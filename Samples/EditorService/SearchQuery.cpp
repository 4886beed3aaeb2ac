/*
 * Turns query text into a tree of nodes and matches documents by walking it. tokenize() cuts the
 * text into tokens, Parser builds the tree by recursive descent with one method per level of
 * precedence, and matches() asks the root, which asks its operands. Both tokenizer and parser
 * refuse by throwing Refused, which parse() catches and returns as an error text. The length limit
 * bounds the number of terms, the depth limit the recursion through NOT and parentheses.
 */
#include "Samples/EditorService/SearchQuery.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace samples {

namespace {

// Names are compared with case, so "Name:x" is refused as unknown. A listed name that a document
// lacks is no error; it just does not match.
const char* const kFields[] = {"kind", "id", "mac", "map", "type", "type_category", "name", "is_control_tag"};

// The cast is needed because std::tolower is undefined for negative values, which a signed char
// gives for bytes above 127.
std::string lowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

struct Token {
    enum class Kind { Word, Phrase, Open, Close, End } kind;
    std::string text;
};

class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// White space, parentheses and quotes end a word, so foo"bar" gives a word and a phrase. The End
// token added last lets the parser look at the current token without a bounds check, as it never
// steps past it.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(' || c == ')') {
            tokens.push_back({c == '(' ? Token::Kind::Open : Token::Kind::Close, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) throw Refused("Unterminated quote.");
            tokens.push_back({Token::Kind::Phrase, std::string(text.substr(i + 1, end - i - 1))});
            i = end + 1;
        } else {
            std::size_t end = i;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '(' &&
                   text[end] != ')' && text[end] != '"')
                ++end;
            // field:"a phrase" is one term.
            if (end < text.size() && text[end] == '"' && end > i && text[end - 1] == ':') {
                // The quotes are dropped and the parts joined: name:"Main Hall" becomes one Word,
                // name:Main Hall, which term() splits at the colon.
                const std::size_t close = text.find('"', end + 1);
                if (close == std::string_view::npos) throw Refused("Unterminated quote.");
                tokens.push_back({Token::Kind::Word, std::string(text.substr(i, end - i)) +
                                                         std::string(text.substr(end + 1, close - end - 1))});
                i = close + 1;
                continue;
            }
            tokens.push_back({Token::Kind::Word, std::string(text.substr(i, end - i))});
            i = end;
        }
    }
    tokens.push_back({Token::Kind::End, ""});
    return tokens;
}

} // namespace

struct SearchQuery::Node {
    virtual ~Node() = default;
    virtual bool matches(const SearchDocument& document) const = 0;
};

namespace {

using Node = SearchQuery::Node;

struct Everything : Node {
    bool matches(const SearchDocument&) const override { return true; }
};

// A substring test, so art finds "Party". The query is lowercased once, the document at each
// match. White space inside a phrase must agree exactly.
struct Text : Node {
    explicit Text(std::string words) : words_(lowercase(words)) {}
    bool matches(const SearchDocument& document) const override {
        return lowercase(document.text).find(words_) != std::string::npos;
    }
    std::string words_;
};

// One equal value is enough. An absent field is no match, so NOT is_control_tag:true also finds
// documents without that field.
struct Field : Node {
    Field(std::string name, std::string value) : name_(std::move(name)), value_(lowercase(value)) {}
    bool matches(const SearchDocument& document) const override {
        const auto found = document.fields.find(name_);
        if (found == document.fields.end()) return false;
        return std::any_of(found->second.begin(), found->second.end(),
                           [&](const std::string& value) { return lowercase(value) == value_; });
    }
    std::string name_, value_;
};

struct Not : Node {
    explicit Not(std::unique_ptr<Node> operand) : operand_(std::move(operand)) {}
    bool matches(const SearchDocument& document) const override { return !operand_->matches(document); }
    std::unique_ptr<Node> operand_;
};

struct Both : Node {
    Both(std::unique_ptr<Node> a, std::unique_ptr<Node> b) : a_(std::move(a)), b_(std::move(b)) {}
    bool matches(const SearchDocument& document) const override {
        return a_->matches(document) && b_->matches(document);
    }
    std::unique_ptr<Node> a_, b_;
};

struct Either : Node {
    Either(std::unique_ptr<Node> a, std::unique_ptr<Node> b) : a_(std::move(a)), b_(std::move(b)) {}
    bool matches(const SearchDocument& document) const override {
        return a_->matches(document) || b_->matches(document);
    }
    std::unique_ptr<Node> a_, b_;
};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::unique_ptr<Node> query() {
        if (peek().kind == Token::Kind::End) return std::make_unique<Everything>();
        auto root = either(0);
        // either() stops at a parenthesis it did not open, as in "a)", so the leftover has to be
        // caught here.
        if (peek().kind == Token::Kind::Close) throw Refused("Unbalanced parentheses.");
        if (peek().kind != Token::Kind::End) throw Refused("Unexpected text after the query.");
        return root;
    }

private:
    const Token& peek() const { return tokens_[position_]; }
    // Operators count only in capitals and outside quotes: "and" in small letters is a word to
    // look for, and a quoted AND is a Phrase.
    bool isKeyword(const char* keyword) const { return peek().kind == Token::Kind::Word && peek().text == keyword; }
    // NOT counts as a start, so a NOT b means a AND (NOT b).
    bool startsOperand() const {
        const auto kind = peek().kind;
        return kind == Token::Kind::Open || kind == Token::Kind::Phrase ||
               (kind == Token::Kind::Word && !isKeyword("AND") && !isKeyword("OR"));
    }

    // both() takes all it can before OR is looked for, so a OR b c becomes a OR (b AND c). The
    // loop groups chains to the left without adding depth.
    std::unique_ptr<Node> either(int depth) {
        auto left = both(depth);
        while (isKeyword("OR")) {
            ++position_;
            left = std::make_unique<Either>(std::move(left), both(depth));
        }
        return left;
    }

    std::unique_ptr<Node> both(int depth) {
        auto left = negation(depth);
        for (;;) {
            // After AND an operand is due, so "a AND" goes on to term() and is refused there.
            // Without AND, the loop ends at OR, a closing parenthesis or the end.
            if (isKeyword("AND")) ++position_;
            else if (!startsOperand()) return left;
            left = std::make_unique<Both>(std::move(left), negation(depth));
        }
    }

    // Depth grows by one for each enclosing NOT or parenthesis, so 32 levels pass and the 33rd is
    // refused.
    std::unique_ptr<Node> negation(int depth) {
        if (depth > SearchQuery::MaximumDepth) throw Refused("The query is nested too deeply.");
        if (isKeyword("NOT")) {
            ++position_;
            return std::make_unique<Not>(negation(depth + 1));
        }
        if (peek().kind == Token::Kind::Open) {
            ++position_;
            auto inner = either(depth + 1);
            if (peek().kind != Token::Kind::Close) throw Refused("Unbalanced parentheses.");
            ++position_;
            return inner;
        }
        return term();
    }

    std::unique_ptr<Node> term() {
        const Token token = peek();
        if (token.kind == Token::Kind::Phrase) {
            ++position_;
            return std::make_unique<Text>(token.text);
        }
        // Reached, for example, by a leading OR, by "()" or when nothing follows an operator.
        if (token.kind != Token::Kind::Word || isKeyword("AND") || isKeyword("OR"))
            throw Refused(token.kind == Token::Kind::Close ? "Unbalanced parentheses."
                                                           : "An operator lacks its operand.");
        ++position_;
        // The first colon splits, so name:a:b asks for the value a:b. Phrases have returned above,
        // so a colon inside a quoted phrase is plain text.
        const std::size_t colon = token.text.find(':');
        if (colon == std::string::npos) return std::make_unique<Text>(token.text);
        const std::string field = token.text.substr(0, colon);
        if (std::find(std::begin(kFields), std::end(kFields), field) == std::end(kFields))
            throw Refused("Unknown field \"" + field + "\".");
        return std::make_unique<Field>(field, token.text.substr(colon + 1));
    }

    std::vector<Token> tokens_;
    std::size_t position_ = 0;
};

} // namespace

SearchQuery::SearchQuery(std::unique_ptr<Node> root) : root_(std::move(root)) {}
// Defaulted here because deleting a Node through std::unique_ptr needs its full definition.
SearchQuery::~SearchQuery() = default;
SearchQuery::SearchQuery(SearchQuery&&) noexcept = default;
SearchQuery& SearchQuery::operator=(SearchQuery&&) noexcept = default;

SearchQuery::Parsed SearchQuery::parse(std::string_view text) {
    // The limit counts bytes, not characters, and exactly MaximumLength bytes still pass.
    if (text.size() > MaximumLength) return {nullptr, "The query is too long."};
    try {
        Parser parser(tokenize(text));
        // The constructor is private, so std::make_unique could not call it.
        return {std::unique_ptr<SearchQuery>(new SearchQuery(parser.query())), ""};
    } catch (const Refused& refused) {
        return {nullptr, refused.what()};
    }
}

bool SearchQuery::matches(const SearchDocument& document) const { return root_->matches(document); }

} // namespace samples
