#pragma once

#include "EmbeddedLibs/svgreader/SVGAttributes.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OV_SVGDocument;
class OV_SVGShapeElement;
class SVGLayeredElement;

class OV_SVGElement;
using OV_SVGElementPtr = std::shared_ptr<OV_SVGElement>;

// An element of a floor plan. This base class stands for every element the
// reader does not know: it keeps its identifier, name and children and
// takes no part in the layer tree. An element owns its children; the
// document, at the root, owns the whole tree.
class OV_SVGElement : public foundation::Object {
public:
    OV_SVGElement(std::weak_ptr<OV_SVGDocument> document, std::string localName);

    // Whether the reader gathers the character data of elements of this
    // class (title, description, style and text do).
    virtual bool shouldStoreContent() const { return false; }

    // In document order; each child joins at its own end tag.
    const std::vector<OV_SVGElementPtr>& children() const { return children_; }
    // The document the element belongs to (the document is its own).
    virtual std::shared_ptr<OV_SVGDocument> document() const { return document_.lock(); }
    // The character content, for elements whose class keeps it.
    const std::optional<std::string>& stringValue() const { return stringValue_; }
    // The name without namespace prefix, such as "rect".
    const std::string& localName() const { return localName_; }
    // The value of "id"; for a group without one, a generated unique text.
    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }

    virtual void addChild(const OV_SVGElementPtr& child);
    // Hands the children over; the element is left without any.
    std::vector<OV_SVGElementPtr> takeChildren() { return std::exchange(children_, {}); }
    // Reads "id"; subclasses read their own attributes after it.
    virtual void parseAttributes(const OV_SVGAttributes& attributes);
    // Keeps the text as stringValue.
    virtual void parseContent(std::string content);

    // The element's layer side, or nullptr when it takes no part in the
    // layer tree.
    virtual const SVGLayeredElement* layered() const { return nullptr; }
    // The element as a shape, or nullptr when it is none.
    virtual const OV_SVGShapeElement* shape() const { return nullptr; }

    // "<OV_SVGRectElement 0x… | id=wall-1 | localName=rect | stringValue=(null) | children=0>"
    std::string description() const override;

private:
    std::vector<OV_SVGElementPtr> children_;
    std::weak_ptr<OV_SVGDocument> document_;
    std::optional<std::string> stringValue_;
    std::string localName_;
    std::optional<std::string> identifier_;
};
