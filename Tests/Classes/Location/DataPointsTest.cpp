/*
 * Checks how location data points are written as JSON and, for beacon readings and device motion,
 * read back. Values are built with setters, constructors or a platform sample, then compared with
 * exact JSON or with the getters. Readers must accept incomplete or wrongly typed input and fall
 * back field by field. The RSSI of a reading also depends on the shared configuration, so the
 * tests that change it reset it afterwards.
 */
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Location/OVAppState.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVBeaconRegionEvent.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Classes/Location/OVTestDataPoint.h"
#include "Platform/Foundation/JSON.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using foundation::JSON;

namespace {

// Written in lower case here, while the expected JSON below has upper case: the text form comes
// from the UUID value and not from the input.
const foundation::UUID kVenue = *foundation::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");

// Through text and back, as a file written and read again would go.
JSON reparsed(const JSON& value) { return *foundation::parseJSON(foundation::serializeJSON(value)); }

// Major, minor, UUID and time are fixed, and the time has nine decimals so that any loss of
// precision shows up in the round trip.
OVBeaconReading reading(std::int64_t rssi, std::int64_t offset) {
    OVBeaconReading r;
    r.setMajor(12);
    r.setMinor(345);
    r.setProximityUUID(kVenue);
    r.setRssi(rssi);
    r.setRssiOffset(offset);
    r.setTimestamp(5000.123456789);
    return r;
}

TEST(OVBeaconReading, JSONRoundTripWithExactKeys) {
    const auto written = reading(-70, 0).JSON();
    // The whole object is compared, so an extra key fails as well as a missing one. The offset has
    // no key of its own.
    EXPECT_EQ(written, JSON::parse(R"({"major": 12, "minor": 345, "uuid": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                                      "rssi": -70, "timestamp": 5000.123456789})"));
    const OVBeaconReading back(reparsed(written));
    EXPECT_EQ(back.major(), 12);
    EXPECT_EQ(back.minor(), 345);
    EXPECT_EQ(back.proximityUUID(), kVenue);
    EXPECT_EQ(back.rssi(), -70);
    EXPECT_EQ(back.rssiOffset(), 0);
    EXPECT_EQ(back.timestamp(), 5000.123456789);
    // Major fills the upper 16 bits and minor the lower: 12 * 65536 + 345 = 786777.
    EXPECT_EQ(back.majorMinorNumber(), 12u * 65536 + 345);
}

TEST(OVBeaconReading, ReaderFallsBackToDefaults) {
    struct Case {
        const char* json;
        double timestamp;
        std::optional<std::uint16_t> major, minor;
        std::int64_t rssi;
        bool hasUUID;
    };
    // Each field falls back alone, and numbers given as strings are not converted. Numbers are
    // narrowed instead of refused: 70000 - 65536 = 4464 as a 16-bit major, and -70.9 becomes -70.
    // A minor of 0 is a real value, distinct from a missing one.
    const Case cases[] = {
        {"{}", 0, std::nullopt, std::nullopt, 0, false},
        {"[]", 0, std::nullopt, std::nullopt, 0, false},
        {R"({"timestamp": "5", "major": "1", "minor": null, "rssi": "-70", "uuid": 5})", 0, std::nullopt, std::nullopt,
         0, false},
        {R"({"uuid": "not-a-uuid", "rssi": -70.9, "major": 70000, "minor": 0})", 0, 4464, 0, -70, false},
        {R"({"uuid": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "timestamp": 7})", 7, std::nullopt, std::nullopt, 0, true},
    };
    for (const auto& c : cases) {
        const OVBeaconReading r(JSON::parse(c.json));
        EXPECT_EQ(r.timestamp(), c.timestamp) << c.json;
        EXPECT_EQ(r.major(), c.major) << c.json;
        EXPECT_EQ(r.minor(), c.minor) << c.json;
        EXPECT_EQ(r.rssi(), c.rssi) << c.json;
        EXPECT_EQ(r.proximityUUID().has_value(), c.hasUUID) << c.json;
    }
    // With neither major nor minor set, both count as 0 in the packed number.
    EXPECT_EQ(OVBeaconReading().majorMinorNumber(), 0u);
}

class RSSIOffset : public ::testing::Test {
protected:
    // Runs while logFacility still exists, since members are destroyed only after TearDown, and
    // also when an assertion has ended the test early.
    void TearDown() override { Orvane::resetForTesting(); }

