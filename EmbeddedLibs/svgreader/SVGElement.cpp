/*
 * Stores what an element collects over a read: attributes at its start tag, children as they end,
 * and its text at its own end tag.
 */
#include "EmbeddedLibs/svgreader/SVGElement.h"

#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Format.h"

#include <typeinfo>

OV_SVGElement::OV_SVGElement(std::weak_ptr<OV_SVGDocument> document, std::string localName)
    : document_(std::move(document)), localName_(std::move(localName)) {}

void OV_SVGElement::addChild(const OV_SVGElementPtr& child) { children_.push_back(child); }

// May run twice, as a group with a class passes its properties to a joining child; without an "id"
// in the table the earlier identifier stays.
void OV_SVGElement::parseAttributes(const OV_SVGAttributes& attributes) {
    if (const auto* id = attributes.find("id")) identifier_ = *id;
}

void OV_SVGElement::parseContent(std::string content) { stringValue_ = std::move(content); }

std::string OV_SVGElement::description() const {
    const auto orNull = [](const std::optional<std::string>& text) { return text ? *text : std::string("(null)"); };
    return foundation::stringWithFormat("<%@ %p | id=%@ | localName=%@ | stringValue=%@ | children=%lu>",
                                        foundation::bareClassName(typeid(*this)), static_cast<const void*>(this),
                                        orNull(identifier_), localName_, orNull(stringValue_),
                                        static_cast<unsigned long>(children_.size()));
}
