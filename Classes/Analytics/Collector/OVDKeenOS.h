/*
 * Holds the operating system's name and version, both optional and without setters, and writes
 * them as one JSON object for the context that shares it.
 */
#pragma once

#include "Platform/Foundation/JSON.h"

#include <memory>
#include <optional>
#include <string>

// The operating system part of a collector context.
class OVDKeenOS {
public:
    OVDKeenOS(std::optional<std::string> name, std::optional<std::string> version)
        : name_(std::move(name)), version_(std::move(version)) {}
    // Both strings are taken by value and moved on, so a caller that passes temporaries pays for
    // no copy.
    static std::shared_ptr<OVDKeenOS> modelWithName(std::optional<std::string> name,
                                                    std::optional<std::string> version) {
        return std::make_shared<OVDKeenOS>(std::move(name), std::move(version));
    }

    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& version() const { return version_; }

    // "name" and "version", each only when set.
    foundation::JSON toJSON() const;

private:
    std::optional<std::string> name_;
    std::optional<std::string> version_;
};
