#pragma once

#include "Classes/Core/Logging/OVLogFormatter.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Posted on the main queue for every kept record; the object is the campaign
// logger, the user info holds the record under "message".
extern const char* const OVCampaignLoggerMessageLoggedNotification;

// The container's Library directory.
std::string OVUserLibraryPath();
// Where the campaign log is archived: "OVCampaignLogArchive" in Library.
std::string OVCampaignLogsArchivePath();
// Where the share text is written: "CampaignLogs.txt" in the container's
// own temporary directory.
std::string OVCampaignLogsTempPath();
// The packed major/minor of the beacon a campaign record concerns: its user
// info's OVCampaignLoggerMajorMinorKey; none for a record that names none.
std::optional<std::uint32_t> OVCampaignLogMajorMinor(const OVLogMessage& message);

// The persisted diary of campaign decisions. Installed by OVLog at creation,
// it keeps every record of OVCampaignLoggerDomain whatever its level,
// announces each one, archives the kept records every minute and when the
// application resigns active or terminates, reloads the last day's records at
// start-up and writes them as text for sharing.
//
// Its list is touched only on the log queue. The operations that wait for
// that queue (load, archive, share text, query) must not be called from
// inside a logger.
class OVCampaignLogger : public foundation::Object, public OVLoggerProtocol {
public:
    static std::shared_ptr<OVCampaignLogger> create();
    ~OVCampaignLogger() override;

    void logMessage(const OVLogMessagePtr& message) override;
    // A record of OVCampaignLoggerDomain, whatever its level.
    bool keepsRecord(OVLogLevel level, const std::optional<std::string>& domain) const override;
    OVLogLevel logLevel() const override { return level_; }
    void setLogLevel(OVLogLevel level) override { level_ = level; }
    std::shared_ptr<OVLogFormatter> formatter() const override;
    void setFormatter(std::shared_ptr<OVLogFormatter> formatter) override;

    // The kept records, in stored order, that carry no beacon number or one
    // of `majorMinors`.
    std::vector<OVLogMessagePtr> messagesForMajorMinors(const std::set<std::uint32_t>& majorMinors) const;
    // Reads the archive: records of the last 24 hours (the last 750 when
    // more than 1,000), merged with kept records newer than the newest read.
    // First removes the temporary files of archive and share-text writes
    // that were killed before they finished (as the logger's start does).
    bool loadLogsFromDisk();
    bool archiveLogsToDisk();
    // Writes the share text; its path, or nullopt when it could not be written.
    std::optional<std::string> writeFormattedLogsToTempFile();
    // The archive's location (a file path).
    std::string archiveURL() const;

private:
    OVCampaignLogger();
    void start();

    bool loadLogsFromDiskOnQueue();
    bool archiveLogsToDiskOnQueue();
    std::optional<std::string> writeFormattedLogsToTempFileOnQueue();

    std::atomic<OVLogLevel> level_{0};
    mutable foundation::Mutex formatterMutex_;
    std::shared_ptr<OVLogFormatter> formatter_ GUARDED_BY(formatterMutex_);
    std::vector<OVLogMessagePtr> messages_; // oldest first; log queue only
    std::shared_ptr<foundation::DispatchTimerSource> timer_;
};
