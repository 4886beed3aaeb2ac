/*
 * Tests writing object graphs to a JSON archive and reading them back under a list of allowed
 * classes. Objects write their fields by key through encodeWithCoder, and the function in their
 * CodingClass reads the same keys to rebuild them. Sample is the ordinary class, Intruder one that
 * must be refused, and ForgedSample writes under Sample's name to place an Intruder inside.
 * Further tests cover numbers, damaged input, the nesting limit and the temporary files that
 * killed writers leave beside an archive, where locks held by this or another process mark files
 * that must stay.
 */
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include "Platform/Foundation/Error.h"
#include "Tests/Support/KilledWriter.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>

using namespace foundation;

namespace {

// A codable with one field of every kind the archiver stores.
class Sample : public Object, public Coding {
public:
    std::string name;
    std::int64_t count = 0;
    double ratio = 0;
    bool flag = false;
    Data blob;
    JSON userInfo = JSON::object();
    std::shared_ptr<Sample> child;
    std::vector<std::shared_ptr<Sample>> items;

    // One descriptor serves the whole process. Callers pass its address to name Sample as an
    // allowed class, and its name must equal codingClassName, the text an archive stores to
    // identify the class.
    static const CodingClass& codingClass() {
        static const CodingClass descriptor{
            "Sample", [](KeyedUnarchiver& coder) -> ObjectPtr {
                auto sample = std::make_shared<Sample>();
                // Absent values fall back to the members' defaults, so a partial archive still
                // yields a Sample. The keys must match those in encodeWithCoder; a misspelled one
                // would silently read as absent.
                sample->name = coder.decodeString("name").value_or("");
                sample->count = coder.decodeInteger("count");
                sample->ratio = coder.decodeDouble("ratio");
                sample->flag = coder.decodeBool("flag");
                sample->blob = coder.decodeData("blob").value_or(Data());
                sample->userInfo = coder.decodePropertyList("userInfo").value_or(JSON::object());
                // Nested objects carry their own class limit: child and items accept Sample alone,
                // whatever the archive claims to hold there.
                sample->child = coder.decodeObjectOfClass<Sample>("child");
                sample->items = coder.decodeArrayOfObjectsOfClass<Sample>("items").value_or(decltype(items)());
                return sample;
            }};
        return descriptor;
    }
    std::string_view codingClassName() const override { return "Sample"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeString(name, "name");
        coder.encodeInteger(count, "count");
        coder.encodeDouble(ratio, "ratio");
        coder.encodeBool(flag, "flag");
        coder.encodeData(blob, "blob");
        coder.encodePropertyList(userInfo, "userInfo");
        coder.encodeObject(child, "child");
        coder.encodeArrayOfObjects(items, "items");
    }
};

// A class no test lists as allowed; counts every construction.
class Intruder : public Object, public Coding {
public:
    // Shared by the whole process, so a test resets it before counting.
    static inline int constructions = 0;

    static const CodingClass& codingClass() {
        // Counts here and not in a constructor, so objects the tests make directly do not count;
        // only those built while reading an archive do.
        static const CodingClass descriptor{"Intruder", [](KeyedUnarchiver&) -> ObjectPtr {
                                                ++constructions;
                                                return std::make_shared<Intruder>();
                                            }};
        return descriptor;
    }
    std::string_view codingClassName() const override { return "Intruder"; }
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeString("payload", "payload"); }
};

// Writes itself as a Sample, with any objects as its child and items: the
// shape of an archive crafted to smuggle another class into a Sample.
class ForgedSample : public Coding {
public:
    std::shared_ptr<Coding> child;
    // Not owned: the caller keeps the elements alive until the archive has been made.
    std::vector<const Coding*> items;

    std::string_view codingClassName() const override { return "Sample"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeObject(child.get(), "child");
        coder.encodeArrayOfObjects(items, "items");
    }
};

