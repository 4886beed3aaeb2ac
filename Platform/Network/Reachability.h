#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/WeakList.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace net {

class Reachability;

// The device's network, as the host describes it: whether hosts can be
// reached now, for every host or host by host. Hosts are reachable unless
// the host says otherwise. A change tells every monitor whose notifier runs
// and whose host it affects. A test installs a fresh one with
// NetworkConditions::Scope. Any thread.
class NetworkConditions : public foundation::Installable<NetworkConditions> {
public:
    bool isReachable(const std::string& hostName) const;
    // Every host.
    void setReachable(bool reachable);
    // One host, in place of the default for every host.
    void setReachable(const std::string& hostName, bool reachable);

private:
    friend class Reachability;

    void notifyMonitors();

    mutable foundation::Mutex mutex_;
    bool reachable_ GUARDED_BY(mutex_) = true;
    std::map<std::string, bool> hosts_ GUARDED_BY(mutex_);
    foundation::WeakList<Reachability> monitors_;
};

// A reachability monitor for one host name: while its notifier runs it
// answers whether the host can be reached now (from the conditions
// installed when the notifier started) and calls its change handler after
// each change of that answer, on the thread that changed the conditions.
// Create with reachabilityWithHostName.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    using ChangeHandler = std::function<void(Reachability&)>;

    static std::shared_ptr<Reachability> reachabilityWithHostName(std::string hostName);
    ~Reachability();

    const std::string& hostName() const { return hostName_; }
    void startNotifier();
    void stopNotifier();
    bool isNotifying() const;
    bool isReachable() const;

    // Set it before starting the notifier.
    void setChangeHandler(ChangeHandler handler);

private:
    friend class NetworkConditions;

    explicit Reachability(std::string hostName) : hostName_(std::move(hostName)) {}
    // Calls the handler when the answer differs from the last one heard.
    void conditionsDidChange();

    std::string hostName_;
    // Taken before the conditions' own lock, never after it.
    mutable foundation::Mutex mutex_;
    std::shared_ptr<NetworkConditions> conditions_ GUARDED_BY(mutex_);
    bool lastAnswer_ GUARDED_BY(mutex_) = true;
    ChangeHandler handler_ GUARDED_BY(mutex_);
};

using ReachabilityPtr = std::shared_ptr<Reachability>;

} // namespace net
