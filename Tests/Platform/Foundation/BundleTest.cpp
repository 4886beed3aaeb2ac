/*
 * Tests how languages are chosen, how .strings files are parsed and how bundles find their
 * resources. The three build on each other: the preferred languages decide which .lproj folders a
 * bundle searches and in what order, and the parser decides whether a table found there can be
 * used. The languages, the unit system, the main bundle path and the kit path are settings of the
 * whole process. A test that changes one must therefore put it back, either itself or through the
 * fixture, or later tests would see its values.
 */
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/StringsFile.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

using namespace foundation;

namespace {

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper alone; the
// calling test is marked as failed but goes on.
void writeFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(Data::fromString(contents).writeToFile(path, false)) << path;
}

// UTF-16 bytes of `text` behind a byte order mark.
Data utf16(std::u16string_view text, bool bigEndian) {
    // The mark is U+FEFF written in the chosen order, FE FF or FF FE, and is what tells the parser
    // which order follows.
    std::vector<std::uint8_t> bytes =
        bigEndian ? std::vector<std::uint8_t>{0xFE, 0xFF} : std::vector<std::uint8_t>{0xFF, 0xFE};
    for (char16_t unit : text) {
        // Splitting by value makes the bytes independent of the machine's own order: U+00FC gives
        // 00 FC or FC 00. A surrogate pair is simply two units.
        std::uint8_t high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return Data(std::move(bytes));
}

// On Linux this link leads to the running program, so the result doesn't depend on the working
// directory. read_symlink throws if the link cannot be read.
std::string executableDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

// Every test leaves the process-wide settings as it found them.
class BundleTest : public ::testing::Test {
protected:
    // Empty values clear a setting rather than set it: languages come from the environment again
    // and the main bundle is the executable's directory. This also runs after a failed assertion.
    void TearDown() override {
        Locale::setPreferredLanguages({});
        Bundle::setMainBundlePath("");
        Bundle::setKitResourcesPath("");
    }

    // Creates `relative` (with its folders) inside the bundle directory.
    void add(const std::string& relative, const std::string& contents = "x") {
        writeFile(bundlePath + "/" + relative, contents);
    }
    // The App folder first comes into being with add, so calling this before any file was added
    // gives null.
    std::shared_ptr<Bundle> bundle() { return Bundle::bundleWithPath(bundlePath); }

    // Must stay declared before bundlePath, whose initialiser uses it; members are initialised in
    // order of declaration.
    testsupport::TemporaryDirectory directory;
    std::string bundlePath = directory.file("App");
};

} // namespace

// ---- Locale

TEST(LocaleTest, PreferredLanguagesFollowThePosixVariables) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE is a list and wins over the others; empty, repeated and malformed items drop out,
    // so ":en_GB::en_GB:bad value:nl" leaves en-GB and nl. Otherwise the first non-empty of
    // LC_ALL, LC_MESSAGES and LANG counts, without its encoding and modifier. POSIX in LC_ALL
    // already decides for English, so the fr_FR in LANG is not reached.
    const Case cases[] = {
        {"fr_CA:fr:en", "de_DE.UTF-8", "", "", {"fr-CA", "fr", "en"}},
        {":en_GB::en_GB:bad value:nl", "", "", "", {"en-GB", "nl"}},
        {"", "de_AT.UTF-8@euro", "it_IT", "es", {"de-AT"}},
        {"", "", "it_IT.UTF-8", "es_ES", {"it-IT"}},
        {"", "", "", "pt_BR", {"pt-BR"}},
        {"", "", "", "C.UTF-8", {"en"}},
        {"", "POSIX", "", "fr_FR", {"en"}},
        {"", "", "", "", {"en"}},
        {"", "", "", "/usr/lib/locale/custom", {"en"}},
        {"_x:sr_RS@latin", "", "", "", {"sr-RS"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Locale::languagesFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << c.language << "|" << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
}

TEST(LocaleTest, SetLanguagesReplaceTheEnvironmentUntilCleared) {
    // getenv gives null for an unset variable, which must not become a string; unset is treated
    // like empty.
    auto env = [](const char* name) { return std::getenv(name) ? std::getenv(name) : ""; };
    // Worked out from the variables of the machine at hand, so the test holds whatever language it
    // runs under.
    auto fromEnvironment =
        Locale::languagesFromEnvironment(env("LANGUAGE"), env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
    Locale::setPreferredLanguages({"ja", "en"});
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"ja", "en"}));
    // An empty list means "not set", not "no languages".
    Locale::setPreferredLanguages({});
    EXPECT_EQ(Locale::preferredLanguages(), fromEnvironment);
}

