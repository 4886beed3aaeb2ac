#pragma once

#include "Platform/Foundation/Mutex.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace foundation {

// An ordered list of objects that it does not keep alive (observers,
// delegates). Members are told apart by address; dead members are skipped
// and dropped when the list is changed or compacted. Safe from any thread.
template <class T>
class WeakList {
public:
    using Pointer = std::shared_ptr<T>;

    WeakList() = default;
    WeakList(const WeakList&) = delete;
    WeakList& operator=(const WeakList&) = delete;

    // Appends `object` unless it is already a member; answers whether it did.
    bool add(const Pointer& object) {
        if (!object) {
            return false;
        }
        MutexLock lock(mutex_);
        auto updated = liveEntriesLocked();
        const bool present =
            std::ranges::any_of(updated, [&](const auto& entry) { return entry->identity == object.get(); });
        if (!present) {
            updated.push_back(std::make_shared<Entry>(object));
        }
        entries_ = std::make_shared<const Entries>(std::move(updated));
        return !present;
    }

    // Answers whether `object` was a member.
    bool remove(const T* object) {
        MutexLock lock(mutex_);
        auto updated = std::make_shared<Entries>(*entries_);
        const auto removed = std::erase_if(*updated, [object](const auto& entry) {
            if (entry->identity != object) {
                return false;
            }
            entry->removed = true;
            return true;
        });
        entries_ = std::move(updated);
        return removed > 0;
    }

    bool contains(const T* object) const {
        const auto entries = snapshot();
        return std::ranges::any_of(
            *entries, [object](const auto& entry) { return entry->identity == object && entry->isLive(); });
    }

    // Calls fn(const std::shared_ptr<T>&) for each live member, in order, on
    // the members of the moment of the call. fn may change the list: a
    // member it adds is not visited, one it removes is not visited any more.
    template <class Fn>
    void forEach(Fn&& fn) const {
        const auto entries = snapshot();
        for (const auto& entry : *entries) {
            if (entry->removed) {
                continue;
            }
            if (const Pointer object = entry->object.lock()) {
                fn(object);
            }
        }
    }

    std::vector<Pointer> allObjects() const {
        std::vector<Pointer> objects;
        forEach([&](const Pointer& object) { objects.push_back(object); });
        return objects;
    }

    // Number of live members.
    std::size_t count() const {
        const auto entries = snapshot();
        return static_cast<std::size_t>(
            std::ranges::count_if(*entries, [](const auto& entry) { return entry->isLive(); }));
    }

    bool isEmpty() const { return count() == 0; }

    // Drops the entries of dead members.
    void compact() {
        MutexLock lock(mutex_);
        entries_ = std::make_shared<const Entries>(liveEntriesLocked());
    }

private:
    struct Entry {
        explicit Entry(const Pointer& o) : object(o), identity(o.get()) {}
        bool isLive() const { return !removed && !object.expired(); }

        std::weak_ptr<T> object;
        const T* identity;
        // Lets a running forEach skip a member removed after it began.
        std::atomic<bool> removed{false};
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

    std::shared_ptr<const Entries> snapshot() const {
        MutexLock lock(mutex_);
        return entries_;
    }

    Entries liveEntriesLocked() const REQUIRES(mutex_) {
        Entries live;
        std::ranges::copy_if(*entries_, std::back_inserter(live),
                             [](const auto& entry) { return !entry->object.expired(); });
        return live;
    }

    // Guards: entries_ (the pointer; the list it points to never changes).
    mutable Mutex mutex_;
    // Replaced, never changed in place, so forEach runs on its own copy
    // without holding the lock.
    std::shared_ptr<const Entries> entries_ GUARDED_BY(mutex_) = std::make_shared<const Entries>();
};

} // namespace foundation
