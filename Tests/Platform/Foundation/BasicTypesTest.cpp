/*
 * These tests pin the exact results of the foundation types: object identity, exceptions, errors,
 * dates, byte buffers with their file handling, and JSON. Many are tables whose rows pair an input
 * with its expected text, code or path, with the failing row streamed into the message. The file
 * tests each work in a temporary directory of their own and compare its full listing, so a
 * leftover temporary shows up as a failure. A group of them ends a writer with SIGKILL and then
 * checks both the old content and what the clean-up removes. The JSON tests tie parser, serialiser
 * and round-trip check together by running the same values through each.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Tests/Support/KilledWriter.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace foundation;

namespace {

// Overrides nothing, so the description, equality and hash seen through it are the defaults of
// Object.
struct Plain : Object {};

// Equality by content: two separate instances with the same name are equal, which tells an
// overridden isEqual from the identity default.
struct Named : Object {
    explicit Named(std::string name) : name(std::move(name)) {}
    bool isEqual(const Object& other) const override {
        // The pointer form of dynamic_cast gives null for another class, so comparing with one
        // yields false instead of throwing.
        auto named = dynamic_cast<const Named*>(&other);
        return named && named->name == name;
    }
    std::string name;
};

// Sorted because directory_iterator promises no order. Names with a leading dot are listed too,
// which is how the tests notice hidden temporaries.
std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// ---- Object and Exception

TEST(ObjectTest, DefaultDescriptionNamesTheDynamicClassAndAddress) {
    auto object = std::make_shared<Plain>();
    const Object& base = *object;
    // Room for "0x" and the 16 digits of a 64-bit pointer, with the terminating NUL.
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(object.get()));
    EXPECT_EQ(base.description(), "<(anonymous namespace)::Plain: " + std::string(address) + ">");
}

TEST(ObjectTest, EqualityIsIdentityUnlessOverridden) {
    // Both objects live at the same time, so they cannot share an address; the differing hashes
    // below depend on that.
    auto a = std::make_shared<Plain>(), b = std::make_shared<Plain>();
    EXPECT_TRUE(a->isEqual(*a));
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_NE(a->hash(), b->hash());

    Named x("x"), sameX("x"), y("y");
    // Two nulls count as equal and a null never equals an object, on whichever side it stands.
    // With two objects the overridden isEqual decides, so x equals sameX.
    EXPECT_TRUE(objectsEqual(nullptr, nullptr));
    EXPECT_FALSE(objectsEqual(&x, nullptr));
    EXPECT_FALSE(objectsEqual(nullptr, &x));
    EXPECT_TRUE(objectsEqual(&x, &sameX));
    EXPECT_FALSE(objectsEqual(&x, &y));
}

TEST(ExceptionTest, CarriesNameReasonAndUserInfoThroughCopies) {
    try {
        // Caught as std::exception to show that handlers which don't know the class still get the
        // name and reason, joined by a colon, from what().
        throw Exception(InvalidArgumentException, "index 3 beyond bounds", JSON{{"index", 3}});
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "NSInvalidArgumentException: index 3 beyond bounds");
        // The cast yields a reference, but plain auto drops it, so this is a real copy. A wrong
        // dynamic type would throw std::bad_cast here.
        auto copy = dynamic_cast<const Exception&>(caught);
        EXPECT_EQ(copy.name(), "NSInvalidArgumentException");
        EXPECT_EQ(copy.userInfo(), (JSON{{"index", 3}}));
    }
    // Without user info an Exception holds a JSON null, unlike an Error, which turns a missing one
    // into an empty dictionary.
    Exception plain(InternalInconsistencyException, "broken");
    EXPECT_TRUE(plain.userInfo().is_null());
    // Assignment has to replace the what() text along with the fields; a text kept from the old
    // value would still read "broken".
    plain = Exception("Other", "why", JSON{{"k", 1}});
    EXPECT_STREQ(plain.what(), "Other: why");
    EXPECT_EQ(plain.userInfo()["k"], 1);
}

// ---- Error

TEST(ErrorTest, LocalizedDescriptionFallsBackToDomainAndCode) {
    auto bare = Error::make("OVErrorDomain", -7);
    // With no description in the user info, the text is built from domain and code, and it uses
    // the typographic apostrophe U+2019.
    EXPECT_EQ(bare->localizedDescription(), "The operation couldn\u2019t be completed. (OVErrorDomain error -7.)");
    EXPECT_TRUE(bare->userInfo().is_object());
    EXPECT_TRUE(bare->userInfo().empty());
    // An empty user info leaves the whole "UserInfo={...}" part out of the description.
    EXPECT_EQ(
        bare->description(),
        "Error Domain=OVErrorDomain Code=-7 \"The operation couldn\u2019t be completed. (OVErrorDomain error -7.)\"");

    // A description that is not a string does not count.
    auto odd = Error::make("D", 1, JSON{{LocalizedDescriptionKey, 5}});
    // The number 5 is stored under the key but skipped when a string is asked for, so the fallback
    // sentence appears and stringForKey gives nothing.
    EXPECT_EQ(odd->localizedDescription(), "The operation couldn\u2019t be completed. (D error 1.)");
    EXPECT_EQ(odd->stringForKey(LocalizedDescriptionKey), std::nullopt);
}

TEST(ErrorTest, ReadsUserInfoAndDescribesItWithTheUnderlyingError) {
    auto underlying = Error::make("NSPOSIXErrorDomain", 2);
    // The underlying error is passed apart from the user info, yet the description lists it among
    // the entries as NSUnderlyingError.
    auto error = Error::make(CocoaErrorDomain, 260,
                             JSON{{LocalizedDescriptionKey, "No file."},
                                  {LocalizedFailureReasonErrorKey, "It is gone."},
                                  {"NSFilePath", "/tmp/x"}},
                             underlying);
    EXPECT_EQ(error->localizedDescription(), "No file.");
    EXPECT_EQ(error->localizedFailureReason(), "It is gone.");
    EXPECT_EQ(error->localizedRecoverySuggestion(), std::nullopt);
    EXPECT_EQ(error->underlyingError(), underlying);
    // The entries come in key order, not in the order they were given: NSFilePath,
    // NSLocalizedDescription, NSLocalizedFailureReason, NSUnderlyingError. The nested error is
    // described by the same rules in its own braces, and having no user info it shows none.
    EXPECT_EQ(error->description(),
              "Error Domain=NSCocoaErrorDomain Code=260 \"No file.\" UserInfo={NSFilePath=/tmp/x, "
              "NSLocalizedDescription=No file., NSLocalizedFailureReason=It is gone., NSUnderlyingError={Error "
              "Domain=NSPOSIXErrorDomain Code=2 \"The operation couldn\u2019t be completed. (NSPOSIXErrorDomain error "
              "2.)\"}}");
}

TEST(ErrorTest, EqualityComparesDomainCodeAndUserInfo) {
    // The first comparison proves withDescription equal to make with the description key. Each of
    // the next three changes one part, so a comparison that ignored that part would fail.
    auto base = Error::withDescription("D", 1, "text");
    EXPECT_TRUE(base->isEqual(*Error::make("D", 1, JSON{{LocalizedDescriptionKey, "text"}})));
    EXPECT_FALSE(base->isEqual(*Error::withDescription("E", 1, "text")));
    EXPECT_FALSE(base->isEqual(*Error::withDescription("D", 2, "text")));
    EXPECT_FALSE(base->isEqual(*Error::withDescription("D", 1, "other")));
    // Null or non-dictionary user info both become an empty dictionary.
    EXPECT_TRUE(Error::make("D", 1, JSON())->isEqual(*Error::make("D", 1, JSON::array({1}))));
}

// ---- Date

struct DateCase {
    // Seconds since the start of 1970 in UTC; negative values lie before it.
    double seconds;
    const char* text;
};

TEST(DateTest, DescriptionIsUtcWithSecondsRoundedDown) {
    // Rounding goes down, not towards zero: -0.25 becomes second -1 and reads 23:59:59 of the day
    // before, while 86399.5 stays on its own day. The year 2000 row checks the leap day of a
    // century divisible by 400. The distant past falls two days before 0001-01-01, so it needs a
    // year 0 padded to four digits.
    const DateCase cases[] = {
        {0, "1970-01-01 00:00:00 +0000"},
        {1781285343.999, "2026-06-12 17:29:03 +0000"},
        {86399.5, "1970-01-01 23:59:59 +0000"},
        {951782400, "2000-02-29 00:00:00 +0000"},
        {-0.25, "1969-12-31 23:59:59 +0000"},
        {-1e9, "1938-04-24 22:13:20 +0000"},
        {Date::distantFuture().timeIntervalSince1970(), "4001-01-01 00:00:00 +0000"},
        {Date::distantPast().timeIntervalSince1970(), "0000-12-30 00:00:00 +0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Date(c.seconds).description(), c.text) << c.seconds;
}

TEST(DateTest, NowAndIntervalsFollowTheInstalledClock) {
    // The installed clock stands still between calls to advance, which is what lets the
    // comparisons with now() be exact.
    ManualClock::Scope clock(10.0, Date(1000.0));
    EXPECT_EQ(Date::now(), Date(1000.0));
    clock->advance(2.5);
    EXPECT_EQ(Date::now(), Date(1002.5));
    // The clock has moved from 1000 to 1002.5, so 1010 lies 7.5 seconds ahead; a future date gives
    // a positive interval.
    EXPECT_DOUBLE_EQ(Date(1010.0).timeIntervalSinceNow(), 7.5);
    EXPECT_LT(Date::distantPast(), Date::now());
    EXPECT_LT(Date::now(), Date::distantFuture());
}

// ---- Data

struct Base64Case {
    const char* bytes;
    const char* encoded;
};

TEST(DataTest, Base64MatchesTheStandardVectors) {
    // Lengths 0 to 6 pass through each remainder of three twice: one byte over gives "==", two
    // over give "=", and a full group gives no padding.
    const Base64Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Data::fromString(c.bytes).base64EncodedString(), c.encoded);
        EXPECT_EQ(Data::fromBase64(c.encoded), Data::fromString(c.bytes)) << c.encoded;
    }
    // Line breaks are skipped when decoding, even inside the text and at its end. Other white
    // space is refused, as the next test shows.
    EXPECT_EQ(Data::fromBase64("Zm9v\r\nYmFy\n"), Data::fromString("foobar"));

    std::vector<std::uint8_t> every(256);
    // Each byte value occurs once, from 255 down to 0, so NUL and the bytes above 0x7F are
    // covered. As 256 is 85 groups of three and one byte more, the padded ending is covered too.
    for (int i = 0; i < 256; ++i) every[i] = static_cast<std::uint8_t>(255 - i);
    Data all(every);
    EXPECT_EQ(Data::fromBase64(all.base64EncodedString()), all);
}

TEST(DataTest, Base64RejectsMalformedText) {
    // The last four rows would decode if their odd character were skipped or translated: a space,
    // a tab, and the "-" and "_" of the URL alphabet. The decoder must refuse them.
    const char* invalid[] = {
        "Zg",       // not a multiple of four
        "Zg=",      // short padding
        "Z===",     // too much padding
        "=Zg=",     // padding first
        "Zg=a",     // data after padding
        "Zg==Zm9v", // padding before the last group
        "Zm9v YmFy", "Zm9-", "Zm9_", "Zm9v\t",
    };
    for (const char* text : invalid) EXPECT_EQ(Data::fromBase64(text), std::nullopt) << text;
    // The explicit length makes the NUL the fourth character. As a plain C string this would end
    // after "Zm9" and only test the length again.
    EXPECT_EQ(Data::fromBase64(std::string_view("Zm9\0", 4)), std::nullopt);
}

TEST(DataTest, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("settings.plist");
    ErrorPtr error;
    // The first content is the longer one, so bytes left over from it would show up behind
    // "second".
    ASSERT_TRUE(Data::fromString("first version, longer").writeToFile(path, true, &error));
    ASSERT_TRUE(Data::fromString("second").writeToFile(path, true, &error));
    // Two successful writes leave the error pointer as it was.
    EXPECT_EQ(error, nullptr);

    EXPECT_EQ(Data::contentsOfFile(path)->toString(), "second");
    EXPECT_EQ(directoryEntries(directory.path()), std::vector<std::string>{"settings.plist"});
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode; 0600 lets the owner alone read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(DataTest, NonAtomicWriteTruncatesAndCreatesPrivateFiles) {
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("log");
    ASSERT_TRUE(Data::fromString("a long first text").writeToFile(path, false));
    // Five bytes go over seventeen. Without truncation the file would read "shortg first text".
    ASSERT_TRUE(Data::fromString("short").writeToFile(path, false));
    EXPECT_EQ(Data::contentsOfFile(path)->toString(), "short");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(DataTest, FileFailuresReportCocoaCodesAndThePath) {
    testsupport::TemporaryDirectory directory;
    ErrorPtr error;

    std::string missing = directory.file("missing.json");
    // A missing file has a code of its own, 260, and the message names the path, so a caller can
    // tell "not there" from "there but unreadable".
    EXPECT_EQ(Data::contentsOfFile(missing, &error), std::nullopt);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), CocoaErrorDomain);
    EXPECT_EQ(error->code(), 260);
    EXPECT_NE(error->localizedDescription().find(missing), std::string::npos);

    // Cleared so that the check after the next call proves that this call set an error.
    error = nullptr;
    // A directory exists but cannot be read as a file, so it gives 256 and not the 260 of a
    // missing one.
    EXPECT_EQ(Data::contentsOfFile(directory.path(), &error), std::nullopt);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), 256);

    // Neither way of writing creates missing folders. The message must hold the path the caller
    // gave, not that of a temporary.
    for (bool atomically : {true, false}) {
        error = nullptr;
        std::string unwritable = directory.file("no/such/dir/file");
        EXPECT_FALSE(Data::fromString("x").writeToFile(unwritable, atomically, &error));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code(), 512);
        EXPECT_NE(error->localizedDescription().find(unwritable), std::string::npos);
    }

    // A failed rename (the target is a non-empty directory) removes the temporary file.
    std::filesystem::create_directories(directory.file("taken/inside"));
    EXPECT_FALSE(Data::fromString("x").writeToFile(directory.file("taken"), true, &error));
    EXPECT_EQ(error->code(), 512);
    EXPECT_EQ(directoryEntries(directory.path()), std::vector<std::string>{"taken"});
}

// Only regular files are read, and no more than the reader's bound: a FIFO
// would block the opening thread until a writer comes, a device would be
// read for ever.
TEST(DataTest, OnlyRegularFilesAreReadAndWithinTheirBound) {
    testsupport::TemporaryDirectory directory;
    const std::string fifo = directory.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Eight bytes, so the limits 7 and 8 in the table stand on either side of the boundary; a file
    // exactly as long as its limit is still read.
    const std::string exact = directory.file("exact");
    ASSERT_TRUE(Data::fromString("12345678").writeToFile(exact, false));
    // The FIFO gets the largest possible limit, so size cannot be why it is refused. The device
    // gets 1 MiB, which keeps the read finite even if the check on the file's kind were lost.
    struct Case {
        const char* what;
        std::string path;
        std::size_t limit;
        long code; // 0: read
    } cases[] = {
        {"a FIFO no one writes to", fifo, SIZE_MAX, 256},
        {"an endless device", "/dev/zero", 1 << 20, 256},
        {"a file over the bound", exact, 7, Data::fileReadTooLargeError},
        {"a file of the bound", exact, 8, 0},
    };
    for (const Case& c : cases) {
        ErrorPtr error;
        const auto data = Data::contentsOfFile(c.path, &error, c.limit);
        // Code 0 marks the row that must succeed; it skips the error checks below, where a null
        // error would fail.
        if (c.code == 0) {
            ASSERT_TRUE(data) << c.what;
            EXPECT_EQ(data->toString(), "12345678");
            continue;
        }
        EXPECT_FALSE(data) << c.what;
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(error->code(), c.code) << c.what;
        EXPECT_NE(error->localizedDescription().find(c.path), std::string::npos) << c.what;
    }
}

TEST(DataTest, AWriterKilledBeforeTheRenameLeavesTheOldFileAndATemporaryTheCleanUpRemoves) {
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("settings.plist");
    ASSERT_TRUE(Data::fromString("old").writeToFile(path, true));
    Data replacement = Data::fromString(std::string(100, 'n'));
    // SIGKILL as the result proves that the writer died during the write. One that finished would
    // have renamed its temporary and left nothing to clean up.
    ASSERT_EQ(testsupport::killWhileWriting([&] { replacement.writeToFile(path, true); }), SIGKILL);

    auto left = testsupport::hiddenFilesIn(directory.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".settings.plist.orvane-write-")) << left[0];
    // A leading dot, the 14 characters of "settings.plist", the 14 of ".orvane-write-" and a
    // six-character ending: 1 + 14 + 14 + 6 = 35.
    EXPECT_EQ(left[0].size(), 35u);
    // This form takes the path of the target, not of the temporary, and must leave the target
    // itself in place.
    Data::removeStaleTemporaries(path);
    EXPECT_EQ(directoryEntries(directory.path()), std::vector<std::string>{"settings.plist"});
    EXPECT_EQ(Data::contentsOfFile(path)->toString(), "old");
}

// A name too long to take the temporary's additions whole is written
// atomically all the same, and what a killed writer of it left is cleaned up.
TEST(DataTest, ANameOfTheLongestLengthIsWrittenAtomicallyAndCleanedUpAfter) {
    testsupport::TemporaryDirectory directory;
    // 250 + 5 = 255 bytes, the usual limit for one name on Linux. With the dot, the marker and the
    // ending added whole, the temporary would need 276.
    const std::string path = directory.file(std::string(250, 'n') + ".json");
    ASSERT_TRUE(Data::fromString("old").writeToFile(path, true));
    ASSERT_EQ(testsupport::killWhileWriting([&] { Data::fromString(std::string(100, 'n')).writeToFile(path, true); }),
              SIGKILL);
    const auto left = testsupport::hiddenFilesIn(directory.path());
    ASSERT_EQ(left.size(), 1u);
    // The temporary's name is shortened to fill the limit exactly. These letters take one byte
    // each, so the cut can fall anywhere.
    EXPECT_EQ(left[0].size(), 255u);
    // The clean-up starts from the full name and has to find a temporary that carries just part of
    // it.
    Data::removeStaleTemporaries(path);
    EXPECT_TRUE(testsupport::hiddenFilesIn(directory.path()).empty());
    EXPECT_EQ(Data::contentsOfFile(path)->toString(), "old");
}

// A long name of characters several bytes long is cut short between two
// characters, wherever its bytes fall: the temporary's name is text too
// (a file system that holds names to UTF-8 refuses others), and the
// clean-up of another long name with the same beginning leaves it alone.
TEST(DataTest, ALongNameOfMultibyteCharactersIsCutBetweenCharacters) {
    // Checks lead bytes and the continuation bytes after them, which is enough to detect a cut
    // character. Overlong forms and surrogates would pass, so it is no full UTF-8 validator.
    const auto isUTF8 = [](const std::string& name) {
        for (std::size_t i = 0; i < name.size();) {
            const auto lead = static_cast<unsigned char>(name[i]);
            // The top bits of the lead byte give the length: 0xC3, the first byte of U+00E9,
            // shifted right by 5 is 6, so two bytes. A continuation byte in this place matches no
            // pattern and gives 0.
            const std::size_t length = lead < 0x80       ? 1
                                       : lead >> 5 == 6  ? 2
                                       : lead >> 4 == 14 ? 3
                                       : lead >> 3 == 30 ? 4
                                                         : 0;
            // Tested before the inner loop, which would otherwise read past the end of a name cut
            // inside its last character.
            if (length == 0 || i + length > name.size()) return false;
            for (std::size_t k = 1; k < length; ++k)
                if (static_cast<unsigned char>(name[i + k]) >> 6 != 2) return false;
            i += length;
        }
        return true;
    };
    // Names of 2-, 3- and 4-byte characters after 0 to 3 ASCII letters put
    // the cut at every place within a character.
    for (const std::string character : {"\u00e9", "\u5730", "\U0001F5FA"}) {
        // The leading letters shift the characters against the fixed place of the cut by one byte
        // at a time; four shifts cover each position within even a 4-byte character.
        for (std::size_t lead = 0; lead < 4; ++lead) {
            SCOPED_TRACE(testing::Message() << character.size() << "-byte characters after " << lead << " letters");
            testsupport::TemporaryDirectory directory;
            // Filled up to 250 bytes at most without splitting a character. Four-byte characters
            // with no letters stop at 248, since another would make 252; with two letters they
            // reach 250.
            std::string name(lead, 'a');
            while (name.size() + character.size() <= 250) name += character;
            const std::string path = directory.file(name);
            // Differs from the first name in its last character alone, which lies beyond the cut.
            // The readable beginning of the temporary therefore fits both names, and the clean-up
            // needs something more to tell them apart.
            const std::string other = directory.file(name.substr(0, name.size() - character.size()) + "b");
            ASSERT_TRUE(Data::fromString("old").writeToFile(path, true));
            ASSERT_EQ(
                testsupport::killWhileWriting([&] { Data::fromString(std::string(100, 'n')).writeToFile(path, true); }),
                SIGKILL);
            const auto left = testsupport::hiddenFilesIn(directory.path());
            ASSERT_EQ(left.size(), 1u);
            EXPECT_TRUE(isUTF8(left[0])) << "the temporary's name is cut within a character";
            // The other name's clean-up has to run first, while the temporary is still there to be
            // taken by mistake.
            Data::removeStaleTemporaries(other);
            EXPECT_EQ(testsupport::hiddenFilesIn(directory.path()), left) << "another name's clean-up took it";
            Data::removeStaleTemporaries(path);
            EXPECT_TRUE(testsupport::hiddenFilesIn(directory.path()).empty());
            EXPECT_EQ(Data::contentsOfFile(path)->toString(), "old");
        }
    }
}

TEST(DataTest, CleanUpRemovesOnlyTheUnlockedTemporariesOfItsTargets) {
    testsupport::TemporaryDirectory directory;
    // What counts as a temporary: a dot, the target's name, the marker and exactly six letters or
    // digits.
    const std::vector<std::string> stale = {".a.json.orvane-write-a1B2c3", ".a.json.orvane-write-ZZZZZZ",
                                            ".b.json.orvane-write-000000"};
    // The host's own files among them: the temporaries of earlier builds
    // (".a.json.a1B2c3") cannot be told from a host's ".a.json.backup".
    const std::vector<std::string> others = {
        "a.json",
        "a.json.orvane-write-a1B2c3",
        ".a.json.orvane-write-a1B2c",
        ".a.json.orvane-write-a1B2c3d",
        ".a.json.orvane-write-a1-2c3",
        ".a.json",
        ".a.jsonXorvane-write-a1B2c3",
        "..a.json.orvane-write-a1B2c3",
        ".c.json.orvane-write-a1B2c3",
        ".a.json.orvane-write-",
        ".orvane-write-a1B2c3",
        ".a.json.a1B2c3",
        ".a.json.backup",
        ".b.json.000000",
    };
    for (const auto& name : stale) ASSERT_TRUE(Data::fromString("partial").writeToFile(directory.file(name), false));
    // Each of these misses the pattern in some way: no leading dot, five or seven characters at
    // the end, a dash among them, another target, or no target name at all. They are written
    // non-atomically, so the setup makes no temporaries of its own.
    for (const auto& name : others) ASSERT_TRUE(Data::fromString("other").writeToFile(directory.file(name), false));
    // "dir123" and "lnk123" are valid endings, so these two names match fully and the entry's kind
    // is all that spares them.
    std::filesystem::create_directory(directory.file(".a.json.orvane-write-dir123"));
    // The link leads to a regular file that exists. A check that followed links would take it for
    // a temporary and remove it.
    std::filesystem::create_symlink("a.json", directory.file(".a.json.orvane-write-lnk123"));
    // A writer at work holds the lock of its temporary.
    const std::string live = ".b.json.orvane-write-live01";
    // A flock belongs to the open file description, so it also holds against another open of the
    // same file within this process. The lock lasts as long as this descriptor stays open.
    int liveFd = ::open(directory.file(live).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    // This form scans a directory once and asks the predicate about the target's name, so one call
    // serves two targets while the temporary of c.json stays.
    auto isTarget = [](std::string_view name) { return name == "a.json" || name == "b.json"; };
    Data::removeStaleTemporaries(directory.path(), isTarget);
    // The near misses, the directory, the link and the locked file must survive, and the three
    // stale files must not. Sorted again because directoryEntries returns its names in order.
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {".a.json.orvane-write-dir123", ".a.json.orvane-write-lnk123", live});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(directory.path()), expected);

    ::close(liveFd);
    // Closing the descriptor released the lock, so the same file now counts as stale.
    Data::removeStaleTemporaries(directory.file("b.json"));
    // Removing one element keeps the rest sorted, so the list can be compared again as it is.
    expected.erase(std::find(expected.begin(), expected.end(), live));
    EXPECT_EQ(directoryEntries(directory.path()), expected) << "once its writer is gone";
}

TEST(DataTest, ReadsBinaryContentExactly) {
    testsupport::TemporaryDirectory directory;
    std::vector<std::uint8_t> bytes(200000);
    // Since 7 is odd, the products run through all 256 byte values before repeating. NULs and line
    // breaks thus occur all through the data and would expose any handling of it as text.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    Data data(bytes);
    ASSERT_TRUE(data.writeToFile(directory.file("blob"), true));
    EXPECT_EQ(Data::contentsOfFile(directory.file("blob")), data);
}

// ---- JSON

TEST(JSONTest, ParsesTextAndData) {
    EXPECT_EQ(parseJSON(R"({"a":[1,2.5,"x"],"b":null})"), (JSON{{"a", {1, 2.5, "x"}}, {"b", nullptr}}));
    // White space around the value is allowed, and a bare scalar is a complete document.
    EXPECT_EQ(parseJSON(Data::fromString(" true ")), JSON(true));
}

TEST(JSONTest, MalformedTextGivesError3840) {
    // Besides broken syntax the rows hold blank input, text after a complete value, and a string
    // with a byte that is not UTF-8. All give the same domain and code.
    const char* invalid[] = {"", "   ", "{", "[1,]", "{\"a\":}", "nul", "{\"a\":1} x", "\"\xff\""};
    for (const char* text : invalid) {
        ErrorPtr error;
        EXPECT_EQ(parseJSON(text, &error), std::nullopt) << text;
        ASSERT_NE(error, nullptr) << text;
        EXPECT_EQ(error->domain(), CocoaErrorDomain);
        EXPECT_EQ(error->code(), 3840);
    }
    ErrorPtr error;
    parseJSON("[1,]", &error);
    // The "]" after the comma is the fourth character, and the description must keep that
    // position.
    EXPECT_NE(error->description().find("column 4"), std::string::npos) << error->description();
    // Must not crash or throw without an error out-parameter either.
    EXPECT_EQ(parseJSON("{"), std::nullopt);
}

TEST(JSONTest, RejectsExcessiveNestingButAcceptsBracketsInStrings) {
    ErrorPtr error;
    // However deep the brackets go, the caller gets an ordinary 3840 error back.
    EXPECT_EQ(parseJSON(std::string(100000, '['), &error), std::nullopt);
    EXPECT_EQ(error->code(), 3840);
    // These brackets are text within one string and add no nesting, so a depth check has to know
    // when it is inside quotes.
    std::string deepString = std::string(1000, '[');
    deepString.insert(deepString.begin(), '"');
    deepString.push_back('"');
    EXPECT_EQ(parseJSON(deepString), JSON(std::string(1000, '[')));
    std::string nested = std::string(100, '[') + std::string(100, ']');
    EXPECT_NE(parseJSON(nested), std::nullopt);
}

namespace {

// Arrays around `inner`, `levels` deep.
JSON nestedArrays(int levels, JSON inner = 1) {
    for (int i = 0; i < levels; ++i) {
        // An explicit array with push_back always adds one level. Braces around a single JSON
        // value can be taken for a copy of it, which would lose the level.
        JSON wrapped = JSON::array();
        wrapped.push_back(std::move(inner));
        inner = std::move(wrapped);
    }
    return inner;
}

} // namespace

TEST(JSONTest, RoundTripProblemIsFoundExactlyForValuesThatDoNotReadBackEqual) {
    struct Case {
        const char* name;
        JSON value;
        bool readsBack;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), infinity = std::numeric_limits<double>::infinity();
    // The rows sit close to the limits: the largest unsigned 64-bit number and U+10FFFF read back,
    // while one array level too many or the first code past U+10FFFF does not. NaN and the
    // infinities have no JSON spelling, and the string with a NUL gets its length explicitly so
    // that it isn't cut short.
    const Case cases[] = {
        {"scalars", {{"n", 1}, {"u", 18446744073709551615ull}, {"d", -0.125}, {"max", 1.7976931348623157e308}}, true},
        {"flags and null", JSON::array({true, false, nullptr}), true},
        {"multi-byte text", {{"caf\xc3\xa9 \xe2\x82\xac", "\xf0\x9d\x84\x9e \xf4\x8f\xbf\xbf"}}, true},
        {"text with a NUL", JSON(std::string("a\0b", 3)), true},
        {"deepest nesting", nestedArrays(maximumJSONDepth), true},
        {"one level deeper", nestedArrays(maximumJSONDepth + 1), false},
        {"NaN", nan, false},
        {"infinity in a list", JSON::array({1, infinity}), false},
        {"minus infinity in a dictionary", {{"a", {{"b", -infinity}}}}, false},
        {"a lone byte above 0x7f", "ok\xff", false},
        {"a stray continuation byte", JSON::array({"\x80"}), false},
        {"an overlong form", "\xc0\x80", false},
        {"an overlong three-byte form", "\xe0\x80\x80", false},
        {"a surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"a cut-off sequence", "\xe2\x82", false},
        {"a bad key deep inside", {{"a", JSON::array({JSON{{"ok", 1}, {"b\xfe", 2}}})}}, false},
        {"binary", JSON::binary({1, 2}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto problem = jsonRoundTripProblem(c.value);
        EXPECT_EQ(!problem, c.readsBack) << problem.value_or("");
        // Compares the prediction with a real trip through serialiser and parser, so the two
        // cannot drift apart unnoticed. Text that fails to parse gives an empty optional, which
        // equals no value.
        EXPECT_EQ(parseJSON(serializeJSON(c.value)) == c.value, c.readsBack);
    }
    // Levels around the value count too.
    EXPECT_EQ(jsonRoundTripProblem(nestedArrays(maximumJSONDepth - 1), 1), std::nullopt);
    // The second argument is the number of levels already around the value: the full depth plus
    // one is too deep, while one level less above just fits.
    EXPECT_NE(jsonRoundTripProblem(nestedArrays(maximumJSONDepth), 1), std::nullopt);
    // A scalar adds no level of its own, so it is still allowed at the maximum depth.
    EXPECT_EQ(jsonRoundTripProblem(7, maximumJSONDepth), std::nullopt);
}

TEST(JSONTest, SerializesCompactPrettyAndWithInvalidUTF8) {
    JSON value = {{"b", {1, 2}}, {"a", "x"}};
    EXPECT_EQ(serializeJSON(value), R"({"a":"x","b":[1,2]})");
    EXPECT_EQ(serializeJSONPretty(value), "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    2\n  ]\n}");
    // The invalid byte becomes U+FFFD, whose UTF-8 form is EF BF BD. Serialising such text does
    // not throw, but it changes the value, which is why the round-trip check reports it.
    EXPECT_EQ(serializeJSON(JSON("ok\xff")), "\"ok\xEF\xBF\xBD\"");
}

TEST(JSONTest, DescribesNestedValuesInPropertyListStyle) {
    // Mixes keys and strings that need quotes with ones that don't, and puts empty containers
    // inside a list, where the indentation is least obvious.
    JSON value = {
        {"name", "Main Hall"},
        {"level", 2},
        {"ratio", 0.1},
        {"open", true},
        {"note", nullptr},
        {"content-type", "text/plain; q=1"},
        {"tags", {"a.b", "", "say \"hi\"\n", JSON::object(), JSON::array()}},
        {"nested", {{"deep", {{"x", -1}}}}},
    };
    // Keys come out sorted. A dot needs no quotes, but a dash, a space or an empty string does. An
    // opening bracket repeats the indentation of its own level: "nested =" is followed by 4 spaces
    // and "deep =" by 8, and a container in the list has 8 for the line and 8 for the bracket, 16
    // in all.
    EXPECT_EQ(describeJSON(value), "{\n"
                                   "    \"content-type\" = \"text/plain; q=1\";\n"
                                   "    level = 2;\n"
                                   "    name = \"Main Hall\";\n"
                                   "    nested =     {\n"
                                   "        deep =         {\n"
                                   "            x = -1;\n"
                                   "        };\n"
                                   "    };\n"
                                   "    note = <null>;\n"
                                   "    open = 1;\n"
                                   "    ratio = 0.1;\n"
                                   "    tags =     (\n"
                                   "        a.b,\n"
                                   "        \"\",\n"
                                   "        \"say \\\"hi\\\"\\n\",\n"
                                   "                {\n"
                                   "        },\n"
                                   "                (\n"
                                   "        )\n"
                                   "    );\n"
                                   "}");
}

TEST(JSONTest, DescribesScalarsAndEmptyContainers) {
    EXPECT_EQ(describeJSON(JSON::object()), "{\n}");
    EXPECT_EQ(describeJSON(JSON::array()), "(\n)");
    // A string on its own is given bare, although the same space inside a container would put it
    // in quotes.
    EXPECT_EQ(describeJSON(JSON("two words")), "two words");
    EXPECT_EQ(describeJSON(JSON(nullptr)), "<null>");
    EXPECT_EQ(describeJSON(JSON(1.5)), "1.5");
    // A whole number loses its fraction even when it is stored as a double.
    EXPECT_EQ(describeJSON(JSON(3.0)), "3");
    // The largest unsigned 64-bit value; going through a signed integer or a double would change
    // its digits.
    EXPECT_EQ(describeJSON(JSON(18446744073709551615u)), "18446744073709551615");
    EXPECT_EQ(describeJSON(JSON(false)), "0");
}
