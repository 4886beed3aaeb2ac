/*
 * Keeps the platform's monitored regions in step with a ranked choice of beacons. Adding and
 * removing observers drives setMonitoring, which builds the location manager, recorders and timer
 * in switchOn and takes them down in switchOff. Each timer tick runs updateMonitoredRegions, which
 * compares what the platform monitors with what chooseRegions wants and stops or starts only the
 * difference. The recorders' series feed both that choice and stateForMajorMinor, while failures
 * travel through notifyError. Managers share one role slot per kind, and only the holder changes
 * the platform's regions.
 */
#include "Classes/Location/OVMonitoringManager.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Classes/Location/OVTimeSeriesLogs.h"
#include "Classes/Location/RegionOrvane.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace {

// Kind 1 is the proximity kind; every other value counts as the location
// kind, in the monitoring role, in region identifiers and in the beacons
// and engine context used.
bool isProximityKind(std::int64_t kind) { return kind == OVMonitoringKindProximity; }
// roleHolder indexes its two-slot array with this result, so a raw kind must be folded here first:
// a kind of 7 ends up in the location slot instead of past the end.
OVMonitoringKind effectiveKind(std::int64_t kind) {
    return isProximityKind(kind) ? OVMonitoringKindProximity : OVMonitoringKindLocation;
}

// The manager holding the monitoring role of each kind, or none. Managers
// release it when they switch off, at the latest when destroyed.
const OVMonitoringManager*& roleHolder(std::int64_t kind) {
    // These are plain pointers shared by every manager in the process and have no lock. They rely
    // on main-thread use and on the holder clearing its slot in switchOff before it is destroyed.
    static const OVMonitoringManager* holders[2] = {nullptr, nullptr};
    return holders[effectiveKind(kind)];
}

// Matches a kind's single-beacon regions as well as its global region, so both sorts are compared
// on an update and stopped on switching off.
bool belongsToKind(const location::Region& region, std::int64_t kind) {
    if (isProximityKind(kind)) return OVIsProximityMonitoring(region) || OVIsProximityGlobalMonitoring(region);
    return OVIsLocationMonitoring(region) || OVIsLocationGlobalMonitoring(region);
}

// Compares by identifier because chooseRegions makes new region objects on each pass, so comparing
// pointers would find no match.
template <class Regions>
bool containsIdentifier(const Regions& regions, const std::string& identifier) {
    return std::any_of(regions.begin(), regions.end(),
                       [&](const auto& region) { return region->identifier() == identifier; });
}

// A null recorder gives a null series. That is normal for the ranging recorder when the kind has
// no UUID, and for all three while the manager is off.
OVTimeSeriesPtr seriesOf(const auto& recorder) { return recorder ? recorder->timeSeries() : nullptr; }

location::BeaconRegionPtr monitoredRegion(location::BeaconRegionPtr region) {
    region->setNotifyEntryStateOnDisplay(true);
    return region;
}

} // namespace

// MARK: - Shared managers

std::shared_ptr<OVMonitoringManager>
OVMonitoringManager::sharedManagerWithClientLocationData(const OVClientLocationDataPtr& clientLocationData,
                                                         std::int64_t kind) {
    return Registry::shared()->managerWithClientLocationData(clientLocationData, kind);
}

std::vector<std::shared_ptr<OVMonitoringManager>> OVMonitoringManager::sharedManagers() {
    return Registry::shared()->managers();
}

std::shared_ptr<OVMonitoringManager>
OVMonitoringManager::Registry::managerWithClientLocationData(const OVClientLocationDataPtr& data, std::int64_t kind) {
    // The check comes before the lock and before data is dereferenced in the loop. An existing
    // manager is returned without the main-thread assertion, which applies only when create runs.
    if (!data) return nullptr;
    foundation::MutexLock lock(mutex_);
    for (const auto& manager : managers_) {
        // The raw kind is compared here, not the folded one. Kinds 0 and 2 therefore get separate
        // managers that compete for the same location role, and the second to switch on gets the
        // conflict error.
        if (manager->kind() == kind &&
            foundation::objectsEqual(manager->clientLocationData()->appKey().get(), data->appKey().get()))
            return manager;
    }
    managers_.push_back(create(data, kind));
    return managers_.back();
}

