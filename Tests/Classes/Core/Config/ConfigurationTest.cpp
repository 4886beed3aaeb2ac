/*
 * Checks how editor and tags URLs are computed from region, staging and scheme, and how a given
 * URL or host is turned back into those settings. It also covers the configuration object that
 * holds a domain configuration: its clamping setters, its copies, and its creation from Info.plist
 * entries. Plist values pass through the same setters, so clamps and domain rules apply to them as
 * well.
 */
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/OVDomainConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using foundation::JSON;

namespace {

TEST(DomainConfig, HostsByRegionAndStaging) {
    struct Case {
        bool staging;
        OVDomainRegion region;
        const char* editor;
        const char* tags;
    };
    // Regions 0 and 1 give the same hosts, and 2 adds "-eu" after the service name. Staging puts
    // "staging-" in front, so both together give "staging-edit-eu".
    const Case cases[] = {
        {false, 0, "https://edit.orvane.example", "https://tags.orvane.example"},
        {false, 1, "https://edit.orvane.example", "https://tags.orvane.example"},
        {false, 2, "https://edit-eu.orvane.example", "https://tags-eu.orvane.example"},
        {true, 0, "https://staging-edit.orvane.example", "https://staging-tags.orvane.example"},
        {true, 2, "https://staging-edit-eu.orvane.example", "https://staging-tags-eu.orvane.example"},
    };
    for (const auto& c : cases) {
        OVDomainConfig domain;
        domain.setStaging(c.staging);
        domain.setDomainRegion(c.region);
        EXPECT_EQ(domain.editorURL(), c.editor);
        EXPECT_EQ(domain.tagsURL(), c.tags);
    }
}

TEST(DomainConfig, ResetFromURLsAndHosts) {
    OVDomainConfig eu;
    // A host that can be computed is taken apart into settings: http turns ssl off and "edit-eu"
    // selects the EU region. The override stays empty.
    eu.resetWithEditorURL("http://edit-eu.orvane.example");
    EXPECT_FALSE(eu.ssl());
    EXPECT_EQ(eu.domainRegion(), OVDomainRegionEU);
    EXPECT_FALSE(eu.staging());
    EXPECT_EQ(eu.overrideEditorDomainName(), "");

    // A foreign scheme, a single slash and a missing host each leave the configuration as it was,
    // instead of applying part of the URL.
    for (const char* unusable : {"ftp://edit-eu.orvane.example", "https:/edit.orvane.example", "https://"}) {
        OVDomainConfig unchanged;
        unchanged.resetWithEditorURL(unusable);
        EXPECT_EQ(unchanged.editorURL(), "https://edit.orvane.example") << unusable;
    }

    OVDomainConfig outside;
    outside.resetWithEditorURL("http://127.0.0.1:8080");
    // A host that matches no computed name is stored whole, port included. It replaces the editor
    // host alone; the tags host is still computed but follows the new http scheme.
    EXPECT_EQ(outside.overrideEditorDomainName(), "127.0.0.1:8080");
    EXPECT_EQ(outside.editorURL(), "http://127.0.0.1:8080");
    EXPECT_EQ(outside.tagsURL(), "http://tags.orvane.example");

    OVDomainConfig staging;
    staging.resetWithDomainName("staging-edit-eu.orvane.example");
    EXPECT_TRUE(staging.staging());
    EXPECT_EQ(staging.domainRegion(), OVDomainRegionEU);
    EXPECT_EQ(staging.overrideEditorDomainName(), "");
}

TEST(Config, ClampsAndProviderKind) {
    OVConfig config;
    // The range is 45 to 90: 30 is raised to 45, 120 is lowered to 90, and 60 passes unchanged.
    const std::pair<std::int64_t, std::int64_t> thresholds[] = {{30, 45}, {120, 90}, {60, 60}};
    for (auto [given, stored] : thresholds) {
        config.setOrientationWarningThreshold(given);
        EXPECT_EQ(config.orientationWarningThreshold(), stored);
    }
    // The range here is 2 to 10 seconds, with out-of-range values moved to the nearer end.
    const std::pair<double, double> delays[] = {{1.0, 2.0}, {11.0, 10.0}, {3.5, 3.5}};
    for (auto [given, stored] : delays) {
        config.setOrientationWarningDelay(given);
        EXPECT_EQ(config.orientationWarningDelay(), stored);
    }
    config.setLocationProviderKind(OVLocationProviderKindBackgroundBeacons);
    EXPECT_FALSE(config.useSimulatedLocation());
    // The flag and the provider kind are two views of one setting. Writing false selects plain
    // beacons even though the kind was background beacons and the flag already read false.
    config.setUseSimulatedLocation(false);
    EXPECT_EQ(config.locationProviderKind(), OVLocationProviderKindBeacons);
    config.setUseSimulatedLocation(true);
    EXPECT_EQ(config.locationProviderKind(), OVLocationProviderKindSimulated);
}

TEST(Config, CopiesShareNothingMutable) {
    OVConfig source;
    source.setIsRSSIOffsetEnabled(true);
    source.setApplicationToken("token");
    auto copy = source.copy();
    EXPECT_TRUE(copy->isRSSIOffsetEnabled());
    // The domain configuration is reached through a pointer, so a copy that shared it would change
    // the source's region here too.
    copy->domainConfig()->setDomainRegion(OVDomainRegionEU);
    copy->setApplicationToken("other");
    EXPECT_EQ(source.domainConfig()->domainRegion(), OVDomainRegionDefault);
    EXPECT_EQ(source.applicationToken(), "token");
    EXPECT_NE(copy->domainConfig(), source.domainConfig());
}

TEST(Config, FromInfoPlistKeys) {
    // Without a single known key, or with something other than an object, there is no
    // configuration at all. One known key is enough to get one, with defaults for the rest.
    EXPECT_EQ(OVConfig::configurationFromPlist(JSON{{"CFBundleIdentifier", "x"}}), nullptr);
    EXPECT_EQ(OVConfig::configurationFromPlist(JSON::array()), nullptr);

    auto levelOnly = OVConfig::configurationFromPlist(JSON{{"OrvaneLogLevel", 4}});
    ASSERT_NE(levelOnly, nullptr);
    EXPECT_EQ(levelOnly->logLevel(), 4u);
    EXPECT_EQ(levelOnly->rerouteDistance(), 10.0);

    // Text is converted where it fits: "12.5" becomes a number, "YES" a boolean and the region
    // name its constant. "many" and the numeric tracking code do not fit their properties, and
    // skipping them does not stop the other entries from being stored.
    auto full = OVConfig::configurationFromPlist(JSON{
        {"OrvaneApplicationToken", "abc"},
        {"OrvaneRerouteDistance", "12.5"},
        {"OrvaneOrientationWarningThreshold", 10},
        {"OrvaneIncludeUnpublishedMaps", true},
        {"OrvaneUseSimulatedLocation", "YES"},
        {"OrvaneDomainRegion", "OrvaneDomainEU"},
        {"OrvaneCacheOverrideTimeout", 5},
        {"OrvaneLargeListFloorPickerThreshold", "many"},
        {"OrvaneGoogleAnalyticsTrackingCode", 42},
        {"OrvaneDomainConfig", {{"ssl", false}}},
    });
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->applicationToken(), "abc");
    EXPECT_EQ(full->rerouteDistance(), 12.5);
    EXPECT_EQ(full->orientationWarningThreshold(), 45) << "the setter's clamp applies";
    EXPECT_TRUE(full->includeUnpublishedMaps());
    EXPECT_TRUE(full->useSimulatedLocation());
    EXPECT_EQ(full->domainConfig()->domainRegion(), OVDomainRegionEU);
    EXPECT_EQ(full->cacheOverrideTimeout(), 5);
    EXPECT_EQ(full->largeListFloorPickerThreshold(), 20) << "a wrong-typed value is skipped";
    EXPECT_EQ(full->googleAnalyticsTrackingCode(), std::nullopt);
    EXPECT_TRUE(full->domainConfig()->ssl()) << "record-typed keys are never stored";

