/*
 * Writes a colour to a keyed archive and reads it back under the same four keys. encodeWithCoder
 * stores the components as they are; initWithCoder passes each one through component, so the
 * limits apply on reading only. codingClass pairs the archive name with that decoder.
 */
#include "Platform/Graphics/CodableColor.h"

#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <algorithm>
#include <cmath>

namespace graphics {

const foundation::CodingClass& CodableColor::codingClass() {
    static const foundation::CodingClass coding{"Color", &CodableColor::initWithCoder};
    return coding;
}

void CodableColor::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeDouble(color_.r, "red");
    coder.encodeDouble(color_.g, "green");
    coder.encodeDouble(color_.b, "blue");
    coder.encodeDouble(color_.a, "alpha");
}

namespace {

// An archive is outside input: components outside 0...1 are held to it, and
// one that is not a number reads 0.
double component(const foundation::KeyedUnarchiver& coder, const char* key) {
    const double value = coder.decodeDouble(key);
    // NaN is tested first because clamp would return it unchanged: its comparisons with both
    // bounds are false.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

} // namespace

std::shared_ptr<foundation::Object> CodableColor::initWithCoder(foundation::KeyedUnarchiver& coder) {
    return std::make_shared<CodableColor>(Color::rgba(component(coder, "red"), component(coder, "green"),
                                                      component(coder, "blue"), component(coder, "alpha")));
}

} // namespace graphics
