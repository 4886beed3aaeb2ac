#pragma once

#include "Classes/Core/Logging/OVLogFormatter.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>

// The console logger: prints each record that passes its domain's effective
// level, one entry per record, to standard error (the system log of a
// Linux process). Its own level plays no part in that test.
class OVTTYLogger : public foundation::Object, public OVLoggerProtocol {
public:
    using Output = std::function<void(std::string_view entry)>;

    OVTTYLogger();

    void logMessage(const OVLogMessagePtr& message) override;
    // A record that passes its domain's effective level.
    bool keepsRecord(OVLogLevel level, const std::optional<std::string>& domain) const override;
    OVLogLevel logLevel() const override { return level_; }
    void setLogLevel(OVLogLevel level) override { level_ = level; }
    std::shared_ptr<OVLogFormatter> formatter() const override;
    void setFormatter(std::shared_ptr<OVLogFormatter> formatter) override;

    // Where entries go; standard error unless replaced (tests capture it).
    void setOutput(Output output);

private:
    std::atomic<OVLogLevel> level_{3};
    mutable foundation::Mutex mutex_;
    std::shared_ptr<OVLogFormatter> formatter_ GUARDED_BY(mutex_);
    Output output_ GUARDED_BY(mutex_);
};
