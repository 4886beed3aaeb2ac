#include "Classes/Core/Logging/OVLog.h"

#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVTTYLogger.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Mutex.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

const char* const OVDefaultLoggerDomain = "OVDefaultLoggerDomain";
const char* const OVCampaignLoggerDomain = "OVCampaignLoggerDomain";
const char* const OVCampaignLoggerMajorMinorKey = "OVCampaignLoggerMajorMinorKey";

std::string ovlog_detail::LoggedJSON::description() const {
    if (!value_) return foundation::describe(nullptr);
    return foundation::describeJSON(*value_, OVLogJSONDescriptionLength, OVLogJSONDescriptionDepth);
}

std::optional<std::string> NSStringFromOVLogLevel(OVLogLevel level) {
    static const char* const names[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"};
    if (level > OVLogLevelVerbose) return std::nullopt;
    return names[level];
}

using LoggerList = std::shared_ptr<const std::vector<OVLoggerPtr>>;

// The shared state. The installed list is replaced only on the log queue, so
// that a change orders with the deliveries; it is read there and by log calls
// on any thread, which ask its loggers whether they would keep a record. The
// levels are read from any thread. Queued deliveries hold the facility, so
// one replaced by a test lives until they ran.
class OVLog::Facility : public foundation::Installable<OVLog::Facility> {
public:
    Facility()
        : queue(foundation::DispatchQueue::create("OVLog")),
          installed(std::make_shared<const std::vector<OVLoggerPtr>>(
              std::vector<OVLoggerPtr>{std::make_shared<OVTTYLogger>(), OVCampaignLogger::create()})) {}

    LoggerList installedLoggers() const {
        foundation::MutexLock lock(installedMutex);
        return installed;
    }
    void install(std::vector<OVLoggerPtr> loggers) {
        auto list = std::make_shared<const std::vector<OVLoggerPtr>>(std::move(loggers));
        foundation::MutexLock lock(installedMutex);
        installed = std::move(list);
    }

    foundation::DispatchQueuePtr queue;
    mutable foundation::Mutex installedMutex;
    LoggerList installed GUARDED_BY(installedMutex);
    std::atomic<OVLogLevel> globalLevel{OVLogLevelOff};
    mutable foundation::Mutex domainLevelsMutex;
    std::map<std::string, OVLogLevel> domainLevels GUARDED_BY(domainLevelsMutex);
};

std::shared_ptr<OVLog::Facility> OVLog::sharedLog() {
    // The installed default lives for the whole process: records may still
    // be delivered while static objects are destroyed at exit.
    return Facility::shared();
}

OVLog::Scope::Scope() : scope_(std::make_unique<foundation::Installable<Facility>::Scope>()) {}

OVLog::Scope::~Scope() {
    const auto facility = scope_->instance();
    scope_.reset(); // the facility before is back
    // The deliveries already queued run now, so that the facility (and its
    // loggers) goes away here rather than on the log queue's thread, where
    // the last delivery might run while the process exits.
    facility->queue->sync([] {});
}

void OVLog::logText(OVLogLevel level, std::optional<foundation::Date> timestamp, std::optional<std::string> domain,
                    const foundation::JSON* userInfo, const char* file, const char* function, unsigned long line,
                    std::optional<std::string> text) {
    if (!text) return;
    logMessage(std::make_shared<OVLogMessage>(std::move(*text), level, timestamp, std::move(domain), userInfo, file,
                                              function, static_cast<std::int64_t>(line)));
}

void OVLog::logMessage(const OVLogMessagePtr& message) {
    auto log = sharedLog();
    log->queue->async([log, message] {
        for (const auto& logger : *log->installedLoggers()) logger->logMessage(message);
    });
}

bool OVLog::isKept(OVLogLevel level, const std::optional<std::string>& domain) {
    const auto installed = sharedLog()->installedLoggers();
    return std::any_of(installed->begin(), installed->end(),
                       [&](const OVLoggerPtr& logger) { return logger->keepsRecord(level, domain); });
}

std::vector<OVLoggerPtr> OVLog::loggers() {
    const auto facility = sharedLog();
    Facility& log = *facility;
    std::vector<OVLoggerPtr> snapshot;
    log.queue->sync([&] { snapshot = *log.installedLoggers(); });
    return snapshot;
}

void OVLog::setLoggers(std::vector<OVLoggerPtr> loggers) {
    const auto facility = sharedLog();
    Facility& log = *facility;
    OVLogLevel level = log.globalLevel;
    for (const auto& logger : loggers) logger->setLogLevel(level);
    log.queue->sync([&] { log.install(std::move(loggers)); });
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

OVLogLevel OVLog::logLevel() { return sharedLog()->globalLevel; }

void OVLog::setLogLevel(OVLogLevel level) {
    const auto facility = sharedLog();
    Facility& log = *facility;
    log.globalLevel = level;
    for (const auto& logger : loggers()) logger->setLogLevel(level);
}

OVLogLevel OVLog::logLevelForDomain(const std::optional<std::string>& domain) {
    const auto facility = sharedLog();
    Facility& log = *facility;
    if (domain) {
        foundation::MutexLock lock(log.domainLevelsMutex);
        auto found = log.domainLevels.find(*domain);
        if (found != log.domainLevels.end()) return found->second;
    }
    return log.globalLevel;
}

foundation::DispatchQueuePtr OVLog::dispatchQueue() { return sharedLog()->queue; }

void OVLog::setLogLevel(OVLogLevel level, const std::string& domain) {
    const auto facility = sharedLog();
    Facility& log = *facility;
    log.queue->sync([&] {
        foundation::MutexLock lock(log.domainLevelsMutex);
        log.domainLevels[domain] = level;
    });
}
