#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/UUID.h"

#include <memory>
#include <optional>
#include <string>

namespace bluetooth {

// A Bluetooth LE device that a scan discovered.
class Peripheral : public foundation::Object {
public:
    Peripheral(foundation::UUID identifier, std::optional<std::string> name)
        : identifier_(identifier), name_(std::move(name)) {}

    // Stable on this device for the peripheral.
    const foundation::UUID& identifier() const { return identifier_; }
    // Its GAP device name, when known.
    const std::optional<std::string>& name() const { return name_; }

private:
    foundation::UUID identifier_;
    std::optional<std::string> name_;
};

using PeripheralPtr = std::shared_ptr<Peripheral>;

} // namespace bluetooth
