/*
 * Turns SVG text into the element tree of a document. parse() feeds libxml2 chunk by chunk; its
 * callbacks come back to the parser, which opens an element at a start tag, keeps it on
 * elementStack_ and adds it to its parent at the end tag. Limits on time, depth, names,
 * attributes, elements and path elements are checked along the way. Failures during the read go
 * through handleError(), which keeps the first message and sets failed_, after which start tags,
 * end tags and text are ignored. Exceptions wait in pendingException_ until libxml2 has returned.
 */
#include "EmbeddedLibs/svgreader/SVGParser.h"

#include "EmbeddedLibs/svgreader/SVGCircleElement.h"
#include "EmbeddedLibs/svgreader/SVGDefsElement.h"
#include "EmbeddedLibs/svgreader/SVGDescriptionElement.h"
#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGEllipseElement.h"
#include "EmbeddedLibs/svgreader/SVGGroupElement.h"
#include "EmbeddedLibs/svgreader/SVGImageElement.h"
#include "EmbeddedLibs/svgreader/SVGLineElement.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGPathElement.h"
#include "EmbeddedLibs/svgreader/SVGPolygonElement.h"
#include "EmbeddedLibs/svgreader/SVGPolylineElement.h"
#include "EmbeddedLibs/svgreader/SVGReadNotes.h"
#include "EmbeddedLibs/svgreader/SVGRectElement.h"
#include "EmbeddedLibs/svgreader/SVGStyleElement.h"
#include "EmbeddedLibs/svgreader/SVGTextElement.h"
#include "EmbeddedLibs/svgreader/SVGTitleElement.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/UUID.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

template <class T>
OV_SVGElementPtr makeElement(std::weak_ptr<OV_SVGDocument> document, std::string name) {
    return std::make_shared<T>(std::move(document), std::move(name));
}