TEST(LocaleTest, MetricUnitsExceptWhereTheRegionMeasuresInFeet) {
    struct Case {
        const char* name;
        bool metric;
    };
    // The region decides, not the language: US, LR and MM give false, with either separator and
    // whatever encoding or modifier follows. A name without a region counts as metric, and so does
    // a path, even one ending in en_US.
    for (const Case& c :
         {Case{"en_US.UTF-8", false}, Case{"es-US", false}, Case{"en_LR", false}, Case{"my_MM.UTF-8@x", false},
          Case{"en_GB.UTF-8", true}, Case{"de_DE", true}, Case{"en", true}, Case{"C.UTF-8", true}, Case{"POSIX", true},
          Case{"", true}, Case{"/usr/lib/locale/en_US", true}}) {
        EXPECT_EQ(Locale::usesMetricSystemForLocaleName(c.name), c.metric) << c.name;
    }
    const bool fromEnvironment = Locale::usesMetricSystem();
    // Set to the opposite of what the environment says, so the override cannot pass by
    // coincidence. Since false is a real choice here, clearing takes nullopt.
    Locale::setUsesMetricSystem(!fromEnvironment);
    EXPECT_EQ(Locale::usesMetricSystem(), !fromEnvironment);
    Locale::setUsesMetricSystem(std::nullopt);
    EXPECT_EQ(Locale::usesMetricSystem(), fromEnvironment);
}

// ---- .strings files

TEST(StringsFileTest, ParsesEntriesCommentsAndEscapes) {
    struct Case {
        std::string text;
        StringsTable expected;
    };
    // A key without a value stands for itself, and of two equal keys the later wins, so "a" gives
    // 2. The escapes \UD83D and \UDE00 join into the single character U+1F600. A file with nothing
    // but a comment parses to an empty table, which differs from a failure.
    const Case cases[] = {
        {"/* Title */\n\"map.title\" = \"Map\";\n// line comment\nplain_key.1 = plain-value;",
         {{"map.title", "Map"}, {"plain_key.1", "plain-value"}}},
        {R"("k" = "\"\\\n\t\r\U00e9\UD83D\UDE00\'";)", {{"k", "\"\\\n\t\r\u00e9\U0001F600'"}}},
        {"\"same\";\n\"a\"=\"1\";\"a\" = \"2\";", {{"same", "same"}, {"a", "2"}}},
        {"\"multi\" /* between */ = // here\n \"line one\nline two\" ;", {{"multi", "line one\nline two"}}},
        {"\xEF\xBB\xBF\"bom\" = \"ok\";", {{"bom", "ok"}}},
        {" \n/* only a comment */ ", {}},
    };
    for (const auto& c : cases) {
        auto table = StringsFile::parse(Data::fromString(c.text));
        ASSERT_TRUE(table) << c.text;
        EXPECT_EQ(*table, c.expected) << c.text;
    }
    // The last character takes two UTF-16 units, so both byte orders must also join a surrogate
    // pair on the way to UTF-8.
    const std::u16string text = u"/* UTF-16 */ \"greeting\" = \"Gr\u00fc\u00dfe \U0001F600\";";
    for (bool bigEndian : {false, true}) {
        auto table = StringsFile::parse(utf16(text, bigEndian));
        ASSERT_TRUE(table) << bigEndian;
        EXPECT_EQ(*table, (StringsTable{{"greeting", "Gr\u00fc\u00dfe \U0001F600"}}));
    }
}

TEST(StringsFileTest, MalformedFilesAreRefused) {
    // One fault refuses the whole file: in the row ending in "junk" the entry before it is
    // complete, yet no table comes back. Either half of a surrogate pair alone is a fault too.
    const std::string texts[] = {
        "\"a\" = \"b\"",
        "\"a\" = \"b;",
        "/* never closed \"a\" = \"b\";",
        "\"a\" = b c;",
        "= \"x\";",
        "\"a\" \"b\";",
        "\"a\" = \"\\UZZZZ\";",
        "\"a\" = \"\\UD83D\";",
        "\"a\" = \"\\UDE00\";",
        "\"a\" = \"b\"; junk",
        "key with space = \"v\";",
    };
    for (const auto& text : texts) EXPECT_FALSE(StringsFile::parse(Data::fromString(text))) << text;
    // An odd number of UTF-16 bytes and an unpaired surrogate.
    EXPECT_FALSE(StringsFile::parse(Data(std::vector<std::uint8_t>{0xFF, 0xFE, '"', 0, '"'})));
    EXPECT_FALSE(StringsFile::parse(utf16(u"\"a\" = \"\xD83D\";", false)));
}

