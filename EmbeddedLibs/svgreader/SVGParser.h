#pragma once

#include "EmbeddedLibs/svgreader/SVGAttributes.h"
#include "EmbeddedLibs/svgreader/SVGElement.h"
#include "EmbeddedLibs/svgreader/SVGStartTagScanner.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class OV_SVGDocument;

// Reads one SVG file (or bytes in memory) into one document through the
// libxml2 push parser, fed in chunks of 10,240 bytes, with SAX2 callbacks.
// Entities are not substituted, no DTD or other file is loaded, nothing is
// fetched from the network, and libxml2 keeps its default limits (element
// depth, text sizes). Element and attribute names are taken by their local
// name (svg:rect is a rect, xlink:href is "href").
//
// A read fails on XML that is not well-formed, on an end tag that does not
// match the open element, on elements nested deeper than 256, on a
// document whose shapes build more path elements than its size allows
// (65,536 plus four per byte read, and 8,000,000 in all), on more than
// 4,096 distinct names (of
// elements, attributes, prefixes and declarations: libxml2 keeps each in
// its dictionary), on a start tag of more than 1,024 attributes (libxml2
// compares each with all before it) and on a read that takes longer than
// 60 s: so no input makes the reader's memory grow faster than the input
// itself, or its time much faster. A read whose stop token is asked to
// stop fails before its next chunk, saying how far it came.
//
// The notes of a read (what it passes over) go to SVGLog once per kind
// (SVGReadNotes).
class OV_SVGParser {
public:
    static constexpr std::size_t chunkSize = 10240;
    // Elements nest at most this deep (libxml2's push parser sets no limit
    // of its own, and the trees are walked recursively).
    static constexpr std::size_t maximumDepth = 256;
    static constexpr std::size_t baseGeometryAllowance = 65536;
    static constexpr std::size_t geometryAllowancePerByte = 4;
    // A path element costs 56 bytes once read, however few bytes of path
    // data made it ("h1", or "z"): this keeps any plan's shapes near half a
    // gigabyte, above what the largest real plans build.
    static constexpr std::size_t maximumGeometry = 8'000'000;
    // Floor plans use a few dozen names, and tags of a few attributes.
    static constexpr std::size_t maximumNames = 4096;
    static constexpr std::size_t maximumAttributes = 1024;
    // A shape costs 56 bytes a path element once read, whatever its size
    // in the plan (a rounded rectangle, ten elements: about 600 bytes):
    // this keeps a plan of countless tiny shapes near 300 MB once read, far
    // above the largest real plans. Drawing adds what Cairo holds of the
    // part a tile draws, within the tile's work: 500,000 rounded
    // rectangles peak near 364 MiB while read, and drawing them, in a tile
    // of 512 pixels or whole into one picture, adds nothing measurable.
    static constexpr std::size_t maximumElements = 500000;
    // Seconds (of the installed clock) a read may take; the largest plans
    // read in a few.
    static constexpr double maximumReadTime = 60;

    // A parser for one file, or for bytes that outlive it, and one document
    // (held weakly).
    OV_SVGParser(std::string path, std::weak_ptr<OV_SVGDocument> document);
    OV_SVGParser(std::span<const std::uint8_t> bytes, std::weak_ptr<OV_SVGDocument> document,
                 std::stop_token stop = {});
    ~OV_SVGParser();
    OV_SVGParser(const OV_SVGParser&) = delete;
    OV_SVGParser& operator=(const OV_SVGParser&) = delete;

    // True when everything was read without error; otherwise `error` (when
    // given) receives the reason. An exception an element raised while
    // reading its attributes ("invalid coord") ends the read and leaves
    // here, after the parser was released.
    bool parse(std::string* error = nullptr);

    // The elements the reader knows by name, built once.
    using ElementFactory = OV_SVGElementPtr (*)(std::weak_ptr<OV_SVGDocument>, std::string);
    static const std::map<std::string, ElementFactory, std::less<>>& elementMap();

    // The properties of a style attribute ("fill:#fff; stroke:none"). Blanks
    // are dropped wherever they stand; ':' ends a name, ';' or the end of
    // the text ends a value (stored under an empty name when no ':' came).
    static OV_SVGAttributes::Table attributesFromCSS(std::string_view text);

    // The steps of reading, called from libxml2's callbacks.
    void handleStartElement(std::string_view name, OV_SVGAttributes::Table attributes);
    void handleEndElement(std::string_view name);
    void handleFoundCharacters(const char* bytes, std::size_t length);
    void handleError(std::string message);

private:
    struct Context;

    bool feed(Context& context, const char* bytes, std::size_t length, bool final);
    bool parseChunks(Context& context);
    // Fails the read when the document's shapes outgrow the allowance.
    void checkGeometry();
    // Fails the read when libxml2's dictionary holds more than
    // maximumNames names.
    void checkNames();
    // Fails the read when a start tag in `bytes` (read on from the bytes
    // before) holds more than maximumAttributes attributes, before libxml2
    // parses it; comments, instructions, CDATA sections and declarations
    // hold none.
    void checkAttributeCounts(const char* bytes, std::size_t length);
    void logSkippedElement(std::string_view name);
    void logSkippedAttributes(const OV_SVGElement& element, const OV_SVGAttributes& attributes);

    std::string path_;
    std::span<const std::uint8_t> bytes_;
    bool readsFile_ = false;
    bool failed_ = false;
    bool storingChars_ = false;
    std::string storedChars_;
    std::vector<OV_SVGElementPtr> elementStack_;
    std::weak_ptr<OV_SVGDocument> document_;
    std::stop_token stop_;

    std::string errorMessage_;
    // An exception an element raised inside a callback, raised again once
    // libxml2 is left behind.
    std::exception_ptr pendingException_;
    std::size_t bytesRead_ = 0;
    std::size_t elementsRead_ = 0;
    double deadline_ = 0;
    // Counts the attributes of the start tags in the bytes fed so far.
    SVGStartTagScanner startTags_{maximumAttributes};
    // Stops the push parser from inside a callback.
    void* xmlContext_ = nullptr;
};
