#pragma once

#include "Platform/Foundation/Error.h"

#include <memory>
#include <vector>

class OVSharingSession;
class OVFriend;

// What a sharing session tells its host, on the main thread. Both members
// are optional.
class OVSharingSessionDelegate {
public:
    virtual ~OVSharingSessionDelegate() = default;

    // A fresh friends list: after each successful poll while listening, and
    // after each position post whose reply carries the list.
    virtual void sharingSession(OVSharingSession& /*session*/,
                                const std::vector<std::shared_ptr<OVFriend>>& /*friends*/) {}
    // A failed poll while listening, a failed post, or an error of the
    // region monitoring the session relies on.
    virtual void sharingSession(OVSharingSession& /*session*/, const foundation::ErrorPtr& /*error*/) {}
};
