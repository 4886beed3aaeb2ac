#include "Platform/Network/Reachability.h"

namespace net {

bool NetworkConditions::isReachable(const std::string& hostName) const {
    foundation::MutexLock lock(mutex_);
    const auto host = hosts_.find(hostName);
    return host != hosts_.end() ? host->second : reachable_;
}

void NetworkConditions::setReachable(bool reachable) {
    foundation::MutexLock lock(mutex_);
    reachable_ = reachable;
    hosts_.clear();
}

void NetworkConditions::setReachable(const std::string& hostName, bool reachable) {
    foundation::MutexLock lock(mutex_);
    hosts_[hostName] = reachable;
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(std::string hostName) {
    return std::make_shared<Reachability>(std::move(hostName));
}

bool Reachability::isReachable() const { return NetworkConditions::shared()->isReachable(hostName_); }

} // namespace net
