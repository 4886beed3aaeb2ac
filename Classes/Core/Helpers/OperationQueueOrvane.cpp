/*
 * Returns the queue of the holder installed at the time of the call.
 */
#include "Classes/Core/Helpers/OperationQueueOrvane.h"

foundation::OperationQueuePtr OVBackgroundQueue() { return OVBackgroundQueueHolder::shared()->queue; }
