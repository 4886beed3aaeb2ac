/*
 * Pins down the errors built by ErrorHelpers: their domain, codes, texts and the number of user
 * info entries. One table covers the named factories, a second test looks at the extra flags and
 * texts some of them add, and a third shows that the generic factory adds nothing of its own.
 * Codes and texts are compared exactly, so changing one in the helpers means changing it here too.
 */
#include "Classes/Core/Helpers/ErrorHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using foundation::ErrorPtr;
using foundation::JSON;

namespace {

TEST(ErrorHelpers, FactoriesBuildTheirCodesAndTexts) {
    struct Case {
        ErrorPtr error;
        long code;
        const char* description;
        // Counts all user info entries, so an entry added or lost by accident shows even when code
        // and description still fit.
        std::size_t userInfoCount;
    };
    // The thousands digit groups the codes by subject, such as 3 for location and 8 for internal
    // errors. A count of 1 means the description alone. A count of 2 adds one entry: 3001 has the
    // canBeResolvedInSettings flag, 8007 a recovery suggestion. Code 8008 reaches 4 with its
    // description, debugging flag, failure reason and recovery suggestion.
    const Case cases[] = {
        {ErrorHelpers::_directionsCalculating(), 1001, "Directions are calculating", 1},
        {ErrorHelpers::_directionsRequestCancelled(), 1002, "Directions request cancelled", 1},
        {ErrorHelpers::_friendsMissingInvitationPrefix(), 2001, "Missing prefix on friends invitation", 1},
        {ErrorHelpers::_friendsMissingLocation(), 2002, "Missing friend location", 1},
        {ErrorHelpers::_locationAccessDenied(), 3001,
         "This app is not authorized to use Location Services. Please enable Location Services in the Settings app.",
         2},
        {ErrorHelpers::_locationAccessRestricted(), 3002,
         "This app is restricted from using Location Services. Your current location cannot be accessed until this "
         "restriction is lifted.",
         2},
        {ErrorHelpers::_locationNoProvidersAvailable(), 3003,
         "No location providers are available for this location/device.", 2},
        {ErrorHelpers::_locationTimeout(), 3004, "Location timeout", 1},
        {ErrorHelpers::_locationUnableToDetermineLocation(), 3005,
         "Your current location could not be determined at this time.", 1},
        {ErrorHelpers::_mapLoadError(), 4001, "Map loading failed", 1},
        {ErrorHelpers::_networkIncompleteDataFound(), 5001, "Incomplete data", 1},
        {ErrorHelpers::_routingNoRoute(), 6001, "Route not found", 1},
        {ErrorHelpers::_bluetoothTurnedOff(), 7001, "Device's bluetooth is turned off", 1},
        {ErrorHelpers::_internalMapSizeInvalid(), 8001, "Invalid map size", 2},
        {ErrorHelpers::_internalMapSurfaceError(), 8002, "Map surface failed to load", 1},
        {ErrorHelpers::_internalMultipleMonitoringManagers(), 8003,
         "Only one manager is allowed to monitor at a given time", 2},
        {ErrorHelpers::_internalNetworkMaxmimumRetriesReached(), 8004, "Maximum number of retries reached", 1},
        {ErrorHelpers::_internalNetworkOperationCancelled(), 8005, "Operation cancelled", 1},
        {ErrorHelpers::_internalNetworkRequestInProgress(), 8006, "Request currently in progress", 2},
        {ErrorHelpers::_internalNoApplicationToken(), 8007, "No application token provided", 2},
        {ErrorHelpers::_internalRequestMissing(), 8008, "Location Services will not function.", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error->domain(), "OrvaneErrorDomain");
        EXPECT_EQ(c.error->code(), c.code);
        // The code is printed on failure to tell which row of the table broke.
        EXPECT_EQ(c.error->localizedDescription(), c.description) << c.code;
        EXPECT_EQ(c.error->userInfo().size(), c.userInfoCount) << c.code;
    }
}

TEST(ErrorHelpers, FlagsAndSecondaryTexts) {
    // The flags are stored as the number 1. In this JSON library true does not equal 1, so a
    // boolean would fail here.
    EXPECT_EQ(ErrorHelpers::_locationAccessDenied()->userInfo().at("canBeResolvedInSettings"), 1);
    EXPECT_EQ(ErrorHelpers::_locationNoProvidersAvailable()->userInfo().at("forDebugging"), 1);
    auto missing = ErrorHelpers::_internalRequestMissing();
    EXPECT_EQ(missing->userInfo().at("forDebugging"), 1);
    EXPECT_EQ(missing->localizedRecoverySuggestion(), "At least one of the two must be defined.");
    // Only the quoted key name is searched for, which leaves the wording around it free to change.
    EXPECT_NE(missing->localizedFailureReason()->find("'NSLocationWhenInUseUsageDescription'"), std::string::npos);
    EXPECT_EQ(ErrorHelpers::_internalNoApplicationToken()->localizedRecoverySuggestion(),
              "Make sure the `applicationToken` is set on your `OVConfig`");
}

TEST(ErrorHelpers, GenericFactoryKeepsExactlyWhatItIsGiven) {
    // 6001 is also the code of _routingNoRoute, yet no description is filled in. The texts come
    // from the named factories, not from the code.
    auto bare = ErrorHelpers::ovd_errorWithOrvaneErrorCode(6001, nullptr);
    EXPECT_EQ(bare->code(), 6001);
    EXPECT_TRUE(bare->userInfo().empty());
    EXPECT_EQ(bare->stringForKey(foundation::LocalizedDescriptionKey), std::nullopt);

    JSON info = {{"k", "v"}};
    // A code that no named factory uses is accepted as it is, and the dictionary comes back
    // unchanged with no description added.
    auto withInfo = ErrorHelpers::ovd_errorWithOrvaneErrorCode(404, &info);
    EXPECT_EQ(withInfo->code(), 404);
    EXPECT_EQ(withInfo->userInfo(), info);
}

} // namespace