std::string_view textOf(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Without entity substitution libxml2 hands every '&' of an attribute value
// over as "&#38;", for a tree builder to read again; a value is wanted as
// written, and every "&#38;" in it stands for one '&'.
std::string attributeValue(const xmlChar* begin, const xmlChar* end) {
    // libxml2 marks the value by two pointers into its buffer, without a closing zero, so the
    // length comes from their distance.
    std::string value(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    if (value.find('&') == std::string::npos) return value;
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        decoded.push_back(value[i]);
        // The '&' is already copied, so only the four characters after it are skipped: "A&#38;B"
        // becomes "A&B".
        if (value.compare(i, 5, "&#38;") == 0) i += 4;
    }
    return decoded;
}

OV_SVGParser& parserOf(void* context) { return *static_cast<OV_SVGParser*>(context); }

void startElementSAX(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                     int attributeCount, int, const xmlChar** attributes) {
    OV_SVGAttributes::Table table;
    for (int i = 0; i < attributeCount; ++i) {
        // libxml2 gives five pointers for each attribute: 0 is the local name, 3 and 4 are the
        // start and end of the value. The prefix at 1 is not used, so two attributes that differ
        // only in prefix share one entry and the later one stays.
        const xmlChar** attribute = attributes + 5 * i;
        table[std::string(textOf(attribute[0]))] = attributeValue(attribute[3], attribute[4]);
    }
    parserOf(context).handleStartElement(textOf(localName), std::move(table));
}

void endElementSAX(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*) {
    parserOf(context).handleEndElement(textOf(localName));
}

void charactersFoundSAX(void* context, const xmlChar* characters, int length) {
    parserOf(context).handleFoundCharacters(reinterpret_cast<const char*>(characters),
                                            static_cast<std::size_t>(std::max(length, 0)));
}

#if LIBXML_VERSION >= 21200
using ErrorRecord = const xmlError*;
#else
using ErrorRecord = xmlErrorPtr;
#endif

// Errors (warnings are not failures) with libxml2's own text.
void errorEncounteredSAX(void* context, ErrorRecord error) {
    if (!error || error->level < XML_ERR_ERROR) return;
    // The message may be null, and it usually ends in a line break, which is cut off.
    std::string message = error->message ? error->message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    parserOf(context).handleError("XML error at line " + std::to_string(error->line) + ": " + message);
}

xmlSAXHandler makeHandler() {
    xmlSAXHandler handler{};
    // Without this mark libxml2 would ignore the namespace-aware callbacks and serror below.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = startElementSAX;
    handler.endElementNs = endElementSAX;
    // No CDATA callback is set, so libxml2 sends CDATA text here too, such as a style sheet
    // wrapped in it.
    handler.characters = charactersFoundSAX;
    handler.serror = errorEncounteredSAX;
    return handler;
}

const xmlSAXHandler kSAXHandler = makeHandler();

void initializeLibxml() {
    // xmlInitParser must not run concurrently the first time.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const {
        // Entity declarations make libxml2 keep a document of its own in
        // the context (for SAX users), which freeing the context leaves.
        if (context->myDoc) xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
    }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

// Lives for one parse(). The strong reference keeps the document alive throughout, so the weak one
// that the callbacks lock stays valid.
struct OV_SVGParser::Context {
    std::unique_ptr<xmlParserCtxt, ContextDeleter> parser;
    std::shared_ptr<OV_SVGDocument> document;
};

OV_SVGParser::OV_SVGParser(std::string path, std::weak_ptr<OV_SVGDocument> document)
    : path_(std::move(path)), readsFile_(true), document_(std::move(document)) {}

// The bytes are only viewed, not copied: the caller keeps them in place until parse() returns.
OV_SVGParser::OV_SVGParser(std::span<const std::uint8_t> bytes, std::weak_ptr<OV_SVGDocument> document,
                           std::stop_token stop)
    : bytes_(bytes), document_(std::move(document)), stop_(std::move(stop)) {}

OV_SVGParser::~OV_SVGParser() = default;

// Built once and not freed, so the reference handed out stays valid. "svg" has no entry, since
// handleStartElement() treats it apart.
const std::map<std::string, OV_SVGParser::ElementFactory, std::less<>>& OV_SVGParser::elementMap() {
    static std::once_flag once;
    static const std::map<std::string, ElementFactory, std::less<>>* map = nullptr;
    std::call_once(once, [] {
        map = new std::map<std::string, ElementFactory, std::less<>>{
            {"circle", makeElement<OV_SVGCircleElement>},
            {"defs", makeElement<OV_SVGDefsElement>},
            {"description", makeElement<OV_SVGDescriptionElement>},
            {"ellipse", makeElement<OV_SVGEllipseElement>},
            {"g", makeElement<OV_SVGGroupElement>},
            {"image", makeElement<OV_SVGImageElement>},
            {"line", makeElement<OV_SVGLineElement>},
            {"path", makeElement<OV_SVGPathElement>},
            {"polygon", makeElement<OV_SVGPolygonElement>},
            {"polyline", makeElement<OV_SVGPolylineElement>},
            {"rect", makeElement<OV_SVGRectElement>},
            {"text", makeElement<OV_SVGTextElement>},
            {"style", makeElement<OV_SVGStyleElement>},
            {"title", makeElement<OV_SVGTitleElement>},
        };
    });
    return *map;
}

// The text "fill: red; stroke : blue" gives fill=red and stroke=blue. Spaces, tabs and line feeds
// are dropped wherever they stand, and a property named twice keeps its last value.
OV_SVGAttributes::Table OV_SVGParser::attributesFromCSS(std::string_view text) {
    OV_SVGAttributes::Table table;
    std::string name, value;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        // The end counts as a semicolon, so the last declaration needs none of its own.
        const char c = atEnd ? ';' : text[i];
        if (c == '\n' || c == '\t' || c == ' ') continue;
        if (c == ':') {
            // What was gathered up to the colon turns out to be the name; gathering starts over
            // for the value.
            name = std::move(value);
            value.clear();
        } else if (c == ';') {
            table[std::move(name)] = std::move(value);
            name.clear();
            value.clear();
        } else {
            value.push_back(c);
        }
    }
    return table;
}

