#pragma once

#include "Classes/Core/Logging/OVLogger.h"
#include "Classes/MapView/OVLevelsControl.h"
#include "Classes/MapView/OVMapView.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/DesktopHost/DesktopMapScreen.h"
#include "Samples/DesktopHost/TagFeed.h"
#include "Samples/DesktopHost/WalkPlayback.h"
#include "Samples/EditorService/SampleEditorService.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace desktop {

struct HostOptions {
    graphics::Size size{1024, 720};    // points
    double scale = 0;                  // pixels per point; 0: the display's
    std::uint64_t seed = 20240611;     // of the simulated walk
    bool paused = false;               // the walk waits for the space bar
    bool tags = true;                  // the sample tag server's moving tags, when node is there
    std::filesystem::path walkthrough; // a recorded walk to replay instead of the simulated one
    std::filesystem::path eventLog;    // a copy of the event lines; none when empty
    std::filesystem::path tour;        // a tour to play; none when empty
    std::filesystem::path screens;     // where the tour's shots go
    bool headless = false;             // no window: the tour plays on a manual clock
};

// The kit as the desktop host shows it, apart from any display: the kit's
// map screen on the sample location (served by the sample editor service on
// loopback, in this process) with a floor control; the sample walk replayed
// through the device's stand-ins, so that the kit's own positioning moves
// the user's dot; the sample tag server's tags moving (TagFeed, when node is
// there). The window host (DesktopMapHost) and the headless one
// (HeadlessHost) show it.
//
// What happens goes to standard output a line at a time, and to the event
// log when one is given: "map <identifier>", "placemarks <count>",
// "selected <title>", "sheet <what it shows>" and "sheet closed" as the
// screen's sheet comes and goes, "visible <x> <y> <width> <height> zoom
// <scale> angle <radians>" when the map comes to rest after moving, "level
// chosen <identifier>", "located <map>" when the user is located on a floor,
// "directions to <title>", "route <steps> steps, <metres> m" and "route
// ended" as routes come and go, "debug menu open" and "debug menu closed",
// and "where ..." lines.
//
// The clock it runs on is the current one when it is made. Main thread.
class DesktopScene {
public:
    // Throws std::runtime_error when the walkthrough cannot be replayed.
    DesktopScene(const HostOptions& options, graphics::Size size);
    ~DesktopScene();
    // Where the sample's own plain point, the parcel lockers, stands on the
    // ground floor, in metres: where its pin covers no room's name.
    static constexpr graphics::Point LockersPlace{2.5, 18.5};
    // Adds the sample's own annotations on the ground floor of `service`'s
    // location to `screen`, each with the sheet of its kind, as the scene
    // does at its start: a friend sharing where she is (also the map's
    // friends), the parcel lockers (a plain point at LockersPlace) and an
    // asset tag in the lab.
    static void addSampleAnnotations(DesktopMapScreen& screen, const samples::SampleEditorService& service);

    DesktopScene(const DesktopScene&) = delete;
    DesktopScene& operator=(const DesktopScene&) = delete;

    void log(const std::string& line);

    const std::shared_ptr<ui::Window>& window() const { return window_; }
    // The visible window in front of the scene's (the debug menu's), or nullptr.
    std::shared_ptr<ui::Window> windowInFront() const;
    WalkPlayback& walk() { return *walk_; }

    // The walk and the tags moved on to `uptime`.
    void update(double uptime);
    // The windows at a new size.
    void resize(graphics::Size size);
    // Back, as a phone's back gesture goes: the floor list closes, else the
    // screen presented on top, else a list pushed in the search sheet (back
    // to the list it was chosen from), else the sheet, else the selection.
    void goBack();
    void askForDirectionsToTheKitchen();
    // Logs where the placemarks, the floor control and the buttons a user
    // goes on with are.
    void noteWhere();
    // Logs the changes of the visible map, the sheet, the debug menu and of
    // what holds the keyboard.
    void noteChanges(double uptime);

    // Where things a tour names are on the screen, in window points;
    // nullopt when they are not shown.
    std::optional<graphics::Point> placemarkPoint(const std::string& title) const;
    std::optional<graphics::Point> textPoint(const std::string& text) const;
    std::optional<graphics::Point> levelPoint(const std::string& name) const;
    graphics::Point levelsButtonPoint() const;
    bool isLevelListOpen() const { return levelsControl_->isExpanded(); }
    // What the screen's sheet shows (the title of a placemark's, marker's
    // or friend's sheet, else its kind), as logged; empty with no sheet.
    std::string sheetDescription() const;
    // Whether a request to the editor service is under way.
    bool isBusy() const;
    // Whether the picture still waits for something under way on another
    // thread: a request to the editor service, the map's floor plan being
    // read, tiles being drawn. (Animations show in the frames drawn; a
    // finished one a layer keeps, filling forwards, changes nothing.)
    bool isLoading() const;
    // The windows as the screen shows them, the one in front over the
    // scene's, at `scale` pixels a point, opaque.
    graphics::ImagePtr picture(double scale) const;

    // Whether neither the view nor a view around it is animating.
    static bool atRest(const ui::ViewPtr& view);

private:
    void showTags();
    void addLocationSettings();
    void addLogViewer();
    std::unique_ptr<WalkPlayback> recordedWalk(const std::filesystem::path& file);
    void noteRestingView(double uptime);
    void noteSheet();
    void feedSearchSheet();
    void noteDebugMenu();
    void noteKeyHolder();

    // A directory of its own for the kit's files, removed with the scene
    // (also when the scene fails to start).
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
    // The in-memory logger the log viewer lists, added to OVLog while the scene lives.
    std::shared_ptr<OVLogger> logger_ = OVLogger::shared();
    samples::SampleEditorService service_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<DesktopMapScreen> screen_;
    std::shared_ptr<OVMapView> mapView_;
    std::shared_ptr<OVLevelsControl> levelsControl_;
    std::unique_ptr<WalkPlayback> walk_;
    std::unique_ptr<TagFeed> tags_;
    bool debugMenuNoted_ = false;
    bool restingViewNoted_ = true;
    double lastViewChange_ = 0;
    std::string sheetNoted_;
    bool sheetExpandableNoted_ = false;
    std::string keyHolderNoted_ = "none";
    std::weak_ptr<OVDSheetSearchContainerViewController> fedSearchSheet_;
};

} // namespace desktop