std::vector<std::shared_ptr<OVMonitoringManager>> OVMonitoringManager::Registry::managers() const {
    // Returns a copy made under the lock, so the caller can walk the list while the registry
    // grows.
    foundation::MutexLock lock(mutex_);
    return managers_;
}

std::shared_ptr<OVMonitoringManager> OVMonitoringManager::create(OVClientLocationDataPtr clientLocationData,
                                                                 std::int64_t kind) {
    foundation::assertMainThread();
    if (!clientLocationData) return nullptr;
    // The constructor is private, which std::make_shared cannot reach, so the object is created
    // with new inside the class.
    return std::shared_ptr<OVMonitoringManager>(new OVMonitoringManager(std::move(clientLocationData), kind));
}

OVMonitoringManager::OVMonitoringManager(OVClientLocationDataPtr clientLocationData, std::int64_t kind)
    : clientLocationData_(std::move(clientLocationData)), kind_(kind) {}

OVMonitoringManager::~OVMonitoringManager() {
    // The flag is cleared before switchOff, as in setMonitoring. switchOff works with the raw this
    // pointer, because shared ownership has already ended here and a shared pointer to the manager
    // can no longer be obtained.
    if (!monitoring_) return;
    monitoring_ = false;
    switchOff();
}

// MARK: - Observers and switching

void OVMonitoringManager::addObserver(const std::shared_ptr<OVMonitoringManagerObserver>& observer) {
    foundation::assertMainThread();
    // Taken before the list changes, to tell a manager that was already running from one this call
    // switches on. The observer is added before setMonitoring so that errors raised during
    // switchOn reach it too.
    const bool wasMonitoring = monitoring_;
    observers_ = ov_arrayByAddingPointer(observers_, observer);
    setMonitoring(!observers_.empty());
    // Switching on told every observer, this one included.
    if (wasMonitoring && multipleManagersError_ && observer) observer->monitoringManager(*this, multipleManagersError_);
}

void OVMonitoringManager::removeObserver(const OVMonitoringManagerObserver* observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByRemovingPointer(observers_, observer);
    // Monitoring follows the list, whatever setMonitoring was last told. With two observers and
    // monitoring turned off by hand, removing one switches it on again.
    setMonitoring(!observers_.empty());
}

void OVMonitoringManager::setMonitoring(bool monitoring) {
    foundation::assertMainThread();
    if (monitoring == monitoring_) return;
    // The flag changes before the work starts, so an observer called back from switchOn sees the
    // new state and can switch off again from there.
    monitoring_ = monitoring;
    if (monitoring) switchOn();
    else switchOff();
}

