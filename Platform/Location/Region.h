#pragma once

#include "Platform/Foundation/Object.h"

#include <memory>
#include <string>

namespace location {

// An area whose entry and exit the platform watches for the application.
// Regions are told apart by their identifier: starting to monitor a region
// replaces a monitored one with the same identifier. The platform keeps
// copies of the regions it is handed.
class Region : public foundation::Object {
public:
    const std::string& identifier() const { return identifier_; }

    // Whether an entry (exit) is reported; both default to true.
    bool notifyOnEntry() const { return notifyOnEntry_; }
    void setNotifyOnEntry(bool notify) { notifyOnEntry_ = notify; }
    bool notifyOnExit() const { return notifyOnExit_; }
    void setNotifyOnExit(bool notify) { notifyOnExit_ = notify; }

    // A copy of the same kind.
    virtual std::shared_ptr<Region> copy() const = 0;

    // Same kind and equal fields.
    bool isEqual(const foundation::Object& other) const override;
    std::size_t hash() const override;

protected:
    explicit Region(std::string identifier) : identifier_(std::move(identifier)) {}
    Region(const Region&) = default;

private:
    std::string identifier_;
    bool notifyOnEntry_ = true;
    bool notifyOnExit_ = true;
};

using RegionPtr = std::shared_ptr<Region>;

} // namespace location
