#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"

#include <nlohmann/json.hpp>

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>

namespace foundation {

namespace {

constexpr double saveDelaySeconds = 1.0;
constexpr const char* dataTag = "$data";

std::string parentDirectory(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<Data> taggedData(const JSON& value) {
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
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned long long magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (end == text.data()) return 0;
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
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return 0;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end == text.data()) return 0;
    if (error == std::errc::result_out_of_range) value = HUGE_VAL;
    return negative ? -value : value;
}

bool boolFromString(const std::string& text) {
    const char* c = text.c_str();
    if (strcasecmp(c, "yes") == 0 || strcasecmp(c, "true") == 0) return true;
    if (strcasecmp(c, "no") == 0 || strcasecmp(c, "false") == 0) return false;
    return doubleFromString(text) != 0;
}

long integerFromDouble(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(LONG_MAX)) return LONG_MAX;
    if (value <= static_cast<double>(LONG_MIN)) return LONG_MIN;
    return static_cast<long>(value);
}

} // namespace

struct UserDefaults::State : std::enable_shared_from_this<State> {
    std::string path;
    DispatchQueuePtr queue;

    // Guards: loaded, values, dirty, saveScheduled.
    std::mutex mutex;
    bool loaded = false;
    JSON values = JSON::object();
    bool dirty = false;
    bool saveScheduled = false;

    // Serialises whole writes of the file, so an older snapshot never lands
    // after a newer one.
    std::mutex writeMutex;

    void loadIfNeeded() {
        if (loaded) return;
        loaded = true;
        auto contents = Data::contentsOfFile(path);
        if (!contents) return;
        auto parsed = parseJSON(*contents);
        if (parsed && parsed->is_object()) values = std::move(*parsed);
    }

    std::optional<JSON> value(const std::string& key) {
        std::lock_guard lock(mutex);
        loadIfNeeded();
        auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return *found;
    }

    void set(const std::string& key, JSON value) {
        std::lock_guard lock(mutex);
        loadIfNeeded();
        values[key] = std::move(value);
        changed();
    }

    void remove(const std::string& key) {
        std::lock_guard lock(mutex);
        loadIfNeeded();
        if (values.erase(key) > 0) changed();
    }

    // One delayed save covers every change made until it runs.
    void changed() {
        dirty = true;
        if (saveScheduled) return;
        saveScheduled = true;
        queue->asyncAfter(saveDelaySeconds, [weakState = weak_from_this()] {
            auto state = weakState.lock();
            if (!state) return;
            {
                std::lock_guard lock(state->mutex);
                state->saveScheduled = false;
            }
            state->save();
        });
    }

    bool save() {
        std::lock_guard writing(writeMutex);
        std::string text;
        {
            std::lock_guard lock(mutex);
            if (!dirty) return true;
            text = serializeJSONPretty(values);
            dirty = false;
        }
        Container::createDirectories(parentDirectory(path));
        if (Data::fromString(text).writeToFile(path, true)) return true;
        std::lock_guard lock(mutex);
        dirty = true;
        return false;
    }
};

UserDefaults::UserDefaults(std::string suiteName, std::string filePath)
    : suiteName_(std::move(suiteName)), filePath_(std::move(filePath)), state_(std::make_shared<State>()) {
    state_->path = filePath_;
    state_->queue = DispatchQueue::create("UserDefaults." + suiteName_);
}

UserDefaults::~UserDefaults() { synchronize(); }

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
    // The host's own defaults. The platform names this suite after the main
    // bundle's identifier; here the container already belongs to the host.
    return suite("standard");
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw Exception(InvalidArgumentException, "invalid user defaults suite name \"" + name + "\"");
    std::string path = Container::libraryPath() + "/Preferences/" + name + ".json";

    // Keyed by path so that a test that moves the container gets fresh stores.
    // Guards: stores.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<UserDefaults>> stores;
    std::lock_guard lock(mutex);
    auto& store = stores[path];
    if (!store) store = std::make_shared<UserDefaults>(name, path);
    return store;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = state_->value(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number_float()) return value->get<double>() != 0;
    if (value->is_number()) return value->get<long long>() != 0;
    if (value->is_string()) return boolFromString(value->get_ref<const std::string&>());
    return false;
}

long UserDefaults::integerForKey(const std::string& key) const {
    auto value = state_->value(key);
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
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
    if (!value || !value->is_object() || taggedData(*value)) return std::nullopt;
    return value;
}

std::optional<JSON> UserDefaults::objectForKey(const std::string& key) const { return state_->value(key); }

void UserDefaults::setBool(bool value, const std::string& key) { state_->set(key, value); }

void UserDefaults::setInteger(long value, const std::string& key) { state_->set(key, value); }

void UserDefaults::setDouble(double value, const std::string& key) { state_->set(key, value); }

void UserDefaults::setString(const std::string& value, const std::string& key) { state_->set(key, value); }

void UserDefaults::setData(const Data& value, const std::string& key) {
    state_->set(key, JSON{{dataTag, value.base64EncodedString()}});
}

void UserDefaults::setObject(const JSON& value, const std::string& key) {
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    state_->set(key, value);
}

void UserDefaults::removeObjectForKey(const std::string& key) { state_->remove(key); }

bool UserDefaults::synchronize() { return state_->save(); }

} // namespace foundation
