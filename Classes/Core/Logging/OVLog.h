#pragma once

// The kit's logging facility. A call builds a record (OVLogMessage) and hands
// it, on one serial log queue, to each installed logger in list order. Each
// logger decides by the effective level of the record's domain (the domain's
// own level when set, else the global level) or by its domain alone. A call
// that no installed logger would keep is dropped before its text is
// formatted, so a suppressed line costs its caller almost nothing. Log
// through the macros at the end of this file, which pass the source file,
// function and line.
//
// A JSON value printed with "%@" is outside data more often than not (a
// server's answer, an event's arguments): its description is bounded by
// OVLogJSONDescriptionLength bytes and OVLogJSONDescriptionDepth levels.
// Whatever the arguments, a record's text is bounded by OVLogMessageLength
// bytes, so every logger gets bounded records; a text argument is cut
// before formatting, so a huge one costs its caller no copy of it.

#include "Classes/Core/Logging/OVLogMessage.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Installable.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

inline constexpr OVLogLevel OVLogLevelOff = 0;
inline constexpr OVLogLevel OVLogLevelError = 1;
inline constexpr OVLogLevel OVLogLevelWarn = 2;
inline constexpr OVLogLevel OVLogLevelInfo = 3;
inline constexpr OVLogLevel OVLogLevelDebug = 4;
inline constexpr OVLogLevel OVLogLevelVerbose = 5;

// "OFF", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"; nullopt for other values.
std::optional<std::string> NSStringFromOVLogLevel(OVLogLevel level);

extern const char* const OVDefaultLoggerDomain;         // "OVDefaultLoggerDomain"
extern const char* const OVCampaignLoggerDomain;        // "OVCampaignLoggerDomain"
extern const char* const OVCampaignLoggerMajorMinorKey; // "OVCampaignLoggerMajorMinorKey"

// The longest description of a JSON argument of a log call, in bytes (a
// longer one is cut and ends in "…"), and the deepest nesting it shows;
// deeper arrays and objects show as "…".
inline constexpr std::size_t OVLogJSONDescriptionLength = 2048;
inline constexpr int OVLogJSONDescriptionDepth = 8;

namespace ovlog_detail {

// A JSON argument as a log line shows it (bounded, see above); "(null)" for
// an absent value.
class LoggedJSON {
public:
    explicit LoggedJSON(const foundation::JSON* value) : value_(value) {}
    std::string description() const;

private:
    const foundation::JSON* value_;
};

// The argument as the log call formats it: JSON values, however held, become
// LoggedJSON; text is cut to what a record can hold; everything else is
// passed on as it is.
template <class T>
decltype(auto) loggable(const T& value) {
    using U = std::remove_cvref_t<T>;
    using foundation::JSON;
    if constexpr (std::is_same_v<U, JSON>) return LoggedJSON(&value);
    else if constexpr (std::is_same_v<U, std::optional<JSON>>) return LoggedJSON(value ? &*value : nullptr);
    else if constexpr (std::is_same_v<U, std::shared_ptr<JSON>> || std::is_same_v<U, std::shared_ptr<const JSON>>)
        return LoggedJSON(value.get());
    else if constexpr (std::is_same_v<U, JSON*> || std::is_same_v<U, const JSON*>) return LoggedJSON(value);
    // One byte more than a record holds, so that the record still shows the cut.
    else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>)
        return std::string_view(value).substr(0, OVLogMessageLength + 1);
    else return value;
}

} // namespace ovlog_detail

