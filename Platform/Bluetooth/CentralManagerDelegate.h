#pragma once

namespace bluetooth {

class CentralManager;

// What a central manager reports, on its queue.
class CentralManagerDelegate {
public:
    virtual ~CentralManagerDelegate() = default;

    // Once the state is known after creation, then after each change.
    virtual void centralManagerDidUpdateState(CentralManager& central) = 0;
};

} // namespace bluetooth
