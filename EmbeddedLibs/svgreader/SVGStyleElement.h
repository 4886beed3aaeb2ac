#pragma once

#include "EmbeddedLibs/svgreader/SVGElement.h"

#include <map>
#include <memory>
#include <string>

// "style": keeps its text and reads CSS class rules from it, each a
// selector, "{", declarations name ":" value ";" and "}". A selector is kept
// as written with its inner blanks turned into spaces (".wall", or
// ".a, .b" as one key); a declaration without its closing ";" is dropped,
// and so is a rule without its closing "}". Comments are not recognised.
class OV_SVGStyleElement : public OV_SVGElement {
public:
    using Properties = OV_SVGAttributes::Table;
    using OV_SVGElement::OV_SVGElement;

    bool shouldStoreContent() const override { return true; }
    void parseContent(std::string content) override;

    // Selector → property name → value. A later value of a property
    // replaces an earlier one; a selector that comes again adds to its table.
    const std::map<std::string, std::shared_ptr<Properties>, std::less<>>& classes() const { return classes_; }
    // The properties of a selector, or nullptr.
    std::shared_ptr<const Properties> propertiesForSelector(std::string_view selector) const;

private:
    std::map<std::string, std::shared_ptr<Properties>, std::less<>> classes_;
};
