/*
 * Builds a list of rows from the live positioning settings and gives each row a setter that writes
 * back to where its value came from. reloadSections() reads the provider kind and the smoothing
 * algorithm first, since these decide which rows exist, then swaps the finished list in and tells
 * the delegate. Engine rows go through small helpers that take a pointer to a record field, so one
 * setter shape serves many fields. The provider row and the routing row write elsewhere: to the
 * shared config and to a global distance.
 */
#include "Classes/Diagnostics/OVLocationDebugPage.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVLiveVisualizerViewController.h"
#include "Classes/Diagnostics/OVSettingListSections.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Location/OVBeaconEngineConfiguration.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVLocationManagerRegistry.h"
#include "EmbeddedLibs/LYPageLayout/LYPageDelegate.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kBeacons = static_cast<int>(OVLocationProviderKindBeacons);
// This and kParticleFilter are positions in the "Smoothing Algorithm" names of appendEngineRows(),
// where engineChoice() stores the position as the value. Reordering those names means changing
// these too.
constexpr int kKalman = 2;
constexpr int kParticleFilter = 3;
// The smallest duration a slider row stores: the least its "%.1f s" shows.
constexpr double kShortestDuration = 0.1;

// What a slider's position may become before it is stored.
enum class Bound { None, Count, Duration };

int storedInteger(double value, Bound bound) {
    const int integer = static_cast<int>(std::trunc(value));
    return bound == Bound::None ? integer : std::max(integer, 1);
}

// Only Bound::Duration acts on a double: 0.04 becomes 0.1, while 2.5 stays. Bound::Count passes
// the value through unchanged.
double storedDouble(double value, Bound bound) {
    return bound == Bound::Duration ? std::max(value, kShortestDuration) : value;
}

// The one way the engine rows write: the change is applied to the shared configuration's record,
// not to the copy the rows were built from.
void editEngine(const std::function<void(LKConfig&)>& change) { OVBeaconLocationProvider::config()->edit(change); }

// A slider row over one field of the live engine record.
template <class Field>
LYSectionPtr engineSlider(const std::shared_ptr<LYPage>& page, const LKConfig& config, const char* title,
                          const char* format, double maximum, Field LKConfig::*field, Bound bound = Bound::None) {
    // The field pointer and the bound are captured by value because the row keeps the setter after
    // this function returns. The inner lambda captures by reference and so relies on edit()
    // running it before returning.
    auto setter = [field, bound](double value) {
        editEngine([&](LKConfig& record) {
            if constexpr (std::is_same_v<Field, int>) record.*field = storedInteger(value, bound);
            else record.*field = storedDouble(value, bound);
        });
    };
    // The scale starts at 0 even for bounded fields, so the stored value can differ from the
    // slider's position: "Particle Count" dragged to 0 stores 1.
    return OVSliderListSection(page, title, format, setter, 0, maximum, static_cast<double>(config.*field));
}

// A choice row over an integer field, one name per value from 0 up.
LYSectionPtr engineChoice(const std::shared_ptr<LYPage>& page, const LKConfig& config, const char* title,
                          const std::vector<std::string>& names, int LKConfig::*field) {
    // A name's position is the number stored, so "Least Squares", second in its list, is written
    // as 1. The order of the names must follow the engine's numbering.
    std::vector<foundation::JSON> values;
    for (std::size_t i = 0; i < names.size(); ++i) values.emplace_back(static_cast<int>(i));
    return OVEnumListSection(page, title, names, values, config.*field, [field](const foundation::JSON& value) {
        editEngine([&](LKConfig& record) { record.*field = value.get<int>(); });
    });
}

// A "Disabled" / "Enabled" row over a Boolean field.
LYSectionPtr engineSwitch(const std::shared_ptr<LYPage>& page, const LKConfig& config, const char* title,
                          bool LKConfig::*field) {
    // The values are real JSON Booleans, in the order of the names, because get<bool>() does not
    // accept the numbers 0 and 1.
    return OVEnumListSection(page, title, {"Disabled", "Enabled"}, {false, true}, config.*field,
                             [field](const foundation::JSON& value) {
                                 editEngine([&](LKConfig& record) { record.*field = value.get<bool>(); });
                             });
}

// The kind is stored before any manager is reset, so a manager that reads the config while
// resetting finds the new one. The managers are reset even when there is no shared config to hold
// the choice.
void useProviderKind(OVLocationProviderKind kind) {
    if (const auto config = Orvane::sharedConfig()) config->setLocationProviderKind(kind);
    for (const auto& object : OVLocationManager::sharedManagers()->allObjects())
        if (const auto manager = std::dynamic_pointer_cast<OVLocationManager>(object)) manager->reset();
}

