/*
 * Builds font descriptors and derives changed copies of them. Each "with" method copies the whole
 * descriptor, replaces one field in the copy and returns it, so the original stays as it was and
 * calls can be chained.
 */
#include "Platform/Graphics/FontDescriptor.h"

namespace graphics {

FontDescriptor::FontDescriptor(std::string familyName, double pointSize, FontWeight weight, unsigned symbolicTraits)
    : familyName_(std::move(familyName)), pointSize_(pointSize), weight_(weight), symbolicTraits_(symbolicTraits) {}

FontDescriptor FontDescriptor::withFamily(std::string familyName) const {
    FontDescriptor descriptor = *this;
    descriptor.familyName_ = std::move(familyName);
    return descriptor;
}

FontDescriptor FontDescriptor::withSize(double pointSize) const {
    FontDescriptor descriptor = *this;
    descriptor.pointSize_ = pointSize;
    return descriptor;
}

FontDescriptor FontDescriptor::withWeight(FontWeight weight) const {
    FontDescriptor descriptor = *this;
    descriptor.weight_ = weight;
    return descriptor;
}

// The weight is left alone even when the bold bit changes. Adding italic to a bold descriptor
// means passing both bits, 1 | 2 = 3.
FontDescriptor FontDescriptor::withSymbolicTraits(unsigned symbolicTraits) const {
    FontDescriptor descriptor = *this;
    descriptor.symbolicTraits_ = symbolicTraits;
    return descriptor;
}

} // namespace graphics