void OVMonitoringManager::switchOn() {
    // A manager that finds the slot taken keeps its error until switchOff clears it. It does not
    // take over when the holder leaves; it has to be switched off and on again to claim the role.
    auto& holder = roleHolder(kind_);
    if (holder && holder != this) multipleManagersError_ = ErrorHelpers::_internalMultipleMonitoringManagers();
    else holder = this;

    // The delegate, notification block and timer handler get a weak pointer. The manager owns the
    // timer, so a strong capture in its handler would form a cycle and the destructor would never
    // run.
    const auto weak = weakSelf<OVMonitoringManager>();
    locationManager_ = std::make_shared<location::LocationManager>();
    locationManager_->setDelegate(weak);

    beaconEventRecorder_ = OVBeaconEventRecorder::sharedRecorder();
    beaconEventRecorder_->addObserver(sharedSelf<OVMonitoringManager>());
    appStateRecorder_ = OVAppStateRecorder::sharedRecorder();
    appStateRecorder_->addObserver(sharedSelf<OVMonitoringManager>());

    foundation::NotificationCenter::defaultCenter()->addObserver(
        weak, foundation::ApplicationDidEnterBackgroundNotification, nullptr, [weak](const foundation::Notification&) {
            if (const auto self = weak.lock()) self->extendBackgroundRunningTime();
        });

    updateRegionsTimer_ = foundation::DispatchTimerSource::create(foundation::DispatchQueue::main());
    updateRegionsTimer_->setTimer(UpdateRegionsInterval, UpdateRegionsInterval, UpdateRegionsLeeway);
    updateRegionsTimer_->setEventHandler([weak] {
        if (const auto self = weak.lock()) self->updateMonitoredRegions();
    });
    updateRegionsTimer_->resume();

    // The steps that call out to observers come last, so that an observer
    // that switches the manager off meanwhile finds it wholly set up.
    const auto conflict = multipleManagersError_;
    // The UUID may be absent. Monitoring still goes on then, but without ranging, and
    // stateForMajorMinor works with a null ranging series.
    const auto& uuid =
        isProximityKind(kind_) ? clientLocationData_->proximityBeaconUUID() : clientLocationData_->locationBeaconUUID();
    if (uuid) {
        beaconRecorder_ = OVBeaconRecorder::sharedRecorderWithRegion(
            std::make_shared<location::BeaconRegion>(*uuid, OVRangingIdForBeacon(*uuid)));
        // The recorder is already stored in the member and has its offset provider before
        // addObserver is called. If that call reports an error and an observer switches the
        // manager off, switchOff finds the recorder and can detach from it.
        beaconRecorder_->setRSSIOffsetProvider(clientLocationData_);
        beaconRecorder_->addObserver(sharedSelf<OVMonitoringManager>());
    }
    // Adding the ranging observer may have let an observer switch the manager off, which clears
    // the error, or off and on, which may replace it. Comparing with the saved pointer reports the
    // conflict only while it is still the same one.
    if (conflict && conflict == multipleManagersError_) notifyError(conflict);
}

void OVMonitoringManager::switchOff() {
    // The regions are stopped while the location manager still exists and before the role is given
    // up. A manager without the role skips this, otherwise it would stop the regions of the one
    // that holds it.
    if (holdsMonitoringRole()) {
        if (locationManager_) {
            for (const auto& region : locationManager_->monitoredRegions())
                if (belongsToKind(*region, kind_)) locationManager_->stopMonitoringForRegion(region);
        }
        roleHolder(kind_) = nullptr;
    }
    // Cleared so that the next switchOn tries for the role afresh. monitoredBeacons_ is not reset,
    // so the last choice stays readable after switching off.
    multipleManagersError_ = nullptr;
    if (locationManager_) {
        // Detached explicitly because locationManager() hands out shared pointers, so the object
        // may outlive this release and would otherwise go on calling back.
        locationManager_->setDelegate({});
        locationManager_ = nullptr;
    }
    // std::exchange empties each member before removeObserver is called, so code that runs during
    // the removal already finds the recorder gone.
    if (auto recorder = std::exchange(beaconEventRecorder_, nullptr)) recorder->removeObserver(this);
    if (auto recorder = std::exchange(beaconRecorder_, nullptr)) recorder->removeObserver(this);
    if (auto recorder = std::exchange(appStateRecorder_, nullptr)) recorder->removeObserver(this);
    foundation::NotificationCenter::defaultCenter()->removeObserver(
        this, foundation::ApplicationDidEnterBackgroundNotification, nullptr);
    if (auto timer = std::exchange(updateRegionsTimer_, nullptr)) timer->cancel();
}

bool OVMonitoringManager::holdsMonitoringRole() const { return roleHolder(kind_) == this; }

void OVMonitoringManager::notifyError(const foundation::ErrorPtr& error) {
    // Works on a copy because an observer may add or remove observers from within the callback.
    // One removed midway is still told this time if it is alive; released ones fail to lock and
    // are skipped.
    const auto observers = observers_;
    for (const auto& entry : observers)
        if (const auto observer = entry.lock()) observer->monitoringManager(*this, error);
}

foundation::ErrorPtr OVMonitoringManager::error() const {
    if (multipleManagersError_) return multipleManagersError_;
    return beaconRecorder_ ? beaconRecorder_->error() : nullptr;
}

// MARK: - Region states