bool OV_SVGParser::parse(std::string* error) {
    initializeLibxml();
    elementMap();
    // Must exist before the first callback: SVGLog::note() looks for the current notes while
    // elements are read.
    SVGReadNotes notes;
    Context context;
    context.document = document_.lock();
    if (!context.document) {
        failed_ = true;
        errorMessage_ = "The document is gone.";
    } else {
        parseChunks(context);
    }
    // Cleared before the context is freed, as handleError() and checkNames() use this pointer.
    xmlContext_ = nullptr;
    context.parser.reset();
    // After a failed read this still holds the elements left open.
    elementStack_.clear();
    notes.finish();
    // Rethrown only here, once the context is gone and the notes are finished; an exception must
    // not pass through libxml2's C code.
    if (pendingException_) std::rethrow_exception(pendingException_);
    if (failed_ && error) *error = errorMessage_.empty() ? "The file could not be read." : errorMessage_;
    return !failed_;
}

bool OV_SVGParser::parseChunks(Context& context) {
    std::unique_ptr<std::FILE, FileCloser> file;
    if (readsFile_) {
        file.reset(std::fopen(path_.c_str(), "rb"));
        if (!file) {
            handleError("The file could not be opened.");
            return false;
        }
    }
    context.parser.reset(xmlCreatePushParserCtxt(const_cast<xmlSAXHandler*>(&kSAXHandler), this, nullptr, 0, nullptr));
    if (!context.parser) {
        handleError("The XML parser could not be created.");
        return false;
    }
    xmlContext_ = context.parser.get();
    deadline_ = foundation::Clock::current()->uptime() + maximumReadTime;
    // Deliberately without XML_PARSE_NOENT, XML_PARSE_DTDLOAD and
    // XML_PARSE_HUGE: no entity is expanded, no external DTD or entity is
    // read, and libxml2's size and depth limits stay on.
    xmlCtxtUseOptions(context.parser.get(), XML_PARSE_NONET);
    if (readsFile_) {
        std::vector<char> chunk(chunkSize);
        for (;;) {
            // A length of 0 means the end or a failure; ferror tells them apart after the loop.
            const std::size_t length = std::fread(chunk.data(), 1, chunk.size(), file.get());
            if (length == 0) break;
            if (!feed(context, chunk.data(), length, false)) break;
        }
        if (!failed_ && std::ferror(file.get())) handleError("The file could not be read.");
        file.reset();
    } else {
        for (std::size_t offset = 0; offset < bytes_.size() && !failed_; offset += chunkSize) {
            const std::size_t length = std::min(chunkSize, bytes_.size() - offset);
            if (!feed(context, reinterpret_cast<const char*>(bytes_.data() + offset), length, false)) break;
        }
    }
    // This empty last piece tells libxml2 that nothing follows, which is when it reports elements
    // left open or a file without content.
    if (!failed_) feed(context, nullptr, 0, true);
    return !failed_;
}