// ---- Bundle

TEST_F(BundleTest, ExistsOnlyForDirectories) {
    // Creates the App folder along with the file, so the directory exists for the checks below.
    add("file.txt");
    EXPECT_EQ(Bundle::bundleWithPath(directory.file("missing")), nullptr);
    EXPECT_EQ(Bundle::bundleWithPath(bundlePath + "/file.txt"), nullptr);
    // The trailing slash is dropped from the stored path, so paths built from it have no double
    // slash.
    auto found = Bundle::bundleWithPath(bundlePath + "/");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->bundlePath(), bundlePath);
    EXPECT_EQ(found->resourcePath(), bundlePath);
}

TEST_F(BundleTest, InfoDictionaryComesFromInfoPlist) {
    add("Info.plist", PropertyList::xmlText({{"CFBundleIdentifier", "com.example.host"},
                                             {"CFBundleShortVersionString", "5.8"},
                                             {"CFBundleVersion", "42"},
                                             {"Custom", {{"levels", {1, 2}}}}}));
    auto app = bundle();
    EXPECT_EQ(app->bundleIdentifier(), "com.example.host");
    EXPECT_EQ(app->shortVersion(), "5.8");
    EXPECT_EQ(app->version(), "42");
    EXPECT_EQ(app->objectForInfoDictionaryKey("Custom"), (JSON{{"levels", {1, 2}}}));
    EXPECT_EQ(app->objectForInfoDictionaryKey("Missing"), std::nullopt);
    // Counts top-level keys; the nested "levels" is not among them.
    EXPECT_EQ(app->infoDictionary().size(), 4u);

    // A missing, malformed or non-dictionary Info.plist reads as empty.
    const std::optional<std::string> contents[] = {std::nullopt, "<plist><dict>", PropertyList::xmlText({1, 2})};
    for (const auto& text : contents) {
        testsupport::TemporaryDirectory other;
        // The nullopt row writes no file, leaving an empty directory as the missing case. The last
        // row is a well-formed property list whose root is an array.
        if (text) writeFile(other.file("Info.plist"), *text);
        auto empty = Bundle::bundleWithPath(other.path());
        EXPECT_TRUE(empty->infoDictionary().empty());
        EXPECT_EQ(empty->bundleIdentifier(), std::nullopt);
    }
}

// Why an Info.plist could not be read says which: malformed, or past the
// reader's size or nesting bound (however far past it), with the details in
// the debug description.
TEST_F(BundleTest, AnUnreadableInfoPlistSaysWhy) {
    // A depth of 2 gives two array elements around one true value. The text is well-formed at any
    // depth, so the nesting is the sole reason to refuse it.
    const auto nested = [](int depth) {
        std::string arrays;
        for (int level = 0; level < depth; ++level) arrays += "<array>";
        arrays += "<true/>";
        for (int level = 0; level < depth; ++level) arrays += "</array>";
        return "<plist>" + arrays + "</plist>";
    };
    struct Case {
        std::string what;
        std::string text;
        std::size_t size;
        std::string description;
        std::string debugDescription;
    };
    const std::string format = "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
    const std::string deep = "The data couldn\u2019t be read because the property list nests deeper than 200 levels.";
    // 201 levels is one past the bound, and 10,000 must give the very same message. The size row
    // holds a valid list, which leaves its length as the reason.
    const Case cases[] = {
        {"malformed", "<plist><dict>", 0, format, "XML error"},
        {"over 16 MiB", "<plist><dict/></plist>", PropertyList::maximumSize + 1,
         "The data couldn\u2019t be read because the property list is larger than 16 MiB.", "larger than 16 MiB"},
        {"201 levels", nested(201), 0, deep, "nests deeper than 200 levels"},
        {"10,000 levels", nested(10000), 0, deep, "nests deeper than 200 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TemporaryDirectory other;
        writeFile(other.file("Info.plist"), c.text);
        // Extends the file with NUL bytes to one byte past the maximum, without building a text of
        // that size in memory. A size of 0 leaves the file as written.
        if (c.size) std::filesystem::resize_file(other.file("Info.plist"), c.size);
        auto unreadable = Bundle::bundleWithPath(other.path());
        // The dictionary reads as empty even on failure, so infoDictionaryError is what separates
        // an unreadable file from one with no entries.
        EXPECT_TRUE(unreadable->infoDictionary().empty());
        const auto error = unreadable->infoDictionaryError();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code(), 3840);
        EXPECT_EQ(error->localizedDescription(), c.description);
        EXPECT_NE(error->stringForKey("NSDebugDescription").value_or("").find(c.debugDescription), std::string::npos)
            << error->stringForKey("NSDebugDescription").value_or("");
    }
}