location::RegionState OVMonitoringManager::stateForMajorMinor(std::uint32_t majorMinor, double startTime) const {
    // Asks for a single number, so at most the first state matters. While the manager is off all
    // three series are null, and an empty answer becomes Unknown.
    const auto states =
        OVRegionStateForMajorMinor(effectiveKind(kind_), {majorMinor}, seriesOf(beaconRecorder_),
                                   seriesOf(appStateRecorder_), seriesOf(beaconEventRecorder_), startTime);
    return states.empty() ? location::RegionState::Unknown : states.front();
}

std::vector<std::uint32_t>
OVMonitoringManager::majorMinorsMatchingMajorArray(const std::vector<std::uint16_t>& majors) const {
    return OVBeaconsForMajorsFromTimeSeries(seriesOf(beaconRecorder_), majors);
}

// MARK: - Region choice

std::int64_t OVMonitoringManager::scoreForBeacon(location::RegionState state, const OVPlacemark& beacon,
                                                 const OVLocation* quickLocation) {
    // The steps are spaced so that a lower rule cannot outweigh a higher one: an inside beacon
    // scores at most 20000, below the 100000 of any other. Outside and Unknown count alike. An
    // outside beacon 3 by 4 units away on the same map gets 100005, and on another map 120000.
    std::int64_t score = state == location::RegionState::Inside ? 0 : 100000;
    if (!quickLocation) return score;
    const auto beaconKey = beacon.key();
    const auto* beaconMap = beaconKey ? beaconKey->parent().get() : nullptr;
    const auto* locationMap = quickLocation->mapKey().get();
    // A missing key or map on either side counts as a different map, since no distance can be
    // measured.
    if (!beaconMap || !locationMap || !beaconMap->isEqualToKey(locationMap)) return score + 20000;
    // The distance and the sum are taken in single precision, then truncated.
    const float dx = static_cast<float>(beacon.point().x - quickLocation->point().x);
    const float dy = static_cast<float>(beacon.point().y - quickLocation->point().y);
    // The cap keeps a far beacon on the same map ahead of one on another map: 12500 units away
    // counts as 10000, still below 20000.
    const float distance = std::min(std::hypot(dx, dy), 10000.0f);
    return static_cast<std::int64_t>(static_cast<float>(score) + distance);
}

std::vector<location::BeaconRegionPtr> OVMonitoringManager::chooseRegions() {
    const bool proximity = isProximityKind(kind_);
    const auto& uuid =
        proximity ? clientLocationData_->proximityBeaconUUID() : clientLocationData_->locationBeaconUUID();
    // The global region goes in first and does not depend on the ranking, so it is wanted on each
    // pass as long as the kind has a UUID.
    std::vector<location::BeaconRegionPtr> wanted;
    if (uuid)
        wanted.push_back(monitoredRegion(
            std::make_shared<location::BeaconRegion>(*uuid, OVGlobalMonitoringIdForBeacon(*uuid, kind_))));

    const auto quickLocation = OVFastLocation(clientLocationData_, beaconRecorder_, effectiveKind(kind_));
    const auto& table = proximity ? clientLocationData_->proximityBeacons() : clientLocationData_->locationBeacons();
    // The numbers are collected in table order, and the loop below walks the same table, so the
    // state at a given index belongs to the entry at that index.
    std::vector<std::uint32_t> numbers;
    for (const auto& [number, placemark] : table) numbers.push_back(number);
    const auto states = OVRegionStateForMajorMinor(effectiveKind(kind_), numbers, seriesOf(beaconRecorder_),
                                                   seriesOf(appStateRecorder_), seriesOf(beaconEventRecorder_), 0);

    struct Candidate {
        std::int64_t score;
        std::uint32_t number;
        OVPlacemarkPtr placemark;
    };
    std::vector<Candidate> candidates;
    std::size_t index = 0;
    for (const auto& [number, placemark] : table) {
        const auto state = index < states.size() ? states[index] : location::RegionState::Unknown;
        // Advanced before the null check, because an entry without a placemark also has a state;
        // skipping the step would shift the states of all later beacons by one.
        ++index;
        if (!placemark) continue;
        candidates.push_back({scoreForBeacon(state, *placemark, quickLocation.get()), number, placemark});
    }
    // Equal scores keep their table order, so ties are settled the same way on each update and do
    // not swap regions in and out.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    candidates.resize(std::min(candidates.size(), MaximumMonitoredBeaconCount));

    monitoredBeacons_.clear();
    for (const auto& candidate : candidates) {
        monitoredBeacons_.push_back(candidate.placemark);
        // Beacon regions need the kind's UUID; without it only the choice is kept.
        if (!uuid) continue;
        // The packed number is split again because the region takes major and minor separately.
        // The identifier is built from the same values on each pass, which lets
        // updateMonitoredRegions recognise a region it already started.
        const auto major = OVUnpackMajor(candidate.number);
        const auto minor = OVUnpackMinor(candidate.number);
        wanted.push_back(monitoredRegion(std::make_shared<location::BeaconRegion>(
            *uuid, major, minor, OVMonitoringIdForBeacon(*uuid, major, minor, kind_))));
    }
    return wanted;
}