// Without a shared config the page behaves as for beacons and offers the engine rows.
OVLocationProviderKind configuredProviderKind() {
    const auto config = Orvane::sharedConfig();
    return config ? config->locationProviderKind() : OVLocationProviderKindBeacons;
}

} // namespace

std::shared_ptr<OVLocationDebugPage> OVLocationDebugPage::create(OVEditorKeyPtr mapKey) {
    return std::make_shared<OVLocationDebugPage>(std::move(mapKey));
}

OVLocationDebugPage::OVLocationDebugPage(OVEditorKeyPtr mapKey) : mapKey_(std::move(mapKey)) {}

std::optional<std::string> OVLocationDebugPage::title() const { return "Location Diagnostics"; }

void OVLocationDebugPage::pageWillAppear() { reloadSections(); }

// The set of rows is fixed here from the kind and the smoother of this moment; after either
// changes, the list follows only with another call.
void OVLocationDebugPage::reloadSections() {
    foundation::assertMainThread();
    const auto self = sharedSelf<OVLocationDebugPage>();
    const auto kind = configuredProviderKind();
    const int smoothing = OVBeaconLocationProvider::config()->current().smoothingAlgorithm;
    std::vector<LYSectionPtr> rows;
    if (kind == kBeacons && (smoothing == kKalman || smoothing == kParticleFilter)) {
        // The page owns its rows and a row owns its action, so a strong capture would be a cycle
        // that keeps the page alive for good.
        const std::weak_ptr<OVLocationDebugPage> weak = self;
        auto visualizer = std::make_shared<OVListSection>("Visualizer", "", [weak] {
            if (const auto page = weak.lock()) page->pushVisualizer();
        });
        visualizer->setShowActionIndicator(true);
        rows.push_back(visualizer);
    }
    rows.push_back(std::make_shared<OVListHeaderSection>("Settings"));
    // The value of a choice is itself the provider kind: the third name carries 2, which is read
    // back as the kind and handed to useProviderKind().
    rows.push_back(
        OVEnumListSection(self, "Provider", {"Beacons", "Background Beacons", "Simulated"}, {0, 1, 2}, kind,
                          [](const foundation::JSON& value) { useProviderKind(value.get<OVLocationProviderKind>()); }));
    if (kind == kBeacons) appendEngineRows(rows);
    rows.push_back(std::make_shared<OVListHeaderSection>("Routing"));
    // Writes a global rather than the engine record, so the row is there for every provider. It
    // shares its title with an engine row over minDistanceChange; the two values are separate. No
    // bound applies, so 0 is stored as 0.
    rows.push_back(OVSliderListSection(
        self, "Minimum Distance Change", "%.1f m", [](double value) { OVSnapToRouteDistance = value; }, 0, 50,
        OVSnapToRouteDistance));
    // The new rows are in place before the delegate hears of them, since it may call sections() at
    // once. Without a delegate they simply wait there.
    sections_ = std::move(rows);
    if (const auto delegate = this->delegate()) delegate->pageDidUpdate(*this);
}

