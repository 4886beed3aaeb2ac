#pragma once

#include "Platform/Foundation/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class KeyedArchiver;
class KeyedUnarchiver;

// A class whose instances can be written to a keyed archive. A codable class
// derives from foundation::Object and from Coding, and publishes its
// descriptor through `static const CodingClass& codingClass();`, e.g.
//
//     class Point : public foundation::Object, public foundation::Coding {
//     public:
//         static const foundation::CodingClass& codingClass();
//         std::string_view codingClassName() const override { return "Point"; }
//         void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
//     };
class Coding {
public:
    virtual ~Coding() = default;

    // The name stored in the archive; equal to codingClass().name.
    virtual std::string_view codingClassName() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;

protected:
    Coding() = default;
    Coding(const Coding&) = default;
    Coding& operator=(const Coding&) = default;
};

// Describes a codable class to the unarchiver: the name it is stored under
// and the factory that builds an instance from the archive. The factory reads
// its fields from the unarchiver it is given; it may call
// KeyedUnarchiver::failWithError and return nullptr when the fields are
// unusable.
struct CodingClass {
    std::string name;
    std::function<std::shared_ptr<Object>(KeyedUnarchiver&)> factory;
};

// The classes a decode call accepts. Only the factories listed here can run.
using CodingClasses = std::vector<const CodingClass*>;

} // namespace foundation