    OVLog::Scope logFacility; // configuring sets the log level
};

TEST_F(RSSIOffset, AppliesOnlyWhenTheSharedConfigurationEnablesIt) {
    struct Case {
        bool configured;
        bool enabled;
        std::int64_t expected;
    };
    // The switch belongs to the configuration, so there is no case that is enabled but not
    // configured. When enabled, -70 + 5 = -65.
    const Case cases[] = {{false, false, -70}, {true, false, -70}, {true, true, -65}};
    for (const auto& c : cases) {
        Orvane::resetForTesting();
        if (c.configured) {
            auto config = std::make_shared<OVConfig>();
            config->setApplicationToken("token");
            Orvane::configure(config);
            // Set on the shared configuration after configure(), so the switch has to work on a
            // configuration already in use.
            Orvane::sharedConfig()->setIsRSSIOffsetEnabled(c.enabled);
        }
        const auto r = reading(-70, 5);
        EXPECT_EQ(r.rssi(), c.expected);
        EXPECT_EQ(r.JSON().at("rssi"), c.expected) << "the JSON holds the effective value";
        // The JSON holds -65 and no offset, so the copy has offset 0. That keeps the 5 from being
        // added a second time, even though the switch is still on.
        const OVBeaconReading back(r.JSON());
        EXPECT_EQ(back.rssi(), c.expected) << "read back, it keeps its effective value";
        EXPECT_EQ(back.rssiOffset(), 0);
    }
}

TEST_F(RSSIOffset, EveryReadLogsTheOffsetAtDebugLevel) {
    testsupport::LogCapture log;
    // The RSSI comes back unchanged, so the offset is not applied here, yet it is logged. One call
    // to rssi() must give exactly one message.
    EXPECT_EQ(reading(-70, -3).rssi(), -70);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->message(), "Adding offset: -3");
    EXPECT_EQ(messages[0]->level(), OVLogLevelDebug);
    EXPECT_EQ(messages[0]->domain(), OVDefaultLoggerDomain);
}

// Nearly all values differ, so swapped fields would show in the JSON. The true heading of -1 must
// be carried through unchanged.
OVDeviceMotion sampleMotion() {
    OVDeviceMotion m;
    m.setTimestamp(86400.05);
    m.setAttitude({0.1, 0.2, 0.3, 0.9});
    m.setRotationRate({1, 2, 3});
    m.setGravity({0, 0, -1});
    m.setUserAcceleration({0.25, -0.5, 0.125});
    m.setMagneticField({{10, 20, 30}, motion::MagneticFieldCalibrationAccuracy::High});
    m.setMagneticHeading(90.5);
    m.setTrueHeading(-1);
    m.setHeadingAccuracy(5);
    return m;
}

TEST(OVDeviceMotion, JSONRoundTripWithExactKeys) {
    const auto written = sampleMotion().JSON();
    // The calibration accuracy is written as a number inside the magnetic field object, with High
    // as 2.
    EXPECT_EQ(written, JSON::parse(R"({
        "timestamp": 86400.05,
        "attitude": {"x": 0.1, "y": 0.2, "z": 0.3, "w": 0.9},
        "rotationRate": {"x": 1, "y": 2, "z": 3},
        "gravity": {"x": 0, "y": 0, "z": -1},
        "userAcceleration": {"x": 0.25, "y": -0.5, "z": 0.125},
        "magneticField": {"x": 10, "y": 20, "z": 30, "accuracy": 2},
        "magneticHeading": 90.5, "trueHeading": -1, "headingAccuracy": 5})"));
    // Comparing the JSON of the copy with the original JSON covers each written field at once.
    EXPECT_EQ(OVDeviceMotion(reparsed(written)).JSON(), written);
}

TEST(OVDeviceMotion, TimestampsReadBackAtFullPrecision) {
    // Single precision would read 0.05 as 0.05000000074505806 and put a day
    // of uptime on a grid of about 8 ms.
    for (double t : {0.05, 86400.05, 86400.001, 1234567.891}) {
        // Exact equality is meant: both the number's text form and the reader have to keep the
        // full double.
        EXPECT_EQ(OVDeviceMotion(reparsed(JSON{{"timestamp", t}})).timestamp(), t);
    }
}

