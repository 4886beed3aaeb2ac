#include "Classes/Core/Logging/OVLog.h"

#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVTTYLogger.h"
#include "Platform/Foundation/DispatchQueue.h"

#include <atomic>
#include <map>
#include <mutex>

const char* const OVDefaultLoggerDomain = "OVDefaultLoggerDomain";
const char* const OVCampaignLoggerDomain = "OVCampaignLoggerDomain";
const char* const OVCampaignLoggerMajorMinorKey = "OVCampaignLoggerMajorMinorKey";

std::optional<std::string> NSStringFromOVLogLevel(OVLogLevel level) {
    static const char* const names[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"};
    if (level > OVLogLevelVerbose) return std::nullopt;
    return names[level];
}

// The shared state. The installed list is touched only on the log queue;
// the levels are read from any thread.
class OVLog::Facility {
public:
    Facility() : queue(foundation::DispatchQueue::create("OVLog")) {
        installed.push_back(std::make_shared<OVTTYLogger>());
        installed.push_back(OVCampaignLogger::create());
    }

    foundation::DispatchQueuePtr queue;
    std::vector<OVLoggerPtr> installed;
    std::atomic<OVLogLevel> globalLevel{OVLogLevelOff};
    // Guards: domainLevels.
    mutable std::mutex domainLevelsMutex;
    std::map<std::string, OVLogLevel> domainLevels;
};

OVLog::Facility& OVLog::sharedLog() {
    // Lives for the whole process: records may still be delivered while
    // static objects are destroyed at exit.
    static Facility* facility = new Facility();
    return *facility;
}

void OVLog::logText(OVLogLevel level, std::optional<foundation::Date> timestamp, std::optional<std::string> domain,
                    const foundation::JSON* userInfo, const char* file, const char* function, unsigned long line,
                    std::optional<std::string> text) {
    if (!text) return;
    logMessage(std::make_shared<OVLogMessage>(std::move(*text), level, timestamp, std::move(domain), userInfo, file,
                                              function, static_cast<std::int64_t>(line)));
}

void OVLog::logMessage(const OVLogMessagePtr& message) {
    Facility& log = sharedLog();
    log.queue->async([&log, message] {
        for (const auto& logger : log.installed) logger->logMessage(message);
    });
}

std::vector<OVLoggerPtr> OVLog::loggers() {
    Facility& log = sharedLog();
    std::vector<OVLoggerPtr> snapshot;
    log.queue->sync([&] { snapshot = log.installed; });
    return snapshot;
}

void OVLog::setLoggers(std::vector<OVLoggerPtr> loggers) {
    Facility& log = sharedLog();
    OVLogLevel level = log.globalLevel;
    for (const auto& logger : loggers) logger->setLogLevel(level);
    log.queue->sync([&] { log.installed = std::move(loggers); });
}

void OVLog::addLogger(const OVLoggerPtr& logger) {
    auto list = loggers();
    list.push_back(logger);
    setLoggers(std::move(list));
}

void OVLog::removeLogger(const OVLoggerPtr& logger) {
    auto list = loggers();
    auto found = std::find(list.begin(), list.end(), logger);
    if (found == list.end()) return;
    list.erase(found);
    setLoggers(std::move(list));
}

OVLogLevel OVLog::logLevel() { return sharedLog().globalLevel; }

void OVLog::setLogLevel(OVLogLevel level) {
    Facility& log = sharedLog();
    log.globalLevel = level;
    for (const auto& logger : loggers()) logger->setLogLevel(level);
}

OVLogLevel OVLog::logLevelForDomain(const std::optional<std::string>& domain) {
    Facility& log = sharedLog();
    if (domain) {
        std::lock_guard lock(log.domainLevelsMutex);
        auto found = log.domainLevels.find(*domain);
        if (found != log.domainLevels.end()) return found->second;
    }
    return log.globalLevel;
}

foundation::DispatchQueuePtr OVLog::dispatchQueue() { return sharedLog().queue; }

void OVLog::setLogLevel(OVLogLevel level, const std::string& domain) {
    Facility& log = sharedLog();
    log.queue->sync([&] {
        std::lock_guard lock(log.domainLevelsMutex);
        log.domainLevels[domain] = level;
    });
}
