/*
 * Holds one process-wide provider pointer behind a mutex; readers get their own shared reference,
 * so replacing the provider does not destroy one still in use.
 */
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"

#include <mutex>

namespace {

// Guards: providerSlot().
std::mutex& providerMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Allocated once and never deleted, so it outlives static destruction at exit.
std::shared_ptr<OVPlacemarkImageProvider>& providerSlot() {
    static auto* slot = new std::shared_ptr<OVPlacemarkImageProvider>();
    return *slot;
}

} // namespace

std::shared_ptr<OVPlacemarkImageProvider> OVPlacemarkImageProvider::installed() {
    std::lock_guard lock(providerMutex());
    return providerSlot();
}

void OVPlacemarkImageProvider::install(std::shared_ptr<OVPlacemarkImageProvider> provider) {
    std::lock_guard lock(providerMutex());
    providerSlot() = std::move(provider);
}