TEST_F(BundleTest, MainBundleIsTheSetPathElseTheExecutablesDirectory) {
    // Holds because no main bundle path is set at this point, which relies on other tests clearing
    // theirs.
    EXPECT_EQ(Bundle::main()->bundlePath(), executableDirectory());
    add("Info.plist", PropertyList::xmlText({{"CFBundleIdentifier", "com.example.demo"}}));
    Bundle::setMainBundlePath(bundlePath);
    auto main = Bundle::main();
    EXPECT_EQ(main->bundlePath(), bundlePath);
    EXPECT_EQ(main->bundleIdentifier(), "com.example.demo");
    // Repeated calls return the same object while the path stays unchanged.
    EXPECT_EQ(Bundle::main(), main);
    Bundle::setMainBundlePath("");
    EXPECT_EQ(Bundle::main()->bundlePath(), executableDirectory());
}

TEST_F(BundleTest, ResourcesAreFoundAtTheTopLevelThenInLanguageFolders) {
    for (const char* file : {"logo.png", "fr.lproj/logo.png", "fr.lproj/only-fr.txt", "de.lproj/only-de.txt",
                             "Base.lproj/base.txt", "en.lproj/only-en.txt", "sub/inner.json",
                             "fr.lproj/sub/localized.json", "fr.lproj/flag.png", "es.lproj/flag.png", "README"})
        add(file);
    // Lies right beside the App folder, so "../secret" names a file that really exists. Its
    // refusal shows that the path is rejected and not merely missing.
    writeFile(directory.file("secret.txt"), "outside the bundle");
    Locale::setPreferredLanguages({"fr-CA", "es"});

    struct Case {
        std::string name, type, subdirectory;
        std::optional<std::string> expected; // relative to the bundle
    };
    // The top level wins, so logo.png is found there and not in fr.lproj; fr-CA is served by
    // fr.lproj. Base and en are searched although neither is preferred, but de is not. Subfolders
    // are searched when named, so "inner" alone finds nothing, and a language folder may hold the
    // subfolder as well.
    const Case cases[] = {
        {"logo", "png", "", "logo.png"},
        {"logo.png", "", "", "logo.png"},
        {"logo", ".png", "", "logo.png"},
        {"README", "", "", "README"},
        {"only-fr", "txt", "", "fr.lproj/only-fr.txt"},
        {"flag", "png", "", "fr.lproj/flag.png"},
        {"base", "txt", "", "Base.lproj/base.txt"},
        {"only-en", "txt", "", "en.lproj/only-en.txt"},
        {"only-de", "txt", "", std::nullopt},
        {"inner", "json", "sub", "sub/inner.json"},
        {"localized", "json", "sub", "fr.lproj/sub/localized.json"},
        {"inner", "json", "", std::nullopt},
        // Nothing outside the bundle, nor through a name with a path in it.
        {"../secret", "txt", "", std::nullopt},
        {"secret", "txt", "..", std::nullopt},
        {"secret", "txt", "sub/../..", std::nullopt},
        {"secret", "txt", directory.path(), std::nullopt},
        {"..", "", "", std::nullopt},
        {"sub/inner", "json", "", std::nullopt},
        {"inner", "json/../../x", "sub", std::nullopt},
        {"", "png", "", std::nullopt},
    };
    auto app = bundle();
    for (const auto& c : cases) {
        auto expected = c.expected ? std::optional(bundlePath + "/" + *c.expected) : std::nullopt;
        EXPECT_EQ(app->pathForResource(c.name, c.type, c.subdirectory), expected)
            << c.name << "|" << c.type << "|" << c.subdirectory;
    }
    // The same bundle object must follow the new order at once, so flag.png now comes from
    // es.lproj.
    Locale::setPreferredLanguages({"es", "fr"});
    EXPECT_EQ(app->pathForResource("flag", "png"), bundlePath + "/es.lproj/flag.png");
}

