#pragma once

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLogFormatter.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

inline constexpr std::uint64_t kMaxLogNumber = 2000;

// The in-memory logger: keeps the most recent records, whatever their level,
// for the log viewer, and filters them by their domains' levels when read.
// Once full, a new record pushes out the oldest record of the most detailed
// level held, so that a stream of debug records, hidden at the usual levels,
// cannot push out the errors and warnings the viewer shows.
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
    // How many records are stored, whatever their levels.
    std::uint64_t storedCount() const;

    // The ring's capacity; a new value applies from the next stored record.
    std::uint64_t maxLogMessages() const { return maxLogMessages_; }
    void setMaxLogMessages(std::uint64_t count) { maxLogMessages_ = count; }

private:
    std::atomic<OVLogLevel> level_{0};
    std::atomic<std::uint64_t> maxLogMessages_{kMaxLogNumber};
    mutable foundation::Mutex formatterMutex_;
    std::shared_ptr<OVLogFormatter> formatter_ GUARDED_BY(formatterMutex_);
    foundation::DispatchQueuePtr queue_;
    // The records by level (the last bucket holds levels beyond Verbose), each
    // newest first with its arrival number; touched only on queue_.
    struct Stored {
        std::uint64_t arrival;
        OVLogMessagePtr message;
    };
    static constexpr std::size_t kLevelBuckets = OVLogLevelVerbose + 2;
    std::array<std::deque<Stored>, kLevelBuckets> mLogMessages_;
    std::uint64_t storedCount_ = 0;
    std::uint64_t arrivals_ = 0;
};
