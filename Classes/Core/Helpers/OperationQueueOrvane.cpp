#include "Classes/Core/Helpers/OperationQueueOrvane.h"

foundation::OperationQueuePtr OVBackgroundQueue() {
    static auto* queue = new foundation::OperationQueuePtr(foundation::OperationQueue::create("OVBackgroundQueue"));
    return *queue;
}
