#pragma once

// The one place where the kit's libraries are wired together. A lower
// library declares what it needs of a higher one as an interface with an
// installable slot, and this class, which links them all, installs every
// implementation:
//
//   OVAnalyticsSetup          (Core)  <- OVAnalyticsCoreBridge (Analytics)
//   OVPlacemarkImageProvider  (Core)  <- OVDPlacemarkImageGeneratorCoreBridge (controls/Helpers)
//   OVDAnalyticsSubjectReader (Analytics) <- OVAnalyticsSubjectReaderBridge (Kit)
//   OVMapViewSheetPresenter   (MapView) <- OVBottomSheetManagerPresenter (MapScreen)
//   OVDirectionsSearchScreen  (Directions) <- OVSearchViewControllerDirectionsBridge (MapScreen)
//   OVMapViewDebugMenuPresenter (MapView) <- OVDebugMenuPresenter (Diagnostics)
//   OAILog                    (OAI)   <- OVAnalyticsOAILog (Analytics), in place of the console log
//   SIOLog                    (Socket.IO) <- OVSocketIOLogBridge (Kit), in place of the console log
//
// A host calls install() once at launch, before Orvane::configure:
//
//   OVKitServices::install();
//   Orvane::configure(config);
//
// Orvane::configure warns when the analytics setup is missing. Nothing is
// installed by static initialisers or by linking alone.
class OVKitServices {
public:
    // Installs the kit's implementation into each service slot that is
    // empty. Calling it again changes nothing: a slot that already holds a
    // service (the kit's own from an earlier call, or one a host or a test
    // installed on purpose) keeps it. Any thread.
    static void install();
};
