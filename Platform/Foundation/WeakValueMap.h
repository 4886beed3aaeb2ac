#pragma once

#include "Platform/Foundation/Mutex.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace foundation {

// A map that keeps its keys but not its values: an entry whose value died
// reads as absent and is dropped. Safe from any thread.
template <class K, class V>
class WeakValueMap {
public:
    using Pointer = std::shared_ptr<V>;

    WeakValueMap() = default;
    WeakValueMap(const WeakValueMap&) = delete;
    WeakValueMap& operator=(const WeakValueMap&) = delete;

    // Stores `value` under `key`; a null value removes the key.
    void set(const K& key, const Pointer& value) {
        MutexLock lock(mutex_);
        if (!value) {
            entries_.erase(key);
            return;
        }
        entries_.insert_or_assign(key, value);
        // Keys of dead values are dropped now and then, so that a map that
        // only ever grows stays proportional to its live entries.
        if (entries_.size() >= compactionThreshold_) {
            compactLocked();
            compactionThreshold_ = std::max(kMinimumCompactionThreshold, 2 * entries_.size());
        }
    }

    // The live value under `key`, or nullptr.
    Pointer get(const K& key) const {
        MutexLock lock(mutex_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) {
            return nullptr;
        }
        Pointer value = found->second.lock();
        if (!value) {
            entries_.erase(found);
        }
        return value;
    }

    // Answers whether a live value was removed.
    bool remove(const K& key) {
        MutexLock lock(mutex_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) {
            return false;
        }
        const bool wasLive = !found->second.expired();
        entries_.erase(found);
        return wasLive;
    }

    // Keys of the live entries, in key order.
    std::vector<K> keys() const {
        MutexLock lock(mutex_);
        compactLocked();
        std::vector<K> keys;
        keys.reserve(entries_.size());
        for (const auto& entry : entries_) {
            keys.push_back(entry.first);
        }
        return keys;
    }

    // Number of live entries.
    std::size_t size() const {
        MutexLock lock(mutex_);
        compactLocked();
        return entries_.size();
    }

    bool isEmpty() const { return size() == 0; }

    // Drops the entries of dead values.
    void compact() {
        MutexLock lock(mutex_);
        compactLocked();
    }

private:
    static constexpr std::size_t kMinimumCompactionThreshold = 16;

    void compactLocked() const REQUIRES(mutex_) {
        std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
    }

    mutable Mutex mutex_;
    // Reads drop dead entries too, hence mutable.
    mutable std::map<K, std::weak_ptr<V>> entries_ GUARDED_BY(mutex_);
    std::size_t compactionThreshold_ GUARDED_BY(mutex_) = kMinimumCompactionThreshold;
};

} // namespace foundation
