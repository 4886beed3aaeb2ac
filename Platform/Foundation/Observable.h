#pragma once

#include "Platform/Foundation/Mutex.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace foundation {

// Keeps one observer registered for as long as it lives (or until
// invalidate()). It may outlive what it observes.
class Observation {
public:
    Observation() = default;
    explicit Observation(std::function<void()> unregister) : unregister_(std::move(unregister)) {}
    ~Observation() { invalidate(); }

    Observation(Observation&& other) noexcept : unregister_(std::exchange(other.unregister_, nullptr)) {}
    Observation& operator=(Observation&& other) noexcept {
        if (this != &other) {
            invalidate();
            unregister_ = std::exchange(other.unregister_, nullptr);
        }
        return *this;
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    // Whether an observer is registered: false for an empty observation.
    bool isActive() const { return static_cast<bool>(unregister_); }

    void invalidate() {
        if (auto unregister = std::exchange(unregister_, nullptr)) {
            unregister();
        }
    }

private:
    std::function<void()> unregister_;
};

// A value whose changes are observed (key-value observing).
//
// Every set() notifies every registered observer with the old and the new
// value, even when they are equal, synchronously on the setting thread and in
// registration order. Observers may register and unregister from inside a
// notification: one registered then first hears the next change, one
// unregistered is not called again. Reading, setting and observing are safe
// from any thread; sets racing on several threads may notify in either order.
template <class T>
class Observable {
public:
    using Observer = std::function<void(const T& oldValue, const T& newValue)>;

    Observable() : Observable(T{}) {}
    explicit Observable(T value) : state_(std::make_shared<State>(std::move(value))) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    T get() const {
        MutexLock lock(state_->mutex);
        return state_->value;
    }

    void set(T value) {
        MutexLock lock(state_->mutex);
        const T oldValue = std::exchange(state_->value, std::move(value));
        const T newValue = state_->value;
        const std::shared_ptr<const Entries> observers = state_->observers;
        lock.unlock();
        // Only locals from here on: an observer may destroy this Observable.
        for (const auto& entry : *observers) {
            if (entry->active) {
                entry->observer(oldValue, newValue);
            }
        }
    }

    // With `initial`, the observer is also called at once with the current
    // value as both old and new value.
    [[nodiscard]] Observation observe(Observer observer, bool initial = false) {
        auto entry = std::make_shared<Entry>(std::move(observer));
        MutexLock lock(state_->mutex);
        auto observers = std::make_shared<Entries>(*state_->observers);
        observers->push_back(entry);
        state_->observers = std::move(observers);
        const T current = state_->value;
        lock.unlock();

        Observation observation([weakState = std::weak_ptr<State>(state_), entry] {
            entry->active = false;
            if (const auto state = weakState.lock()) {
                state->remove(entry.get());
            }
        });
        if (initial) {
            entry->observer(current, current);
        }
        return observation;
    }

private:
    struct Entry {
        explicit Entry(Observer o) : observer(std::move(o)) {}
        Observer observer;
        std::atomic<bool> active{true};
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

    // Shared with the Observations, which hold it weakly.
    struct State {
        explicit State(T v) : value(std::move(v)) {}

        void remove(const Entry* entry) {
            MutexLock lock(mutex);
            auto remaining = std::make_shared<Entries>(*observers);
            std::erase_if(*remaining, [entry](const auto& e) { return e.get() == entry; });
            observers = std::move(remaining);
        }

        Mutex mutex;
        T value GUARDED_BY(mutex);
        // Replaced, never changed in place, so a notification iterates its
        // own copy without holding the lock.
        std::shared_ptr<const Entries> observers GUARDED_BY(mutex) = std::make_shared<const Entries>();
    };

    std::shared_ptr<State> state_;
};

} // namespace foundation
