#pragma once

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/Object.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {

class OperationQueue;

// Handle of a block registration; it stays registered until it is passed to
// removeObserver() (the center keeps it alive until then).
using ObserverToken = std::shared_ptr<Object>;

// Broadcasts notifications to the observers registered for their name and
// sender.
//
// An empty name registers for every name; a null object filter for every
// sender. The filter compares identity, so it never keeps the sender alive.
// Any thread may post, add or remove observers, also from inside an observer
// block: a post works on a snapshot of the registrations taken when it
// starts, so an observer added during a post first hears the next one, while
// one removed during a post is not called again.
//
// A block registered without a queue runs synchronously on the posting
// thread. A block registered with a queue runs as an operation on that
// queue; post() returns without waiting for it. A queued delivery whose
// registration is removed before the operation starts is skipped; one that
// already started runs to its end.
class NotificationCenter : public Object {
public:
    using Block = std::function<void(const Notification&)>;

    // The process-wide center, created on first use.
    static std::shared_ptr<NotificationCenter> defaultCenter();

    NotificationCenter();
    ~NotificationCenter() override;

    [[nodiscard]] ObserverToken addObserver(std::string name, const Object* object,
                                            std::shared_ptr<OperationQueue> queue, Block block);
    // Registers `block` on behalf of `observer`, which the center does not
    // keep alive: once it dies its registrations are skipped and dropped.
    // The observer is kept alive while its block runs.
    void addObserver(std::weak_ptr<void> observer, std::string name, const Object* object, Block block);

    void removeObserver(const ObserverToken& token);
    // Removes every registration of `observer` (the object the weak pointer
    // refers to, or a token).
    void removeObserver(const void* observer);
    // Removes the registrations of `observer` for `name` (empty: any name)
    // and `object` (null: any object).
    void removeObserver(const void* observer, const std::string& name, const Object* object);

    void post(const Notification& notification);
    void post(std::string name, std::shared_ptr<Object> object = nullptr,
              std::map<std::string, std::any> userInfo = {});

    // Registrations held, including those of dead observers not yet dropped.
    std::size_t observerCount() const;

private:
    struct Registration;
    using RegistrationPtr = std::shared_ptr<Registration>;

    void add(RegistrationPtr registration);
    void removeIf(const std::function<bool(const Registration&)>& matches);
    void dropDeadObservers();

    mutable Mutex mutex_;
    std::vector<RegistrationPtr> registrations_ GUARDED_BY(mutex_);
};

} // namespace foundation
