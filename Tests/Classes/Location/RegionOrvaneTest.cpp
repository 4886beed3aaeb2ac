/*
 * Pins down the text protocol between the functions that build region identifiers and the
 * predicates that later classify a region. The first test fixes the exact strings, and the second
 * feeds built identifiers back through five predicates to show that each string satisfies one of
 * them. The last two tests turn to the beacon's numbers: when an identifier counts as legacy, and
 * how major and minor become one integer.
 */
#include "Classes/Location/RegionOrvane.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Location/BeaconRegion.h"
#include "Platform/Location/CircularRegion.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Parsed from lower case while the expected strings use upper case, so the comparisons also fix
// the letter case of the printed UUID.
const foundation::UUID kVenue = *foundation::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
// A macro rather than a constant, so that it joins neighbouring string literals at compile time.
// It must spell the same UUID as kVenue.
#define VENUE "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"

TEST(RegionIdentifiers, PrefixAKindAndTheBeacon) {
    struct Case {
        std::string identifier;
        const char* expected;
    };
    // The last argument picks the prefix: 1 gives the plain monitoring form, while 0 and 2 both
    // give the "location" form. Major and minor follow as "/major/minor", so 65535 and 0 end in
    // "/65535/0".
    const Case cases[] = {
        {OVRangingIdForBeacon(kVenue), "example.orvane.ranging " VENUE},
        {OVGlobalMonitoringIdForBeacon(kVenue, 1), "example.orvane.globalmonitoring " VENUE},
        {OVGlobalMonitoringIdForBeacon(kVenue, 0), "example.orvane.locationglobalmonitoring " VENUE},
        {OVGlobalMonitoringIdForBeacon(kVenue, 2), "example.orvane.locationglobalmonitoring " VENUE},
        {OVMonitoringIdForBeacon(kVenue, 1, 2, 1), "example.orvane.monitoring " VENUE "/1/2"},
        {OVMonitoringIdForBeacon(kVenue, 65535, 0, 0), "example.orvane.locationmonitoring " VENUE "/65535/0"},
        {OVMonitoringIdForBeacon(kVenue, 12, 345, 2), "example.orvane.locationmonitoring " VENUE "/12/345"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.identifier, c.expected);
}

TEST(RegionOrvane, EachIdentifierAnswersExactlyOnePrefixTest) {
    using Test = bool (*)(const location::Region&);
    const std::array<Test, 5> tests = {OVIsRanging, OVIsProximityMonitoring, OVIsProximityGlobalMonitoring,
                                       OVIsLocationMonitoring, OVIsLocationGlobalMonitoring};
    // Same order as the predicates above, because the loop expects a match only where the two
    // indexes are equal.
    const std::array<std::string, 5> identifiers = {
        OVRangingIdForBeacon(kVenue), OVMonitoringIdForBeacon(kVenue, 1, 2, 1),
        OVGlobalMonitoringIdForBeacon(kVenue, 1), OVMonitoringIdForBeacon(kVenue, 1, 2, 0),
        OVGlobalMonitoringIdForBeacon(kVenue, 0)};
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        const location::BeaconRegion region(kVenue, identifiers[i]);
        for (std::size_t t = 0; t < tests.size(); ++t) {
            EXPECT_EQ(tests[t](region), i == t) << identifiers[i] << " " << t;
        }
    }
    const location::CircularRegion circle({52.5, 13.4}, 100, identifiers[0]);
    EXPECT_TRUE(OVIsRanging(circle)) << "the tests read only the identifier";
    // Shares the word "ranging" and the UUID with a real identifier, so a predicate matching on
    // less than the full prefix would fail here.
    const location::BeaconRegion foreign(kVenue, "com.example.ranging " VENUE);
    for (const auto& test : tests) EXPECT_FALSE(test(foreign));
}

TEST(RegionOrvane, LegacyRegionsAreNamedByTheirOwnMajorAndMinor) {
    struct Case {
        location::RegionPtr region;
        bool legacy;
    };
    // The comparison is textual: "012/345" is refused although it equals 12/345 as numbers. "0/0"
    // is refused when the region has no major or minor, so absent values do not pass as zeros.
    const Case cases[] = {
        {std::make_shared<location::BeaconRegion>(kVenue, 12, 345, "12/345"), true},
        {std::make_shared<location::BeaconRegion>(kVenue, 0, 7, "0/7"), true},
        {std::make_shared<location::BeaconRegion>(kVenue, 12, 345, "12/346"), false},
        {std::make_shared<location::BeaconRegion>(kVenue, 12, 345, "012/345"), false},
        {std::make_shared<location::BeaconRegion>(kVenue, "0/0"), false},
        {std::make_shared<location::CircularRegion>(location::Coordinate2D{52.5, 13.4}, 100, "12/345"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(OVIsLegacyMonitoring(*c.region), c.legacy) << c.region->description();
}

TEST(RegionOrvane, MajorMinorNumberOfABeaconRegion) {
    EXPECT_EQ(majorMinorNumber(location::BeaconRegion(kVenue, 1, 2, "a")), OVPackMajorMinor(1, 2));
    // Both halves at their 16-bit maximum fill all 32 bits. Below, a missing minor or major counts
    // as 0.
    EXPECT_EQ(majorMinorNumber(location::BeaconRegion(kVenue, 65535, 65535, "a")), 0xFFFFFFFFu);
    EXPECT_EQ(majorMinorNumber(location::BeaconRegion(kVenue, 3, "a")), OVPackMajorMinor(3, 0));
    EXPECT_EQ(majorMinorNumber(location::BeaconRegion(kVenue, "a")), 0u);
    try {
        majorMinorNumber(location::CircularRegion({52.5, 13.4}, 100, "a"));
        // Reached only when nothing was thrown; without it the test would pass silently.
        FAIL() << "a circular region has no major/minor";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
        EXPECT_EQ(e.reason(), "majorMinorNumber only works with CLBeaconRegion");
    }
}

} // namespace
