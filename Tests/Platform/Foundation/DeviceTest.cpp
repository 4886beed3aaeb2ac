/*
 * Checks UUID values, a device's vendor identifier and an application's state changes against the
 * real platform. The identifier tests work on a store file in a temporary directory: one Device
 * hands out an identifier, and a second Device given the same path, or storedIdentifier reading
 * the file itself, shows what reached the disk. The store path has to be set before the call that
 * is expected to use the file. The application tests drive transitions by hand while
 * ApplicationRecorder listens on the process-wide notification center, so observers must be
 * removed before the variables they write to go away.
 */
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UUID.h"

#include "Tests/Support/KilledWriter.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>

#include <csignal>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using namespace foundation;

namespace {

// Accepts only the printed form: 36 characters, hyphens at 8, 13, 18 and 23, upper-case
// hexadecimal elsewhere. It is stricter than UUID::fromString, which also takes lower case, so it
// suits checking output and not input.
bool isCanonical(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        // The position picks the rule, so a hyphen in a digit's place fails just as a digit in a
        // hyphen's place does.
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Reads the file afresh, past anything a Device holds in memory. An unreadable file and text that
// does not parse both give nullopt, so an empty result does not tell the two apart.
std::optional<UUID> storedIdentifier(const std::string& path) {
    const auto contents = Data::contentsOfFile(path);
    return contents ? UUID::fromString(contents->toString()) : std::nullopt;
}

} // namespace

TEST(UUIDTest, CreatesDistinctVersion4IdentifiersInCanonicalForm) {
    // The two containers test different operators: the unordered set relies on hash and equality,
    // the ordered one on less-than. An ordering that took two distinct values for equal would drop
    // an element and leave fewer than 5000.
    std::unordered_set<UUID> seen;
    std::set<UUID> ordered;
    for (int i = 0; i < 5000; ++i) {
        const UUID uuid = UUID::create();
        // The version is the upper half of byte 6, so 0x4A >> 4 gives 4. The variant is the top
        // two bits of byte 8, which must be 10: 0x80 to 0xBF pass the mask below.
        ASSERT_EQ(uuid.bytes()[6] >> 4, 4) << uuid.uuidString();
        ASSERT_EQ(uuid.bytes()[8] & 0xC0, 0x80) << uuid.uuidString();
        ASSERT_TRUE(isCanonical(uuid.uuidString())) << uuid.uuidString();
        seen.insert(uuid);
        ordered.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 5000u);
    EXPECT_EQ(ordered.size(), 5000u);
}

TEST(UUIDTest, ParsesEitherCaseAndRoundTrips) {
    const auto lower = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const auto mixed = UUID::fromString("E621e1F8-C36C-495a-93FC-0c247A3E6E5F");
    ASSERT_TRUE(lower && mixed);
    EXPECT_EQ(*lower, *mixed);
    // Values that compare equal must hash alike, or the unordered set above could hold the same
    // identifier twice.
    EXPECT_EQ(lower->hash(), mixed->hash());
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(lower->bytes()[0], 0xE6);
    EXPECT_EQ(lower->bytes()[15], 0x5F);

    const UUID created = UUID::create();
    // The parsed side is an optional; an empty one compares unequal to a UUID, so a failed parse
    // fails here too.
    EXPECT_EQ(UUID::fromString(created.uuidString()), created);

    // Ordered by bytes, first byte most significant.
    const auto small = UUID::fromString("00000000-0000-0000-0000-0000000000ff");
    // The large value has 01 in its first byte and the small one ff in its last. Comparing from
    // the last byte would reverse them, and listing the large one first keeps insertion order from
    // giving the expected result by chance.
    const auto large = UUID::fromString("01000000-0000-0000-0000-000000000000");
    std::map<UUID, int> byId{{*large, 2}, {*small, 1}};
    EXPECT_EQ(byId.begin()->first, *small);
}

TEST(UUIDTest, RefusesMalformedText) {
    // Several cases keep the length at 36, so a length check alone would pass them: the one
    // without its first hyphen has an extra digit at the end, and the one starting with '+' has
    // every hyphen in place. A sign or a leading space is also what the strtoul family would
    // accept.
    const char* const cases[] = {
        "",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",   // one digit short
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", // one digit over
        "E621E1F8C36C-495A-93FC-0C247A3E6E5F0",  // hyphen missing
        "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",  // hyphen misplaced
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",  // not hexadecimal
        "E621E1F8 C36C 495A 93FC 0C247A3E6E5F",
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
        "E621E1F8C36C495A93FC0C247A3E6E5F",
        " E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F\n",
        "+621E1F8-C36C-495A-93FC-0C247A3E6E5F",
    };
    for (const char* text : cases) EXPECT_FALSE(UUID::fromString(text)) << '"' << text << '"';
}

TEST(DeviceTest, DescribesTheSystem) {
    // uname supplies the expected values, so the test holds on whichever machine and kernel it
    // runs.
    struct utsname system {};
    ASSERT_EQ(::uname(&system), 0);
    const auto device = Device::current();
    // Comparing the two handles shows that current() gives out one shared instance.
    EXPECT_EQ(device, Device::current());
    EXPECT_EQ(device->systemName(), "Linux");
    EXPECT_EQ(device->model(), system.machine);
    EXPECT_EQ(device->systemVersion(), system.release);
    EXPECT_EQ(device->name(), system.nodename);
}

// With no store path the identifier lives in the Device object: repeated calls agree, while a
// fresh Device gets a different one, so the value cannot come from a process-wide cache.
TEST(DeviceTest, IdentifierForVendorWithoutStoreLastsForTheInstance) {
    Device device;
    const UUID first = device.identifierForVendor();
    EXPECT_EQ(device.identifierForVendor(), first);
    EXPECT_NE(Device().identifierForVendor(), first);
}

TEST(DeviceTest, IdentifierForVendorIsSharedThroughTheStore) {
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("vendor-identifier");

    Device first;
    // The identifier is handed out before there is a path. The store, which has no file yet, must
    // then take over this value and not a newly made one, or callers would see the identifier
    // change.
    const UUID handedOut = first.identifierForVendor();
    first.setIdentifierStorePath(path);
    EXPECT_EQ(first.identifierForVendor(), handedOut);
    EXPECT_EQ(storedIdentifier(path), handedOut);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An identifier in the store wins over one already handed out.
    Device second;
    // The result is dropped on purpose. The call gives this device an identifier of its own, so
    // the check below shows the stored one replacing it and not merely a first read.
    second.identifierForVendor();
    second.setIdentifierStorePath(path);
    EXPECT_EQ(second.identifierForVendor(), handedOut);
}

TEST(DeviceTest, CorruptStoreGetsANewIdentifier) {
    // The last case passes its length because it starts with a NUL. Built from the bare literal,
    // the string would end there and repeat the first case.
    const std::string cases[] = {
        "",
        "not an identifier",
        "E621E1F8-C36C-495A-93FC",
        std::string("\0\xFF\x10", 3),
    };
    for (const std::string& contents : cases) {
        // A new directory for each case keeps the identifier written for one case from being read
        // in the next.
        testsupport::TemporaryDirectory directory;
        const std::string path = directory.file("vendor-identifier");
        ASSERT_TRUE(Data::fromString(contents).writeToFile(path, false));

        Device device;
        device.setIdentifierStorePath(path);
        const UUID identifier = device.identifierForVendor();
        // The replacement must reach the file as well as the caller. Otherwise each Device would
        // find the corrupt text again and make up yet another identifier, which the second Device
        // below would reveal.
        EXPECT_EQ(storedIdentifier(path), identifier) << '"' << contents << '"';
        Device again;
        again.setIdentifierStorePath(path);
        EXPECT_EQ(again.identifierForVendor(), identifier);
    }
}

TEST(DeviceTest, FailedStoreWriteIsRetried) {
    testsupport::TemporaryDirectory directory;
    // The Library directory does not exist yet, so the first write has to fail. The caller still
    // gets an identifier, kept in memory.
    const std::string path = directory.file("Library/vendor-identifier");

    Device device;
    device.setIdentifierStorePath(path);
    const UUID identifier = device.identifierForVendor();
    EXPECT_FALSE(storedIdentifier(path));

    // Once the directory exists, the next call must store the identifier already given out. It
    // returns the same value, so the retry is visible only in the file.
    ASSERT_EQ(::mkdir(directory.file("Library").c_str(), 0700), 0);
    EXPECT_EQ(device.identifierForVendor(), identifier);
    EXPECT_EQ(storedIdentifier(path), identifier);
}

TEST(DeviceTest, WritersKilledBeforeTheRenameLeaveNoTemporaryAfterTheNextRead) {
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("vendor-identifier");
    // A typed empty list, since a bare {} cannot be passed to EXPECT_EQ.
    const std::vector<std::string> none;

    // The first write of a new installation is killed.
    ASSERT_EQ(testsupport::killWhileWriting([&] {
                  Device device;
                  device.setIdentifierStorePath(path);
                  device.identifierForVendor();
              }),
              SIGKILL);
    // One hidden file proves that the writer died with its temporary in place. Without this check
    // the empty listing below would prove nothing.
    ASSERT_EQ(testsupport::hiddenFilesIn(directory.path()).size(), 1u);
    Device device;
    device.setIdentifierStorePath(path);
    const UUID identifier = device.identifierForVendor();
    EXPECT_EQ(storedIdentifier(path), identifier);
    EXPECT_EQ(testsupport::hiddenFilesIn(directory.path()), none);

    // A later write over the stored identifier is killed: the identifier stays.
    const Data other = Data::fromString(UUID::create().uuidString());
    // The killed write carries a different but valid identifier. Had it reached the path, the
    // device below would return that one.
    ASSERT_EQ(testsupport::killWhileWriting([&] { other.writeToFile(path, true); }), SIGKILL);
    ASSERT_EQ(testsupport::hiddenFilesIn(directory.path()).size(), 1u);
    // A new Device has nothing in memory, so it must read the store, and that read is also what
    // clears the temporary away.
    Device again;
    again.setIdentifierStorePath(path);
    EXPECT_EQ(again.identifierForVendor(), identifier);
    EXPECT_EQ(testsupport::hiddenFilesIn(directory.path()), none);
}

namespace {

// Records the notifications an application posts on the default center, with
// the state it was in when each was posted.
class ApplicationRecorder {
public:
    // Observes with the application as sender, so notifications from other applications on the
    // shared center are not recorded. The callback keeps raw pointers to the recorder and the
    // application; both must outlive the registration.
    explicit ApplicationRecorder(const std::shared_ptr<Application>& application)
        : token_(NotificationCenter::defaultCenter()->addObserver(
              "", application.get(), nullptr, [this, app = application.get()](const Notification& n) {
                  names.push_back(n.name);
                  states.push_back(app->applicationState());
              })) {}
    // The default center outlives the recorder, so a callback left registered would write into
    // destroyed vectors.
    ~ApplicationRecorder() { NotificationCenter::defaultCenter()->removeObserver(token_); }

