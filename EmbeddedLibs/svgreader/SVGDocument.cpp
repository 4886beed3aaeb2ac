/*
 * Builds a document from a file, from bytes or from a bundle resource, and answers queries on the
 * tree that was read. The static makers create an empty document, let a parser fill it and drop it
 * when reading fails. In drawing mode elements take another path: elementDidJoin draws those below
 * a top-level layer and empties their parents, then addChild draws the layer itself and hands the
 * result on. Both write to drawing_, so descendants must join before their top-level layer does.
 */
#include "EmbeddedLibs/svgreader/SVGDocument.h"

#include "EmbeddedLibs/svgreader/SVGDefsElement.h"
#include "EmbeddedLibs/svgreader/SVGDescriptionElement.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGNumbers.h"
#include "EmbeddedLibs/svgreader/SVGParser.h"
#include "EmbeddedLibs/svgreader/SVGTitleElement.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

const char* const kClassName = "OV_SVGDocument";

// Reads with the parser and logs why reading failed, handing the reason to
// `error` when given; the path names the source in the log.
bool readWith(OV_SVGParser& parser, const std::string& path, std::string* error) {
    // A local string takes the reason, so it is logged even when the caller passes no `error`.
    std::string reason;
    if (parser.parse(&reason)) return true;
    SVGLog::log(foundation::stringWithFormat("Parser error: %@", reason));
    SVGLog::log(
        foundation::stringWithFormat("[%@] MISSING FILE, COULD NOT CREATE DOCUMENT: path = %@", kClassName, path));
    if (error) *error = std::move(reason);
    return false;
}

} // namespace

OV_SVGDocument::OV_SVGDocument() : OV_SVGElement({}, "svg") {}

OV_SVGDocument::OV_SVGDocument(const graphics::Rect& frame)
    : OV_SVGElement({}, "svg"), width_(frame.size.width), height_(frame.size.height) {}

std::shared_ptr<OV_SVGDocument> OV_SVGDocument::documentWithContentsOfFile(const std::string& path) {
    // Held by a shared_ptr before parsing starts, because parseFileAtPath gives the parser a
    // shared pointer to this document.
    auto document = std::make_shared<OV_SVGDocument>();
    return document->parseFileAtPath(path) ? document : nullptr;
}

std::shared_ptr<OV_SVGDocument> OV_SVGDocument::documentWithData(const foundation::Data& data, std::string* error,
                                                                 std::stop_token stop) {
    auto document = std::make_shared<OV_SVGDocument>();
    return document->parseData(data, error, std::move(stop)) ? document : nullptr;
}

std::shared_ptr<OV_SVGDocument> OV_SVGDocument::documentNamed(const std::string& name) {
    const std::filesystem::path file(name);
    std::string extension = file.extension().string();
    // extension() keeps its dot: "plan.svg" gives ".svg", cut to "svg", with base "plan". A bare
    // "plan" gets "svg" and is its own base.
    extension = extension.empty() ? "svg" : extension.substr(1);
    const std::string base = file.has_extension() ? file.stem().string() : name;
    const auto bundle = foundation::Bundle::main();
    // Having no main bundle counts as a missing resource.
    const auto path = bundle ? bundle->pathForResource(base, extension) : std::nullopt;
    if (!path) {
        SVGLog::log(
            foundation::stringWithFormat("[%@] MISSING FILE, COULD NOT CREATE DOCUMENT: filename = %@, extension = %@",
                                         kClassName, base, extension));
        return nullptr;
    }
    return documentWithContentsOfFile(*path);
}

bool OV_SVGDocument::parseFileAtPath(const std::string& path) {
    OV_SVGParser parser(path, sharedSelf<OV_SVGDocument>());
    return readWith(parser, path, nullptr);
}

bool OV_SVGDocument::parseData(const foundation::Data& data, std::string* error, std::stop_token stop) {
    OV_SVGParser parser(std::span<const std::uint8_t>(data.bytes(), data.length()), sharedSelf<OV_SVGDocument>(),
                        std::move(stop));
    // Bytes have no path, so the log shows "(null)" in its place.
    return readWith(parser, "(null)", error);
}

