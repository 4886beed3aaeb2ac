#include "Platform/Network/Reachability.h"

#include <mutex>

namespace net {

bool NetworkConditions::isReachable(const std::string& hostName) const {
    foundation::MutexLock lock(mutex_);
    const auto host = hosts_.find(hostName);
    return host != hosts_.end() ? host->second : reachable_;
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