    auto misspelled = OVConfig::configurationFromPlist(JSON{{"OrvaneDomainRegion", "OrvaneDomainMars"}});
    // The key is known, so a configuration is still returned; the unknown region name just leaves
    // the default in place.
    EXPECT_EQ(misspelled->domainConfig()->domainRegion(), OVDomainRegionDefault);
    auto editor = OVConfig::configurationFromPlist(JSON{{"OrvaneEditorURL", "http://127.0.0.1:9000"}});
    // The entry reaches the domain configuration's URL handling, so an outside host with its port
    // comes back unchanged.
    EXPECT_EQ(editor->editorURL(), "http://127.0.0.1:9000");
    // Just the first letter is raised; the capitals inside the name stay as they are.
    EXPECT_EQ(pascalCase("isRSSIOffsetEnabled"), "IsRSSIOffsetEnabled");
}

// Texts that read as NaN or infinity would pass every clamp and limit: they
// are skipped like any other value that does not fit.
TEST(Config, InfoPlistNumbersAreFinite) {
    for (const char* text : {"nan", "NaN", "-nan", "inf", "-inf", "infinity"}) {
        auto config = OVConfig::configurationFromPlist(JSON{{"OrvaneOrientationWarningDelay", text},
                                                            {"OrvaneRerouteDistance", text},
                                                            {"OrvaneOutdoorLocationAccuracyThreshold", text}});
        ASSERT_NE(config, nullptr) << text;
        // 5.0 is the default. Clamping would have turned infinity into 10.0 and minus infinity
        // into 2.0, so this value shows that the text was skipped, not clamped.
        EXPECT_EQ(config->orientationWarningDelay(), 5.0) << text;
        EXPECT_EQ(config->rerouteDistance(), 10.0) << text;
        EXPECT_EQ(config->outdoorLocationAccuracyThreshold(), 10.0) << text;
    }
    // Exponent notation is still a readable number: "1e1" is 10, just inside the upper limit.
    auto readable = OVConfig::configurationFromPlist(JSON{{"OrvaneOrientationWarningDelay", "1e1"}});
    EXPECT_EQ(readable->orientationWarningDelay(), 10.0);
}

} // namespace
