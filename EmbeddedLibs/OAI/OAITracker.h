#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

// A measurement-protocol tracker: base parameters that go with every hit,
// and a queue of hits (parameter names to string values).
class OAITracker {
public:
    virtual ~OAITracker() = default;

    // Sets a base parameter, or removes it (nullopt).
    virtual void set(const std::string& parameter, const std::optional<std::string>& value) = 0;
    virtual std::optional<std::string> get(const std::string& parameter) const = 0;
    // Queues one hit.
    virtual void send(const std::map<std::string, std::string>& hit) = 0;
};

using OAITrackerPtr = std::shared_ptr<OAITracker>;
