/*
 * Keeps a table of trackers by ID and has each of them upload its queue, on a repeating timer and
 * when the application goes to the background. Both triggers end in dispatch(), which passes the
 * current collection URL and the one shared loader to the trackers. The mutex covers the table,
 * the default tracker and the URL.
 */
#include "EmbeddedLibs/OAI/OAI.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"

OAI::OAI() : loader_(std::make_shared<net::DataTaskLoader>()) {}

// Two steps, because start() takes a weak pointer to the dispatcher, which exists only once a
// shared_ptr owns it.
std::shared_ptr<OAI> OAI::create() {
    std::shared_ptr<OAI> dispatcher(new OAI());
    dispatcher->start();
    return dispatcher;
}

void OAI::start() {
    // The timer and the observer hold only this weak pointer, so that a
    // dispatcher that is no longer installed goes away with its timer.
    std::weak_ptr<OAI> weak = weak_from_this();
    timer_ = foundation::Timer::scheduledTimer(kDispatchInterval, true, [weak](foundation::Timer& timer) {
        if (auto self = weak.lock()) self->dispatch();
        else timer.invalidate();
    });
    foundation::NotificationCenter::defaultCenter()->addObserver(
        observerToken_, foundation::ApplicationDidEnterBackgroundNotification, nullptr,
        [weak](const foundation::Notification& notification) {
            if (auto self = weak.lock()) self->applicationDidEnterBackground(notification);
        });
}

OAI::~OAI() {
    if (timer_) timer_->invalidate();
    foundation::NotificationCenter::defaultCenter()->removeObserver(observerToken_.get());
}

std::shared_ptr<OAITrackerImp> OAI::trackerWithTrackingId(const std::string& trackingID) {
    foundation::MutexLock lock(mutex_);
    // operator[] adds an empty slot for a new ID, which the next lines fill; a known ID gets its
    // existing tracker.
    auto& tracker = trackers_[trackingID];
    if (!tracker) {
        tracker = std::make_shared<OAITrackerImp>(trackingID);
        if (!defaultTracker_) defaultTracker_ = tracker;
    }
    return tracker;
}

OAITrackerImpPtr OAI::defaultTracker() const {
    foundation::MutexLock lock(mutex_);
    return defaultTracker_;
}

std::map<std::string, OAITrackerImpPtr> OAI::trackers() const {
    foundation::MutexLock lock(mutex_);
    return trackers_;
}

void OAI::dispatch() {
    // Works on a copy, so mutex_ is not held while the trackers encode and post.
    const auto all = trackers();
    const auto url = collectionURL();
    for (const auto& [id, tracker] : all) tracker->dispatch(url, loader_);
}

// A tracker that a caller still holds keeps accepting hits, but dispatch() no longer reaches it.
void OAI::resetCurrentTrackers() {
    foundation::MutexLock lock(mutex_);
    trackers_.clear();
    defaultTracker_.reset();
}

void OAI::applicationDidEnterBackground(const foundation::Notification&) { dispatch(); }

std::string OAI::collectionURL() const {
    foundation::MutexLock lock(mutex_);
    return collectionURL_;
}

void OAI::setCollectionURL(std::string url) {
    foundation::MutexLock lock(mutex_);
    collectionURL_ = std::move(url);
}
