#pragma once

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Platform/Foundation/Object.h"

#include <memory>
#include <mutex>
#include <vector>

namespace locationtests {

// Installs a fresh log facility with itself as the only logger for its
// lifetime (the facility before comes back after) and keeps every record.
class LogCapture {
public:
    LogCapture() { OVLog::setLoggers({logger_}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The records so far (waits for the ones queued).
    std::vector<OVLogMessagePtr> messages() const {
        OVLog::loggers();
        std::lock_guard lock(logger_->mutex);
        return logger_->received;
    }

private:
    struct Logger : foundation::Object, OVLoggerProtocol {
        void logMessage(const OVLogMessagePtr& message) override {
            std::lock_guard lock(mutex);
            received.push_back(message);
        }
        OVLogLevel logLevel() const override { return 99; }
        void setLogLevel(OVLogLevel) override {}
        std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
        void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

        std::mutex mutex;
        std::vector<OVLogMessagePtr> received;
    };

    OVLog::Scope log_;
    std::shared_ptr<Logger> logger_ = std::make_shared<Logger>();
};

} // namespace locationtests
