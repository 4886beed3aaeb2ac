#pragma once

#include <memory>

class OVFriend;
using OVFriendPtr = std::shared_ptr<OVFriend>;

// Starts directions to a friend whose details sheet asked for them; main
// thread. A friend sheet shows its Directions button only with a delegate.
class OVDMapFriendDelegate {
public:
    virtual ~OVDMapFriendDelegate() = default;

    virtual void directionsStartedForFriend(const OVFriendPtr& person) = 0;
};
