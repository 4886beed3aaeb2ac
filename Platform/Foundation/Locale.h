#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The user's language preferences.
class Locale {
public:
    // Language tags in order of preference ("en-US", "fr"), never empty.
    // The list set by setPreferredLanguages, else the one the environment
    // gives (see languagesFromEnvironment). Safe to call from any thread.
    static std::vector<std::string> preferredLanguages();
    // Replaces the environment's list (hosts, tests); an empty list goes
    // back to reading the environment.
    static void setPreferredLanguages(std::vector<std::string> languages);

    // Whether the user measures in metric units: the value set by
    // setUsesMetricSystem, else what the first set of $LC_ALL,
    // $LC_MEASUREMENT and $LANG names (see usesMetricSystemForLocaleName).
    // Safe to call from any thread.
    static bool usesMetricSystem();
    // Replaces the environment's answer (hosts, tests); nullopt goes back to it.
    static void setUsesMetricSystem(std::optional<bool> uses);
    // US customary units for a locale of a region that uses them (United
    // States, Liberia, Myanmar: "en_US.UTF-8", "my-MM"); metric for every
    // other name, one without a region included ("C", "de").
    static bool usesMetricSystemForLocaleName(std::string_view name);

    // How the user's numbers are written: the symbols set by
    // setNumberSymbols, else those of the first set of $LC_ALL, $LC_NUMERIC
    // and $LANG (see numberSymbolsForLocaleName). Safe to call from any thread.
    struct NumberSymbols {
        std::string groupingSeparator;
        std::string decimalSeparator;
        bool operator==(const NumberSymbols&) const = default;
    };
    static NumberSymbols numberSymbols();
    // Replaces the environment's answer (hosts, tests); nullopt goes back to it.
    static void setNumberSymbols(std::optional<NumberSymbols> symbols);
    // The separators of the locale's language and region: "," and "." for
    // English and for names without a language ("C"); "." and "," for German,
    // Spanish, Italian, Dutch, Portuguese and others of that use; a no-break
    // space and "," for French, the Nordic and most Slavic languages; "’"
    // and "." for Swiss German and Italian.
    static NumberSymbols numberSymbolsForLocaleName(std::string_view name);

    // The locale name dates and times are written in: the first set of
    // $LC_ALL, $LC_TIME and $LANG ("" when none is).
    static std::string timeLocaleName();

    // The tags the POSIX locale variables name: the colon-separated list of
    // $LANGUAGE, else the first of $LC_ALL, $LC_MESSAGES, $LANG that is set
    // (empty means unset). Encodings and modifiers are dropped
    // ("de_AT.UTF-8@euro" is "de-AT"), "C" and "POSIX" mean "en", and
    // {"en"} stands in when nothing usable is set.
    static std::vector<std::string> languagesFromEnvironment(std::string_view language, std::string_view lcAll,
                                                             std::string_view lcMessages, std::string_view lang);
};

} // namespace foundation
