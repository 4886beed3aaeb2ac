#include "Classes/Core/Logging/OVLogger.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVTTYLogFormatter.h"

OVLogger::OVLogger()
    : formatter_(std::make_shared<OVTTYLogFormatter>()), queue_(foundation::DispatchQueue::create("OVLogger")) {}

void OVLogger::logMessage(const OVLogMessagePtr& message) {
    queue_->sync([&] {
        mLogMessages_.push_front(message);
        while (mLogMessages_.size() > maxLogMessages_) mLogMessages_.pop_back();
    });
}

std::vector<OVLogMessagePtr> OVLogger::logs() const {
    std::vector<OVLogMessagePtr> stored;
    queue_->sync([&] { stored.assign(mLogMessages_.begin(), mLogMessages_.end()); });
    std::stable_sort(stored.begin(), stored.end(), [](const OVLogMessagePtr& a, const OVLogMessagePtr& b) {
        return a->timestamp() > b->timestamp();
    });
    std::erase_if(stored, [](const OVLogMessagePtr& m) { return m->level() > OVLog::logLevelForDomain(m->domain()); });
    return stored;
}

std::shared_ptr<OVLogFormatter> OVLogger::formatter() const {
    foundation::MutexLock lock(formatterMutex_);
    return formatter_;
}

void OVLogger::setFormatter(std::shared_ptr<OVLogFormatter> formatter) {
    foundation::MutexLock lock(formatterMutex_);
    formatter_ = std::move(formatter);
}