// The stop request and the deadline are looked at once per chunk, so neither interrupts a chunk
// that libxml2 already has.
bool OV_SVGParser::feed(Context& context, const char* bytes, std::size_t length, bool final) {
    // Of a file, the bytes read so far are all that is known.
    const auto readSoFar = [&] {
        return foundation::stringWithFormat("after %lu of %lu bytes", static_cast<unsigned long>(bytesRead_),
                                            static_cast<unsigned long>(readsFile_ ? bytesRead_ : bytes_.size()));
    };
    if (stop_.stop_requested()) {
        handleError(foundation::stringWithFormat("The read was stopped %@.", readSoFar()));
        return false;
    }
    if (foundation::Clock::current()->uptime() > deadline_) {
        handleError(foundation::stringWithFormat("The read took longer than %g s and was stopped %@.", maximumReadTime,
                                                 readSoFar()));
        return false;
    }
    // Comes before parsing, since libxml2 gathers all attributes of a tag before it calls
    // startElementSAX().
    checkAttributeCounts(bytes, length);
    if (failed_) return false;
    // Raised before parsing, because checkGeometry() runs inside xmlParseChunk() and its allowance
    // must include this chunk.
    bytesRead_ += length;
    const int status = xmlParseChunk(context.parser.get(), bytes, static_cast<int>(length), final ? 1 : 0);
    // A bad status fails the read even when errorEncounteredSAX() reported nothing.
    if (status != 0 && !failed_) handleError("XML error " + std::to_string(status) + ".");
    checkNames();
    return !failed_;
}

void OV_SVGParser::checkNames() {
    if (failed_ || !xmlContext_) return;
    // libxml2 keeps each distinct name once in the context's dictionary, which grows as the read
    // goes on; its size stands in for the number of names.
    const auto* parser = static_cast<xmlParserCtxt*>(xmlContext_);
    if (parser->dict && static_cast<std::size_t>(xmlDictSize(parser->dict)) > maximumNames)
        handleError(
            foundation::stringWithFormat("The plan uses more than %lu different names of elements and attributes.",
                                         static_cast<unsigned long>(maximumNames)));
}

void OV_SVGParser::checkAttributeCounts(const char* bytes, std::size_t length) {
    if (!startTags_.scan({bytes, length}))
        handleError(foundation::stringWithFormat("A start tag holds more than %lu attributes.",
                                                 static_cast<unsigned long>(maximumAttributes)));
}

void OV_SVGParser::handleError(std::string message) {
    // Stopping libxml2 makes it return an error as well; the first message names the cause and
    // stays.
    if (!failed_) errorMessage_ = std::move(message);
    failed_ = true;
    if (xmlContext_) xmlStopParser(static_cast<xmlParserCtxt*>(xmlContext_));
}

void OV_SVGParser::handleStartElement(std::string_view name, OV_SVGAttributes::Table attributes) {
    if (failed_) return;
    const auto document = document_.lock();
    if (!document) return handleError("The document is gone.");
    // Checked before the push, so the stack never exceeds maximumDepth, the document included.
    if (elementStack_.size() >= maximumDepth)
        return handleError(foundation::stringWithFormat("Elements are nested deeper than %lu.",
                                                        static_cast<unsigned long>(maximumDepth)));
    if (++elementsRead_ > maximumElements)
        return handleError(foundation::stringWithFormat("The plan holds more than %lu elements.",
                                                        static_cast<unsigned long>(maximumElements)));
    // One chunk can bring many new names, so the check in feed() alone would come late.
    checkNames();
    if (failed_) return;
    try {
        // The svg element opens the document; one inside the open document
        // is skipped like any element the reader does not know, so that it
        // neither resizes the document nor closes it early.
        if (name == "svg" && std::find(elementStack_.begin(), elementStack_.end(), document) == elementStack_.end()) {
            // The document goes on the stack like an element, so top-level elements join it
            // through addChild().
            elementStack_.push_back(document);
            document->setHasSVGElement();
            const OV_SVGAttributes read(attributes);
            document->parseAttributes(read);
            logSkippedAttributes(*document, read);
            return;
        }
        const auto& map = elementMap();
        const auto known = name == "svg" ? map.end() : map.find(name);
        // A style attribute is split into single attributes that replace those of the same name:
        // fill="red" with style="fill:blue" reads as blue.
        if (const auto style = attributes.find("style"); style != attributes.end()) {
            const std::string text = std::move(style->second);
            attributes.erase(style);
            for (auto& [property, value] : attributesFromCSS(text)) attributes[property] = std::move(value);
        }
        const auto element = known != map.end() ? known->second(document, std::string(name))
                                                : std::make_shared<OV_SVGElement>(document, std::string(name));
        // Keeps track of the names parseAttributes() asks for, so skipped attributes can only be
        // logged after that call.
        const OV_SVGAttributes read(attributes);
        element->parseAttributes(read);
        if (known != map.end()) logSkippedAttributes(*element, read);
        else logSkippedElement(name);
        // Comes after parseAttributes(), so an "id" from the file wins.
        if (name == "g" && !element->identifier()) element->setIdentifier(foundation::UUID::create().uuidString());
        elementStack_.push_back(element);
        // One flag and one buffer serve the element opened last, so text gathered for its parent
        // is dropped.
        storingChars_ = element->shouldStoreContent();
        storedChars_.clear();
        checkGeometry();
    } catch (...) {
        pendingException_ = std::current_exception();
        handleError("An element could not be read.");
    }
}

