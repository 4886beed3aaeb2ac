/*
 * Keeps a suite's settings as one JSON dictionary, in memory and in a file. The public methods
 * forward to a shared State, which loads the file on first use, records changes under its mutex
 * and queues a delayed save; synchronize and the destructor save at once. Getters take a copy of
 * the value and convert it to the type asked for. A file that cannot be parsed is moved aside,
 * while one that cannot be read for now is left alone and changes wait in memory. save takes
 * writeMutex before mutex, and that order must be kept.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/UnreadableFile.h"

#include <nlohmann/json.hpp>

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>

namespace foundation {

namespace {

// Counted from the first unsaved change, not the latest, so a steady stream of changes does not
// put the save off.
constexpr double kSaveDelaySeconds = 1.0;
// JSON has no type for bytes, so they are stored as an object with this single key and a base64
// string.
constexpr const char* dataTag = "$data";

// "/x/a.json" gives "/x", "/a.json" gives "/", and a bare "a.json" gives ".".
std::string parentDirectory(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<Data> taggedData(const JSON& value) {
    // An object that has the tag beside other keys is an ordinary dictionary, not data.
    if (!value.is_object() || value.size() != 1) return std::nullopt;
    auto found = value.find(dataTag);
    if (found == value.end() || !found->is_string()) return std::nullopt;
    return Data::fromBase64(found->get_ref<const std::string&>());
}

std::string_view skipLeadingSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    return text;
}

// The leading integer of a text ("12", " -3", "12.7" -> 12), clamped; 0 when
// there is none.
long integerFromString(std::string_view text) {
    text = skipLeadingSpace(text);
    bool negative = false;
    // The sign is taken off here because from_chars accepts no plus sign, and no minus for an
    // unsigned type. A second sign then stops the parse, so "+-3" gives 0.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned long long magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (end == text.data()) return 0;
    // On overflow from_chars leaves magnitude unchanged, so the error has to be tested too. A
    // magnitude of LONG_MAX + 1 with a minus sign is exactly LONG_MIN, so clamping it loses
    // nothing.
    if (error == std::errc::result_out_of_range || magnitude > static_cast<unsigned long long>(LONG_MAX))
        return negative ? LONG_MIN : LONG_MAX;
    long value = static_cast<long>(magnitude);
    return negative ? -value : value;
}

// The leading decimal number of a text, read without the C locale; 0 when
// there is none.
double doubleFromString(std::string_view text) {
    text = skipLeadingSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // For a double from_chars takes a minus sign itself, so without this test "--3" would be
        // read as 3.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return 0;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end == text.data()) return 0;
    if (error == std::errc::result_out_of_range) value = HUGE_VAL;
    return negative ? -value : value;
}

// The words match in either case; other text counts by its leading number, so "0.5" is true, while
// "0" and "maybe" are false.
bool boolFromString(const std::string& text) {
    const char* c = text.c_str();
    if (strcasecmp(c, "yes") == 0 || strcasecmp(c, "true") == 0) return true;
    if (strcasecmp(c, "no") == 0 || strcasecmp(c, "false") == 0) return false;
    return doubleFromString(text) != 0;
}

// Like the platform, the store reports its troubles on the console.
void logError(const std::string& message) { std::cerr << "UserDefaults error: " << message << "\n"; }

// Writing the text as a JSON string escapes quotes and line breaks, which keeps a log message on
// one line.
std::string inQuotes(const std::string& text) { return serializeJSON(JSON(text)); }

// Converting a double outside the range of long is undefined behaviour, so NaN and the limits are
// dealt with before the cast. With a 64-bit long, LONG_MAX as a double rounds up to 2^63, hence >=
// and not >. The cast drops the fraction: -2.9 gives -2.
long integerFromDouble(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(LONG_MAX)) return LONG_MAX;
    if (value <= static_cast<double>(LONG_MIN)) return LONG_MIN;
    return static_cast<long>(value);
}

} // namespace

// Held by shared_ptr so that a delayed save can refer to it weakly and find out whether the store
// is gone.
struct UserDefaults::State : std::enable_shared_from_this<State> {
    // The name, path and queue are set in the UserDefaults constructor and not changed afterwards,
    // so they are read without the mutex.
    std::string suiteName;
    std::string path;
    DispatchQueuePtr queue;

    Mutex mutex;
    // Never cleared once set: from then on the file is not read again, and a save replaces it with
    // the whole dictionary in memory.
    bool loaded GUARDED_BY(mutex) = false;
    JSON values GUARDED_BY(mutex) = JSON::object();
    // Memory holds changes that no successful save has taken up yet.
    bool dirty GUARDED_BY(mutex) = false;
    bool saveScheduled GUARDED_BY(mutex) = false;
    // A file that failed to load could not be moved aside: saving would
    // replace it.
    bool unreadableFileInPlace GUARDED_BY(mutex) = false;
    // Changes made while the file could not be read, laid over its values
    // once it is (null removes the key).
    JSON changesBeforeLoad GUARDED_BY(mutex) = JSON::object();
    // Limits the log to one message per run of failed reads; a read that succeeds clears it.
    bool readFailureLogged GUARDED_BY(mutex) = false;

    // Serialises whole writes of the file, so an older snapshot never lands
    // after a newer one.
    Mutex writeMutex;

    void loadIfNeeded() REQUIRES(mutex) {
        if (loaded) return;
        auto stored = storedValues();
        // loaded stays false after a failed read, so the next use tries again.
        if (!stored) return;
        loaded = true;
        // With {"a":1,"b":2} in the file and {"a":null,"c":3} changed meanwhile, the result is
        // {"b":2,"c":3}. Replacing values below loses nothing, because changes made before the
        // load are recorded here as well.
        for (auto& [key, value] : changesBeforeLoad.items()) {
            if (value.is_null()) stored->erase(key);
            else (*stored)[key] = std::move(value);
        }
        changesBeforeLoad = JSON::object();
        values = std::move(*stored);
    }

    // The values in the file; none when there is no file or it was damaged
    // (and is set aside); nullopt while it cannot be read (no file
    // descriptor left, no permission now), which leaves it as it is.
    std::optional<JSON> storedValues() REQUIRES(mutex) {
        Data::removeStaleTemporaries(path);
        ErrorPtr error;
        auto contents = readFile(&error);
        if (!contents) {
            if (!readFailureLogged)
                logError("cannot read " + path + " now (" + reason(error) + "); suite " + inQuotes(suiteName) +
                         " keeps its changes in memory and reads the file again on next use");
            readFailureLogged = true;
            return std::nullopt;
        }
        readFailureLogged = false;
        // A missing file arrives here as empty contents, and a file of zero length is treated the
        // same way: the suite starts empty and nothing is moved aside.
        if (contents->empty()) return JSON::object();
        auto parsed = parseJSON(*contents, &error);
        // Valid JSON of another kind, such as [1], also counts as damage, because the suite needs
        // a dictionary.
        if (parsed && parsed->is_object()) return parsed;
        setAsideDamagedFile(parsed ? "it holds no dictionary" : reason(error));
        return JSON::object();
    }

    // The file's bytes; none when there is no file, or something other than
    // a file, which stays out of the way.
    std::optional<Data> readFile(ErrorPtr* error) const {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            // These two codes mean that there is no such file, which is a normal first start.
            // Other failures are reported as an error, so that the caller does not take an
            // existing file for an empty one and overwrite it.
            if (errno == ENOENT || errno == ENOTDIR) return Data();
            *error = Error::withDescription("NSPOSIXErrorDomain", errno, std::strerror(errno));
            return std::nullopt;
        }
        // stat follows symbolic links, so a link to a regular file is still read.
        if (!S_ISREG(info.st_mode)) return Data();
        return Data::contentsOfFile(path, error);
    }

    void setAsideDamagedFile(const std::string& problem) REQUIRES(mutex) {
        auto aside = moveUnreadableFileAside(path);
        // Kept at once, because building and writing the message can change errno.
        int code = errno;
        if (aside) {
            logError("could not load " + path + " (" + problem + "); moved it to " + *aside + ", and suite " +
                     inQuotes(suiteName) + " starts empty");
        } else {
            // The suite still counts as loaded and works in memory, but save refuses to write
            // until the file has been moved.
            unreadableFileInPlace = true;
            logError("could not load " + path + " (" + problem + ") nor move it aside (" + std::strerror(code) +
                     "); changes to suite " + inQuotes(suiteName) + " are not saved while it is there");
        }
    }

    static std::string reason(const ErrorPtr& error) {
        if (!error) return "it cannot be read";
        return error->stringForKey("NSDebugDescription").value_or(error->localizedDescription());
    }

    // Whether the file that failed to load is out of the way of a save now.
    bool unreadableFileMoved() REQUIRES(mutex) {
        // Tried again at each save that has changes, since whatever stopped the first attempt may
        // have passed.
        auto aside = moveUnreadableFileAside(path);
        if (!aside) return false;
        unreadableFileInPlace = false;
        logError("moved the file " + path + " that could not be loaded to " + *aside);
        return true;
    }

    // Values that would not read back as they are (the file would no
    // longer load at all, or would give them back altered) are not stored.
    bool canStore(const std::string& key, const JSON& value) const {
        std::optional<std::string> problem;
        if (jsonRoundTripProblem(JSON(key))) problem = "the key is not UTF-8";
        else problem = jsonRoundTripProblem(value, 1); // inside the file's dictionary
        if (!problem) return true;
        logError("not storing the value for key " + inQuotes(key) + " in suite " + inQuotes(suiteName) + ": " +
                 *problem + ", so it would not read back");
        return false;
    }

    // Returns a copy, so the caller can use it after the mutex is released. While the file cannot
    // be read, only keys changed in this process are found.
    std::optional<JSON> value(const std::string& key) {
        MutexLock lock(mutex);
        loadIfNeeded();
        auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return *found;
    }

    void set(const std::string& key, JSON value) {
        // Tested before the mutex is taken, as it needs only the arguments and the suite name. A
        // refused value leaves the old one in place.
        if (!canStore(key, value)) return;
        MutexLock lock(mutex);
        loadIfNeeded();
        // Must come before the next line, which moves value away.
        if (!loaded) changesBeforeLoad[key] = value;
        values[key] = std::move(value);
        changed();
    }

    void remove(const std::string& key) {
        MutexLock lock(mutex);
        loadIfNeeded();
        // The key may be in the file that could not be read, so its removal is noted for
        // loadIfNeeded to carry out.
        if (!loaded) changesBeforeLoad[key] = nullptr;
        // Removing a key that is not there causes no save, unless the file is still unread and may
        // contain it.
        if (values.erase(key) > 0 || !loaded) changed();
    }

    // One delayed save covers every change made until it runs.
    void changed() REQUIRES(mutex) {
        dirty = true;
        if (saveScheduled) return;
        saveScheduled = true;
        // The weak pointer keeps a waiting save from prolonging the state's life; the UserDefaults
        // destructor has called save itself by then.
        queue->asyncAfter(kSaveDelaySeconds, [weakState = weak_from_this()] {
            auto state = weakState.lock();
            if (!state) return;
            {
                MutexLock lock(state->mutex);
                // Cleared before the save, so that a change made while the file is being written
                // queues another one. Cleared afterwards, it could leave that change with no save
                // to come.
                state->saveScheduled = false;
            }
            state->save();
        });
    }

    // Takes a snapshot under mutex and writes it with only writeMutex held, so readers and setters
    // do not wait for the disk. True means that nothing is left to write or that the write
    // succeeded.
    bool save() {
        MutexLock writing(writeMutex);
        std::string text;
        {
            MutexLock lock(mutex);
            if (!dirty) return true;
            // Changes made before the file could be read have to be merged with it first; writing
            // them alone would wipe out its other keys.
            loadIfNeeded();
            if (!loaded) return false;
            if (unreadableFileInPlace && !unreadableFileMoved()) return false;
            text = serializeJSONPretty(values);
            // Cleared together with the snapshot and not after the write, since a change made
            // during the write sets it again and must not be lost.
            dirty = false;
        }
        Container::createDirectories(parentDirectory(path));
        if (Data::fromString(text).writeToFile(path, true)) return true;
        MutexLock lock(mutex);
        // The snapshot did not reach the file, so the next save has to try again.
        dirty = true;
        return false;
    }
};

UserDefaults::UserDefaults(std::string suiteName, std::string filePath)
    : suiteName_(std::move(suiteName)), filePath_(std::move(filePath)), state_(std::make_shared<State>()) {
    state_->suiteName = suiteName_;
    state_->path = filePath_;
    state_->queue = DispatchQueue::create("UserDefaults." + suiteName_);
}

// Writes changes whose delayed save has not run yet.
UserDefaults::~UserDefaults() { synchronize(); }

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
    // The host's own defaults. The platform names this suite after the main
    // bundle's identifier; here the container already belongs to the host.
    return suite("standard");
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& name) {
    // The name becomes a file name, so a slash or a dot name could lead out of the Preferences
    // directory.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw Exception(InvalidArgumentException, "invalid user defaults suite name \"" + name + "\"");
    std::string path = Container::libraryPath() + "/Preferences/" + name + ".json";

    // Keyed by path so that a test that moves the container gets fresh stores.
    static Mutex mutex;
    static std::map<std::string, std::shared_ptr<UserDefaults>> stores GUARDED_BY(mutex);
    MutexLock lock(mutex);
    // The lookup adds a null entry for a new path, which the next line fills. Later callers with
    // the same path share that one store, so two stores made here do not write to the same file.
    auto& store = stores[path];
    if (!store) store = std::make_shared<UserDefaults>(name, path);
    return store;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = state_->value(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    // is_number is also true for floats, so they are tested first; read as an integer, 0.5 would
    // become 0 and give false.
    if (value->is_number_float()) return value->get<double>() != 0;
    if (value->is_number()) return value->get<long long>() != 0;
    if (value->is_string()) return boolFromString(value->get_ref<const std::string&>());
    return false;
}

long UserDefaults::integerForKey(const std::string& key) const {
    auto value = state_->value(key);
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    // is_number_integer is also true for unsigned values, so these come first and are clamped to
    // LONG_MAX instead of turning negative.
    if (value->is_number_unsigned()) {
        auto u = value->get<unsigned long long>();
        return u > static_cast<unsigned long long>(LONG_MAX) ? LONG_MAX : static_cast<long>(u);
    }
    if (value->is_number_integer()) return value->get<long>();
    if (value->is_number_float()) return integerFromDouble(value->get<double>());
    if (value->is_string()) return integerFromString(value->get_ref<const std::string&>());
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto value = state_->value(key);
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return doubleFromString(value->get_ref<const std::string&>());
    return 0;
}

// Strings come back without JSON quotes, and numbers and booleans as text; arrays, dictionaries
// and data give nullopt.
std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto value = state_->value(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number() || value->is_boolean()) return describeJSON(*value);
    return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
    auto value = state_->value(key);
    return value ? taggedData(*value) : std::nullopt;
}

std::optional<JSON> UserDefaults::arrayForKey(const std::string& key) const {
    auto value = state_->value(key);
    if (!value || !value->is_array()) return std::nullopt;
    return value;
}

std::optional<JSON> UserDefaults::dictionaryForKey(const std::string& key) const {
    auto value = state_->value(key);
    // Stored data is a JSON object too, so it is excluded here and left to dataForKey.
    if (!value || !value->is_object() || taggedData(*value)) return std::nullopt;
    return value;
}

// Gives the JSON as stored, so data appears as its tagged object, which dataOfValue can decode.
std::optional<JSON> UserDefaults::objectForKey(const std::string& key) const { return state_->value(key); }

void UserDefaults::setBool(bool value, const std::string& key) { state_->set(key, value); }

void UserDefaults::setInteger(long value, const std::string& key) { state_->set(key, value); }

void UserDefaults::setDouble(double value, const std::string& key) { state_->set(key, value); }

void UserDefaults::setString(const std::string& value, const std::string& key) { state_->set(key, value); }

void UserDefaults::setData(const Data& value, const std::string& key) { state_->set(key, valueOfData(value)); }

void UserDefaults::setObject(const JSON& value, const std::string& key) {
    // Null marks a removal in changesBeforeLoad, so it is turned into one here and does not reach
    // set.
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    state_->set(key, value);
}

void UserDefaults::removeObjectForKey(const std::string& key) { state_->remove(key); }

// The double braces make an object with one pair, the shape that taggedData recognises.
JSON UserDefaults::valueOfData(const Data& data) { return JSON{{dataTag, data.base64EncodedString()}}; }

std::optional<Data> UserDefaults::dataOfValue(const JSON& value) { return taggedData(value); }

// Does not wait for the delayed save. If that runs later and finds no new changes, it returns
// without writing.
bool UserDefaults::synchronize() { return state_->save(); }

} // namespace foundation
