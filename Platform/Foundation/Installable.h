#pragma once

#include <memory>
#include <mutex>

namespace foundation {

// A process-wide instance of T that a host or a test may replace: the slot
// behind the device environments' shared() and install(), and a Scope that
// installs a fresh instance for a test and restores the previous one.
// T derives from Installable<T> and is default-constructible.
template <class T>
class Installable {
public:
    // The installed instance (a fresh one until a host installs another).
    static std::shared_ptr<T> shared() {
        std::lock_guard lock(mutex());
        return slot();
    }
    // Installs `instance` (nullptr: a fresh one).
    static void install(std::shared_ptr<T> instance) {
        std::lock_guard lock(mutex());
        slot() = instance ? std::move(instance) : std::make_shared<T>();
    }

    class Scope {
    public:
        Scope() : instance_(std::make_shared<T>()), previous_(shared()) { install(instance_); }
        ~Scope() { install(previous_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        T& operator*() const { return *instance_; }
        T* operator->() const { return instance_.get(); }
        const std::shared_ptr<T>& environment() const { return instance_; }

    private:
        std::shared_ptr<T> instance_;
        std::shared_ptr<T> previous_;
    };

private:
    static std::mutex& mutex() {
        static auto* shared = new std::mutex();
        return *shared;
    }
    // Never destroyed: alarm threads may reach it during exit.
    static std::shared_ptr<T>& slot() {
        static auto* instance = new std::shared_ptr<T>(std::make_shared<T>());
        return *instance;
    }
};

} // namespace foundation
