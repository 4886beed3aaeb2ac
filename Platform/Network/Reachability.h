#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"

#include <map>
#include <memory>
#include <string>

namespace net {

// The device's network, as the host describes it: whether hosts can be
// reached now, for every host or host by host. Hosts are reachable unless
// the host says otherwise. A test installs a fresh one with
// NetworkConditions::Scope. Any thread.
class NetworkConditions : public foundation::Installable<NetworkConditions> {
public:
    bool isReachable(const std::string& hostName) const;
    // Every host.
    void setReachable(bool reachable);
    // One host, in place of the default for every host.
    void setReachable(const std::string& hostName, bool reachable);

private:
    mutable foundation::Mutex mutex_;
    bool reachable_ GUARDED_BY(mutex_) = true;
    std::map<std::string, bool> hosts_ GUARDED_BY(mutex_);
};

// A reachability monitor for one host name: while its notifier runs it
// answers whether the host can be reached now (from NetworkConditions).
// Nothing is posted on a change; callers ask when they need to know.
class Reachability {
public:
    static std::shared_ptr<Reachability> reachabilityWithHostName(std::string hostName);

    const std::string& hostName() const { return hostName_; }
    void startNotifier() { notifying_ = true; }
    void stopNotifier() { notifying_ = false; }
    bool isNotifying() const { return notifying_; }
    bool isReachable() const;

    explicit Reachability(std::string hostName) : hostName_(std::move(hostName)) {}

private:
    std::string hostName_;
    bool notifying_ = false;
};

using ReachabilityPtr = std::shared_ptr<Reachability>;

} // namespace net
