/*
 * Drives beacon recorders with simulated ranging and checks what they store and whom they tell.
 * Beacons reach a recorder through the fake device, a timed script or a direct call to its ranging
 * callback. The recorder turns those of its own region into readings in its time series and then
 * notifies its observers. Notifications arrive through the main run loop, so tests that deliver
 * beacons or change the authorization by hand call pump() before looking at a listener. The
 * fixture supplies the clock, device and recorder registry, and detaches the listeners made with
 * observe() at the end.
 */
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/ScriptedSource.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

using foundation::ManualClock;
using foundation::RunLoop;
using location::AuthorizationStatus;

namespace {

constexpr double kStart = 1000.0; // the manual clock's uptime at the start of each test

// Proximity and the last argument are the same for each beacon, since the checks here look only at
// UUID, major, minor and RSSI.
location::BeaconPtr beacon(const foundation::UUID& uuid, std::uint16_t major, std::uint16_t minor, long rssi) {
    return std::make_shared<location::Beacon>(uuid, major, minor, rssi, location::Proximity::Near, 2.0);
}

// The identifier is derived from the UUID, so two calls with one UUID give separate region objects
// with equal identifiers. The shared-recorder test depends on that.
location::BeaconRegionPtr rangingRegion(const foundation::UUID& uuid) {
    return std::make_shared<location::BeaconRegion>(uuid, OVRangingIdForBeacon(uuid));
}

// Counts series updates and keeps errors in the order they arrive. The two callbacks share a name
// and differ only in the type of the second argument.
class Listener : public OVBeaconRecorderObserver {
public:
    int updates = 0;
    std::vector<foundation::ErrorPtr> errors;

    void beaconRecorder(OVBeaconRecorder&, const OVTimeSeriesPtr&) override {
        // Observers may rely on being called on the main thread, so each update checks it.
        EXPECT_TRUE(RunLoop::isMainThread());
        ++updates;
    }
    void beaconRecorder(OVBeaconRecorder&, const foundation::ErrorPtr& error) override { errors.push_back(error); }

    // Comparing the whole list of codes catches a repeated report as well as a wrong code.
    std::vector<long> errorCodes() const {
        std::vector<long> codes;
        for (const auto& error : errors) codes.push_back(error->code());
        return codes;
    }
};

// One application's beacon offsets, as its client location data gives them:
// the offset of each beacon placemark of its location-beacon UUID.
class ApplicationOffsets : public OVBeaconRSSIOffsetProvider {
public:
    ApplicationOffsets(foundation::UUID uuid, std::map<std::uint32_t, double> offsets)
        : uuid_(uuid), offsets_(std::move(offsets)) {}

    // Another application's UUID and an unlisted beacon both give nullopt, so the caller cannot
    // tell them apart. The keys are major and minor packed by OVPackMajorMinor.
    std::optional<double> rssiOffsetForBeacon(const foundation::UUID& uuid, std::uint32_t majorMinor) const override {
        if (uuid != uuid_) return std::nullopt;
        const auto found = offsets_.find(majorMinor);
        return found == offsets_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    foundation::UUID uuid_;
    std::map<std::uint32_t, double> offsets_;
};

// Each test ranges UUIDs of its own, so the process-wide recorders of other
// tests never meet it.
class BeaconRecorderTest : public ::testing::Test {
protected:
    // The scopes below are already in place when this body runs. The first pump clears tasks still
    // queued from before, so that they do not run in the middle of the test.
    BeaconRecorderTest() {
        pump();
        device->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
    }
    // This body runs before the members are destroyed, so observers are removed and the last tasks
    // run while the manual clock, the device and the registry are still installed.
    ~BeaconRecorderTest() override {
        for (const auto& [recorder, listener] : observing) recorder->removeObserver(listener.get());
        pump();
    }
    static void pump() { RunLoop::main().runPendingTasks(); }

    // Adds a new listener to `recorder`, removed again at the end of the test.
    std::shared_ptr<Listener> observe(const OVBeaconRecorderPtr& recorder) {
        auto listener = std::make_shared<Listener>();
        recorder->addObserver(listener);
        // The pair shares ownership of recorder and listener, so a test may ignore the returned
        // pointer and still have a live observer.
        observing.emplace_back(recorder, listener);
        // Whatever registration has queued reaches the listener before it is returned. The
        // authorization test reads the error codes straight after this call.
        pump();
        return listener;
    }

