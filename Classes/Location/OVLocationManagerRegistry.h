#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// The process-wide list of live location managers, which
// OVLocationManager::sharedManagers() hands out: weak references in
// registration (creation) order. Each registration appends the new manager
// and then compacts the list (drops the entries whose manager is gone);
// between two registrations an entry whose manager went away reads as
// nullptr. The list never keeps a manager alive.
//
// Entries are held as foundation::Object so that the list does not depend
// on the location manager class; readers cast with pointerAtIndex<T>().
// Registration and reading happen on the main thread; the shared list is
// read safely from any thread.
//
// The shared list is installed for the process (an empty one until another
// is installed): the same object on every call until then. A test starts
// from an empty list with OVLocationManagerRegistry::Scope.
class OVLocationManagerRegistry : public foundation::Object, public foundation::Installable<OVLocationManagerRegistry> {
public:
    // shared(): the installed list (from Installable).

    // An empty list (the shared one is made with it; tests may make their own).
    OVLocationManagerRegistry();
    ~OVLocationManagerRegistry() override;

    // Appends `manager`, then compacts. A null pointer is not registered.
    void registerManager(const std::shared_ptr<foundation::Object>& manager);

    // Entries, the empty ones included.
    std::size_t count() const;
    // The manager of entry `index` as a T, or nullptr when that manager is
    // gone, is no T, or the index is out of range.
    template <class T = foundation::Object>
    std::shared_ptr<T> pointerAtIndex(std::size_t index) const {
        return std::dynamic_pointer_cast<T>(objectAtIndex(index));
    }
    // The first entry's manager (nullptr when the list is empty or the first
    // manager is gone).
    template <class T = foundation::Object>
    std::shared_ptr<T> firstPointer() const {
        return pointerAtIndex<T>(0);
    }
    // The live managers, in order.
    std::vector<std::shared_ptr<foundation::Object>> allObjects() const;
    // Drops the entries whose manager is gone.
    void compact();

private:
    std::shared_ptr<foundation::Object> objectAtIndex(std::size_t index) const;

    mutable foundation::Mutex mutex_;
    std::vector<std::weak_ptr<foundation::Object>> entries_ GUARDED_BY(mutex_);
};

using OVLocationManagerRegistryPtr = std::shared_ptr<OVLocationManagerRegistry>;
