/*
 * Checks which changes to a domain configuration are reported to the installed observer, and that
 * each is reported once. Every case installs a fresh recording observer, applies one change to a
 * default configuration, and compares the number of reports.
 */
#include "Classes/Core/Config/OVDomainConfigObserver.h"
#include "Classes/Core/Config/OVDomainConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Keeps the record of every report.
class RecordingObserver : public OVDomainConfigObserver {
public:
    // Stores the address, not a copy, so a report shows which object changed but not its state at
    // that moment. The pointer is good only while that object lives.
    void domainConfigDidChange(const OVDomainConfig& config) override { reports.push_back(&config); }
    std::vector<const OVDomainConfig*> reports;
};

TEST(DomainConfigObserver, HearsEveryChangeOfTheComputedEditorHostOrSchemeOnce) {
    struct Case {
        const char* name;
        std::function<void(OVDomainConfig&)> change;
        std::size_t reports;
    };
    // All rows start from the defaults, so setting the default region is no change. A reset is
    // reported even then.
    const Case cases[] = {
        {"another region", [](OVDomainConfig& d) { d.setDomainRegion(OVDomainRegionEU); }, 1},
        {"the same region", [](OVDomainConfig& d) { d.setDomainRegion(OVDomainRegionDefault); }, 0},
        {"reset", [](OVDomainConfig& d) { d.reset(); }, 1},
        {"another computed host", [](OVDomainConfig& d) { d.resetWithDomainName("edit-eu.orvane.example"); }, 1},
        {"the same host", [](OVDomainConfig& d) { d.resetWithDomainName("edit.orvane.example"); }, 0},
        // Only the computed host names are compared: an outside host changes
        // the override alone.
        {"an outside host", [](OVDomainConfig& d) { d.resetWithDomainName("maps.example.com"); }, 0},
        {"another scheme", [](OVDomainConfig& d) { d.resetWithEditorURL("http://edit.orvane.example"); }, 1},
        {"another URL", [](OVDomainConfig& d) { d.resetWithEditorURL("https://staging-edit.orvane.example"); }, 1},
        {"the same URL", [](OVDomainConfig& d) { d.resetWithEditorURL("https://edit.orvane.example"); }, 0},
        {"an unusable URL", [](OVDomainConfig& d) { d.resetWithEditorURL("ftp://edit.orvane.example"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto observer = std::make_shared<RecordingObserver>();
        // Installed before the configuration exists and held for one pass, so reports from
        // different cases do not mix.
        const OVDomainConfigObserver::Slot::Scope installed(observer);
        OVDomainConfig domain;
        c.change(domain);
        ASSERT_EQ(observer->reports.size(), c.reports);
        for (const auto* reported : observer->reports) EXPECT_EQ(reported, &domain);
    }
}

} // namespace