std::shared_ptr<Sample> makeSample(const std::string& name) {
    auto sample = std::make_shared<Sample>();
    sample->name = name;
    return sample;
}

// Depth counts the root: 3 gives samples named 0, 1 and 2, each the child of the one before. A
// depth of 1 or less gives the root alone.
std::shared_ptr<Sample> chainOfDepth(int depth) {
    auto root = makeSample("0");
    auto last = root;
    // The assignment runs from right to left: the new sample becomes the child of the current last
    // one, then becomes the last itself.
    for (int level = 1; level < depth; ++level) last = last->child = makeSample(std::to_string(level));
    return root;
}

// Another process, alive until this is destroyed, holding a record (fcntl)
// lock on the whole of `path`.
class RecordLockHolder {
public:
    // Forks because record locks belong to a process and do not conflict within it, so a lock
    // taken here would go unnoticed by code under test in this process. One pipe reports whether
    // the child got the lock, the other keeps the child alive. When the constructor returns, the
    // outcome is settled and locked() tells it.
    explicit RecordLockHolder(const std::string& path) {
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            // locked_ is still false here, so the caller learns of the failure through locked().
            return;
        }
        child_ = ::fork();
        // The child first closes the pipe ends it does not use. If it kept release[1], its own
        // copy would hold that pipe open, and the read below would not see the end of file.
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            // Zero start and length, counted from the beginning of the file, cover the whole file
            // however long it grows.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // F_SETLK fails at once when the lock is taken, so the child reports n instead of
            // hanging.
            char held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            // Holds the lock until the other end of `release` closes.
            if (::write(ready[1], &held, 1) != 1 || ::read(release[0], &held, 1) < 0) ::_exit(1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The parent keeps this one descriptor; closing it is what tells the child to exit.
        release_ = release[1];
        char held = 'n';
        // Blocks until the child has reported. The parent closed its own copy of the writing end,
        // so a child that died early gives end of file and counts as not locked.
        locked_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    // The pipe is closed before waiting, since the child exits only when it sees that. Waiting
    // also reaps the child, so its lock is gone when the destructor returns.
    ~RecordLockHolder() {
        if (release_ >= 0) ::close(release_);
        int status = 0;
        if (child_ > 0) ::waitpid(child_, &status, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    RecordLockHolder(const RecordLockHolder&) = delete;
    RecordLockHolder& operator=(const RecordLockHolder&) = delete;

    bool locked() const { return locked_; }

private:
    // -1 here and in release_ means there is nothing to clean up, which lets the destructor run
    // after an early return from the constructor.
    pid_t child_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

// The general text for damaged archives. The apostrophes are typographic ones and have to match
// byte for byte. A refused class gets a message that names the class and the key instead.
const std::string kReadCorruptText = "The data couldn’t be read because it isn’t in the correct format.";

} // namespace

TEST(KeyedArchiverTest, EveryFieldTypeRoundTripsThroughAFileReplacedAtomically) {
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("sample.archive");
    auto sample = makeSample("lobby \"north\" ✓");
    sample->count = -42;
    sample->ratio = 0.1;
    sample->flag = true;
    // Includes a zero byte and 0xff, which would be lost or rejected if the blob were handled as
    // text.
    sample->blob = Data(std::vector<std::uint8_t>{0, 1, 2, 0xff});
    sample->userInfo = {{"floor", 3}, {"tags", {"a", "b"}}, {"visible", false}, {"scale", 1.5}};
    sample->child = makeSample("child");
    // The null in the middle must keep its place, so that the third sample is still at index 2.
    sample->items = {makeSample("first"), nullptr, makeSample("third")};

    // Puts an archive at the path first, so the next call has to replace a file and not just
    // create one.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(*makeSample("old"), path));
    ErrorPtr error;
    // The streamed message is evaluated only when the assertion fails, so the null error of a
    // successful call is not dereferenced.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(*sample, path, &error)) << error->description();

    auto data = Data::contentsOfFile(path);
    ASSERT_TRUE(data);
    auto decoded = KeyedUnarchiver::unarchivedObjectOfClass<Sample>(*data, &error);
    ASSERT_TRUE(decoded) << error->description();
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(decoded->name, sample->name);
    EXPECT_EQ(decoded->count, -42);
    EXPECT_EQ(decoded->ratio, 0.1);
    EXPECT_TRUE(decoded->flag);
    EXPECT_EQ(decoded->blob, sample->blob);
    EXPECT_EQ(decoded->userInfo, sample->userInfo);
    ASSERT_TRUE(decoded->child);
    EXPECT_EQ(decoded->child->name, "child");
    ASSERT_EQ(decoded->items.size(), 3u);
    EXPECT_EQ(decoded->items[0]->name, "first");
    EXPECT_EQ(decoded->items[1], nullptr);
    EXPECT_EQ(decoded->items[2]->name, "third");

    // Only the archive is left in the directory: no temporary files.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(directory.path()), std::filesystem::directory_iterator()), 1);
}

// Writers of an archive killed before their rename leave their temporary
// files beside it; the next write of that path removes them. It leaves the
// temporary of a writer still at work (locked) and those of other files.
TEST(KeyedArchiverTest, TheNextWriteRemovesTheTemporariesOfKilledWriters) {
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("host.archive");
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(*makeSample("old"), path));
    // A temporary is named after its target: a dot, the archive's file name, a marker and a
    // suffix. This one has that form but belongs to another archive, so writing host.archive must
    // leave it.
    const std::string otherFile = ".other.archive.orvane-write-a1B2c3";
    ASSERT_TRUE(Data::fromString("partial").writeToFile(directory.file(otherFile), false));
    const std::string live = ".host.archive.orvane-write-live01";
    const int liveFd = ::open(directory.file(live).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(liveFd, 0);
    // Stands for a writer still at work. An flock belongs to the open file description, so a
    // clean-up that opens the file again is refused the lock even though it runs in this same
    // process.
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    for (int kill = 0; kill < 3; ++kill)
        ASSERT_EQ(testsupport::killWhileWriting(
                      [&] { KeyedArchiver::archiveRootObject(*makeSample(std::string(100, 'n')), path); }),
                  SIGKILL);
    // Two hidden files were placed above, so a third must be a leftover. The exact number is left
    // open because each later writer may have removed its predecessor's temporary before it was
    // killed.
    ASSERT_GT(testsupport::hiddenFilesIn(directory.path()).size(), 2u) << "the killed writers left no temporary";

    ASSERT_TRUE(KeyedArchiver::archiveRootObject(*makeSample("new"), path));
    // The expected names are in alphabetical order, as is the list of hosts in the next test.
    EXPECT_EQ(testsupport::hiddenFilesIn(directory.path()), (std::vector<std::string>{live, otherFile}));
    auto data = Data::contentsOfFile(path);
    ASSERT_TRUE(data);
    auto decoded = KeyedUnarchiver::unarchivedObjectOfClass<Sample>(*data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "new");
    ::close(liveFd);
}

// Beside an archive path the host chose, the clean-up of what killed
// writers left takes none of the host's files for theirs: neither a backup
// nor a file named as earlier builds named their temporaries (which cannot
// be told from a host's), nor a file of the kit's form that a live process
// holds a record lock on. The kit's own stale temporary goes.
TEST(KeyedArchiverTest, TheCleanUpBesideAnArchiveLeavesTheHostsFiles) {
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("model.archive");
    // The first two lack the marker in their names. The third has the full form of a temporary, so
    // only the lock on it can save it.
    const std::vector<std::string> hosts = {".model.archive.a1B2c3", ".model.archive.backup",
                                            ".model.archive.orvane-write-locked"};
    for (const auto& name : hosts) ASSERT_TRUE(Data::fromString("the host's").writeToFile(directory.file(name), false));
    // Declared after the directory and so destroyed before it: the child has exited by the time
    // the directory is removed.
    const RecordLockHolder holder(directory.file(hosts.back()));
    ASSERT_TRUE(holder.locked()) << "no other process holds a record lock on " << hosts.back();
    ASSERT_EQ(testsupport::killWhileWriting(
                  [&] { KeyedArchiver::archiveRootObject(*makeSample(std::string(100, 'n')), path); }),
              SIGKILL);
    // The three host files and one leftover make four. This shows there is something to clean up
    // before the next write.
    ASSERT_EQ(testsupport::hiddenFilesIn(directory.path()).size(), hosts.size() + 1)
        << "the killed writer left no temporary";

    ASSERT_TRUE(KeyedArchiver::archiveRootObject(*makeSample("new"), path));
    EXPECT_EQ(testsupport::hiddenFilesIn(directory.path()), hosts);
    for (const auto& name : hosts) {
        const auto kept = Data::contentsOfFile(directory.file(name));
        // The placeholder makes a deleted file differ from one that was emptied.
        EXPECT_EQ(kept ? kept->toString() : "(gone)", "the host's") << name;
    }
}

TEST(KeyedArchiverTest, ArrayRootRoundTrips) {
    std::vector<std::shared_ptr<Sample>> roots = {makeSample("a"), makeSample("b")};
    auto data = KeyedArchiver::archivedDataWithRootObject(roots);
    ASSERT_TRUE(data);

    auto decoded = KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<Sample>(*data);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[1]->name, "b");
    // An array root is not an object root.
    ErrorPtr error;
    // Asking for an object must fail outright and not return the first element, because the two
    // kinds of root are told apart.
    EXPECT_EQ(KeyedUnarchiver::unarchivedObjectOfClass<Sample>(*data, &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), CoderReadCorruptError);
}

TEST(KeyedArchiverTest, ArchiveTextIsTheDocumentedFormat) {
    KeyedArchiver archiver;
    archiver.encodeDouble(5.0, "d");
    archiver.encodeDouble(-INFINITY, "inf");
    archiver.encodeInteger(5, "i");
    archiver.encodeData(Data::fromString("hi"), "data");
    archiver.encodePropertyList({{"k", true}}, "plist");
    // The sample is destroyed at the end of this statement, so the archiver has to read it during
    // the call.
    archiver.encodeObject(makeSample("").get(), "root");
    // Keys come out sorted, not in the order they were encoded. 5.0 keeps its fraction, which is
    // what separates a double from the integer 5. Infinity has no JSON number, so it is wrapped as
    // text, and the bytes of hi become aGk= in Base64. The sample's null child leaves no key,
    // while its empty items still write an empty array.
    const std::string text =
        R"({"$archiver":"OrvaneKeyedArchive","$top":{"d":5.0,"data":{"$data":"aGk="},"i":5,)"
        R"("inf":{"$double":"-inf"},"plist":{"$plist":{"k":true}},"root":{"$class":"Sample","$keys":)"
        R"({"blob":{"$data":""},"count":0,"flag":false,"items":{"$array":[]},"name":"",)"
        R"("ratio":0.0,"userInfo":{"$plist":{}}}}},"$version":1})";
    auto data = archiver.encodedData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->toString(), text);

    // Reads the literal text and not the archiver's output, so the reader is held to the format by
    // itself; a matching mistake on both sides could not hide here.
    KeyedUnarchiver unarchiver(Data::fromString(text));
    EXPECT_EQ(unarchiver.decodeInteger("i"), 5);
    EXPECT_EQ(unarchiver.decodeDouble("inf"), -INFINITY);
    EXPECT_TRUE(unarchiver.decodeObjectOfClass<Sample>("root"));
    EXPECT_EQ(unarchiver.error(), nullptr);
}

TEST(KeyedArchiverTest, NumbersRoundTripBitForBit) {
    const std::vector<double> doubles = {0.1,
                                         5.0,
                                         1e300,
                                         -0.0,
                                         std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN()};
    // The last value is 2^53 + 1, which no double can hold. An integer that passed through a
    // double would come back as 9007199254740992.
    const std::vector<std::int64_t> integers = {std::numeric_limits<std::int64_t>::min(),
                                                std::numeric_limits<std::int64_t>::max(), -1, 9007199254740993};
    KeyedArchiver archiver;
    for (std::size_t i = 0; i < doubles.size(); ++i) archiver.encodeDouble(doubles[i], "d" + std::to_string(i));
    for (std::size_t i = 0; i < integers.size(); ++i) archiver.encodeInteger(integers[i], "i" + std::to_string(i));
    KeyedUnarchiver unarchiver(*archiver.encodedData());

    for (std::size_t i = 0; i < doubles.size(); ++i) {
        const std::string key = "d" + std::to_string(i);
        // Compares bits because == would accept 0.0 for -0.0 and reject NaN even when it came back
        // unchanged.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(unarchiver.decodeDouble(key)), std::bit_cast<std::uint64_t>(doubles[i]))
            << doubles[i];
        // An integral double stays a double: it is not readable as an integer.
        EXPECT_EQ(unarchiver.decodeInteger(key), 0) << doubles[i];
    }
    for (std::size_t i = 0; i < integers.size(); ++i)
        EXPECT_EQ(unarchiver.decodeInteger("i" + std::to_string(i)), integers[i]);
    EXPECT_EQ(unarchiver.error(), nullptr);
}

TEST(KeyedArchiverTest, MissingOrWrongTypedValuesReadAsAbsentWithoutError) {
    KeyedArchiver archiver;
    // Scalars are chosen to differ from 0 and false, the results for an absent value; otherwise a
    // successful read could not be told from a missing one.
    archiver.encodeString("text", "string");
    archiver.encodeInteger(7, "integer");
    archiver.encodeDouble(2.5, "double");
    archiver.encodeBool(true, "bool");
    archiver.encodeData(Data::fromString("x"), "data");
    archiver.encodePropertyList(JSON::array({1, 2}), "plist");
    archiver.encodeObject(makeSample("s"), "object");
    archiver.encodeArrayOfObjects(std::vector{makeSample("e")}, "array");
    KeyedUnarchiver unarchiver(*archiver.encodedData());

    for (std::string key : {"string", "integer", "double", "bool", "data", "plist", "object", "array", "missing"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(unarchiver.containsValueForKey(key), key != "missing");
        EXPECT_EQ(unarchiver.decodeString(key).has_value(), key == "string");
        EXPECT_EQ(unarchiver.decodeInteger(key) != 0, key == "integer");
        // The one conversion allowed: the integer 7 also reads as a double. The reverse does not
        // hold, so 2.5 reads as the integer 0.
        EXPECT_EQ(unarchiver.decodeDouble(key) != 0, key == "double" || key == "integer");
        EXPECT_EQ(unarchiver.decodeBool(key), key == "bool");
        EXPECT_EQ(unarchiver.decodeData(key).has_value(), key == "data");
        EXPECT_EQ(unarchiver.decodePropertyList(key).has_value(), key == "plist");
        EXPECT_EQ(unarchiver.decodeObjectOfClass<Sample>(key) != nullptr, key == "object");
        EXPECT_EQ(unarchiver.decodeArrayOfObjectsOfClass<Sample>(key).has_value(), key == "array");
    }
    // One error recorded by any of the mismatched reads above would still be set here.
    EXPECT_EQ(unarchiver.error(), nullptr);
}

TEST(KeyedArchiverTest, UnlistedClassIsRefusedWithoutBeingConstructed) {
    auto intruder = std::make_shared<Intruder>();
    auto sample = makeSample("listed");
    auto withChild = std::make_shared<ForgedSample>();
    withChild->child = intruder;
    auto withItem = std::make_shared<ForgedSample>();
    // The allowed sample comes first, so the refusal happens after a valid element was read and
    // must still fail the whole archive.
    withItem->items = {sample.get(), intruder.get()};
    auto withGrandchild = std::make_shared<ForgedSample>();
    // Read back, this looks like a Sample whose child is a Sample whose child is an Intruder, so
    // the limit has to hold at the second level as well.
    withGrandchild->child = withChild;
    struct Case {
        std::string name;
        // A reference, so the objects above must outlive the table.
        const Coding& root;
        std::string key;
    };
    const Case cases[] = {
        {"root", *intruder, "root"},
        {"child", *withChild, "child"},
        {"array element", *withItem, "items"},
        {"grandchild", *withGrandchild, "child"},
    };
    for (const auto& [name, root, key] : cases) {
        SCOPED_TRACE(name);
        // Reset for each case, so that a construction is charged to the case that caused it.
        Intruder::constructions = 0;
        auto data = KeyedArchiver::archivedDataWithRootObject(root);
        ASSERT_TRUE(data);

        ErrorPtr error;
        EXPECT_EQ(KeyedUnarchiver::unarchivedObjectOfClass<Sample>(*data, &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), CocoaErrorDomain);
        EXPECT_EQ(error->code(), CoderReadCorruptError);
        EXPECT_NE(error->localizedDescription().find("'Intruder'"), std::string::npos) << error->localizedDescription();
        // The key is the innermost one. For the grandchild that is child as well, and for the
        // array it is the key of the array and not an index.
        EXPECT_NE(error->localizedDescription().find("'" + key + "'"), std::string::npos)
            << error->localizedDescription();
        EXPECT_EQ(Intruder::constructions, 0);
    }

    ErrorPtr error;
    // The same check for an archive whose root is an array, which is read through a different
    // function.
    auto arrayRoot =
        KeyedArchiver::archivedDataWithRootObject(std::vector<const Coding*>{sample.get(), intruder.get()});
    EXPECT_FALSE(KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<Sample>(*arrayRoot, &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(Intruder::constructions, 0);

    // Listed, the same class is built.
    auto decoded = KeyedUnarchiver::unarchivedObjectOfClasses({&Sample::codingClass(), &Intruder::codingClass()},
                                                              *KeyedArchiver::archivedDataWithRootObject(*intruder));
    EXPECT_TRUE(decoded);
    // Confirms that the counter does move when the class is allowed, which gives the zeros above
    // their meaning.
    EXPECT_EQ(Intruder::constructions, 1);
}

TEST(KeyedArchiverTest, MalformedDataFailsWithReadCorruptError) {
    const std::string valid = KeyedArchiver::archivedDataWithRootObject(*chainOfDepth(3))->toString();
    // A correct header that breaks off after the key for the top-level values. The cases complete
    // it, so the fault lies in what they append and not in the header.
    const std::string top = R"({"$archiver":"OrvaneKeyedArchive","$version":1,"$top":)";
    // Among the cases, 18446744073709551615 is 2^64 - 1, valid JSON but too large for a signed
    // 64-bit integer. A null, an unknown marker, bad Base64 or a bare number in an object array
    // fails even under the key x, which Sample does not read, so the whole archive is checked and
    // not just the values asked for.
    std::vector<std::string> inputs = {
        "",
        "archive",
        "{}",
        "[" + valid + "]",
        R"({"$archiver":"OrvaneKeyedArchive","$version":2,"$top":{"root":{"$class":"Sample","$keys":{}}}})",
        top + R"({"other":1}})",
        top + R"({"root":"Sample"}})",
        top + R"({"root":{"$class":"Sample","$keys":{"x":null}}}})",
        top + R"({"root":{"$class":"Sample","$keys":{"x":{"$unknown":1}}}}})",
        top + R"({"root":{"$class":"Sample","$keys":{"x":{"$data":"###"}}}}})",
        top + R"({"root":{"$class":"Sample","$keys":{"x":{"$array":[1]}}}}})",
        top + R"({"root":{"$class":"Sample","$keys":{"x":18446744073709551615}}}})",
        top + "{\"root\":{\"$class\":\"Sample\",\"$keys\":{\"x\":\"\xff\"}}}}", // not UTF-8
    };
    // Well-formed apart from being nested 602 levels deep.
    std::string deep = top + R"({"root":)";
    // Each round opens two objects, one for the class and one for its keys, so 300 rounds give 600
    // levels. The outer object and the top-level one make 602, which the 600 and 2 closing braces
    // below match.
    for (int level = 0; level < 300; ++level) deep += R"({"$class":"Sample","$keys":{"child":)";
    inputs.push_back(deep + "0" + std::string(600, '}') + "}}");
    // Every truncation of a valid archive.
    for (std::size_t length = 0; length < valid.size(); ++length) inputs.push_back(valid.substr(0, length));

    for (const auto& input : inputs) {
        // Shortened because the deeply nested input runs to thousands of characters.
        SCOPED_TRACE(input.substr(0, 200));
        ErrorPtr error;
        EXPECT_EQ(KeyedUnarchiver::unarchivedObjectOfClass<Sample>(Data::fromString(input), &error), nullptr);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), CocoaErrorDomain);
        EXPECT_EQ(error->code(), CoderReadCorruptError);
        // Whatever the damage, the message is the same general one.
        EXPECT_EQ(error->localizedDescription(), kReadCorruptText);
    }
}

TEST(KeyedArchiverTest, WriterAndReaderAgreeOnTheNestingLimit) {
    // Around the limit, whatever the archiver writes the unarchiver reads.
    int written = 0;
    for (int depth = 240; depth <= 270; ++depth) {
        ErrorPtr error;
        auto data = KeyedArchiver::archivedDataWithRootObject(*chainOfDepth(depth), &error);
        // Beyond the limit the writer itself must refuse, with an error of its own, so that no
        // archive is made that the reader would later reject.
        if (!data) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), CoderInvalidValueError);
            continue;
        }
        ++written;
        auto decoded = KeyedUnarchiver::unarchivedObjectOfClass<Sample>(*data, &error);
        ASSERT_TRUE(decoded) << depth << ": " << error->description();
    }
    // The loop tries 31 depths. Between 1 and 30 successes means that the limit falls inside the
    // range and both outcomes were seen.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 31);
}

TEST(KeyedArchiverTest, ValuesThatCannotBeArchivedFailTheArchive) {
    // The functions return nothing, so a bad value is not reported where it is encoded; the
    // failure shows when the data is requested. NaN fails only inside a property list:
    // encodeDouble has a wrapped form for it.
    const std::vector<std::pair<std::string, std::function<void(KeyedArchiver&)>>> cases = {
        {"text that is not UTF-8", [](KeyedArchiver& coder) { coder.encodeString("\xff\xfe", "name"); }},
        {"null in a property list",
         [](KeyedArchiver& coder) {
             coder.encodePropertyList({{"k", nullptr}}, "info");
         }},
        {"NaN in a property list", [](KeyedArchiver& coder) { coder.encodePropertyList({std::nan("")}, "info"); }},
    };
    for (const auto& [name, encode] : cases) {
        SCOPED_TRACE(name);
        KeyedArchiver archiver;
        // A valid value goes in first to show that one bad value fails the whole archive and does
        // not leave a partial one.
        archiver.encodeString("fine", "before");
        encode(archiver);
        ErrorPtr error;
        EXPECT_FALSE(archiver.encodedData(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), CocoaErrorDomain);
        EXPECT_EQ(error->code(), CoderInvalidValueError);
    }
}