    // Keeps the order of the series. A point of another type would show up as a null pointer,
    // because the cast is dynamic.
    std::vector<OVBeaconReadingPtr> readings(const OVBeaconRecorderPtr& recorder) const {
        std::vector<OVBeaconReadingPtr> result;
        for (const auto& point : recorder->timeSeries()->dataPoints())
            result.push_back(std::dynamic_pointer_cast<OVBeaconReading>(point));
        return result;
    }

    // Members are destroyed in reverse order: `observing` lets go of its recorders first, and the
    // clock scope ends last.
    ManualClock::Scope time;
    location::Environment::Scope device;
    OVBeaconRecorder::Registry::Scope sharedRecorders;
    const foundation::UUID venue = foundation::UUID::create();
    std::vector<std::pair<OVBeaconRecorderPtr, std::shared_ptr<Listener>>> observing;
};

TEST_F(BeaconRecorderTest, OneSharedRecorderPerIdentifierRangesWhileAnyoneObserves) {
    const auto other = foundation::UUID::create();
    // Regions are matched by identifier: a second, separately built region for the same UUID must
    // lead to the same recorder.
    const auto recorder = OVBeaconRecorder::sharedRecorderWithRegion(rangingRegion(venue));
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(OVBeaconRecorder::sharedRecorderWithRegion(rangingRegion(venue)), recorder) << "same identifier";
    EXPECT_NE(OVBeaconRecorder::sharedRecorderWithRegion(rangingRegion(other)), recorder);
    EXPECT_EQ(OVBeaconRecorder::sharedRecorderWithRegion(nullptr), nullptr);
    // Creating a recorder starts nothing. The location manager exists only while there is an
    // observer.
    EXPECT_FALSE(recorder->monitoring());
    EXPECT_EQ(recorder->locationManager(), nullptr);

    auto provider = std::make_shared<Listener>();
    auto monitor = std::make_shared<Listener>();
    recorder->addObserver(provider);
    recorder->addObserver(monitor);
    // No pump is needed here, because the first observer starts ranging within addObserver itself.
    EXPECT_TRUE(recorder->monitoring());
    const std::vector<std::string> ranged = {OVRangingIdForBeacon(venue)};
    EXPECT_EQ(device->rangedRegionIdentifiers(), ranged);
    EXPECT_EQ(recorder->locationManager()->delegate(), recorder);

    recorder->removeObserver(provider.get());
    EXPECT_EQ(device->rangedRegionIdentifiers(), ranged) << "ranging goes on for the second observer";
    device->deliverRangedBeacons({beacon(venue, 1, 2, -70)});
    pump();
    EXPECT_EQ(monitor->updates, 1);
    EXPECT_EQ(provider->updates, 0);

    recorder->removeObserver(monitor.get());
    EXPECT_FALSE(recorder->monitoring());
    EXPECT_TRUE(device->rangedRegionIdentifiers().empty());
    EXPECT_EQ(recorder->locationManager(), nullptr);
    // Nothing is ranged any more, so this delivery must add no reading: the count stays at the one
    // taken before ranging stopped.
    device->deliverRangedBeacons({beacon(venue, 1, 2, -70)});
    pump();
    EXPECT_EQ(recorder->timeSeries()->dataPoints().size(), 1u) << "kept, not emptied, while idle";
}

TEST_F(BeaconRecorderTest, EachCallbackBecomesReadingsInASixtySecondSeriesAndOneNotification) {
    const auto recorder = OVBeaconRecorder::create(rangingRegion(venue));
    const auto listener = observe(recorder);
    const auto stranger = foundation::UUID::create();

    // One ranging callback a second for 70 s: beacon 1/2 at -70 throughout,
    // 1/3 heard with RSSI 0 in the first second, nothing at 3 s, and a
    // beacon of another UUID that the region does not hold.
    location::ScriptedSource walk;
    // Three beacons go in and two readings come out: the stranger is dropped, while the beacon
    // with RSSI 0 is kept.
    walk.addRangedBeacons(1, {beacon(venue, 1, 2, -70), beacon(venue, 1, 3, 0), beacon(stranger, 1, 2, -50)});
    walk.addRangedBeacons(2, {beacon(venue, 1, 2, -71)});
    walk.addRangedBeacons(3, {});
    for (int t = 4; t <= 70; ++t) walk.addRangedBeacons(t, {beacon(venue, 1, 2, -72)});
    walk.start();

    // Script times count from start(), so this plays only the first entry, at uptime 1001.
    time->advance(1.0);
    auto first = readings(recorder);
    ASSERT_EQ(first.size(), 2u);
    // Readings of one callback share a timestamp, so their order is not fixed.
    std::ranges::sort(first, {}, [](const auto& reading) { return reading->minor(); });
    EXPECT_EQ(listener->updates, 1) << "once per callback";
    struct Expected {
        std::uint16_t minor;
        std::int64_t rssi;
    };
    const Expected expected[] = {{2, -70}, {3, 0}};
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(first[k]->major(), 1);
        EXPECT_EQ(first[k]->minor(), expected[k].minor);
        EXPECT_EQ(first[k]->proximityUUID(), venue);
        EXPECT_EQ(first[k]->rssi(), expected[k].rssi) << "RSSI 0 is recorded like any other";
        EXPECT_EQ(first[k]->rssiOffset(), 0);
        EXPECT_EQ(first[k]->timestamp(), kStart + 1);
    }