// Each row shows its field in the field's own unit: whole seconds and counts
// as whole numbers (they are stored truncated), covariances and the heading
// noise as the variances they are, a particle's step as metres per slice
// (whatever the slice's length).
void OVLocationDebugPage::appendEngineRows(std::vector<LYSectionPtr>& rows) {
    const auto page = sharedSelf<OVLocationDebugPage>();
    // One copy serves all the rows, so the values shown and the choice of rows below come from the
    // same state. Writing to it would change nothing in the engine.
    const LKConfig c = OVBeaconLocationProvider::config()->current();
    const int s = c.smoothingAlgorithm;
    using L = LKConfig;
    rows.push_back(
        engineChoice(page, c, "Location Algorithm", {"Weighted Average", "Least Squares"}, &L::locationAlgorithm));
    rows.push_back(engineChoice(page, c, "Smoothing Algorithm",
                                {"Running Average", "Accelerometer", "Kalman", "Particle Filter"},
                                &L::smoothingAlgorithm));
    // At most one of the four smoother blocks adds rows. The fields of the other smoothers keep
    // their values in the record and show again when their smoother is chosen.
    if (s == 0) {
        rows.push_back(engineSlider(page, c, "Running Average Duration", "%.0f s", 30, &L::runningAverageDuration,
                                    Bound::Duration));
        rows.push_back(engineSlider(page, c, "Running Average Slice Duration", "%.0f s", 5,
                                    &L::runningAverageSliceDuration, Bound::Duration));
        rows.push_back(engineSlider(page, c, "Running Average Slice Spacing", "%.0f s", 5,
                                    &L::runningAverageSliceSpacing, Bound::Duration));
    }
    if (s == 1) {
        rows.push_back(
            engineSlider(page, c, "Acceleration Duration", "%.0f s", 60, &L::accelerometerDuration, Bound::Duration));
        rows.push_back(engineSlider(page, c, "Acceleration Slice Duration", "%.0f s", 5, &L::accelerometerSliceDuration,
                                    Bound::Duration));
        rows.push_back(engineSlider(page, c, "Acceleration Slice Spacing", "%.0f s", 5, &L::accelerometerSliceSpacing,
                                    Bound::Duration));
    }
    if (s == kKalman) {
        rows.push_back(
            engineSlider(page, c, "Kalman Slice Duration", "%.1f s", 5, &L::kalmanSliceDuration, Bound::Duration));
        rows.push_back(
            engineSlider(page, c, "Kalman Max Duration", "%.1f s", 30, &L::kalmanMaxDuration, Bound::Duration));
        // Unlike the two durations above, the covariances have no bound and may be stored as 0.
        rows.push_back(
            engineSlider(page, c, "Kalman Measurement Covariance", "%.1f m²", 25, &L::kalmanMeasurementCovariance));
        rows.push_back(engineSlider(page, c, "Kalman Moving Covariance", "%.1f m²", 5, &L::kalmanMovingCovariance));
        rows.push_back(
            engineSlider(page, c, "Kalman Stationary Covariance", "%.1f m²", 5, &L::kalmanStationaryCovariance));
    }
    if (s == kParticleFilter) {
        // With Bound::Count, a position of 2500.8 is stored as 2500 if the field is an integer,
        // and 0 as 1.
        rows.push_back(engineSlider(page, c, "Particle Count", "%.0f", 10000, &L::particleCount, Bound::Count));
        rows.push_back(
            engineSlider(page, c, "Particle Beacons To Use", "%.0f", 10, &L::particleBeaconsToUse, Bound::Count));
        rows.push_back(engineSlider(page, c, "Particle Heading Noise", "%.2f rad²", 2 * std::numbers::pi,
                                    &L::particleHeadingNoise));
        rows.push_back(
            engineSlider(page, c, "Particle Moving Noise No Compass", "%.1f m", 5, &L::particleMovingNoiseNoCompass));
        rows.push_back(
            engineSlider(page, c, "Particle Moving Noise Compass", "%.1f m", 5, &L::particleMovingNoiseCompass));
        rows.push_back(engineSlider(page, c, "Particle Stationary Noise", "%.1f m", 5, &L::particleStationaryNoise));
        rows.push_back(engineSlider(page, c, "Particle Min Velocity", "%.2f m per slice", 5, &L::particleMinVelocity));
        rows.push_back(engineSlider(page, c, "Particle Max Velocity", "%.2f m per slice", 5, &L::particleMaxVelocity));
        rows.push_back(engineSwitch(page, c, "Particle SLAM", &L::particleSlamEnabled));
        rows.push_back(engineSwitch(page, c, "Particle Graph", &L::particleGraphEnabled));
        rows.push_back(engineSlider(page, c, "Particle Graph Weight", "%.1f", 20, &L::particleGraphWeight));
    }
    // From here on the rows do not depend on the smoother. Their sliders are unbounded, so 0 is
    // kept as 0.
    rows.push_back(engineSlider(page, c, "Map Flap Interval", "%.1f s", 50, &L::mapFlapInterval));
    rows.push_back(engineSwitch(page, c, "Filter Exclusion Zones", &L::filterExclusionZones));
    rows.push_back(engineSlider(page, c, "Maximum Distance Change", "%.1f m", 50, &L::maxDistanceChange));
    rows.push_back(engineSlider(page, c, "Minimum Distance Change", "%.1f m", 50, &L::minDistanceChange));
    rows.push_back(engineSwitch(page, c, "Accuracy Halo", &L::showLaunchAccuracyHalo));
    rows.push_back(engineSwitch(page, c, "Compass", &L::compassEnabled));
    rows.push_back(engineSwitch(page, c, "Accelerometer", &L::pedometerEnabled));
}

// Needs a delegate, a parent controller and a navigation controller around it; if one is absent,
// the tap does nothing. The visualiser is created only once there is somewhere to push it, because
// create() already starts location updates when the map key has a parent.
void OVLocationDebugPage::pushVisualizer() {
    const auto delegate = this->delegate();
    const auto parent = delegate ? delegate->parentViewControllerForPage(*this) : nullptr;
    const auto navigation = parent ? parent->navigationController() : nullptr;
    if (navigation) navigation->pushViewController(OVLiveVisualizerViewController::create(mapKey_), true);
}
