#include "Platform/Foundation/Locale.h"

#include "Platform/Foundation/Mutex.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace foundation {

namespace {

Mutex overrideMutex;
std::vector<std::string> overrideLanguages GUARDED_BY(overrideMutex);
std::optional<bool> overrideMetric GUARDED_BY(overrideMutex);

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "de_AT.UTF-8@euro" -> "de-AT"; an empty string for names that are no
// language ("", "/usr/share/locale/x", "en US").
std::string tagOf(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return "en";
    std::string tag;
    for (char c : name) {
        if (c == '_' || c == '-') {
            if (tag.empty() || tag.back() == '-') return "";
            tag += '-';
        } else if (isAlphanumeric(c)) {
            tag += c;
        } else {
            return "";
        }
    }
    if (!tag.empty() && tag.back() == '-') return "";
    return tag;
}

} // namespace

std::vector<std::string> Locale::preferredLanguages() {
    {
        MutexLock lock(overrideMutex);
        if (!overrideLanguages.empty()) return overrideLanguages;
    }
    return languagesFromEnvironment(environment("LANGUAGE"), environment("LC_ALL"), environment("LC_MESSAGES"),
                                    environment("LANG"));
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) {
    MutexLock lock(overrideMutex);
    overrideLanguages = std::move(languages);
}

bool Locale::usesMetricSystem() {
    {
        MutexLock lock(overrideMutex);
        if (overrideMetric) return *overrideMetric;
    }
    for (const char* variable : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
        const std::string_view name = environment(variable);
        if (!name.empty()) return usesMetricSystemForLocaleName(name);
    }
    return true;
}

void Locale::setUsesMetricSystem(std::optional<bool> uses) {
    MutexLock lock(overrideMutex);
    overrideMetric = uses;
}

bool Locale::usesMetricSystemForLocaleName(std::string_view name) {
    const std::string tag = tagOf(name);
    const auto dash = tag.rfind('-');
    if (dash == std::string::npos) return true;
    const std::string_view region = std::string_view(tag).substr(dash + 1);
    return region != "US" && region != "LR" && region != "MM";
}

std::vector<std::string> Locale::languagesFromEnvironment(std::string_view language, std::string_view lcAll,
                                                          std::string_view lcMessages, std::string_view lang) {
    std::vector<std::string> tags;
    auto add = [&](std::string_view name) {
        std::string tag = tagOf(name);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
    };
    while (!language.empty()) {
        auto colon = language.find(':');
        add(language.substr(0, colon));
        language = colon == std::string_view::npos ? std::string_view() : language.substr(colon + 1);
    }
    if (tags.empty()) {
        for (std::string_view name : {lcAll, lcMessages, lang}) {
            if (!name.empty()) {
                add(name);
                break;
            }
        }
    }
    if (tags.empty()) tags.push_back("en");
    return tags;
}

} // namespace foundation
