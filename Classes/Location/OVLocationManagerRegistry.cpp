/*
 * Keeps weak references to managers in registration order, with the mutex held for each access to
 * the list. Expired entries stay in place until a registration or compact() removes them.
 */
#include "Classes/Location/OVLocationManagerRegistry.h"

OVLocationManagerRegistry::OVLocationManagerRegistry() = default;

OVLocationManagerRegistry::~OVLocationManagerRegistry() = default;

void OVLocationManagerRegistry::registerManager(const std::shared_ptr<foundation::Object>& manager) {
    if (!manager) return;
    foundation::MutexLock lock(mutex_);
    entries_.push_back(manager);
    // Erasing keeps the order: [A, gone, B] with C appended becomes [A, B, C].
    std::erase_if(entries_, [](const auto& entry) { return entry.expired(); });
}

std::size_t OVLocationManagerRegistry::count() const {
    foundation::MutexLock lock(mutex_);
    return entries_.size();
}

std::vector<std::shared_ptr<foundation::Object>> OVLocationManagerRegistry::allObjects() const {
    foundation::MutexLock lock(mutex_);
    std::vector<std::shared_ptr<foundation::Object>> live;
    for (const auto& entry : entries_) {
        // lock() tests and takes ownership in one step, so a manager cannot vanish between the
        // check and its use.
        if (auto manager = entry.lock()) live.push_back(std::move(manager));
    }
    return live;
}

void OVLocationManagerRegistry::compact() {
    foundation::MutexLock lock(mutex_);
    std::erase_if(entries_, [](const auto& entry) { return entry.expired(); });
}

std::shared_ptr<foundation::Object> OVLocationManagerRegistry::objectAtIndex(std::size_t index) const {
    foundation::MutexLock lock(mutex_);
    // Expired entries still occupy an index: in [A, gone, B], 1 gives nullptr and 2 gives B, which
    // moves to 1 after a compaction.
    return index < entries_.size() ? entries_[index].lock() : nullptr;
}
