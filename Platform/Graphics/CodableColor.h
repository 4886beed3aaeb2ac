#pragma once

#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"

#include <memory>
#include <string_view>

namespace graphics {

// A colour as an object of a keyed archive (stored as class "Color" with
// the doubles "red", "green", "blue" and "alpha"), for classes that archive
// colour properties. A decoded component is held to 0...1.
class CodableColor : public foundation::Object, public foundation::Coding {
public:
    explicit CodableColor(const Color& color) : color_(color) {}

    const Color& color() const { return color_; }

    static const foundation::CodingClass& codingClass();
    std::string_view codingClassName() const override { return codingClass().name; }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;

private:
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder);

    Color color_;
};

} // namespace graphics
