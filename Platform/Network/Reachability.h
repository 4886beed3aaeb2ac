#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/WeakList.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace net {

class Reachability;
class RoutingMonitor;

// The device's network: whether hosts can be reached now, for every host or
// host by host. The installed default reads the system: a host can be
// reached while a default route leaves over a link that is up (the kernel's
// routes and links, followed as they change; a change is heard on the main
// thread). The tables are first read off the caller's thread: a caller that
// asks before they have been read waits for them (a few seconds at most).
// What the host says (setReachable) overrides the system, without waiting. A plain
// NetworkConditions() has no system source: hosts are reachable unless the
// host says otherwise. A change tells every monitor whose notifier runs and
// whose host it affects. A test installs a fresh one with
// NetworkConditions::Scope. Any thread.
class NetworkConditions : public foundation::Installable<NetworkConditions> {
public:
    NetworkConditions();
    ~NetworkConditions();
    // Follows the system; reachable for every host when the system cannot
    // be read.
    static std::shared_ptr<NetworkConditions> system();
    static std::shared_ptr<NetworkConditions> makeInstalledDefault() { return system(); }

    bool isReachable(const std::string& hostName) const;
    // Every host, in place of the system's answer.
    void setReachable(bool reachable);
    // One host, in place of the answer for every host.
    void setReachable(const std::string& hostName, bool reachable);
    // Whether the system is followed.
    bool followsSystem() const { return monitor_ != nullptr; }

private:
    friend class Reachability;

    void systemDidChange(bool reachable);
    void notifyMonitors();
    // The answer when it is known without waiting: none while the system's
    // first answer is being read and neither the host nor a change heard
    // decides.
    std::optional<bool> knownAnswer(const std::string& hostName) const;
    // What a caller is told before any change of the system is heard.
    bool systemInitialAnswer() const;

    mutable foundation::Mutex mutex_;
    bool systemReachable_ GUARDED_BY(mutex_) = true;
    bool systemChanged_ GUARDED_BY(mutex_) = false;
    std::optional<bool> reachable_ GUARDED_BY(mutex_);
    std::map<std::string, bool> hosts_ GUARDED_BY(mutex_);
    foundation::WeakList<Reachability> monitors_;
    // Set once, by system().
    std::unique_ptr<RoutingMonitor> monitor_;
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
    // None when the notifier started while the system's first answer was
    // being read: that answer, once read, is the last one.
    std::optional<bool> lastAnswer_ GUARDED_BY(mutex_);
    ChangeHandler handler_ GUARDED_BY(mutex_);
};

using ReachabilityPtr = std::shared_ptr<Reachability>;

} // namespace net
