/*
 * Creates central managers and delivers Bluetooth state to them. A new manager joins a weak
 * process-wide list, and the environment later reaches it through updateAll. First state and later
 * changes share one route, a block on the manager's own queue.
 */
#include "Platform/Bluetooth/CentralManager.h"

#include "Platform/Bluetooth/Environment.h"
#include "Platform/Foundation/WeakList.h"

namespace bluetooth {

namespace {

// Every live manager, process-wide.
foundation::WeakList<CentralManager>& managers() {
    // Never deleted, so the list stays usable while other static objects are destroyed at exit.
    static auto* list = new foundation::WeakList<CentralManager>();
    return *list;
}

} // namespace

std::shared_ptr<CentralManager> CentralManager::create(std::weak_ptr<CentralManagerDelegate> delegate,
                                                       foundation::DispatchQueuePtr queue) {
    return create(std::move(delegate), std::move(queue), Options());
}

std::shared_ptr<CentralManager> CentralManager::create(std::weak_ptr<CentralManagerDelegate> delegate,
                                                       foundation::DispatchQueuePtr queue, Options options) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<CentralManager> manager(new CentralManager(std::move(delegate), std::move(queue)));
    managers().add(manager);
    const auto environment = Environment::shared();
    environment->managerCreated(options.showPowerAlert);
    manager->updateState(environment->state());
    return manager;
}

CentralManager::CentralManager(std::weak_ptr<CentralManagerDelegate> delegate, foundation::DispatchQueuePtr queue)
    : delegate_(std::move(delegate)), queue_(queue ? std::move(queue) : foundation::DispatchQueue::main()) {}

std::shared_ptr<CentralManagerDelegate> CentralManager::delegate() const {
    foundation::MutexLock lock(mutex_);
    // The strong pointer keeps the delegate alive while the caller uses it.
    return delegate_.lock();
}

void CentralManager::setDelegate(std::weak_ptr<CentralManagerDelegate> delegate) {
    foundation::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
}

void CentralManager::updateAll(ManagerState state) {
    managers().forEach([state](const std::shared_ptr<CentralManager>& manager) { manager->updateState(state); });
}

void CentralManager::updateState(ManagerState state) {
    // Held weakly, so a waiting block does not prolong the manager's life.
    queue_->async([weakSelf = weakSelf<CentralManager>(), state] {
        const auto self = weakSelf.lock();
        if (!self) return;
        // Stored first, so the delegate reads the new state from the manager.
        self->state_ = state;
        // delegate() has released the mutex by now, so the callback may call setDelegate without
        // deadlock.
        if (const auto delegate = self->delegate()) delegate->centralManagerDidUpdateState(*self);
    });
}

} // namespace bluetooth
