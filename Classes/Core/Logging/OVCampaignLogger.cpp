/*
 * Collects log messages of the campaign domain in memory, announces each on the main queue and
 * saves the list to an archive on a timer and when the app resigns active or terminates. The list
 * is touched only on the log queue: logMessage appends asynchronously, while the public load,
 * archive, query and export calls enter with sync and leave the work to the OnQueue methods, which
 * expect to be there already. Loading the archive is left to the caller.
 */
#include "Classes/Core/Logging/OVCampaignLogger.h"

#include "Classes/Core/Logging/OVEmailLogFormatter.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <nlohmann/json.hpp>

const char* const OVCampaignLoggerMessageLoggedNotification = "OVCampaignLoggerMessageLoggedNotification";

namespace {

constexpr double kArchiveInterval = 60;
constexpr double kArchiveLeeway = 12;
// One day in seconds, 86400. The age limit and the two counts below apply only when the archive is
// loaded, not while messages are collected.
constexpr double kKeptAge = 24 * 60 * 60;
constexpr std::size_t kMostLoaded = 1000;
constexpr std::size_t kKeptWhenTrimmed = 750;

} // namespace

std::optional<std::uint32_t> OVCampaignLogMajorMinor(const OVLogMessage& message) {
    const auto* userInfo = message.userInfo();
    if (!userInfo || !userInfo->is_object()) return std::nullopt;
    auto value = userInfo->find(OVCampaignLoggerMajorMinorKey);
    // A number with a fraction part, even 17.0, or a text counts as no value. The cast below keeps
    // only the low 32 bits.
    if (value == userInfo->end() || !value->is_number_integer()) return std::nullopt;
    return static_cast<std::uint32_t>(value->get<std::int64_t>());
}

std::string OVUserLibraryPath() { return foundation::Container::libraryPath(); }
std::string OVCampaignLogsArchivePath() { return OVUserLibraryPath() + "/OVCampaignLogArchive"; }
std::string OVCampaignLogsTempPath() { return foundation::Container::temporaryPath() + "/CampaignLogs.txt"; }

namespace {

// The temporary files of archive and share-text writes killed before they
// finished.
void removeStaleTemporaries() {
    foundation::Data::removeStaleTemporaries(OVCampaignLogsArchivePath());
    foundation::Data::removeStaleTemporaries(OVCampaignLogsTempPath());
}

} // namespace

OVCampaignLogger::OVCampaignLogger() : formatter_(std::make_shared<OVLogFormatter>()) {}

std::shared_ptr<OVCampaignLogger> OVCampaignLogger::create() {
    // Creation takes two steps because start hands out weak references to the logger, which exist
    // only once a shared_ptr owns it.
    std::shared_ptr<OVCampaignLogger> logger(new OVCampaignLogger());
    logger->start();
    return logger;
}

void OVCampaignLogger::start() {
    // A host that never loads the archive still leaves no temporaries
    // behind. (Not on the log queue: the log facility makes its own logger
    // while it is made.)
    removeStaleTemporaries();
    // The handlers hold the logger weakly. The logger owns its timer, so a strong capture would
    // form a cycle and the destructor would never run.
    std::weak_ptr<OVCampaignLogger> weak = weakSelf<OVCampaignLogger>();
    auto archive = [weak](const foundation::Notification&) {
        if (auto self = weak.lock()) self->archiveLogsToDisk();
    };
    auto center = foundation::NotificationCenter::defaultCenter();
    // Messages logged since the last timer run exist only in memory, so both moments when the app
    // may stop running trigger a save.
    center->addObserver(weak, foundation::ApplicationWillResignActiveNotification, nullptr, archive);
    center->addObserver(weak, foundation::ApplicationWillTerminateNotification, nullptr, archive);

    timer_ = foundation::DispatchTimerSource::create(foundation::DispatchQueue::main());
    timer_->setTimer(kArchiveInterval, kArchiveInterval, kArchiveLeeway);
    timer_->setEventHandler([weak] {
        if (auto self = weak.lock()) self->archiveLogsToDisk();
    });
    // A dispatch timer starts suspended and does not fire until resumed.
    timer_->resume();
}

OVCampaignLogger::~OVCampaignLogger() {
    foundation::NotificationCenter::defaultCenter()->removeObserver(this);
    if (timer_) timer_->cancel();
}

std::shared_ptr<OVLogFormatter> OVCampaignLogger::formatter() const {
    // The formatter has its own mutex instead of the log queue, so reading or replacing it does
    // not wait for an archive write in progress.
    foundation::MutexLock lock(formatterMutex_);
    return formatter_;
}

void OVCampaignLogger::setFormatter(std::shared_ptr<OVLogFormatter> formatter) {
    foundation::MutexLock lock(formatterMutex_);
    formatter_ = std::move(formatter);
}

