/*
 * Reads XML property lists into JSON values and writes JSON values back as XML. For reading,
 * readDocument() checks the size and lets libxml2 build a tree while DepthWatch counts the
 * nesting; valueOf() then walks the tree recursively. A helper on that path gives up by throwing
 * Malformed, which parse() turns into an Error. For writing, appendValue() recurses through the
 * JSON and throws Exception for what the format cannot hold. Dates and data are read as strings,
 * so writing them again yields string elements.
 */
#include "Platform/Foundation/PropertyList.h"

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>

namespace foundation {

namespace {

constexpr long kInvalidPropertyListCode = 3840;

// Raised anywhere in the reader, turned into an error at its entry point:
// `why` is its debug description. A bound passed is said in the error's
// description too, where it is not a fault of the format.
struct Malformed {
    std::string why;
    std::string description = "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
};

[[noreturn]] void fail(std::string why) { throw Malformed{std::move(why)}; }

// `bound` is the rest of a sentence, starting with its verb, and completes both texts: "is larger
// than 16 MiB" gives "The property list is larger than 16 MiB."
Malformed pastBound(const std::string& bound) {
    return {"The property list " + bound + ".",
            "The data couldn\u2019t be read because the property list " + bound + "."};
}

// The size is spelled out here, while tooDeep() reads its bound from the constant, so a change of
// maximumSize has to be repeated in this text.
Malformed tooLarge() { return pastBound("is larger than 16 MiB"); }
Malformed tooDeep() { return pastBound("nests deeper than " + std::to_string(PropertyList::maximumDepth) + " levels"); }

ErrorPtr makeError(const Malformed& malformed) {
    return Error::make(CocoaErrorDomain, kInvalidPropertyListCode,
                       JSON{{LocalizedDescriptionKey, malformed.description}, {"NSDebugDescription", malformed.why}});
}

// The language runs a local static's initializer once and makes other threads wait for it, which
// gives the first call its guard.
void initializeLibxml() {
    // xmlInitParser is not safe to call concurrently the first time.
    [[maybe_unused]] static const bool initialized = (xmlInitParser(), true);
}

// Counts the arrays and dictionaries open while libxml2 reads, and stops
// it at the first past maximumDepth: a document nested deeper than
// libxml2's own bound of 256 elements is then told apart as too deep, not
// as malformed XML. Kept in the parser context's _private.
struct DepthWatch {
    // libxml2's own handlers, which build the tree. started() and ended() must pass each event on
    // to them or the document would lack that element.
    startElementNsSAX2Func start = nullptr;
    endElementNsSAX2Func end = nullptr;
    int containers = 0;
    bool tooDeep = false;