TEST(OVDeviceMotion, ReaderFallsBackToZeros) {
    // Fallback works down to single components: gravity loses only its x and keeps y = 2. The
    // accuracy is 4294967296 + 2, so its low 32 bits give 2, which is High.
    const OVDeviceMotion m(JSON::parse(R"({"timestamp": "1", "attitude": 5, "gravity": {"x": "a", "y": 2},
                                           "magneticField": {"accuracy": 4294967298}, "trueHeading": null})"));
    EXPECT_EQ(m.timestamp(), 0);
    // A missing attitude reads as four zeros, not as the identity rotation with w = 1.
    EXPECT_EQ(m.attitude(), (motion::Quaternion{0, 0, 0, 0}));
    EXPECT_EQ(m.gravity(), (motion::Acceleration{0, 2, 0}));
    EXPECT_EQ(m.magneticField().accuracy, motion::MagneticFieldCalibrationAccuracy::High) << "narrowed to 32 bits";
    EXPECT_EQ(m.trueHeading(), 0);
    EXPECT_EQ(OVDeviceMotion().JSON(), OVDeviceMotion(JSON::object()).JSON()) << "plain init is all zeros";
}

TEST(OVDeviceMotion, FromThePlatformSampleAndHeading) {
    motion::DeviceMotion sample;
    sample.timestamp = 1234.5;
    sample.attitude.quaternion = {0.5, 0.5, 0.5, 0.5};
    sample.rotationRate = {1, 2, 3};
    sample.gravity = {0, -1, 0};
    sample.userAcceleration = {0.1, 0.2, 0.3};
    sample.magneticField = {{7, 8, 9}, motion::MagneticFieldCalibrationAccuracy::Medium};
    // The first three arguments are the magnetic heading, the true heading and the accuracy, all
    // different so that a mix-up is noticed.
    const auto heading = std::make_shared<location::Heading>(12, 14, 3, foundation::Date(0));

    const OVDeviceMotion m(sample, heading);
    EXPECT_EQ(m.timestamp(), 1234.5);
    EXPECT_EQ(m.attitude(), sample.attitude.quaternion);
    EXPECT_EQ(m.rotationRate(), sample.rotationRate);
    EXPECT_EQ(m.gravity(), sample.gravity);
    EXPECT_EQ(m.userAcceleration(), sample.userAcceleration);
    EXPECT_EQ(m.magneticField(), sample.magneticField);
    EXPECT_EQ(m.magneticHeading(), 12);
    EXPECT_EQ(m.trueHeading(), 14);
    EXPECT_EQ(m.headingAccuracy(), 3);

    // A null heading is allowed and leaves the three heading fields at 0, the same values a real
    // heading of 0 would give.
    const OVDeviceMotion noHeading(sample, nullptr);
    EXPECT_EQ(noHeading.magneticHeading(), 0);
    EXPECT_EQ(noHeading.trueHeading(), 0);
    EXPECT_EQ(noHeading.headingAccuracy(), 0);
}

TEST(DataPoints, JSONOfTheOtherPoints) {
    const auto region = std::make_shared<location::BeaconRegion>(kVenue, 3, 4, "r");
    // A region with a major but no minor. Its event must still write the "minor" key, with null as
    // the value.
    const auto majorOnly = std::make_shared<location::BeaconRegion>(kVenue, 3, "m");
    struct Case {
        std::shared_ptr<OVDataPoint> point;
        const char* json;
    };
    const Case cases[] = {
        {std::make_shared<OVAppState>(5000.5, true), R"({"timestamp": 5000.5, "awake": true})"},
        {std::make_shared<OVAppState>(), R"({"timestamp": 0, "awake": false})"},
        {std::make_shared<OVBeaconRegionEvent>(12.25, region, true),
         R"({"timestamp": 12.25, "kind": "enter", "uuid": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "major": 3,
             "minor": 4})"},
        {std::make_shared<OVBeaconRegionEvent>(13, majorOnly, false),
         R"({"timestamp": 13, "kind": "exit", "uuid": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "major": 3,
             "minor": null})"},
        {std::make_shared<OVTestDataPoint>(7.5), R"({"timestamp": 7.5})"},
    };
    // JSON() is called through the base pointer, so each type's own version must run. Parsed
    // values are compared, so key order and spacing do not matter, and 0 equals 0.0.
    for (const auto& c : cases) EXPECT_EQ(c.point->JSON(), JSON::parse(c.json)) << c.json;
}

} // namespace