void OVCampaignLogger::logMessage(const OVLogMessagePtr& message) {
    // Runs after the delivery in progress, still on the log queue.
    OVLog::dispatchQueue()->async([self = sharedSelf<OVCampaignLogger>(), message] {
        if (!self->keepsRecord(message->level(), message->domain())) return;
        self->messages_.push_back(message);
        // Queued after the append, so an observer that queries the logger does so with the message
        // already recorded.
        foundation::DispatchQueue::main()->async([self, message] {
            foundation::NotificationCenter::defaultCenter()->post(OVCampaignLoggerMessageLoggedNotification, self,
                                                                  {{"message", message}});
        });
    });
}

bool OVCampaignLogger::keepsRecord(OVLogLevel, const std::optional<std::string>& domain) const {
    // The level plays no part. A message without a domain is dropped, because an empty optional
    // never equals a filled one.
    return domain == std::optional<std::string>(OVCampaignLoggerDomain);
}

std::vector<OVLogMessagePtr>
OVCampaignLogger::messagesForMajorMinors(const std::set<std::uint32_t>& majorMinors) const {
    std::vector<OVLogMessagePtr> found;
    OVLog::dispatchQueue()->sync([&] {
        for (const auto& message : messages_) {
            auto packed = OVCampaignLogMajorMinor(*message);
            // A message without a beacon value passes every filter, even an empty set. With {5},
            // messages carrying 5 or nothing are returned and one carrying 7 is not.
            if (!packed || majorMinors.contains(*packed)) found.push_back(message);
        }
    });
    return found;
}

bool OVCampaignLogger::loadLogsFromDisk() {
    bool loaded = false;
    OVLog::dispatchQueue()->sync([&] { loaded = loadLogsFromDiskOnQueue(); });
    return loaded;
}

bool OVCampaignLogger::archiveLogsToDisk() {
    bool archived = false;
    OVLog::dispatchQueue()->sync([&] { archived = archiveLogsToDiskOnQueue(); });
    return archived;
}

std::optional<std::string> OVCampaignLogger::writeFormattedLogsToTempFile() {
    std::optional<std::string> path;
    OVLog::dispatchQueue()->sync([&] { path = writeFormattedLogsToTempFileOnQueue(); });
    return path;
}

std::string OVCampaignLogger::archiveURL() const { return OVCampaignLogsArchivePath(); }

bool OVCampaignLogger::loadLogsFromDiskOnQueue() {
    removeStaleTemporaries();
    auto data = foundation::Data::contentsOfFile(OVCampaignLogsArchivePath());
    // A missing or undecodable archive returns false before the list in memory is touched.
    if (!data) return false;
    auto decoded =
        foundation::KeyedUnarchiver::unarchivedArrayOfObjectsOfClasses({&OVLogMessage::codingClass()}, *data);
    if (!decoded) return false;

    const foundation::Date cutOff = foundation::Date::now().dateByAddingTimeInterval(-kKeptAge);
    std::vector<OVLogMessagePtr> kept;
    for (const auto& object : *decoded) {
        auto record = std::dynamic_pointer_cast<const OVLogMessage>(object);
        // Strictly newer than the cut-off, so a record exactly a day old is dropped, as is an
        // object that is not a log message.
        if (record && record->timestamp() > cutOff) kept.push_back(std::move(record));
    }
    // With 1001 records the first 251 go and the last 750 stay; exactly 1000 are left alone.
    // Messages are appended as they are logged, so the front holds the earliest.
    if (kept.size() > kMostLoaded) kept.erase(kept.begin(), kept.end() - kKeptWhenTrimmed);

    // Records kept since the archive was written are newer than everything
    // in it; a second load must not lose them.
    std::optional<foundation::Date> newestLoaded;
    for (const auto& record : kept)
        if (!newestLoaded || record->timestamp() > *newestLoaded) newestLoaded = record->timestamp();
    for (const auto& record : messages_)
        if (!newestLoaded || record->timestamp() > *newestLoaded) kept.push_back(record);
    messages_ = std::move(kept);
    return true;
}

bool OVCampaignLogger::archiveLogsToDiskOnQueue() {
    // The list is written whole rather than added to the file, so records of an archive that was
    // not loaded first do not carry over.
    return foundation::KeyedArchiver::archiveRootObject(messages_, OVCampaignLogsArchivePath());
}

std::optional<std::string> OVCampaignLogger::writeFormattedLogsToTempFileOnQueue() {
    // Uses its own formatter, so setFormatter does not change the exported text.
    auto text = OVEmailLogFormatter().formatLogMessages(messages_);
    auto path = OVCampaignLogsTempPath();
    if (!foundation::Data::fromString(text).writeToFile(path, true)) return std::nullopt;
    return path;
}
