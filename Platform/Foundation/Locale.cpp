/*
 * Answers questions about language, units and number style from process-wide overrides first and
 * the POSIX locale variables second. The getters that have an override copy it under one shared
 * mutex and let go before they read the environment. Locale names are normalised by tagOf and then
 * split at dashes into language and region. A name that is no language becomes an empty tag, for
 * which each rule has a default.
 */
#include "Platform/Foundation/Locale.h"

#include "Platform/Foundation/Mutex.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <mutex>

namespace foundation {

namespace {

Mutex overrideMutex;
// Empty means no override is set.
std::vector<std::string> overrideLanguages GUARDED_BY(overrideMutex);
// nullopt leaves the answer to the environment, while false is itself an override.
std::optional<bool> overrideMetric GUARDED_BY(overrideMutex);
std::optional<Locale::NumberSymbols> overrideNumberSymbols GUARDED_BY(overrideMutex);

// The view points into the environment's own storage, so it must be used before the variable
// changes. Unset and empty variables look the same to callers.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The first locale name of `variables` that is set; "" when none is.
std::string_view firstSetLocaleName(std::initializer_list<const char*> variables) {
    for (const char* variable : variables)
        if (const std::string_view name = environment(variable); !name.empty()) return name;
    return "";
}

bool isAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "de_AT.UTF-8@euro" -> "de-AT"; an empty string for names that are no
// language ("", "/usr/share/locale/x", "en US").
std::string tagOf(std::string_view name) {
    // Cuts at whichever of the two comes first; with neither, the position is npos and the whole
    // name is kept.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return "en";
    std::string tag;
    for (char c : name) {
        if (c == '_' || c == '-') {
            // Refuses a leading or doubled separator, so that no part of a tag is empty: "_US" and
            // "en__US" both give "".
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

std::string Locale::timeLocaleName() { return std::string(firstSetLocaleName({"LC_ALL", "LC_TIME", "LANG"})); }

bool Locale::usesMetricSystem() {
    {
        MutexLock lock(overrideMutex);
        if (overrideMetric) return *overrideMetric;
    }
    // The first set variable decides alone. With LC_ALL "C" and LANG "en_US" the answer is metric,
    // because "C" becomes "en", which has no region.
    const std::string_view name = firstSetLocaleName({"LC_ALL", "LC_MEASUREMENT", "LANG"});
    return name.empty() || usesMetricSystemForLocaleName(name);
}

void Locale::setUsesMetricSystem(std::optional<bool> uses) {
    MutexLock lock(overrideMutex);
    overrideMetric = uses;
}

bool Locale::usesMetricSystemForLocaleName(std::string_view name) {
    const std::string tag = tagOf(name);
    // Taking the last part steps over a script in the middle: "zh_Hant_US" gives "US".
    const auto dash = tag.rfind('-');
    if (dash == std::string::npos) return true;
    const std::string_view region = std::string_view(tag).substr(dash + 1);
    return region != "US" && region != "LR" && region != "MM";
}

Locale::NumberSymbols Locale::numberSymbols() {
    {
        MutexLock lock(overrideMutex);
        if (overrideNumberSymbols) return *overrideNumberSymbols;
    }
    return numberSymbolsForLocaleName(firstSetLocaleName({"LC_ALL", "LC_NUMERIC", "LANG"}));
}

void Locale::setNumberSymbols(std::optional<NumberSymbols> symbols) {
    MutexLock lock(overrideMutex);
    overrideNumberSymbols = std::move(symbols);
}

Locale::NumberSymbols Locale::numberSymbolsForLocaleName(std::string_view name) {
    static const std::vector<std::string_view> pointGrouped = {"de", "es", "it", "nl", "pt", "da", "id", "tr",
                                                               "el", "ro", "hr", "sl", "sr", "vi", "ca", "is"};
    static const std::vector<std::string_view> spaceGrouped = {"fr", "ru", "pl", "cs", "sk", "sv", "fi", "nb", "nn",
                                                               "no", "uk", "hu", "bg", "lt", "lv", "et", "be", "kk"};
    const std::string tag = tagOf(name);
    // Both views point into `tag`, which must outlive them. Without a dash the language is the
    // whole tag and the region is empty.
    const std::string_view language = std::string_view(tag).substr(0, tag.find('-'));
    const std::string_view region =
        tag.find('-') == std::string::npos ? std::string_view() : std::string_view(tag).substr(tag.rfind('-') + 1);
    const auto among = [&](const std::vector<std::string_view>& languages) {
        return std::find(languages.begin(), languages.end(), language) != languages.end();
    };
    // The regional exceptions must be tested before the lists: "de_CH" and "es_MX" have languages
    // listed in pointGrouped and would otherwise get "." and ",".
    if ((language == "de" || language == "it") && (region == "CH" || region == "LI")) return {"\u2019", "."};
    if (language == "es" && (region == "MX" || region == "US")) return {",", "."};
    if (among(pointGrouped)) return {".", ","};
    if (among(spaceGrouped)) return {"\u00A0", ","};
    return {",", "."};
}

std::vector<std::string> Locale::languagesFromEnvironment(std::string_view language, std::string_view lcAll,
                                                          std::string_view lcMessages, std::string_view lang) {
    std::vector<std::string> tags;
    auto add = [&](std::string_view name) {
        std::string tag = tagOf(name);
        // A repeated tag keeps its first, most preferred place.
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
    };
    // "de_DE:de::de_DE" gives "de-DE" and "de": the empty entry yields no tag and the repeat is
    // dropped.
    while (!language.empty()) {
        auto colon = language.find(':');
        add(language.substr(0, colon));
        language = colon == std::string_view::npos ? std::string_view() : language.substr(colon + 1);
    }
    // The other variables count only when the list gave no usable tag. The loop stops at the first
    // non-empty one even if its name is refused, and the result is then "en".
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
