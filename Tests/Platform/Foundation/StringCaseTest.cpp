#include "Platform/Foundation/StringCase.h"
#include "Platform/Foundation/Locale.h"
#include "Tests/Support/ScopedValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StringCaseTest, UppercasesEveryLetterForTheUsersLanguage) {
    struct Case {
        const char* language;
        const char* text;
        const char* upper;
    };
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

} // namespace