    // Plays the entries at 2 s and 3 s. The first adds one reading and the empty one adds none, so
    // 2 + 1 + 0 = 3 readings, but both notify.
    time->advance(2.0);
    EXPECT_EQ(listener->updates, 3) << "a callback without beacons notifies too";
    EXPECT_EQ(readings(recorder).size(), 3u);

    // A callback for a region with another identifier changes nothing.
    recorder->locationManagerDidRangeBeacons(*recorder->locationManager(), {beacon(venue, 1, 2, -60)},
                                             rangingRegion(stranger));
    // The beacon passed in carries the recorder's own UUID, so it is the region argument alone
    // that turns the callback away.
    EXPECT_EQ(readings(recorder).size(), 3u);
    EXPECT_EQ(listener->updates, 3);

    // Brings the script to its last entry at 70 s. The newest reading is then at 1070, and those
    // from 1001 to 1009 are more than 60 s older and have been dropped.
    time->advance(67.0);
    EXPECT_EQ(listener->updates, 70);
    const auto series = recorder->timeSeries();
    EXPECT_EQ(series->start(), kStart + 10) << "a reading exactly 60 s older than the newest stays";
    EXPECT_EQ(series->duration(), 60.0);
    // A reader's window of the last five seconds is half-open: the reading
    // of this very second falls into the next window.
    EXPECT_EQ(series->dataPointsFromTimestamp(kStart + 65, kStart + 70)->dataPoints().size(), 5u);
}

TEST_F(BeaconRecorderTest, OffsetsComeFromTheRangedApplicationAndCountOnlyWhenEnabled) {
    OVLog::Scope logFacility; // configuring sets the log level
    // The expected offset and the expected RSSI are listed apart because the offset is stored with
    // a reading even when the switch keeps it out of the RSSI.
    struct Case {
        const char* name;
        bool provided;                // the application's offsets are set on the recorder
        std::optional<double> offset; // the application's offset of beacon 1/2
        std::optional<bool> enabled;  // the shared configuration's switch; nullopt: not configured
        std::int64_t expectedOffset;
        std::int64_t expectedRSSI;
    };
    // For example, -3.7 is cut to -3, which gives -70 - 3 = -73 when enabled. Switched off or not
    // configured, the reading still holds -3 but reports -70.
    const Case cases[] = {
        {"no offsets given", false, std::nullopt, true, 0, -70},
        {"negative, truncated toward zero", true, -3.7, true, -3, -73},
        {"positive, truncated toward zero", true, 2.9, true, 2, -68},
        {"switched off", true, -3.7, false, -3, -70},
        {"not configured", true, -3.7, std::nullopt, -3, -70},
        {"beacon unknown to the application", true, std::nullopt, true, 0, -70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Orvane::resetForTesting();
        if (c.enabled) {
            auto config = std::make_shared<OVConfig>();
            config->setIsRSSIOffsetEnabled(*c.enabled);
            Orvane::configure(config);
        }
        // Recorders of earlier cases stay observed until the fixture is torn down. A new UUID for
        // each case keeps its beacon out of their series.
        const auto uuid = foundation::UUID::create();
        const auto recorder = OVBeaconRecorder::create(rangingRegion(uuid));
        // The entry for 9/9 keeps the table from being empty, so the unknown beacon is a lookup
        // that misses among other beacons.
        std::map<std::uint32_t, double> table = {{OVPackMajorMinor(9, 9), 5.0}};
        if (c.offset) table[OVPackMajorMinor(1, 2)] = *c.offset;
        // The recorder does not keep its provider alive, so this local pointer has to last until
        // the beacons have been delivered.
        const auto offsets = std::make_shared<ApplicationOffsets>(uuid, table);
        if (c.provided) recorder->setRSSIOffsetProvider(offsets);
        observe(recorder);
        device->deliverRangedBeacons({beacon(uuid, 1, 2, -70)});
        pump();
        const auto recorded = readings(recorder);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0]->rssiOffset(), c.expectedOffset);
        EXPECT_EQ(recorded[0]->rssi(), c.expectedRSSI);
    }
    // The last case leaves a configuration with offsets enabled, and the fixture does not remove
    // it, so it is cleared here for the tests that follow.
    Orvane::resetForTesting();
}