    static bool isContainer(const xmlChar* name) {
        const std::string_view text = reinterpret_cast<const char*>(name);
        return text == "dict" || text == "array";
    }
    // Static, as libxml2 takes plain function pointers; the watch is found again through the
    // parser's _private.
    static void started(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                        int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                        const xmlChar** attributes) {
        auto* parser = static_cast<xmlParserCtxt*>(context);
        auto* watch = static_cast<DepthWatch*>(parser->_private);
        if (isContainer(name) && ++watch->containers > PropertyList::maximumDepth) {
            // Set before stopping, because readDocument() tells by this flag why there is no
            // document.
            watch->tooDeep = true;
            xmlStopParser(parser);
            return;
        }
        watch->start(context, name, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                     attributes);
    }
    static void ended(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri) {
        auto* watch = static_cast<DepthWatch*>(static_cast<xmlParserCtxt*>(context)->_private);
        // Gives the level back, so that siblings do not add up: two arrays side by side in a
        // dictionary reach 2, not 3.
        if (isContainer(name)) --watch->containers;
        watch->end(context, name, prefix, uri);
    }
    // Call it before the read. The parser keeps this object's address, so the watch must neither
    // move nor die until the read is over. The old handlers are saved before they are replaced;
    // the other way round, started() would call itself.
    void watch(xmlParserCtxt& parser) {
        start = parser.sax->startElementNs;
        end = parser.sax->endElementNs;
        parser.sax->startElementNs = started;
        parser.sax->endElementNs = ended;
        parser._private = this;
    }
};

// With these deleters the parser and the tree are freed even when fail() throws halfway through.
struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

std::string_view nameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

std::string_view contentOf(const xmlNode* node) {
    // A node without content has a null pointer here, from which a string_view must not be built.
    return node->content ? reinterpret_cast<const char*>(node->content) : "";
}

// The four white space characters of XML, whatever the C locale says.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result points into the caller's text, which has to outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Entities are never expanded, so a reference would silently lose text.
[[noreturn]] void failOnEntity(const xmlNode* node) {
    fail("The entity reference &" + std::string(nameOf(node)) + "; is not allowed.");
}

// The element children of a container; only white space, comments and
// processing instructions may lie between them.
std::vector<const xmlNode*> elementChildren(const xmlNode* parent) {
    std::vector<const xmlNode*> elements;
    for (const xmlNode* child = parent->children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE: elements.push_back(child); break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (!trimmed(contentOf(child)).empty()) fail("Unexpected text in <" + std::string(nameOf(parent)) + ">.");
            break;
        // failOnEntity() does not return, so nothing falls through to the default.
        case XML_ENTITY_REF_NODE: failOnEntity(child);
        default: break;
        }
    }
    return elements;
}

// The text of a leaf element such as <string>.
std::string textOf(const xmlNode* element) {
    std::string text;
    for (const xmlNode* child = element->children; child; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: text += contentOf(child); break;
        case XML_ELEMENT_NODE:
            fail("<" + std::string(nameOf(element)) + "> may not contain <" + std::string(nameOf(child)) + ">.");
        case XML_ENTITY_REF_NODE: failOnEntity(child);
        default: break;
        }
    }
    return text;
}

// from_chars takes a "-" but no "+"; a sign after the "+" stays and fails.
std::string_view withoutPlus(std::string_view text) {
    if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
    return text;
}

// Tries the signed type first and the unsigned one for what lies above it: 9223372036854775808
// fails the first and passes the second, while 18446744073709551616 fails both. Comparing ptr with
// the end rejects trailing text, as in "12x".
JSON integerFrom(std::string_view text) {
    std::string_view digits = withoutPlus(text);
    const char* end = digits.data() + digits.size();
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ec == std::errc() && ptr == end && !digits.empty()) return value;
    std::uint64_t large = 0;
    auto [largePtr, largeEc] = std::from_chars(digits.data(), end, large);
    if (largeEc == std::errc() && largePtr == end && !digits.empty()) return large;
    fail("<integer> holds \"" + std::string(text) + "\", which is not an integer in range.");
}

// from_chars also reads "nan" and "infinity", so what realText() writes for these comes back, its
// "+" removed first. A number beyond a double's range, such as 1e999, fails.
JSON realFrom(std::string_view text) {
    std::string_view number = withoutPlus(text);
    const char* end = number.data() + number.size();
    double value = 0;
    auto [ptr, ec] = std::from_chars(number.data(), end, value);
    if (ec == std::errc() && ptr == end && !number.empty()) return value;
    fail("<real> holds \"" + std::string(text) + "\", which is not a number in range.");
}

// The one date form property lists use: 2024-03-01T12:00:00Z.
bool isPlistDate(std::string_view text) {
    // A 'd' stands for one digit and the other characters for themselves. This tests the shape,
    // not whether month or hour exist.
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    // Equal lengths keep text[i] in range below.
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        bool fits = shape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == shape[i];
        if (!fits) return false;
    }
    return true;
}

// Decodes just to validate. The result is the Base64 text itself without its white space, not the
// bytes.
std::string base64From(std::string_view text) {
    std::string symbols;
    for (char c : text) {
        if (!isSpace(c)) symbols += c;
    }
    if (!Data::fromBase64(symbols)) fail("<data> does not hold valid Base64.");
    return symbols;
}

