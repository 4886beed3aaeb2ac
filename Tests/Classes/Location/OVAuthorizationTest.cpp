/*
 * Checks how a location authorization status becomes a permission request, an error or an
 * exception. Most tests call OVHandleAuthorizationStatusInternal with the status, Info.plist
 * contents and platform as arguments; the last two go through OVHandleAuthorizationStatus, which
 * reads the plist of a temporary main bundle. A scoped Environment plays the device: it holds the
 * current status, answers the prompt and records the requests that the tests compare. Answers and
 * delegate callbacks travel through the main run loop, so a test has to pump before it looks at
 * what a request or a status change led to.
 */
#include "Classes/Location/OVAuthorization.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

using foundation::JSON;
using location::AuthorizationStatus;
using location::Environment;
using Platform = OVAuthorizationPlatform;

namespace {

const JSON kWhenInUseKey = {{"NSLocationWhenInUseUsageDescription", "To find you in the building"}};
const JSON kAlwaysKey = {{"NSLocationAlwaysAndWhenInUseUsageDescription", "To find you in the building"}};
// Holds both descriptions, so when a status makes no request with this plist, the status is the
// reason and not a lacking key.
const JSON kBothKeys = {{"NSLocationWhenInUseUsageDescription", "a"},
                        {"NSLocationAlwaysAndWhenInUseUsageDescription", "b"}};

void pump() { foundation::RunLoop::main().runPendingTasks(); }

// Keeps the order in which the requests were recorded, so comparing the result with a list checks
// their number and sequence too. An empty list means that nothing was asked.
std::vector<Environment::RequestKind> requestKinds(const Environment& environment) {
    std::vector<Environment::RequestKind> kinds;
    for (const auto& request : environment.requests()) kinds.push_back(request.kind);
    return kinds;
}

// The environment is declared before the manager, so the manager is created under the scoped
// device and is released before that scope ends.
class OVAuthorization : public ::testing::Test {
protected:
    // The body runs after both members are built, so tasks queued by them or left by an earlier
    // test are run before the test starts.
    OVAuthorization() { pump(); }
    Environment::Scope environment;
    location::LocationManagerPtr manager = std::make_shared<location::LocationManager>();
};

// Each row passes its status, plist and platform to the handler, then compares three results: the
// requests made, the error returned and the status the device ends with.
TEST_F(OVAuthorization, EachStatusGivesItsRequestOrError) {
    using Kind = Environment::RequestKind;
    using Answer = Environment::PromptAnswer;
    struct Case {
        const char* name;
        // The status passed to the handler. It can differ from the device's own, as in the row
        // with the value 7.
        AuthorizationStatus status;
        JSON infoPlist;
        Platform platform;
        std::vector<Kind> requests;
        long errorCode; // 0: none
        // The device's status once a prompt, if the row leads to one, has been answered with
        // Allow. Without a request it stays as the row set it up.
        AuthorizationStatus afterwards;
    };
    const auto ND = AuthorizationStatus::NotDetermined;
    // The platform matters for the always key: the current one asks for when-in-use and ends at
    // AuthorizedWhenInUse, while the one before 13 asks for always and ends at AuthorizedAlways.
    // An empty description counts as absent, so that row falls back to the when-in-use request
    // even before 13.
    const Case cases[] = {
        {"when-in-use key",
         ND,
         kWhenInUseKey,
         Platform::Current,
         {Kind::RequestWhenInUseAuthorization},
         0,
         AuthorizationStatus::AuthorizedWhenInUse},
        {"when-in-use key, before 13",
         ND,
         kWhenInUseKey,
         Platform::BeforeVersion13,
         {Kind::RequestWhenInUseAuthorization},
         0,
         AuthorizationStatus::AuthorizedWhenInUse},
        {"always key",
         ND,
         kAlwaysKey,
         Platform::Current,
         {Kind::RequestWhenInUseAuthorization},
         0,
         AuthorizationStatus::AuthorizedWhenInUse},
        {"always key, before 13",
         ND,
         kAlwaysKey,
         Platform::BeforeVersion13,
         {Kind::RequestAlwaysAuthorization},
         0,
         AuthorizationStatus::AuthorizedAlways},
        {"an empty always key does not count",
         ND,
         {{"NSLocationAlwaysAndWhenInUseUsageDescription", ""}, {"NSLocationWhenInUseUsageDescription", "a"}},
         Platform::BeforeVersion13,
         {Kind::RequestWhenInUseAuthorization},
         0,
         AuthorizationStatus::AuthorizedWhenInUse},
        {"restricted",
         AuthorizationStatus::Restricted,
         kBothKeys,
         Platform::Current,
         {},
         3002,
         AuthorizationStatus::Restricted},
        {"denied", AuthorizationStatus::Denied, kBothKeys, Platform::Current, {}, 3001, AuthorizationStatus::Denied},
        {"always",
         AuthorizationStatus::AuthorizedAlways,
         JSON::object(),
         Platform::Current,
         {},
         0,
         AuthorizationStatus::AuthorizedAlways},
        {"when in use, before 13",
         AuthorizationStatus::AuthorizedWhenInUse,
         JSON::object(),
         Platform::BeforeVersion13,
         {},
         0,
         AuthorizationStatus::AuthorizedWhenInUse},
        {"unknown value",
         static_cast<AuthorizationStatus>(7),
         JSON::object(),
         Platform::Current,
         {},
         0,
         AuthorizationStatus::NotDetermined},
    };
    for (const auto& c : cases) {
        // A new device for each row, so that requests and status do not carry over. The manager is
        // the fixture's, yet its requests are expected here, in the innermost scope.
        Environment::Scope fresh;
        fresh->setAuthorizationPromptAnswer(Answer::Allow);
        // The rows with NotDetermined and with 7 skip this and leave the device at its initial
        // status. That is why the row with 7 expects NotDetermined afterwards.
        if (const int value = static_cast<int>(c.status); value > 0 && value <= 4) { // a status the device has
            fresh->setAuthorizationStatus(c.status);
        }
        // Starts out non-null, so a row without an error shows that the handler writes null
        // instead of leaving the pointer alone.
        foundation::ErrorPtr error = ErrorHelpers::_locationTimeout();
        const auto result = OVHandleAuthorizationStatusInternal(manager, c.status, &error, c.infoPlist, c.platform);
        pump();
        EXPECT_EQ(requestKinds(*fresh), c.requests) << c.name;
        EXPECT_EQ(result, error) << c.name << ": the out-pointer always receives the result";
        if (c.errorCode) {
            // Has to be an ASSERT because the next lines dereference the result. A failure here
            // ends the whole test, so the rows after it do not run.
            ASSERT_NE(result, nullptr) << c.name;
            EXPECT_EQ(result->domain(), OrvaneErrorDomain);
            EXPECT_EQ(result->code(), c.errorCode) << c.name;
            EXPECT_EQ(result->userInfo().at(OVErrorCanBeResolvedInSettingsKey), 1) << c.name;
        } else {
            EXPECT_EQ(result, nullptr) << c.name << ": an earlier error is cleared";
        }
        EXPECT_EQ(fresh->authorizationStatus(), c.afterwards) << c.name;
    }
}

TEST_F(OVAuthorization, MissingUsageDescriptionsThrow) {
    // Taken from the error itself, so the test ties the exception's reason to that error's text
    // and not to a fixed wording.
    const std::string reason = *ErrorHelpers::_internalRequestMissing()->localizedFailureReason();
    // No key, an empty string, a number in place of a string, and a plist that is not a
    // dictionary. All four must end in the same foundation::Exception; a JSON type error would
    // escape the catch below and fail the test.
    const JSON plists[] = {
        JSON::object(),
        {{"NSLocationWhenInUseUsageDescription", ""}},
        {{"NSLocationAlwaysAndWhenInUseUsageDescription", 5}},
        JSON::array(),
    };
    for (const auto& plist : plists) {
        foundation::ErrorPtr error = ErrorHelpers::_locationTimeout();
        try {
            OVHandleAuthorizationStatusInternal(manager, AuthorizationStatus::NotDetermined, &error, plist);
            FAIL() << plist.dump();
        } catch (const foundation::Exception& e) {
            EXPECT_EQ(e.name(), "NSInvalidArgumentException");
            EXPECT_EQ(e.reason(), reason);
            EXPECT_TRUE(e.userInfo().is_null()) << "no user info";
        }
        // 3004 is the code of the timeout error put in before the call, so the exception leaves
        // the caller's pointer untouched.
        EXPECT_EQ(error->code(), 3004) << "nothing is returned";
    }
    // Given the file it read, the reason says where to put a description.
    try {
        // A null out-pointer is accepted here. The contents come from the argument, and the path
        // serves to extend the reason.
        OVHandleAuthorizationStatusInternal(manager, AuthorizationStatus::NotDetermined, nullptr, JSON::object(),
                                            OVAuthorizationPlatform::Current, "/opt/host/Info.plist");
        FAIL() << "no usage description must raise";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.reason(), reason + " Put one of them, a non-empty string, in /opt/host/Info.plist.");
    }
    EXPECT_TRUE(environment->requests().empty());
}

