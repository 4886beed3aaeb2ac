/*
 * Answers whether a host can be reached and tells running monitors when that may have changed.
 * Changes come from the routing monitor, by way of the main thread, or from setReachable(); each
 * is stored under the lock and then announced to the listed monitors. Each monitor asks for its
 * own host's answer again and calls its handler only if that answer differs from the last.
 */
#include "Platform/Network/Reachability.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Network/RoutingMonitor.h"

#include <mutex>

namespace net {

NetworkConditions::NetworkConditions() = default;

NetworkConditions::~NetworkConditions() = default;

std::shared_ptr<NetworkConditions> NetworkConditions::system() {
    auto conditions = std::make_shared<NetworkConditions>();
    // The conditions own the monitor and the monitor holds this handler, so a strong pointer here
    // would keep both alive for good.
    const std::weak_ptr<NetworkConditions> weak = conditions;
    conditions->monitor_ = RoutingMonitor::start([weak](bool hasWayOut) {
        foundation::DispatchQueue::main()->async([weak, hasWayOut] {
            if (const auto conditions = weak.lock()) conditions->systemDidChange(hasWayOut);
        });
    });
    return conditions;
}

bool NetworkConditions::isReachable(const std::string& hostName) const {
    if (const auto answer = knownAnswer(hostName)) return *answer;
    // Reached with the conditions' mutex_ released, because this may block until the first read of
    // the system is done.
    return systemInitialAnswer();
}

std::optional<bool> NetworkConditions::knownAnswer(const std::string& hostName) const {
    foundation::MutexLock lock(mutex_);
    // The narrowest answer wins: after setReachable(false) and then setReachable("a", true), "a"
    // is reachable and "b" is not.
    const auto host = hosts_.find(hostName);
    if (host != hosts_.end()) return host->second;
    if (reachable_) return reachable_;
    // A change heard on the main thread is newer than the first answer.
    if (systemChanged_ || !monitor_) return systemReachable_;
    return monitor_->initialAnswerIfRead();
}

bool NetworkConditions::systemInitialAnswer() const { return monitor_ ? monitor_->initialAnswer() : true; }

void NetworkConditions::systemDidChange(bool reachable) {
    {
        foundation::MutexLock lock(mutex_);
        systemReachable_ = reachable;
        systemChanged_ = true;
    }
    // Monitors are told with mutex_ released: each takes its own lock and then this one, so
    // holding it here could deadlock.
    notifyMonitors();
}

void NetworkConditions::setReachable(bool reachable) {
    {
        foundation::MutexLock lock(mutex_);
        reachable_ = reachable;
        // An answer for every host drops earlier ones for single hosts, so the latest call wins.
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
        // Starting a notifier that already runs changes nothing.
        if (conditions_) return;
    }
    const auto conditions = NetworkConditions::shared();
    // Listed first: a change made while the notifier starts is then either
    // heard or already in the answer recorded below.
    conditions->monitors_.add(shared_from_this());
    foundation::MutexLock lock(mutex_);
    conditions_ = conditions;
    // Not waited for: the system's first answer may still be being read.
    lastAnswer_ = conditions->knownAnswer(hostName_);
}

void Reachability::stopNotifier() {
    std::shared_ptr<NetworkConditions> conditions;
    {
        foundation::MutexLock lock(mutex_);
        // Moved out under the lock, so that the removal below runs without holding it.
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
    // While the notifier is stopped, the answer comes from the conditions installed at the time of
    // the call.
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
        // A notice can arrive before startNotifier() has stored the conditions, or after
        // stopNotifier() has dropped them; it is ignored.
        if (!conditions_) return;
        // Until a change, the host was told the system's first answer.
        const bool last = lastAnswer_ ? *lastAnswer_ : conditions_->systemInitialAnswer();
        const bool answer = conditions_->isReachable(hostName_);
        lastAnswer_ = answer;
        // Monitors hear of changes to other hosts too; those end here.
        if (answer == last) return;
        handler = handler_;
    }
    // Runs on a copy and outside the lock, so the handler may stop the notifier or replace itself.
    if (handler) handler(*this);
}

} // namespace net
