// A host of the kit in a few lines: configured against an editor service,
// the map view of one map in a window, drawn to a PNG once the map is ready.
//   orvane-embed-host EDITOR_URL LOCATION_ID MAP_ID OUT.png
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Kit/OVKitServices.h"
#include "Classes/MapView/OVMapView.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Platform/UI/Views/Window.h"

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace std::chrono_literals;

// The map view's delegate: told when the map is drawn or has failed.
class Host : public OVMapViewDelegate {
public:
    void mapPickerDidPickMap(const OVMapPtr&) override {} // no map picker here
    void mapViewDidFinishLoadingMap(OVMapView&) override { ready = true; }
    void mapViewDidFailLoadingMap(OVMapView&, const foundation::ErrorPtr& failure) override { error = failure; }
    bool ready = false;
    foundation::ErrorPtr error;
};

int main(int argc, char** argv) {
    if (argc != 5) return std::fprintf(stderr, "usage: %s EDITOR_URL LOCATION_ID MAP_ID OUT.png\n", argv[0]), 2;
    try {
        OVKitServices::install();
        auto config = std::make_shared<OVConfig>();
        config->domainConfig()->resetWithEditorURL(argv[1]);
        Orvane::configure(config);

        auto window = std::make_shared<ui::Window>(graphics::Rect{{0, 0}, {390, 600}});
        auto mapView = OVMapView::create(window->bounds());
        auto host = std::make_shared<Host>();
        mapView->setDelegate(host);
        mapView->setMapKey(OVEditorKey::keyForMap(argv[3], argv[2]));
        window->addSubview(mapView);
        window->makeKeyAndVisible();

        auto& loop = foundation::RunLoop::main();
        if (!loop.runUntil([&] { return host->ready || host->error; }, 60s) || host->error)
            return std::fprintf(stderr, "the map did not load\n"), 1;
        // Draw until the picture settles (tiles land, markers fade in), for
        // ten seconds at most.
        ui::Compositor compositor(2);
        for (int quiet = 0, frame = 0; quiet < 10 && frame < 100; ++frame) {
            loop.runFor(0.1);
            const auto drawn = compositor.framesDrawn();
            compositor.renderView(*window);
            quiet = compositor.framesDrawn() == drawn ? quiet + 1 : 0;
        }
        const auto png = compositor.image()->pngData();
        std::ofstream(argv[4], std::ios::binary).write(reinterpret_cast<const char*>(png->bytes()), png->length());
        return 0;
    } catch (const foundation::Exception& failure) {
        std::fprintf(stderr, "%s\n", failure.reason().c_str());
        return 1;
    }
}