void OV_SVGParser::handleEndElement(std::string_view name) {
    if (failed_) return;
    try {
        if (elementStack_.empty()) return;
        // Only the svg that opened the document matches, and it has no parent to join. A nested
        // one goes on below as an ordinary element.
        if (name == "svg" && elementStack_.back() == document_.lock()) {
            elementStack_.pop_back();
            return;
        }
        const auto element = elementStack_.back();
        if (element->localName() != name)
            return handleError(foundation::stringWithFormat("The end tag %@ does not match the open element %@.", name,
                                                            element->localName()));
        elementStack_.pop_back();
        // Complete before it joins its parent, which may hand it on at once.
        if (storingChars_) {
            element->parseContent(std::move(storedChars_));
            storedChars_.clear();
            storingChars_ = false;
        }
        if (!elementStack_.empty()) {
            // The element was popped, so the top of the stack is now its parent.
            elementStack_.back()->addChild(element);
            if (const auto document = document_.lock()) document->elementDidJoin(elementStack_, element);
        }
        // A group with a class makes the child read attributes again on joining, which can build
        // its path anew.
        checkGeometry();
    } catch (...) {
        pendingException_ = std::current_exception();
        handleError("An element could not be read.");
    }
}

void OV_SVGParser::handleFoundCharacters(const char* bytes, std::size_t length) {
    // Text can arrive in several pieces, so it is appended.
    if (storingChars_ && !failed_) storedChars_.append(bytes, length);
}

void OV_SVGParser::checkGeometry() {
    const auto document = document_.lock();
    if (!document) return;
    if (document->geometry() > maximumGeometry)
        return handleError(foundation::stringWithFormat("The shapes build more than %lu path elements.",
                                                        static_cast<unsigned long>(maximumGeometry)));
    // With a base of 1000 and 2 per byte, say, 500 bytes read allow 2000 path elements, so a short
    // file cannot build a huge plan. The whole current chunk counts as read.
    const std::size_t allowance = baseGeometryAllowance + geometryAllowancePerByte * bytesRead_;
    if (document->geometry() > allowance)
        handleError(foundation::stringWithFormat(
            "The shapes build %lu path elements, more than the %lu that %lu bytes allow.",
            static_cast<unsigned long>(document->geometry()), static_cast<unsigned long>(allowance),
            static_cast<unsigned long>(bytesRead_)));
}

void OV_SVGParser::logSkippedElement(std::string_view name) {
    SVGLog::note("Skipped element %@: the floor-plan reader does not draw it.", name);
}

void OV_SVGParser::logSkippedAttributes(const OV_SVGElement& element, const OV_SVGAttributes& attributes) {
    // The kind stays fixed and the names go into the detail, such as "filter of rect", so the
    // notes can count repeats by kind.
    for (const auto& name : attributes.unreadNames())
        SVGLog::note("Skipped attribute %@: the floor-plan reader does not use it.",
                     foundation::stringWithFormat("%@ of %@", name, element.localName()));
}
