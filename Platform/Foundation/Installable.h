#pragma once

#include "Platform/Foundation/Mutex.h"

#include <memory>
#include <mutex>
#include <utility>

namespace foundation {

// The one idiom for process-wide instances (shared managers, recorders,
// environments): a slot that a host or a test may replace, and a Scope
// that installs an instance for a test and restores the previous one, so
// no test depends on what an earlier test left behind.
//
// Installable<T> always holds an instance: T derives from Installable<T>,
// and a fresh instance is T::makeInstalledDefault() where T declares it,
// std::make_shared<T>() otherwise. InstallableSlot<T> below is the sibling
// for instances that may be none.
template <class T>
class Installable {
public:
    // The installed instance (a fresh one until a host installs another).
    static std::shared_ptr<T> shared() {
        Slot& slot = theSlot();
        MutexLock lock(slot.mutex);
        return slot.instance;
    }
    // Installs `instance` (nullptr: a fresh one).
    static void install(std::shared_ptr<T> instance) {
        if (!instance) instance = makeDefault();
        Slot& slot = theSlot();
        MutexLock lock(slot.mutex);
        slot.instance.swap(instance);
    } // the replaced instance is released here, outside the lock

    class Scope {
    public:
        Scope() : Scope(makeDefault()) {}
        explicit Scope(std::shared_ptr<T> instance) : instance_(std::move(instance)), previous_(shared()) {
            install(instance_);
        }
        ~Scope() { install(previous_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        T& operator*() const { return *instance_; }
        T* operator->() const { return instance_.get(); }
        const std::shared_ptr<T>& environment() const { return instance_; }
        const std::shared_ptr<T>& instance() const { return instance_; }

    private:
        std::shared_ptr<T> instance_;
        std::shared_ptr<T> previous_;
    };

private:
    static std::shared_ptr<T> makeDefault() {
        if constexpr (requires { T::makeInstalledDefault(); }) return T::makeInstalledDefault();
        else return std::make_shared<T>();
    }
    struct Slot {
        Mutex mutex;
        std::shared_ptr<T> instance GUARDED_BY(mutex) = makeDefault();
    };
    // Never destroyed: alarm threads may reach it during exit.
    static Slot& theSlot() {
        static auto* slot = new Slot();
        return *slot;
    }
};

// A process-wide instance that may be none (nullptr until something is
// installed): the shared manager a host starts, a service another library
// provides. `Tag` tells two slots of one type apart.
template <class T, class Tag = T>
class InstallableSlot {
public:
    // The installed instance, or nullptr.
    static std::shared_ptr<T> shared() {
        Slot& slot = theSlot();
        MutexLock lock(slot.mutex);
        return slot.instance;
    }
    // Installs `instance`; nullptr empties the slot.
    static void install(std::shared_ptr<T> instance) {
        Slot& slot = theSlot();
        MutexLock lock(slot.mutex);
        slot.instance.swap(instance);
    }

    // Installs `instance` (none by default) for a test, and restores what
    // was installed before when it ends.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<T> instance = nullptr) : instance_(std::move(instance)), previous_(shared()) {
            install(instance_);
        }
        ~Scope() { install(previous_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        const std::shared_ptr<T>& instance() const { return instance_; }

    private:
        std::shared_ptr<T> instance_;
        std::shared_ptr<T> previous_;
    };

private:
    struct Slot {
        Mutex mutex;
        std::shared_ptr<T> instance GUARDED_BY(mutex);
    };
    static Slot& theSlot() {
        static auto* slot = new Slot();
        return *slot;
    }
};

} // namespace foundation
