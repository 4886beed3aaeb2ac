#include "Classes/Kit/OVKitServices.h"

#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsOAILog.h"
#include "Classes/Analytics/OVAnalyticsCoreBridge.h"
#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"
#include "Classes/Diagnostics/OVDebugMenuPresenter.h"
#include "Classes/Directions/OVDirectionsSearchScreen.h"
#include "Classes/Kit/OVAnalyticsSubjectReaderBridge.h"
#include "Classes/Kit/OVSVGLogBridge.h"
#include "Classes/Kit/OVSocketIOLogBridge.h"
#include "Classes/MapScreen/Screen/OVBottomSheetManagerPresenter.h"
#include "Classes/MapScreen/Screen/OVSearchViewControllerDirectionsBridge.h"
#include "Classes/MapView/OVMapViewDebugMenuPresenter.h"
#include "Classes/MapView/OVMapViewSheetPresenter.h"
#include "EmbeddedLibs/OAI/OAILog.h"
#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Mutex.h"
#include "controls/Helpers/OVDPlacemarkImageGeneratorCoreBridge.h"

#include <memory>
#include <mutex>
#include <typeinfo>

namespace {

// Guards: the check-then-install of every slot in install(), so that two
// threads calling it at once install one instance of each.
foundation::Mutex& installMutex() {
    static auto* mutex = new foundation::Mutex();
    return *mutex;
}

// Installs a fresh `Implementation` into `Slot` unless it holds a service.
template <class Slot, class Implementation>
void installIfEmpty() REQUIRES(installMutex()) {
    if (!Slot::shared()) Slot::install(std::make_shared<Implementation>());
}

} // namespace

void OVKitServices::install() {
    foundation::MutexLock lock(installMutex());
    installIfEmpty<OVAnalyticsSetup::Slot, OVAnalyticsCoreBridge>();
    installIfEmpty<OVPlacemarkImageProvider::Slot, OVDPlacemarkImageGeneratorCoreBridge>();
    installIfEmpty<OVDAnalyticsSubjectReader::Slot, OVAnalyticsSubjectReaderBridge>();
    installIfEmpty<OVMapViewSheetPresenter::Slot, OVBottomSheetManagerPresenter>();
    installIfEmpty<OVDirectionsSearchScreen, OVSearchViewControllerDirectionsBridge>();
    installIfEmpty<OVMapViewDebugMenuPresenter::Slot, OVDebugMenuPresenter>();
    // The measurement-protocol log always holds one: the console log it
    // starts with gives way to OVLog, another installed on purpose stays.
    if (const auto& log = *OAILog::shared(); typeid(log) == typeid(OAILog))
        OAILog::install(std::make_shared<OVAnalyticsOAILog>());
    // The same for the Socket.IO client's log.
    if (const auto& log = *SIOLog::shared(); typeid(log) == typeid(SIOLog))
        SIOLog::install(std::make_shared<OVSocketIOLogBridge>());
    // And for the SVG reader's notes on the plans it reads.
    if (const auto& log = *SVGLog::shared(); typeid(log) == typeid(SVGLog))
        SVGLog::install(std::make_shared<OVSVGLogBridge>());
}