class OVLog {
public:
    // Expands the format and logs the record, unless no installed logger
    // would keep it. `timestamp` nullopt: now. `userInfo` is a dictionary or
    // nullptr.
    template <class... Args>
    static void logWithLevel(OVLogLevel level, std::optional<foundation::Date> timestamp,
                             std::optional<std::string> domain, const foundation::JSON* userInfo, const char* file,
                             const char* function, unsigned long line,
                             foundation::FormatString<std::type_identity_t<Args>...> format, const Args&... args) {
        if (!isKept(level, domain)) return;
        // The format was checked against Args when compiled; "%@" accepts
        // the LoggedJSON that stands for a JSON argument as it does the JSON.
        logText(level, timestamp, std::move(domain), userInfo, file, function, line,
                foundation::stringWithRuntimeFormat(format.text(), ovlog_detail::loggable(args)...));
    }
    // Whether some installed logger would keep a record of this level and
    // domain (OVLoggerProtocol::keepsRecord).
    static bool isKept(OVLogLevel level, const std::optional<std::string>& domain);
    // As logWithLevel with the text already expanded; an absent text logs
    // nothing.
    static void logText(OVLogLevel level, std::optional<foundation::Date> timestamp, std::optional<std::string> domain,
                        const foundation::JSON* userInfo, const char* file, const char* function, unsigned long line,
                        std::optional<std::string> text);

    // Queues a ready record for delivery and returns at once.
    static void logMessage(const OVLogMessagePtr& message);

    // The installed loggers. The operations that change or read the list,
    // and setLogLevel(level, domain), wait for the log queue: never call
    // them from inside a logger.
    static std::vector<OVLoggerPtr> loggers();
    template <class T>
    static std::vector<std::shared_ptr<T>> loggersOfClass() {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& logger : loggers())
            if (auto typed = std::dynamic_pointer_cast<T>(logger)) found.push_back(std::move(typed));
        return found;
    }
    static void setLoggers(std::vector<OVLoggerPtr> loggers);
    // Appends the logger, also when it is installed already.
    static void addLogger(const OVLoggerPtr& logger);
    // Removes the first installed copy of the logger, if any.
    static void removeLogger(const OVLoggerPtr& logger);

    static OVLogLevel logLevel();
    // Sets the global level and the own level of every installed logger.
    static void setLogLevel(OVLogLevel level);
    static OVLogLevel logLevelForDomain(const std::optional<std::string>& domain);
    static void setLogLevel(OVLogLevel level, const std::string& domain);

    // The serial queue on which records are delivered.
    static foundation::DispatchQueuePtr dispatchQueue();

    // The logging state behind the calls above (the installed loggers, the
    // levels, the log queue): one installed for the process, made with the
    // console and campaign loggers and every level off.
    class Facility;
    // Installs a fresh facility for a test and puts the one before back when
    // it ends, after the records already queued have reached the loggers
    // they were queued for.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::unique_ptr<foundation::Installable<Facility>::Scope> scope_;
    };

private:
    static std::shared_ptr<Facility> sharedLog();
};

#define OVLOG_WITH(level, domain, userInfo, format, ...)                                                               \
    ::OVLog::logWithLevel((level), ::foundation::Date::now(), (domain), (userInfo), __FILE__, __func__, __LINE__,      \
                          format __VA_OPT__(, ) __VA_ARGS__)

#define OVLogError(format, ...)                                                                                        \
    OVLOG_WITH(OVLogLevelError, OVDefaultLoggerDomain, nullptr, format __VA_OPT__(, ) __VA_ARGS__)
#define OVLogWarn(format, ...)                                                                                         \
    OVLOG_WITH(OVLogLevelWarn, OVDefaultLoggerDomain, nullptr, format __VA_OPT__(, ) __VA_ARGS__)
#define OVLogInfo(format, ...)                                                                                         \
    OVLOG_WITH(OVLogLevelInfo, OVDefaultLoggerDomain, nullptr, format __VA_OPT__(, ) __VA_ARGS__)
#define OVLogDebug(format, ...)                                                                                        \
    OVLOG_WITH(OVLogLevelDebug, OVDefaultLoggerDomain, nullptr, format __VA_OPT__(, ) __VA_ARGS__)
#define OVLogVerbose(format, ...)                                                                                      \
    OVLOG_WITH(OVLogLevelVerbose, OVDefaultLoggerDomain, nullptr, format __VA_OPT__(, ) __VA_ARGS__)
