#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/OperationQueue.h"

// Holds the shared background queue: one installed for the process; a test
// installs a fresh one with OVBackgroundQueueHolder::Scope.
struct OVBackgroundQueueHolder : foundation::Installable<OVBackgroundQueueHolder> {
    const foundation::OperationQueuePtr queue = foundation::OperationQueue::create("OVBackgroundQueue");
};

// One shared background queue with default settings, created on first use;
// the blocking current-location fetch runs on it.
foundation::OperationQueuePtr OVBackgroundQueue();