void OVMonitoringManager::updateMonitoredRegions() {
    // A manager in conflict stops here on each tick, so its timer runs without effect and the role
    // holder's regions stay untouched.
    if (!monitoring_ || multipleManagersError_ || !locationManager_) return;
    std::vector<location::RegionPtr> collected;
    for (const auto& region : locationManager_->monitoredRegions()) {
        if (belongsToKind(*region, kind_)) collected.push_back(region);
        if (OVIsLegacyMonitoring(*region)) locationManager_->stopMonitoringForRegion(region);
    }
    const auto wanted = chooseRegions();
    // Unwanted regions are stopped before new ones start, so the two sets do not add up midway.
    // With global, A and B monitored and global, B and C wanted, A is stopped, C is started, and
    // global and B carry on without a restart.
    for (const auto& region : collected)
        if (!containsIdentifier(wanted, region->identifier())) locationManager_->stopMonitoringForRegion(region);
    for (const auto& region : wanted)
        if (!containsIdentifier(collected, region->identifier())) locationManager_->startMonitoringForRegion(region);
}

// MARK: - Background running time

void OVMonitoringManager::extendBackgroundRunningTime() {
    const auto application = foundation::Application::shared();
    if (!monitoring_ || application->applicationState() != foundation::ApplicationState::Background) return;
    // The end block is made before beginBackgroundTask has returned an identifier, so both share a
    // holder that is filled in afterwards. The block does not capture the manager, so the delayed
    // end works even if the manager is gone.
    auto task = std::make_shared<foundation::BackgroundTaskIdentifier>(foundation::BackgroundTaskInvalid);
    const auto end = [task] { foundation::Application::shared()->endBackgroundTask(*task); };
    *task = application->beginBackgroundTask(BackgroundTaskName, end);
    // Each call has its own task and delay, with no merging: crossings at 0 s and 100 s schedule
    // their ends at 160 s and 260 s.
    foundation::DispatchQueue::main()->asyncAfter(BackgroundTaskDuration, end);
}

// MARK: - Callbacks

void OVMonitoringManager::locationManagerMonitoringDidFailForRegion(location::LocationManager& /*manager*/,
                                                                    const location::RegionPtr& /*region*/,
                                                                    const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    if (monitoring_) notifyError(error);
}

// New ranging data needs no action here, since the series is read on the next region update or
// state query.
void OVMonitoringManager::beaconRecorder(OVBeaconRecorder& /*recorder*/, const OVTimeSeriesPtr& /*timeSeries*/) {}

void OVMonitoringManager::beaconRecorder(OVBeaconRecorder& /*recorder*/, const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    notifyError(error);
}

void OVMonitoringManager::appStateRecorder(OVAppStateRecorder& /*recorder*/, const OVTimeSeriesPtr& /*timeSeries*/) {}

void OVMonitoringManager::beaconEventRecorder(OVBeaconEventRecorder& /*recorder*/,
                                              const OVTimeSeriesPtr& /*timeSeries*/) {
    foundation::assertMainThread();
    // Called for each crossing, in the foreground too; extendBackgroundRunningTime itself returns
    // unless the application is in the background.
    extendBackgroundRunningTime();
}

void OVMonitoringManager::beaconEventRecorder(OVBeaconEventRecorder& /*recorder*/,
                                              const foundation::ErrorPtr& /*error*/) {}
