#pragma once

#include "Platform/Graphics/Font.h"

#include <string>

namespace graphics {

// Symbolic traits of a font, in the platform's bit values.
enum FontDescriptorSymbolicTraits : unsigned {
    FontDescriptorTraitItalic = 1u << 0,
    FontDescriptorTraitBold = 1u << 1,
    FontDescriptorTraitMonoSpace = 1u << 10,
};

// What a font should be: a family (empty: the system family, or the
// monospaced one with the monospace trait), a size, a weight and symbolic
// traits. Font::fontWithDescriptor finds the face; Font::fontDescriptor
// describes a font.
class FontDescriptor {
public:
    FontDescriptor() = default;
    FontDescriptor(std::string familyName, double pointSize, FontWeight weight = FontWeight::Regular,
                   unsigned symbolicTraits = 0);

    const std::string& familyName() const { return familyName_; }
    double pointSize() const { return pointSize_; }
    FontWeight weight() const { return weight_; }
    // A FontDescriptorSymbolicTraits combination.
    unsigned symbolicTraits() const { return symbolicTraits_; }
    bool isBold() const { return (symbolicTraits_ & FontDescriptorTraitBold) != 0; }
    bool isItalic() const { return (symbolicTraits_ & FontDescriptorTraitItalic) != 0; }
    bool isMonospace() const { return (symbolicTraits_ & FontDescriptorTraitMonoSpace) != 0; }

    FontDescriptor withFamily(std::string familyName) const;
    FontDescriptor withSize(double pointSize) const;
    FontDescriptor withWeight(FontWeight weight) const;
    // Replaces the traits.
    FontDescriptor withSymbolicTraits(unsigned symbolicTraits) const;

    bool operator==(const FontDescriptor&) const = default;

private:
    std::string familyName_;
    double pointSize_ = 0;
    FontWeight weight_ = FontWeight::Regular;
    unsigned symbolicTraits_ = 0;
};

} // namespace graphics
