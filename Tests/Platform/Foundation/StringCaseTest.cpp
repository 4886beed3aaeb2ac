/*
 * Checks upper-casing by the user's language, lower-casing that ignores it, and a comparison that
 * looks at letters first and accents second. Tables of UTF-8 strings drive the tests, including
 * strings with a byte that is not valid UTF-8.
 */
#include "Platform/Foundation/StringCase.h"
#include "Platform/Foundation/Locale.h"
#include "Tests/Support/ScopedValue.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <vector>

namespace {

TEST(StringCaseTest, UppercasesEveryLetterForTheUsersLanguage) {
    struct Case {
        const char* language;
        const char* text;
        const char* upper;
    };
    // Casing may change the length, as ß becomes SS. The byte 0xFF occurs in no UTF-8 text and
    // must pass through while its neighbours are still converted. Those literals are split because
    // a following b would be read as part of the hex escape.
    const Case cases[] = {
        {"en", "e-mail address", "E-MAIL ADDRESS"},
        {"fr", "étage à côté", "ÉTAGE À CÔTÉ"},
        {"de", "straße", "STRASSE"},
        {"ru", "этаж", "ЭТАЖ"},
        {"en", "istanbul", "ISTANBUL"},
        {"tr-TR", "istanbul", "İSTANBUL"},
        {"en", "", ""},
        {"en",
         "a\xff"
         "b",
         "A\xff"
         "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::ScopedValue languages(foundation::Locale::setPreferredLanguages, {c.language}, {});
        EXPECT_EQ(foundation::localizedUppercaseString(c.text), c.upper);
    }
}

TEST(StringCaseTest, LowercasesEveryLetterTheSameForEveryLanguage) {
    testsupport::ScopedValue languages(foundation::Locale::setPreferredLanguages, {"tr-TR"}, {});
    EXPECT_EQ(foundation::lowercaseString("CAFÉ Über ÉTAGE"), "café über étage");
    EXPECT_EQ(foundation::lowercaseString("ЭТАЖ 2"), "этаж 2");
    EXPECT_EQ(foundation::lowercaseString("ISTANBUL"), "istanbul");
    EXPECT_EQ(foundation::lowercaseString("A\xff"
                                          "B"),
              "a\xff"
              "b");
}

TEST(StringCaseTest, ComparesWithoutCaseThenAccents) {
    using foundation::localizedCaseInsensitiveCompare;
    struct Case {
        const char* a;
        const char* b;
        std::weak_ordering order;
    };
    // Accents only break ties: Cafe sorts before Café, yet Café sorts before Cafeteria because its
    // letters are a prefix of the longer word. The last row keeps an invalid byte apart from a
    // properly encoded ÿ.
    const Case cases[] = {
        {"cafe", "CAFE", std::weak_ordering::equivalent},
        {"Café", "CAFÉ", std::weak_ordering::equivalent},
        {"Cafe", "Café", std::weak_ordering::less},
        {"Café", "Cafeteria", std::weak_ordering::less},
        {"café", "Cafe", std::weak_ordering::greater},
        {"Œuvre", "Oeuvre", std::weak_ordering::greater},
        {"Łódź", "Lodz", std::weak_ordering::greater},
        {"Men's toilet", "accessible toilet", std::weak_ordering::greater},
        {"Lift", "lift 2", std::weak_ordering::less},
        {"", "a", std::weak_ordering::less},
        {"a\xff", "a\xc3\xbf", std::weak_ordering::greater},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(localizedCaseInsensitiveCompare(c.a, c.b), c.order);
        // Comparing zero with the order flips it, so swapped arguments must turn less into greater
        // and leave equivalent alone.
        EXPECT_EQ(localizedCaseInsensitiveCompare(c.b, c.a), 0 <=> c.order);
    }
}

} // namespace
