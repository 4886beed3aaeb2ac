/*
 * Checks that the shared accessors of the analytics controller and the analytics manager return
 * the installed instance, with one helper template doing the check for both types.
 */
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsController.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Tests/Support/InstallableExpectations.h"

#include <gtest/gtest.h>

namespace {

TEST(AnalyticsSharedInstances, AccessorsReadTheInstalledInstance) {
    testsupport::expectReadsTheInstalled<OVAnalyticsController>(
        [] { return OVAnalyticsController::sharedController(); });
    testsupport::expectReadsTheInstalled<OVDAnalyticsManager>([] { return OVDAnalyticsManager::sharedManager(); });
}

} // namespace