std::shared_ptr<OV_SVGDocument> OV_SVGDocument::document() const {
    // In a const method weak_from_this yields a pointer to const, hence the cast. When no
    // shared_ptr holds the document, lock gives null and so does this method.
    const auto self = std::const_pointer_cast<Object>(weak_from_this().lock());
    return std::static_pointer_cast<OV_SVGDocument>(self);
}

std::optional<std::string> OV_SVGDocument::title() const {
    const auto title = findFirstElementOfClass<OV_SVGTitleElement>();
    return title ? title->stringValue() : std::nullopt;
}

std::optional<std::string> OV_SVGDocument::desc() const {
    const auto description = findFirstElementOfClass<OV_SVGDescriptionElement>();
    return description ? description->stringValue() : std::nullopt;
}

void OV_SVGDocument::applyAggregator(const std::function<void(OV_SVGElement&)>& visit) const {
    applyAggregator(visit, *this);
}

void OV_SVGDocument::applyAggregator(const std::function<void(OV_SVGElement&)>& visit,
                                     const OV_SVGElement& element) const {
    for (const auto& child : element.children()) {
        if (!child->layered()) continue;
        visit(*child);
        applyAggregator(visit, *child);
    }
}

void OV_SVGDocument::addChild(const OV_SVGElementPtr& child) {
    // A layered child returns early here and is not kept among the children. Others fall through,
    // so defs_ is still found in drawing mode.
    if (takeDrawnLayer_ && child && child->layered()) {
        drawing_.addElement(*child, 0);
        drawing_.setName(child->identifier().value_or(""));
        // The exchange leaves an empty drawing for the next top-level layer before the callback
        // runs.
        takeDrawnLayer_(std::exchange(drawing_, {}));
        return;
    }
    OV_SVGElement::addChild(child);
    // A child of another class casts to null, which leaves defs_ open for a later one.
    if (!defs_) defs_ = std::dynamic_pointer_cast<OV_SVGDefsElement>(child);
}

void OV_SVGDocument::elementDidJoin(std::span<const OV_SVGElementPtr> open, const OV_SVGElementPtr& element) {
    // Below a top-level layer only; the layer itself is drawn as it joins.
    if (!takeDrawnLayer_ || open.size() < 2) return;
    const auto below = open.subspan(1);
    // One unlayered ancestor below the document is enough to leave the element undrawn and still
    // held by its parent.
    if (!std::ranges::all_of(below, [](const OV_SVGElementPtr& open) { return open->layered() != nullptr; })) return;
    // With open = [svg, g, g], `below` holds two groups and the element is added with 2, where
    // addChild gives the top-level layer 0.
    drawing_.addElement(*element, below.size());
    // Drawn, or not drawn at all: the parent, whose earlier children went
    // the same way, lets go of it.
    below.back()->takeChildren();
}

void OV_SVGDocument::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGElement::parseAttributes(attributes);
    // An absent attribute passes silently and a bad one is logged. Both leave the field as it was,
    // so a value of -5 keeps a new document's 100.
    const auto readSize = [&](const char* name, double& field) {
        const auto* text = attributes.find(name);
        if (!text) return;
        const double value = OV_SVGNumberFromString(*text);
        if (std::isfinite(value) && value >= 0) field = value;
        else SVGLog::log("SVG contains invalid data");
    };
    readSize("width", width_);
    readSize("height", height_);
    if (const auto* version = attributes.find("version")) version_ = *version;
}

ui::LayerPtr OV_SVGDocument::layer() const {
    auto layer = makeLayer();
    // Uses the sizes as they are now; a later setWidth or setHeight does not reach a layer already
    // made.
    layer->setFrame({0, 0, width_, height_});
    return layer;
}

// The frame is set in layer(), so nothing remains to be done here.
void OV_SVGDocument::layoutLayer(ui::Layer&) const {}
