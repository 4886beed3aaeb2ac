#pragma once

#include "Classes/MapView/OVLevelsControl.h"
#include "Classes/MapView/OVMapView.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/DesktopHost/DesktopInput.h"
#include "Samples/DesktopHost/DesktopMapScreen.h"
#include "Samples/DesktopHost/DesktopWindow.h"
#include "Samples/DesktopHost/FrameTimes.h"
#include "Samples/DesktopHost/TagFeed.h"
#include "Samples/DesktopHost/WalkPlayback.h"
#include "Samples/EditorService/SampleEditorService.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

union SDL_Event;

namespace desktop {

struct HostOptions {
    graphics::Size size{1024, 720};    // points
    double scale = 0;                  // pixels per point; 0: the display's
    std::uint64_t seed = 20240611;     // of the simulated walk
    bool paused = false;               // the walk waits for the space bar
    bool tags = true;                  // the sample tag server's moving tags, when node is there
    std::filesystem::path walkthrough; // a recorded walk to replay instead of the simulated one
    std::filesystem::path eventLog;    // a copy of the event lines; none when empty
};

// The kit in a real window: the kit's map screen on the sample location
// (served by the sample editor service on loopback, in this process) with a
// floor control; the sample walk replayed on the real clock through the device's
// stand-ins, so that the kit's own positioning moves the user's dot; the
// sample tag server's tags moving (TagFeed, when node is there); mouse and
// keyboard as touches and typing (DesktopInput).
//
// The window redraws from the layer tree only when something changed or an
// animation runs, in step with the display. Keys, while nothing takes
// typing: space pauses the walk, F makes it four times faster (or normal
// again), R starts it again, D asks for directions to the kitchen, F2 shows
// the frame times, F3 notes where the placemarks, the floor control's rows,
// a placemark sheet's Directions button and the directions assistant's
// buttons (once its sheet has come to rest) are, Escape goes back (closes the floor list, a presented screen,
// the sheet, or the selection). A placemark sheet's Directions button puts
// the kit's screen into directions mode, from where the user is.
//
// What happens goes to standard output a line at a time, and to the event
// log when one is given: "ready", "map <identifier>", "placemarks <count>",
// "selected <title>", "sheet <what it shows>" and "sheet closed" as the
// screen's sheet comes and goes, "resized <width>x<height> scale <scale>", "visible <x>
// <y> <width> <height> zoom <scale> angle <radians>" when the map comes to
// rest after moving, "level chosen <identifier>", "located <map>" when the
// user is located on a floor, "directions to <title>", "route <steps> steps,
// <metres> m" and "route ended" as routes come and go, "still" when frames
// stop coming after some were drawn, the walk's keys, and "where ..." lines.
//
// SDL must be initialised with its video subsystem. Main thread.
class DesktopMapHost {
public:
    // Throws std::runtime_error when the window cannot be opened.
    explicit DesktopMapHost(HostOptions options);
    ~DesktopMapHost();
    DesktopMapHost(const DesktopMapHost&) = delete;
    DesktopMapHost& operator=(const DesktopMapHost&) = delete;

    // Runs until the window is closed; answers the process's exit status.
    int run();
    const FrameTimes& frameTimes() const { return frameTimes_; }

private:
    void log(const std::string& line);
    void layout();
    // Answers whether to quit.
    bool handle(const SDL_Event& event);
    bool handleKey(const SDL_Event& event);
    void goBack();
    void showTags();
    void askForDirectionsToTheKitchen();
    void askForDirections(const OVEditorKeyPtr& mapKey, graphics::Point point, const std::string& name);
    std::unique_ptr<WalkPlayback> recordedWalk(const std::filesystem::path& file);
    void noteWhere();
    static bool atRest(const ui::ViewPtr& view);
    void noteRestingView();
    void noteSheet();
    void noteDebugMenu();
    // The visible window in front of the host's (the debug menu's), or nullptr.
    std::shared_ptr<ui::Window> windowInFront() const;
    // Draws the window in front; whether a new frame of it is to be shown.
    bool drawWindowInFront();
    void drawIfNeeded(double uptime);
    void drawOverlay(double uptime);

    // A directory of its own for the kit's files, removed with the host
    // (also when the host fails to start).
    struct Container {
        Container();
        ~Container();
        Container(const Container&) = delete;
        Container& operator=(const Container&) = delete;
        std::filesystem::path path;
    };

    HostOptions options_;
    Container container_;
    std::ofstream eventLog_;
    samples::SampleEditorService service_;
    DesktopWindow desktopWindow_;
    double scale_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<DesktopMapScreen> screen_;
    std::shared_ptr<OVMapView> mapView_;
    std::shared_ptr<OVLevelsControl> levelsControl_;
    std::unique_ptr<DesktopInput> input_;
    std::unique_ptr<WalkPlayback> walk_;
    std::unique_ptr<TagFeed> tags_;
    OVSessionOperationPtr directions_;
    // Expires with the host, for answers that come later.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    std::unique_ptr<ui::Compositor> compositor_;
    std::unique_ptr<ui::Compositor> frontCompositor_;
    bool windowInFrontShown_ = false;
    bool debugMenuNoted_ = false;
    FrameTimes frameTimes_;
    std::unique_ptr<graphics::Context> overlay_;
    double overlayDrawnAt_ = -1;
    bool restingViewNoted_ = true;
    double lastViewChange_ = 0;
    double lastFrameAt_ = 0;
    bool drawnSinceStill_ = false;
    std::string sheetNoted_;
};

} // namespace desktop
