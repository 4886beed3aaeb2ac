#include "Classes/Kit/OVKitServices.h"

#include "Classes/Analytics/OVAnalyticsCoreBridge.h"
#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"
#include "controls/Helpers/OVDPlacemarkImageGeneratorCoreBridge.h"

#include <memory>
#include <mutex>

namespace {

// Guards: the check-then-install of OVAnalyticsSetup::Slot and
// OVPlacemarkImageProvider::Slot in install(), so that two threads calling
// it at once install one instance of each.
std::mutex& installMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Installs a fresh `Implementation` into `Slot` unless it holds a service.
template <class Slot, class Implementation>
void installIfEmpty() {
    if (!Slot::shared()) Slot::install(std::make_shared<Implementation>());
}

} // namespace

void OVKitServices::install() {
    std::lock_guard lock(installMutex());
    installIfEmpty<OVAnalyticsSetup::Slot, OVAnalyticsCoreBridge>();
    installIfEmpty<OVPlacemarkImageProvider::Slot, OVDPlacemarkImageGeneratorCoreBridge>();
}
