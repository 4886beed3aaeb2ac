#pragma once

#include "Platform/Foundation/OperationQueue.h"

// One shared background queue with default settings, created on first use;
// the blocking current-location fetch runs on it.
foundation::OperationQueuePtr OVBackgroundQueue();