TEST_F(BeaconRecorderTest, TwoApplicationsRangingTwoUUIDsEachGetTheirOwnOffsets) {
    // Two applications with beacons numbered alike: each recorder takes the
    // offsets of the application that ranges it, never those of the other
    // (or of whichever location manager happens to be first).
    const auto other = foundation::UUID::create();
    const auto first = OVBeaconRecorder::create(rangingRegion(venue));
    const auto second = OVBeaconRecorder::create(rangingRegion(other));
    auto firstApplication =
        std::make_shared<ApplicationOffsets>(venue, std::map<std::uint32_t, double>{{OVPackMajorMinor(1, 2), 4.0}});
    auto secondApplication =
        std::make_shared<ApplicationOffsets>(other, std::map<std::uint32_t, double>{{OVPackMajorMinor(1, 2), -6.0}});
    first->setRSSIOffsetProvider(firstApplication);
    second->setRSSIOffsetProvider(secondApplication);
    observe(first);
    observe(second);

    // One delivery carries both beacons, and each recorder keeps only the one of its own region.
    device->deliverRangedBeacons({beacon(venue, 1, 2, -70), beacon(other, 1, 2, -70)});
    pump();
    ASSERT_EQ(readings(first).size(), 1u);
    ASSERT_EQ(readings(second).size(), 1u);
    EXPECT_EQ(readings(first)[0]->rssiOffset(), 4);
    EXPECT_EQ(readings(second)[0]->rssiOffset(), -6);

    // The recorders do not keep an application's data alive.
    secondApplication.reset();
    EXPECT_EQ(second->rssiOffsetProvider(), nullptr);
    // Gives the next reading a later timestamp, so back() is certain to be the new one. Readings
    // with equal timestamps have no fixed order.
    time->advance(1.0);
    device->deliverRangedBeacons({beacon(other, 1, 2, -70)});
    pump();
    // Without a provider the offset falls back to 0. The reading taken earlier had -6.
    EXPECT_EQ(readings(second).back()->rssiOffset(), 0);
}

TEST_F(BeaconRecorderTest, DeniedOrRestrictedAccessIsReportedAndHoldsBackUpdatesUntilGranted) {
    struct Case {
        AuthorizationStatus status;
        long code;
    };
    for (const auto& c : {Case{AuthorizationStatus::Denied, 3001}, Case{AuthorizationStatus::Restricted, 3002}}) {
        SCOPED_TRACE(c.code);
        // Access is refused before the recorder exists, so the error must come from the status
        // found when observing starts, not from a later change.
        device->setAuthorizationStatus(c.status);
        pump();
        const auto recorder = OVBeaconRecorder::create(rangingRegion(foundation::UUID::create()));
        const auto early = observe(recorder);
        EXPECT_EQ(early->errorCodes(), (std::vector<long>{c.code}));
        EXPECT_EQ(early->errors[0]->domain(), OrvaneErrorDomain);
        ASSERT_NE(recorder->error(), nullptr);
        EXPECT_EQ(recorder->error(), recorder->authorizationError());

        // The status has not changed since the first observer came, so the recorder has to pass
        // its current error on to a newcomer.
        const auto late = observe(recorder);
        EXPECT_EQ(late->errorCodes(), (std::vector<long>{c.code})) << "told at once";

        // Readings that still arrive are stored, but nobody hears of them.
        recorder->locationManagerDidRangeBeacons(
            *recorder->locationManager(), {beacon(recorder->region()->proximityUUID(), 1, 2, -70)}, recorder->region());
        // Calling the callback directly stores the reading even though access is refused. Only the
        // notification is held back.
        EXPECT_EQ(readings(recorder).size(), 1u);
        EXPECT_EQ(early->updates + late->updates, 0);

        // Access while in use is enough to clear the error; it need not be the "always" kind.
        device->setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
        pump();
        EXPECT_EQ(recorder->error(), nullptr);
        device->deliverRangedBeacons({});
        pump();
        // One update, not two: the callback held back during the refusal is not made up for once
        // access is granted.
        EXPECT_EQ(early->updates, 1);
        EXPECT_EQ(late->updates, 1);
        // Clearing the error is not reported as an error of its own, so the first listener still
        // has just the one.
        EXPECT_EQ(early->errors.size(), 1u);
    }
}

} // namespace
