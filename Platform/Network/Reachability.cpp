#include "Platform/Network/Reachability.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Network/RoutingMonitor.h"

#include <mutex>

namespace net {

NetworkConditions::NetworkConditions() = default;

NetworkConditions::~NetworkConditions() = default;

std::shared_ptr<NetworkConditions> NetworkConditions::system() {
    auto conditions = std::make_shared<NetworkConditions>();
    const std::weak_ptr<NetworkConditions> weak = conditions;
    conditions->monitor_ = RoutingMonitor::start([weak](bool hasWayOut) {
        foundation::DispatchQueue::main()->async([weak, hasWayOut] {
            if (const auto conditions = weak.lock()) conditions->systemDidChange(hasWayOut);
        });
    });
    if (conditions->monitor_) {
        foundation::MutexLock lock(conditions->mutex_);
        // A change heard on the main thread meanwhile is newer.
        if (!conditions->systemChanged_) conditions->systemReachable_ = conditions->monitor_->initialAnswer();
    }
    return conditions;
}

bool NetworkConditions::isReachable(const std::string& hostName) const {
    foundation::MutexLock lock(mutex_);
    const auto host = hosts_.find(hostName);
    if (host != hosts_.end()) return host->second;
    return reachable_.value_or(systemReachable_);
}

void NetworkConditions::systemDidChange(bool reachable) {
    {
        foundation::MutexLock lock(mutex_);
        systemReachable_ = reachable;
        systemChanged_ = true;
    }
    notifyMonitors();
}

void NetworkConditions::setReachable(bool reachable) {
    {
        foundation::MutexLock lock(mutex_);
        reachable_ = reachable;
        hosts_.clear();
    }
    notifyMonitors();
}

void NetworkConditions::setReachable(const std::string& hostName, bool reachable) {
    {
        foundation::MutexLock lock(mutex_);
        hosts_[hostName] = reachable;
    }
    notifyMonitors();
}

void NetworkConditions::notifyMonitors() {
    monitors_.forEach([](const std::shared_ptr<Reachability>& monitor) { monitor->conditionsDidChange(); });
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(std::string hostName) {
    return std::shared_ptr<Reachability>(new Reachability(std::move(hostName)));
}

Reachability::~Reachability() { stopNotifier(); }

void Reachability::startNotifier() {
    {
        foundation::MutexLock lock(mutex_);
        if (conditions_) return;
    }
    const auto conditions = NetworkConditions::shared();
    // Listed first: a change made while the notifier starts is then either
    // heard or already in the answer recorded below.
    conditions->monitors_.add(shared_from_this());
    foundation::MutexLock lock(mutex_);
    conditions_ = conditions;
    lastAnswer_ = conditions->isReachable(hostName_);
}

void Reachability::stopNotifier() {
    std::shared_ptr<NetworkConditions> conditions;
    {
        foundation::MutexLock lock(mutex_);
        conditions = std::move(conditions_);
        conditions_ = nullptr;
    }
    if (conditions) conditions->monitors_.remove(this);
}

bool Reachability::isNotifying() const {
    foundation::MutexLock lock(mutex_);
    return conditions_ != nullptr;
}

bool Reachability::isReachable() const {
    std::shared_ptr<NetworkConditions> conditions;
    {
        foundation::MutexLock lock(mutex_);
        conditions = conditions_;
    }
    return (conditions ? conditions : NetworkConditions::shared())->isReachable(hostName_);
}

void Reachability::setChangeHandler(ChangeHandler handler) {
    foundation::MutexLock lock(mutex_);
    handler_ = std::move(handler);
}

void Reachability::conditionsDidChange() {
    ChangeHandler handler;
    {
        foundation::MutexLock lock(mutex_);
        if (!conditions_) return;
        const bool answer = conditions_->isReachable(hostName_);
        if (answer == lastAnswer_) return;
        lastAnswer_ = answer;
        handler = handler_;
    }
    if (handler) handler(*this);
}

} // namespace net