// `depth` counts the arrays and dictionaries that enclose `element`.
JSON valueOf(const xmlNode* element, int depth) {
    std::string_view name = nameOf(element);
    if (name == "dict" || name == "array") {
        // `depth + 1` is the level this container opens: 1 for the outermost. DepthWatch counts
        // the same way during the parse; here the bound also limits this function's own recursion.
        if (depth + 1 > PropertyList::maximumDepth) throw tooDeep();
        auto children = elementChildren(element);
        if (name == "array") {
            // Made an array explicitly: a default JSON would stay null for an empty element, and
            // appendValue() refuses null.
            JSON array = JSON::array();
            for (const xmlNode* child : children) array.push_back(valueOf(child, depth + 1));
            return array;
        }
        JSON dictionary = JSON::object();
        // Keys and values alternate, hence the step of two. With key, value, key the second round
        // starts at 2 and finds no element 3, which must be noticed before children[i + 1] is
        // read.
        for (std::size_t i = 0; i < children.size(); i += 2) {
            if (nameOf(children[i]) != "key")
                fail("<dict> holds <" + std::string(nameOf(children[i])) + "> where a <key> belongs.");
            std::string key = textOf(children[i]);
            if (i + 1 == children.size()) fail("The key \"" + key + "\" has no value.");
            // When a key occurs twice, the later value replaces the earlier one.
            dictionary[key] = valueOf(children[i + 1], depth + 1);
        }
        return dictionary;
    }
    // Not trimmed, unlike the numbers below: white space belongs to the string.
    if (name == "string") return textOf(element);
    // The temporary string lives until the end of this full expression, so the trimmed view stays
    // valid during the call.
    if (name == "integer") return integerFrom(trimmed(textOf(element)));
    if (name == "real") return realFrom(trimmed(textOf(element)));
    if (name == "true" || name == "false") {
        if (!trimmed(textOf(element)).empty()) fail("<" + std::string(name) + "/> must be empty.");
        return name == "true";
    }
    if (name == "date") {
        // Copied into a string of its own, since the view's temporary is gone after this
        // statement.
        std::string text(trimmed(textOf(element)));
        if (!isPlistDate(text)) fail("<date> holds \"" + text + "\", which is not a date like 2024-03-01T12:00:00Z.");
        return text;
    }
    if (name == "data") return base64From(textOf(element));
    fail("<" + std::string(name) + "> is not a property-list element.");
}

std::string parserMessage(xmlParserCtxt* context) {
    const xmlError* error = xmlCtxtGetLastError(context);
    if (!error || !error->message) return "The data is not XML.";
    // libxml2 ends its messages with a line feed, which is trimmed off here.
    std::string message(trimmed(error->message));
    return "XML error at line " + std::to_string(error->line) + ": " + message;
}

JSON readDocument(const Data& data) {
    // Tested before anything is parsed and before the length is narrowed to int for libxml2.
    if (data.length() > PropertyList::maximumSize) throw tooLarge();
    if (data.empty()) fail("The data is empty.");
    initializeLibxml();
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
    if (!context) fail("The XML parser could not be created.");
    // Declared outside the read call because the parser writes to it throughout and the result is
    // looked at afterwards.
    DepthWatch depth;
    depth.watch(*context);
    // No XML_PARSE_NOENT or XML_PARSE_DTDLOAD: entities stay unexpanded and
    // no external DTD or entity is ever read.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlCtxtReadMemory(context.get(), reinterpret_cast<const char*>(data.bytes()), static_cast<int>(data.length()),
                          nullptr, nullptr, options));
    // Has to come before the test for a document: a stopped parse yields none either and would be
    // reported as an XML error.
    if (depth.tooDeep) throw tooDeep();
    if (!document) fail(parserMessage(context.get()));

    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root || nameOf(root) != "plist") fail("The root element is not <plist>.");
    auto values = elementChildren(root);
    if (values.size() != 1) fail("<plist> must hold exactly one value.");
    // The JSON holds copies of the text, so the tree may be freed on return.
    return valueOf(values.front(), 0);
}

// Goes character by character, so the "&" of an escape just written is not escaped again.
void appendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // A raw carriage return would be read back as a line feed.
        case '\r': out += "&#13;"; break;
        case '\t':
        case '\n': out += c; break;
        default:
            // XML 1.0 has no way to write these, not even as a reference. The cast matters where
            // char is signed: the UTF-8 bytes of "é", 0xC3 and 0xA9, would be negative and pass
            // for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                throw Exception(InvalidArgumentException, "A property list cannot hold the control character " +
                                                              std::to_string(static_cast<int>(c)) + ".");
            out += c;
        }
    }
}

