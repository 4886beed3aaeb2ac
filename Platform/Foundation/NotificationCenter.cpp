/*
 * Keeps registrations in one mutex-guarded list of shared pointers. A post copies the list under
 * the lock and calls blocks after releasing it, so a block can add, remove or post without
 * deadlock. Removal therefore has two halves: the entry leaves the list, and an atomic flag tells
 * snapshots and queued operations to skip it. Entries whose weak observer has died are purged by
 * the next add, or after a post that met one.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include "Platform/Foundation/OperationQueue.h"

#include <algorithm>
#include <atomic>

namespace foundation {

namespace {

// The identity handed out for a block registration.
class NotificationObserver final : public Object {};

} // namespace

// Shared by the list, snapshots and queued operations, so it can outlive its removal. Apart from
// `removed`, its fields are set before add() publishes it and stay unchanged, which lets posts
// read them without the lock.
struct NotificationCenter::Registration {
    // The token or weak observer the registration belongs to.
    const void* owner = nullptr;
    // Keeps the token's address unique while registered.
    ObserverToken token;
    // Needed because the unused weak pointer of a token registration also reports expired.
    bool hasWeakObserver = false;
    std::weak_ptr<void> observer;
    std::string name;
    const Object* object = nullptr;
    std::shared_ptr<OperationQueue> queue;
    Block block;
    // Set on removal, so that snapshots taken by running posts skip it.
    std::atomic<bool> removed{false};

    bool isDead() const { return hasWeakObserver && observer.expired(); }

    // A notification posted without an object matches only registrations that have no object
    // filter.
    bool matches(const Notification& notification) const {
        return (name.empty() || name == notification.name) &&
               (object == nullptr || object == notification.object.get());
    }
};

// Never destroyed: worker threads may still post or remove observers while
// the process exits, after static objects are gone.
std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    static const auto* center = new std::shared_ptr<NotificationCenter>(std::make_shared<NotificationCenter>());
    return *center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(std::string name, const Object* object,
                                              std::shared_ptr<OperationQueue> queue, Block block) {
    auto registration = std::make_shared<Registration>();
    registration->token = std::make_shared<NotificationObserver>();
    // With the token's address as owner, removal by token and by raw pointer share one comparison.
    registration->owner = registration->token.get();
    registration->name = std::move(name);
    registration->object = object;
    registration->queue = std::move(queue);
    registration->block = std::move(block);
    // Copied first, because the move below empties `registration`.
    ObserverToken token = registration->token;
    add(std::move(registration));
    return token;
}

void NotificationCenter::addObserver(std::weak_ptr<void> observer, std::string name, const Object* object,
                                     Block block) {
    // Holding the observer until the function returns keeps its address valid as the owner key
    // while the registration is added.
    const std::shared_ptr<void> alive = observer.lock();
    if (!alive) {
        return;
    }
    auto registration = std::make_shared<Registration>();
    registration->owner = alive.get();
    registration->hasWeakObserver = true;
    registration->observer = std::move(observer);
    registration->name = std::move(name);
    registration->object = object;
    registration->block = std::move(block);
    add(std::move(registration));
}

void NotificationCenter::add(RegistrationPtr registration) {
    MutexLock lock(mutex_);
    // Without this purge, entries of dead observers would pile up as long as no post met them.
    std::erase_if(registrations_, [](const RegistrationPtr& r) { return r->isDead(); });
    registrations_.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
    removeObserver(static_cast<const void*>(token.get()));
}

void NotificationCenter::removeObserver(const void* observer) {
    removeIf([observer](const Registration& r) { return r.owner == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const Object* object) {
    removeIf([&](const Registration& r) {
        // The name is compared with the registered one: removing "a" leaves a registration for
        // every name in place, though it also hears "a".
        return r.owner == observer && (name.empty() || r.name == name) && (object == nullptr || r.object == object);
    });
}

void NotificationCenter::removeIf(const std::function<bool(const Registration&)>& matches) {
    MutexLock lock(mutex_);
    std::erase_if(registrations_, [&](const RegistrationPtr& r) {
        if (!matches(*r)) {
            return false;
        }
        // A running post may still hold this registration in its snapshot, where erasing it from
        // the list has no effect.
        r->removed = true;
        return true;
    });
}

void NotificationCenter::dropDeadObservers() {
    MutexLock lock(mutex_);
    std::erase_if(registrations_, [](const RegistrationPtr& r) { return r->isDead(); });
}

void NotificationCenter::post(std::string name, std::shared_ptr<Object> object,
                              std::map<std::string, std::any> userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<RegistrationPtr> snapshot;
    {
        MutexLock lock(mutex_);
        snapshot = registrations_;
    }

    // Queued deliveries share one copy of the notification.
    std::shared_ptr<const Notification> queuedCopy;
    bool sawDeadObserver = false;
    for (const RegistrationPtr& registration : snapshot) {
        if (registration->isDead()) {
            sawDeadObserver = true;
            continue;
        }
        if (registration->removed || !registration->matches(notification)) {
            continue;
        }
        if (registration->queue) {
            // Made at the first queued match, since the caller's notification may be gone when the
            // operation runs; a post with only synchronous observers copies nothing.
            if (!queuedCopy) {
                queuedCopy = std::make_shared<const Notification>(notification);
            }
            // Only token registrations carry a queue, so there is no weak observer to hold here.
            // The flag is tested again because removal may come between queueing and running.
            registration->queue->addOperationWithBlock([registration, queuedCopy] {
                if (!registration->removed) {
                    registration->block(*queuedCopy);
                }
            });
            continue;
        }
        // The observer can die on another thread after the isDead() test, so it is locked here and
        // held until the block returns.
        std::shared_ptr<void> keepAlive;
        if (registration->hasWeakObserver) {
            keepAlive = registration->observer.lock();
            if (!keepAlive) {
                continue;
            }
        }
        registration->block(notification);
    }
    if (sawDeadObserver) {
        // Takes the mutex again, which is not recursive, so it must be called with the lock
        // released.
        dropDeadObservers();
    }
}

std::size_t NotificationCenter::observerCount() const {
    MutexLock lock(mutex_);
    return registrations_.size();
}

} // namespace foundation
