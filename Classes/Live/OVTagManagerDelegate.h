#pragma once

#include "Classes/Live/OVTag.h"
#include "Platform/Foundation/Error.h"

#include <vector>

class OVTagManager;

// What a tag manager tells its owner about the streamed tags; every member
// has a default that does nothing.
class OVTagManagerDelegate {
public:
    virtual ~OVTagManagerDelegate() = default;

    // The tags of an "assets" batch, in the service's order.
    virtual void tagManagerDidLoadTags(OVTagManager& /*manager*/, const std::vector<OVTagPtr>& /*tags*/) {}
    // A tag moved or changed ("asset_update").
    virtual void tagManagerDidUpdateTag(OVTagManager& /*manager*/, const OVTagPtr& /*tag*/) {}
    // A tag left the stream ("asset_delete").
    virtual void tagManagerDidRemoveTag(OVTagManager& /*manager*/, const OVTagPtr& /*tag*/) {}
    // The stream gave up reconnecting (SocketIOErrorMaximumReconnectAttempts)
    // or could not start: no more tags come, and those shown are stale
    // until startUpdatingTags succeeds. Or an "assets" batch was larger than
    // OVTagManagerMaximumBatchSize (NSURLErrorDomain -1103) and was refused
    // whole: the stream goes on, and the tags shown are those of the last
    // batch taken, moved by the updates since.
    virtual void tagManagerDidFailWithError(OVTagManager& /*manager*/, const foundation::ErrorPtr& /*error*/) {}
};