void appendIndent(std::string& out, int level) { out.append(static_cast<std::size_t>(level), '\t'); }

std::string realText(double value) {
    // Written by hand because to_chars would give "inf" for infinity; realFrom() reads these
    // spellings back.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char buffer[32];
    // Gives the shortest text that reads back as the same double, such as "0.1". The longest takes
    // 24 characters, as in -2.2250738585072014e-308, so the buffer suffices and the error code is
    // not looked at.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Writes one value as whole lines, indented by `level` tabs and ending in a line feed. For {"a":
// [1]} the dictionary stands at level 0, the key and its array at 1 and the integer at 2.
void appendValue(std::string& out, const JSON& value, int level) {
    appendIndent(out, level);
    switch (value.type()) {
    case JSON::value_t::object:
        if (value.empty()) {
            out += "<dict/>\n";
            break;
        }
        out += "<dict>\n";
        for (const auto& [key, element] : value.items()) {
            appendIndent(out, level + 1);
            out += "<key>";
            appendEscaped(out, key);
            out += "</key>\n";
            appendValue(out, element, level + 1);
        }
        appendIndent(out, level);
        out += "</dict>\n";
        break;
    case JSON::value_t::array:
        if (value.empty()) {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const auto& element : value) appendValue(out, element, level + 1);
        appendIndent(out, level);
        out += "</array>\n";
        break;
    case JSON::value_t::string:
        out += "<string>";
        appendEscaped(out, value.get_ref<const std::string&>());
        out += "</string>\n";
        break;
    case JSON::value_t::boolean: out += value.get<bool>() ? "<true/>\n" : "<false/>\n"; break;
    case JSON::value_t::number_integer:
        out += "<integer>" + std::to_string(value.get<std::int64_t>()) + "</integer>\n";
        break;
    case JSON::value_t::number_unsigned:
        out += "<integer>" + std::to_string(value.get<std::uint64_t>()) + "</integer>\n";
        break;
    case JSON::value_t::number_float: out += "<real>" + realText(value.get<double>()) + "</real>\n"; break;
    // Binary is the one kind written as a data element; bytes held as a Base64 string go out as a
    // string.
    case JSON::value_t::binary: {
        const auto& bytes = value.get_binary();
        out += "<data>" + Data(bytes.data(), bytes.size()).base64EncodedString() + "</data>\n";
        break;
    }
    // A null at any depth ends the whole write, since the exception leaves through all levels.
    case JSON::value_t::null:
    case JSON::value_t::discarded: throw Exception(InvalidArgumentException, "A property list cannot hold null.");
    }
}

} // namespace

// Catches Malformed and nothing else; other exceptions, such as a failed allocation, reach the
// caller. `error` may be null and is left alone on success.
std::optional<JSON> PropertyList::parse(const Data& data, ErrorPtr* error) {
    try {
        return readDocument(data);
    } catch (const Malformed& malformed) {
        if (error) *error = makeError(malformed);
        return std::nullopt;
    }
}

std::optional<JSON> PropertyList::contentsOfFile(const std::string& path, ErrorPtr* error) {
    ErrorPtr readError;
    auto data = Data::contentsOfFile(path, &readError, maximumSize);
    if (!data) {
        // A file past the bound gets the same error as data past it in parse(); other read errors
        // are passed on unchanged.
        if (error) *error = readError->code() == Data::fileReadTooLargeError ? makeError(tooLarge()) : readError;
        return std::nullopt;
    }
    return parse(*data, error);
}

std::string PropertyList::xmlText(const JSON& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    appendValue(out, value, 0);
    out += "</plist>\n";
    return out;
}

// The text is complete before the file is touched, so a value that cannot be written throws and
// leaves an existing file as it was. A failure to write is told by the result and `error` instead.
bool PropertyList::writeToFile(const JSON& value, const std::string& path, ErrorPtr* error) {
    return Data::fromString(xmlText(value)).writeToFile(path, true, error);
}

} // namespace foundation