TEST_F(OVAuthorization, WhenInUseBeforeVersion13LogsThatThereIsNoBackgroundAccess) {
    testsupport::LogCapture log;
    // Without a platform argument the handler takes the current one, so this call is the
    // counterpart of the one below: same status, no record.
    OVHandleAuthorizationStatusInternal(manager, AuthorizationStatus::AuthorizedWhenInUse, nullptr, kBothKeys);
    EXPECT_TRUE(log.messages().empty()) << "not on the current platform";

    OVHandleAuthorizationStatusInternal(manager, AuthorizationStatus::AuthorizedWhenInUse, nullptr, kBothKeys,
                                        Platform::BeforeVersion13);
    const auto messages = log.messages();
    // Exactly one record, and an ASSERT because the lines below index the first element.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->message(), "This app is not authorized to use Location Services in the background.");
    EXPECT_EQ(messages[0]->level(), OVLogLevelInfo);
    EXPECT_EQ(messages[0]->domain(), std::nullopt);
    EXPECT_EQ(messages[0]->userInfo(), nullptr);
}

// A delegate that handles every status it hears, as the ranging recorder does.
class Handler : public location::LocationManagerDelegate {
public:
    void locationManagerDidChangeAuthorizationStatus(location::LocationManager& manager,
                                                     AuthorizationStatus status) override {
        // The delegate receives a reference while the handler function takes a shared pointer,
        // hence sharedSelf. Every call rewrites the error, so it reflects the latest status only.
        OVHandleAuthorizationStatus(manager.sharedSelf<location::LocationManager>(), status, &error);
        heard.push_back(error ? error->code() : 0);
    }
    foundation::ErrorPtr error;
    // One entry per callback in the order heard, with 0 for a status that gives no error.
    std::vector<long> heard;
};