    // Filled in step with states: entry i of both belongs to the same notification.
    std::vector<std::string> names;
    std::vector<ApplicationState> states;

private:
    // Declared last because members are initialized in declaration order: its initializer
    // registers the callback, which needs both vectors to exist.
    ObserverToken token_;
};

} // namespace

TEST(ApplicationTest, TransitionsFollowTheLifeCycle) {
    using Step = void (Application::*)();
    // Transitions are held as member function pointers so that the table below can list them as
    // data.
    const Step resign = &Application::resignActive;
    const Step background = &Application::enterBackground;
    const Step foreground = &Application::enterForeground;
    const Step activate = &Application::becomeActive;
    const Step terminate = &Application::terminate;
    const Step memoryWarning = &Application::receiveMemoryWarning;
    const std::string willResign = ApplicationWillResignActiveNotification;
    const std::string didEnterBackground = ApplicationDidEnterBackgroundNotification;
    const std::string willEnterForeground = ApplicationWillEnterForegroundNotification;
    const std::string didBecomeActive = ApplicationDidBecomeActiveNotification;
    const std::string willTerminate = ApplicationWillTerminateNotification;
    const std::string didReceiveMemoryWarning = ApplicationDidReceiveMemoryWarningNotification;

    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> posted;
        ApplicationState finalState;
    };
    // Leaving the active state passes through inactive, so enterBackground from active posts two
    // notifications, while from inactive it adds just the second. Coming back takes two calls:
    // enterForeground stops at Inactive and becomeActive finishes. A step that does not apply in
    // the current state posts nothing and leaves the state alone, and after terminate even a
    // memory warning is ignored.
    const Case cases[] = {
        {"resign", {resign, resign}, {willResign}, ApplicationState::Inactive},
        {"background from inactive",
         {resign, background},
         {willResign, didEnterBackground},
         ApplicationState::Background},
        {"background from active",
         {background, background},
         {willResign, didEnterBackground},
         ApplicationState::Background},
        {"round trip",
         {background, foreground, activate},
         {willResign, didEnterBackground, willEnterForeground, didBecomeActive},
         ApplicationState::Active},
        {"foreground stops inactive",
         {background, foreground, foreground},
         {willResign, didEnterBackground, willEnterForeground},
         ApplicationState::Inactive},
        {"inapplicable while active", {foreground, activate}, {}, ApplicationState::Active},
        {"inapplicable in background",
         {background, resign, activate},
         {willResign, didEnterBackground},
         ApplicationState::Background},
        {"memory warning in any state",
         {memoryWarning, background, memoryWarning},
         {didReceiveMemoryWarning, willResign, didEnterBackground, didReceiveMemoryWarning},
         ApplicationState::Background},
        {"terminate while active", {terminate}, {willResign, willTerminate}, ApplicationState::Inactive},
        {"terminate in background",
         {background, terminate},
         {willResign, didEnterBackground, willTerminate},
         ApplicationState::Background},
        {"nothing after terminate",
         {terminate, terminate, activate, background, memoryWarning},
         {willResign, willTerminate},
         ApplicationState::Inactive},
    };
    for (const Case& c : cases) {
        // Each case needs its own application, which starts out active; termination in particular
        // cannot be undone.
        const auto application = std::make_shared<Application>();
        ApplicationRecorder recorder(application);
        for (Step step : c.steps) (application.get()->*step)();
        EXPECT_EQ(recorder.names, c.posted) << c.name;
        EXPECT_EQ(application->applicationState(), c.finalState) << c.name;
    }
}

TEST(ApplicationTest, WillIsPostedBeforeTheStateChangesAndDidAfter) {
    const auto application = std::make_shared<Application>();
    ApplicationRecorder recorder(application);
    std::shared_ptr<Object> sender;
    // A second observer, registered by name and for any sender, captures the object carried by the
    // notification.
    const auto token = NotificationCenter::defaultCenter()->addObserver(
        ApplicationDidBecomeActiveNotification, nullptr, nullptr, [&](const Notification& n) { sender = n.object; });

    application->enterBackground();
    application->enterForeground();
    application->becomeActive();
    // The callback refers to the local variable sender, so it is removed before the test ends.
    NotificationCenter::defaultCenter()->removeObserver(token);

    using enum ApplicationState;
    // Traced by notification: will-resign sees Active, did-enter-background sees Background,
    // will-enter-foreground still sees Background, and did-become-active sees Active.
    EXPECT_EQ(recorder.states, (std::vector<ApplicationState>{Active, Background, Background, Active}));
    EXPECT_EQ(sender, application);
}
