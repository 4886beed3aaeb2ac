#pragma once

#include "EmbeddedLibs/svgreader/SVGDrawnLayer.h"
#include "EmbeddedLibs/svgreader/SVGElement.h"
#include "EmbeddedLibs/svgreader/SVGLayeredElement.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Rect.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

class OV_SVGDefsElement;

// A floor plan read from SVG: the root element ("svg") of the element tree,
// and the tree of layers made from it.
//
// The reader takes the subset of SVG 1.1 the editor service writes: svg, g,
// defs, style (CSS classes that groups hand to their children), title,
// description, path, rect, line, polyline, polygon, ellipse, circle, text
// and image; no transforms, gradients, viewBox or references. Other
// elements are kept as plain elements outside the layer tree, other
// attributes are skipped; the reader logs each kind it skips once per read.
//
// Reading runs on the caller's thread; a document is used by one thread at
// a time. Its layers are made on the main thread; a plan drawn as it is
// read (drawTopLevelLayersAsRead) makes none and may be read on any thread.
class OV_SVGDocument : public OV_SVGElement, public SVGLayeredElement {
public:
    // An empty document of 100 by 100; nothing is read.
    OV_SVGDocument();
    // An empty document of the rectangle's size; nothing is read.
    explicit OV_SVGDocument(const graphics::Rect& frame);

    // A document read from the file, or nullptr when reading failed (the
    // reason is logged). Path data that cannot be read throws
    // foundation::Exception with the reason "invalid coord"; nothing of the
    // document is kept.
    static std::shared_ptr<OV_SVGDocument> documentWithContentsOfFile(const std::string& path);
    // The same from bytes held in memory; `error` (when given) receives why
    // reading failed, with the line of the XML error where there is one. A
    // read asked to stop through `stop` fails at its next chunk.
    static std::shared_ptr<OV_SVGDocument> documentWithData(const foundation::Data& data, std::string* error = nullptr,
                                                            std::stop_token stop = {});
    // The SVG resource `name` of the host's main bundle (the extension,
    // "svg" when the name has none, is the resource type); nullptr, logging
    // "[OV_SVGDocument] MISSING FILE, COULD NOT CREATE DOCUMENT: filename =
    // %@, extension = %@", when there is no such resource.
    static std::shared_ptr<OV_SVGDocument> documentNamed(const std::string& name);

    // Reads the file (or the bytes) into this document; true when all of it
    // was read. The document must be held by a std::shared_ptr. `error`
    // (when given) receives why reading the bytes failed.
    bool parseFileAtPath(const std::string& path);
    bool parseData(const foundation::Data& data, std::string* error = nullptr, std::stop_token stop = {});

    std::shared_ptr<OV_SVGDocument> document() const override;

    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    const std::optional<std::string>& version() const { return version_; }
    void setVersion(std::optional<std::string> version) { version_ = std::move(version); }

    // The text of the first title element among the direct children.
    std::optional<std::string> title() const;
    // The text of the first description element among the direct children.
    std::optional<std::string> desc() const;
    // The first definitions element among the direct children.
    std::shared_ptr<OV_SVGDefsElement> defs() const { return defs_; }

    // The first direct child of class T (or a subclass), or nullptr.
    template <class T>
    std::shared_ptr<T> findFirstElementOfClass() const {
        for (const auto& child : children())
            if (auto typed = std::dynamic_pointer_cast<T>(child)) return typed;
        return nullptr;
    }

    // Calls `visit` for every layered element below the document (or below
    // `element`), depth first, each element before its children, children
    // in document order; only layered elements are descended into.
    void applyAggregator(const std::function<void(OV_SVGElement&)>& visit) const;
    void applyAggregator(const std::function<void(OV_SVGElement&)>& visit, const OV_SVGElement& element) const;

    void addChild(const OV_SVGElementPtr& child) override;
    // Reads "id", "width", "height" and "version". A size that is not a
    // finite number of 0 or more is skipped (and logged).
    void parseAttributes(const OV_SVGAttributes& attributes) override;

    const SVGLayeredElement* layered() const override { return this; }
    // A plain layer with the frame (0, 0, width, height).
    ui::LayerPtr layer() const override;
    void layoutLayer(ui::Layer& layer) const override;

    // ---- The layer tree (SVGDocumentCA.cpp); main thread only.
    // The root layer of the document's tree, made on the first call and
    // kept with the document: below the root one plain layer per group,
    // shape layers, text layers and plain image layers, every frame in its
    // parent layer's coordinates.
    ui::LayerPtr layerTree();
    // The same tree for a reader that needs only the layers: each element
    // is let go of as soon as its layers are made, so that the elements
    // and the layers are not held in full at once. The document is left
    // without children (its title, description and definitions go too).
    ui::LayerPtr takeLayerTree();
    // A new layer subtree for the element; not kept.
    ui::LayerPtr layerWithElement(const OV_SVGElement& element) const;
    // The first layer of the tree (depth first, each layer before its
    // sublayers) named `identifier`, or nullptr; the second form searches
    // below `layer`.
    ui::LayerPtr layerWithIdentifier(const std::string& identifier);
    static ui::LayerPtr layerWithIdentifier(const std::string& identifier, const ui::LayerPtr& layer);

    // Whether reading met the svg element that opens a document (bytes of
    // any other XML vocabulary read into an empty document without one).
    bool hasSVGElement() const { return hasSVGElement_; }
    void setHasSVGElement() { hasSVGElement_ = true; }

    // ---- Drawing without layers
    // For a reader that draws the plan itself: from now on every layered
    // direct child is drawn as it is read (SVGDrawnLayer) and handed to
    // `take` at its end tag, and every element below it is let go of as
    // soon as it has been read and drawn, so that the plan's elements are
    // never held whole. Makes no layers: any thread.
    void drawTopLevelLayersAsRead(std::function<void(SVGDrawnLayer)> take) { takeDrawnLayer_ = std::move(take); }
    // Tells a drawing document that `element` has been read and has joined
    // the last of the `open` elements (the first being the document).
    void elementDidJoin(std::span<const OV_SVGElementPtr> open, const OV_SVGElementPtr& element);

    // ---- Reading limits
    // The path elements the shapes of the document built so far. A read
    // fails when they grow beyond what its size allows (see OV_SVGParser).
    std::size_t geometry() const { return geometry_; }
    void addGeometry(std::size_t pathElements) { geometry_ += pathElements; }

private:
    // The layers of `element` and below, letting go of its children.
    ui::LayerPtr takeLayerWithElement(OV_SVGElement& element) const;
    // Lays out the layer of `element` once its sublayers were added.
    void finishLayer(const OV_SVGElement& element, ui::Layer& layer) const;

    double width_ = 100.0;
    double height_ = 100.0;
    std::optional<std::string> version_;
    std::shared_ptr<OV_SVGDefsElement> defs_;
    ui::LayerPtr layerTree_;
    std::function<void(SVGDrawnLayer)> takeDrawnLayer_;
    // The top-level layer being drawn.
    SVGDrawnLayer drawing_;
    std::size_t geometry_ = 0;
    bool hasSVGElement_ = false;
};
