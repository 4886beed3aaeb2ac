/*
 * Keeps one shared analytics setup for the process behind a lock. A reader gets its own shared
 * pointer, so replacing the setup does not destroy it during use.
 */
#include "Classes/Core/Config/OVAnalyticsSetup.h"

#include <mutex>

const char* const kOVDAnalyticsAppTypeSDK = "SDK";

namespace {

// Guards: setupSlot().
std::mutex& setupMutex() {
    // Never deleted, so the lock outlives static destructors that may still use it.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::shared_ptr<OVAnalyticsSetup>& setupSlot() {
    static auto* slot = new std::shared_ptr<OVAnalyticsSetup>();
    return *slot;
}

} // namespace

std::shared_ptr<OVAnalyticsSetup> OVAnalyticsSetup::installed() {
    std::lock_guard lock(setupMutex());
    return setupSlot();
}

void OVAnalyticsSetup::install(std::shared_ptr<OVAnalyticsSetup> setup) {
    std::lock_guard lock(setupMutex());
    setupSlot() = std::move(setup);
}
