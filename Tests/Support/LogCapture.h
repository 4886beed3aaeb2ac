#pragma once

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Installs a fresh log facility with itself as the only logger for its
// lifetime (the facility before comes back after) and keeps every record.
// Header-only, so that only test programs that link the kit's core pull it in.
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

    // The records' message texts, and how many of them contain `part`.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& message : messages()) result.push_back(message->message());
        return result;
    }
    std::size_t countContaining(const std::string& part) const {
        std::size_t count = 0;
        for (const auto& text : texts()) count += text.find(part) != std::string::npos;
        return count;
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

} // namespace testsupport