TEST_F(BundleTest, ImagesPreferTheScreensScale) {
    for (const char* file : {"icon.png", "icon@2x.png", "icon@3x.png", "badge.png", "badge@2x.png", "dot.png",
                             "retina@2x.png", "fr.lproj/sign@3x.png", "sign.png"})
        add(file);
    Locale::setPreferredLanguages({"fr"});
    struct Case {
        std::string name, type;
        int scale;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"icon", "png", 3, "icon@3x.png"},     {"icon", "png", 2, "icon@2x.png"},
        {"icon", "png", 1, "icon.png"},        {"icon.png", "", 2, "icon@2x.png"},
        {"badge", "png", 3, "badge@2x.png"},   {"dot", "png", 3, "dot.png"},
        {"retina", "png", 1, "retina@2x.png"}, {"sign", "png", 3, "fr.lproj/sign@3x.png"},
        {"missing", "png", 2, std::nullopt},   {"../icon", "png", 2, std::nullopt},
    };
    auto app = bundle();
    for (const auto& c : cases) {
        auto expected = c.expected ? std::optional(bundlePath + "/" + *c.expected) : std::nullopt;
        EXPECT_EQ(app->pathForImageResource(c.name, c.type, c.scale), expected) << c.name << "@" << c.scale;
    }
}

TEST_F(BundleTest, LocalizedStringsFollowTheLanguagesThenFallBack) {
    add("de.lproj/Localizable.strings", "\"hello\" = \"Hallo\""); // no ";": the whole table is unusable
    add("fr.lproj/Localizable.strings", "\"hello\" = \"Bonjour\";\n\"only.fr\" = \"Seulement\";");
    add("en.lproj/Localizable.strings", "\"hello\" = \"Hello\";\n\"only.en\" = \"Only English\";");
    add("Base.lproj/Localizable.strings", "\"base.key\" = \"From base\";");
    add("fr.lproj/Map.strings", "\"title\" = \"Carte\";");
    // German comes first, but its table is refused, so the search goes on to fr-FR, which fr.lproj
    // serves.
    Locale::setPreferredLanguages({"de", "fr-FR"});

    struct Case {
        std::string key, value, table, expected;
    };
    // The search moves on key by key: "only.en" is not in the French table but is still found in
    // English. A key found nowhere gives the fallback value, or the key itself if that is empty. A
    // table name with a path in it finds nothing, even though the file it leads to exists.
    const Case cases[] = {
        {"hello", "", "", "Bonjour"},
        {"hello", "", "Localizable", "Bonjour"},
        {"only.en", "", "", "Only English"},
        {"base.key", "", "", "From base"},
        {"title", "", "Map", "Carte"},
        {"missing", "Fallback", "", "Fallback"},
        {"missing", "", "", "missing"},
        {"hello", "", "Absent", "hello"},
        {"hello", "", "../fr.lproj/Localizable", "hello"},
    };
    auto app = bundle();
    for (const auto& c : cases) {
        EXPECT_EQ(app->localizedStringForKey(c.key, c.value, c.table), c.expected) << c.key << "|" << c.table;
    }
    Locale::setPreferredLanguages({"en"});
    EXPECT_EQ(app->localizedStringForKey("hello", "", ""), "Hello");
}

TEST_F(BundleTest, KitResourcesAreFoundAtTheSetPathElseBesideTheHost) {
    // Lies within the App folder, so the same bundle serves first as the set path and later as the
    // one found beside the host.
    std::string kitPath = bundlePath + "/OrvaneResources.bundle";
    add("OrvaneResources.bundle/en.lproj/Localizable.strings", "\"ok\" = \"Ready\";");

    Bundle::setKitResourcesPath(kitPath);
    auto kit = Bundle::kitResources();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->bundlePath(), kitPath);
    EXPECT_EQ(kit->localizedStringForKey("ok", "", ""), "Ready");
    EXPECT_EQ(Bundle::kitResources(), kit);

    // A set path that doesn't exist gives null; there is no falling back to the other places.
    Bundle::setKitResourcesPath(directory.file("Missing.bundle"));
    EXPECT_EQ(Bundle::kitResources(), nullptr);

    Bundle::setKitResourcesPath("");
    // With no path set, these places could supply the resources before the main bundle does, and
    // the last checks would then see another path. GTEST_SKIP returns from the test, and TearDown
    // still runs.
    if (std::getenv("ORVANE_RESOURCES_PATH") ||
        std::filesystem::exists(executableDirectory() + "/OrvaneResources.bundle"))
        GTEST_SKIP() << "the environment or the test's directory already provides the kit's resources";
    Bundle::setMainBundlePath(bundlePath);
    ASSERT_NE(Bundle::kitResources(), nullptr);
    EXPECT_EQ(Bundle::kitResources()->bundlePath(), kitPath);
}
