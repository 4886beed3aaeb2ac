/*
 * Filters log records by their domain's effective level, formats those that pass and hands the
 * text to a replaceable output, which starts as a write to standard error. The formatter and the
 * output share one mutex, held just long enough to copy or replace them.
 */
#include "Classes/Core/Logging/OVTTYLogger.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVTTYLogFormatter.h"

#include <string>

#include <unistd.h>

namespace {

// One write per entry, so entries of several processes or threads do not
// interleave within a line.
void writeToStandardError(std::string_view entry) {
    std::string line(entry);
    line += '\n';
    const char* bytes = line.data();
    std::size_t left = line.size();
    // A write may take fewer bytes than asked, so the loop goes on from the first unwritten one;
    // an error or a zero count drops the rest of the entry.
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, bytes, left);
        if (written <= 0) return;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

OVTTYLogger::OVTTYLogger() : formatter_(std::make_shared<OVTTYLogFormatter>()), output_(&writeToStandardError) {}

bool OVTTYLogger::keepsRecord(OVLogLevel level, const std::optional<std::string>& domain) const {
    return level <= OVLog::logLevelForDomain(domain);
}

void OVTTYLogger::logMessage(const OVLogMessagePtr& message) {
    if (!keepsRecord(message->level(), message->domain())) return;
    std::shared_ptr<OVLogFormatter> formatter;
    Output output;
    {
        // Copying both under the lock lets formatting and output run without it, so a slow output
        // does not hold up the setters.
        foundation::MutexLock lock(mutex_);
        formatter = formatter_;
        output = output_;
    }
    if (formatter && output) output(formatter->formatLogMessage(*message));
}

std::shared_ptr<OVLogFormatter> OVTTYLogger::formatter() const {
    foundation::MutexLock lock(mutex_);
    return formatter_;
}

void OVTTYLogger::setFormatter(std::shared_ptr<OVLogFormatter> formatter) {
    foundation::MutexLock lock(mutex_);
    formatter_ = std::move(formatter);
}

void OVTTYLogger::setOutput(Output output) {
    foundation::MutexLock lock(mutex_);
    output_ = std::move(output);
}
