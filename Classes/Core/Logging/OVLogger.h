#pragma once

#include "Classes/Core/Logging/OVLogFormatter.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

inline constexpr std::uint64_t kMaxLogNumber = 2000;

// The in-memory logger: keeps the most recent records, whatever their level,
// for the log viewer, and filters them by their domains' levels when read.
// The kit does not install it; a host that wants the viewer to show records
// adds OVLogger::shared() to OVLog. One logger is installed for the process
// (a fresh one until a host installs another); a test installs its own with
// OVLogger::Scope.
class OVLogger : public foundation::Object, public OVLoggerProtocol, public foundation::Installable<OVLogger> {
public:
    // shared(): the installed logger (from Installable).
    OVLogger();

    void logMessage(const OVLogMessagePtr& message) override;
    OVLogLevel logLevel() const override { return level_; }
    void setLogLevel(OVLogLevel level) override { level_ = level; }
    std::shared_ptr<OVLogFormatter> formatter() const override;
    void setFormatter(std::shared_ptr<OVLogFormatter> formatter) override;

    // The stored records that pass their domain's effective level now,
    // newest first by timestamp.
    std::vector<OVLogMessagePtr> logs() const;

    // The ring's capacity; a new value applies from the next stored record.
    std::uint64_t maxLogMessages() const { return maxLogMessages_; }
    void setMaxLogMessages(std::uint64_t count) { maxLogMessages_ = count; }

private:
    std::atomic<OVLogLevel> level_{0};
    std::atomic<std::uint64_t> maxLogMessages_{kMaxLogNumber};
    mutable foundation::Mutex formatterMutex_;
    std::shared_ptr<OVLogFormatter> formatter_ GUARDED_BY(formatterMutex_);
    foundation::DispatchQueuePtr queue_;
    std::deque<OVLogMessagePtr> mLogMessages_; // newest first; touched only on queue_
};
