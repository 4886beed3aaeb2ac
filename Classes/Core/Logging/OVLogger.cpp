/*
 * Files each record in a per-level deque, newest at the front, and trims the total to the
 * capacity. Reading copies the deques on the logger's queue, then filters and sorts the copy
 * outside it. Because filtering happens only on reading, raising a domain's level later reveals
 * records already held.
 */
#include "Classes/Core/Logging/OVLogger.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVTTYLogFormatter.h"

#include <algorithm>

OVLogger::OVLogger()
    : formatter_(std::make_shared<OVTTYLogFormatter>()), queue_(foundation::DispatchQueue::create("OVLogger")) {}

void OVLogger::logMessage(const OVLogMessagePtr& message) {
    // With seven buckets, level 5 goes to bucket 5 and level 9 is clamped to bucket 6.
    const std::size_t bucket = std::min<std::size_t>(message->level(), kLevelBuckets - 1);
    queue_->sync([&] {
        mLogMessages_[bucket].push_front({arrivals_++, message});
        ++storedCount_;
        const std::uint64_t capacity = maxLogMessages_;
        // Walks from the most detailed bucket down. The new record can itself be dropped: with
        // capacity 2 and two errors held, an arriving debug record goes at once. A count above the
        // capacity means some bucket is not empty, so the iterator stays in range.
        for (auto detailed = mLogMessages_.rbegin(); storedCount_ > capacity;) {
            if (detailed->empty()) {
                ++detailed;
                continue;
            }
            detailed->pop_back();
            --storedCount_;
        }
    });
}

std::vector<OVLogMessagePtr> OVLogger::logs() const {
    std::vector<Stored> stored;
    queue_->sync([&] {
        for (const auto& records : mLogMessages_) stored.insert(stored.end(), records.begin(), records.end());
    });
    std::erase_if(stored,
                  [](const Stored& s) { return s.message->level() > OVLog::logLevelForDomain(s.message->domain()); });
    // Newest first by timestamp; records of one time, newest arrival first.
    std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) {
        if (a.message->timestamp() != b.message->timestamp()) return a.message->timestamp() > b.message->timestamp();
        // The arrival number settles equal timestamps, since std::sort does not keep the order of
        // equal elements.
        return a.arrival > b.arrival;
    });
    std::vector<OVLogMessagePtr> messages;
    messages.reserve(stored.size());
    for (auto& s : stored) messages.push_back(std::move(s.message));
    return messages;
}

std::uint64_t OVLogger::storedCount() const {
    std::uint64_t count = 0;
    queue_->sync([&] { count = storedCount_; });
    return count;
}

std::shared_ptr<OVLogFormatter> OVLogger::formatter() const {
    foundation::MutexLock lock(formatterMutex_);
    return formatter_;
}

void OVLogger::setFormatter(std::shared_ptr<OVLogFormatter> formatter) {
    foundation::MutexLock lock(formatterMutex_);
    formatter_ = std::move(formatter);
}