// A host's Info.plist that is a FIFO or a device is not read (it would block
// the main thread or fill the memory): the reason says why.
TEST_F(OVAuthorization, AnInfoPlistThatIsNoRegularFileIsNotReadAndTheReasonSaysSo) {
    const std::string reason = *ErrorHelpers::_internalRequestMissing()->localizedFailureReason();
    for (const bool fifo : {true, false}) {
        // Both rounds create the same file name, so each needs a directory of its own.
        testsupport::TemporaryDirectory host;
        const std::string plist = host.file("Info.plist");
        // The else belongs to the test of fifo, since the ASSERT macro closes its own if. The
        // second round uses a link, so the check has to look at the target: a link to a device is
        // no regular file either.
        if (fifo) ASSERT_EQ(::mkfifo(plist.c_str(), 0600), 0);
        else std::filesystem::create_symlink("/dev/zero", plist);
        // Declared after the directory, so the bundle path is reset before the directory object
        // goes away.
        testsupport::ScopedValue mainBundle(foundation::Bundle::setMainBundlePath, host.path(), "");
        try {
            OVHandleAuthorizationStatus(manager, AuthorizationStatus::NotDetermined);
            FAIL() << "no usage description must raise";
        } catch (const foundation::Exception& e) {
            EXPECT_EQ(e.reason(), reason + " Put one of them, a non-empty string, in " + plist +
                                      ". It could not be read: The file \u201c" + plist +
                                      "\u201d couldn\u2019t be read because it is not a regular file.");
        }
    }
    EXPECT_TRUE(environment->requests().empty());
}

TEST_F(OVAuthorization, TheHostsInfoPlistDrivesTheFlowThroughTheDevice) {
    testsupport::TemporaryDirectory host;
    ASSERT_TRUE(foundation::PropertyList::writeToFile(kWhenInUseKey, host.file("Info.plist")));
    testsupport::ScopedValue mainBundle(foundation::Bundle::setMainBundlePath, host.path(), "");

    // Set before the delegate, because the prompt is answered while the run loop is pumped below.
    environment->setAuthorizationPromptAnswer(Environment::PromptAnswer::Allow);
    auto handler = std::make_shared<Handler>();
    manager->setDelegate(handler);
    pump(); // not determined: asks, and the user allows
    pump();
    EXPECT_EQ(environment->authorizationStatus(), AuthorizationStatus::AuthorizedWhenInUse);

    // Each change is pumped by itself, so that the handler hears every status separately and in
    // order.
    environment->setAuthorizationStatus(AuthorizationStatus::Denied); // the user changes the settings
    pump();
    environment->setAuthorizationStatus(AuthorizationStatus::Restricted);
    pump();
    environment->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
    pump();
    // In order: not determined (asks, no error), when in use after the user allowed it, denied
    // 3001, restricted 3002, always. The last one also clears the stored error.
    EXPECT_EQ(handler->heard, (std::vector<long>{0, 0, 3001, 3002, 0}));
    EXPECT_EQ(handler->error, nullptr);
    // One request in all: only the undetermined status asks, and the later changes do not prompt
    // again.
    EXPECT_EQ(requestKinds(*environment),
              (std::vector<Environment::RequestKind>{Environment::RequestKind::RequestWhenInUseAuthorization}));
}

} // namespace
