/*
 * Round-trips property lists through the XML writer and reader, then feeds the reader
 * hand-written, malformed, oversized and hostile input. Small helpers wrap a fragment in a
 * complete document and pull the debug text out of an error, so the tables need to list only a
 * body and the result or reason expected. The reader reports failure through an empty result and
 * an error, while the writer throws.
 */
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <limits>

using namespace foundation;

namespace {

std::optional<JSON> parseText(const std::string& text, ErrorPtr* error = nullptr) {
    return PropertyList::parse(Data::fromString(text), error);
}

// The body goes in unescaped, so a test can pass broken or unexpected markup as easily as valid
// elements.
std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// Wraps one scalar in the given number of arrays; a depth of 2 gives two opening tags, the true
// element and two closing tags. The scalar does not count as a level, as the depth test below
// shows.
std::string nestedArrays(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<array>";
    text += "<true/>";
    for (int i = 0; i < depth; ++i) text += "</array>";
    return document(text);
}

// Gives an empty string for a null error or a missing entry, so searching the result for a reason
// fails cleanly instead of crashing.
std::string debugDescription(const ErrorPtr& error) {
    return error ? error->stringForKey("NSDebugDescription").value_or("") : "";
}

} // namespace

TEST(PropertyListTest, WrittenFileReadsBackWithEveryKind) {
    testsupport::TemporaryDirectory directory;
    const std::uint8_t bytes[] = {0, 1, 2, 0xFE, 0xFF};
    // Chosen to break careless writing: markup characters and the CDATA end mark need escaping, a
    // bare carriage return would be turned into a line feed by XML's line-end rule, and the
    // integers reach both ends of the 64-bit range.
    JSON value = {
        {"CFBundleIdentifier", "com.example.host"},
        {"markup", "a < b && c > d ]]> \"quoted\" 'single'"},
        {"lines", "one\r\ntwo\tthree\n"},
        {"unicode", "Caf\u00e9 \u2615 \U0001F600"},
        {"integers", {0, -42, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()}},
        {"reals", {0.1, -2.5, 1e300, 2.0}},
        {"flags", {{"yes", true}, {"no", false}}},
        {"nested", {{"empty dict", JSON::object()}, {"empty array", JSON::array()}, {"deep", {{{"k", {1, "x"}}}}}}},
        {"blob", JSON::binary({bytes, bytes + sizeof bytes})},
        {"", "empty key"},
    };
    std::string path = directory.file("Info.plist");
    ASSERT_TRUE(PropertyList::writeToFile(value, path));

    ErrorPtr error;
    auto read = PropertyList::contentsOfFile(path, &error);
    ASSERT_TRUE(read) << debugDescription(error);
    JSON expected = value;
    // Binary does not come back as binary but as its Base64 text: the bytes 0, 1, 2 give AAEC and
    // the last two give /v8=. Everything else must be equal to what was written.
    expected["blob"] = "AAEC/v8=";
    EXPECT_EQ(*read, expected);
    // JSON compares 2.0 equal to 2; a <real> must stay a floating-point number.
    EXPECT_TRUE((*read)["reals"][3].is_number_float());
    // The largest unsigned 64-bit value does not fit a signed one, so it has to come back as
    // unsigned.
    EXPECT_TRUE((*read)["integers"][3].is_number_unsigned());
}

TEST(PropertyListTest, ReadsTheFormsHandWrittenFilesUse) {
    struct Case {
        std::string body;
        JSON expected;
    };
    // Whitespace around numbers and inside data is dropped, a leading plus is accepted, and CDATA
    // text is joined to its neighbours literally. Comments and processing instructions between
    // dictionary entries are skipped, and of two equal keys the later wins, giving 2.
    const Case cases[] = {
        {"<string>a &amp; b <![CDATA[<raw> & ]]>&#233;</string>", "a & b <raw> & \u00e9"},
        {"<string/>", ""},
        {"<integer> -42\n</integer>", -42},
        {"<integer>+7</integer>", 7},
        {"<real>1.5e3</real>", 1500.0},
        {"<real>-infinity</real>", -std::numeric_limits<double>::infinity()},
        {"<data>\n\tAAEC\n\tAwQ=\n</data>", "AAECAwQ="},
        {"<date>2024-03-01T12:00:00Z</date>", "2024-03-01T12:00:00Z"},
        {"<dict>\n<!-- note --><key>k</key> <true/>\n<?pi x?><key>a</key><array/></dict>",
         {{"k", true}, {"a", JSON::array()}}},
        {"<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>", {{"k", 2}}},
    };
    for (const auto& c : cases) {
        ErrorPtr error;
        auto value = parseText(document(c.body), &error);
        ASSERT_TRUE(value) << c.body << ": " << debugDescription(error);
        EXPECT_EQ(*value, c.expected) << c.body;
    }
}

TEST(PropertyListTest, MalformedDocumentsAreRefusedWithTheReason) {
    struct Case {
        std::string text;
        // Only a part of the debug text, so the message around it may change.
        std::string reason;
    };
    // The first rows fail in stages: no bytes, no well-formed XML, a wrong root, a wrong number of
    // values. The long integer is made of digits only and fails for its range. The rows with both
    // signs make sure that accepting a leading plus does not let a second sign through.
    const Case cases[] = {
        {"", "The data is empty"},
        {"plain text", "XML error"},
        {"<plist><string>x</plist>", "XML error"},
        {"<dict/>", "root element is not <plist>"},
        {document(""), "exactly one value"},
        {document("<string/><string/>"), "exactly one value"},
        {document("<dict><key>a</key></dict>"), "The key \"a\" has no value"},
        {document("<dict><string>a</string><string>b</string></dict>"), "where a <key> belongs"},
        {document("<integer>12abc</integer>"), "not an integer"},
        {document("<integer>99999999999999999999999</integer>"), "not an integer in range"},
        {document("<integer>+-5</integer>"), "not an integer"},
        {document("<real>fast</real>"), "not a number"},
        {document("<real>+-1.5</real>"), "not a number"},
        {document("<true>yes</true>"), "must be empty"},
        {document("<data>!!!!</data>"), "Base64"},
        {document("<date>yesterday</date>"), "not a date"},
        {document("<array>text<string/></array>"), "Unexpected text in <array>"},
        {document("<string><b>x</b></string>"), "may not contain <b>"},
        {document("<set/>"), "<set> is not a property-list element"},
    };
    for (const auto& c : cases) {
        ErrorPtr error;
        EXPECT_FALSE(parseText(c.text, &error)) << c.text;
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->domain(), CocoaErrorDomain);
        // Each refusal carries the same domain and code, so only the debug text tells the causes
        // apart.
        EXPECT_EQ(error->code(), 3840);
        EXPECT_NE(debugDescription(error).find(c.reason), std::string::npos)
            << c.text << " gave: " << debugDescription(error);
    }
}

TEST(PropertyListTest, NestingAndSizeAreBounded) {
    // The limit itself is still accepted and one level more is refused: 200 arrays pass, 201 do
    // not.
    EXPECT_TRUE(parseText(nestedArrays(PropertyList::maximumDepth)));
    ErrorPtr error;
    EXPECT_FALSE(parseText(nestedArrays(PropertyList::maximumDepth + 1), &error));
    EXPECT_NE(debugDescription(error).find("nests deeper than 200 levels"), std::string::npos);

    // Cleared so that the text checked next can only come from the next call.
    error = nullptr;
    EXPECT_FALSE(PropertyList::parse(Data(std::vector<std::uint8_t>(PropertyList::maximumSize + 1, ' ')), &error));
    EXPECT_NE(debugDescription(error).find("larger than 16 MiB"), std::string::npos);

    // A file is refused by its size before it is read (a sparse file here).
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("huge.plist");
    ASSERT_TRUE(Data::fromString(document("<string/>")).writeToFile(path, false));
    // Extends a valid document to one byte past the limit without writing the added part, so size
    // is what the refusal must name.
    std::filesystem::resize_file(path, PropertyList::maximumSize + 1);
    error = nullptr;
    EXPECT_FALSE(PropertyList::contentsOfFile(path, &error));
    EXPECT_NE(debugDescription(error).find("larger than 16 MiB"), std::string::npos);

    // A device or a FIFO is no property list: it is not read at all.
    const std::string fifo = directory.file("fifo.plist");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Reading the device would never end, and opening a FIFO that has no writer normally blocks,
    // so trying to read either would hang the test.
    for (const std::string& irregular : {std::string("/dev/zero"), fifo}) {
        error = nullptr;
        EXPECT_FALSE(PropertyList::contentsOfFile(irregular, &error)) << irregular;
        ASSERT_NE(error, nullptr) << irregular;
        // This refusal is worded in the localized description, unlike the parse errors above.
        EXPECT_NE(error->localizedDescription().find("not a regular file"), std::string::npos)
            << error->localizedDescription();
    }
}

TEST(PropertyListTest, EntitiesAndExternalDTDsNeverReadLocalFiles) {
    testsupport::TemporaryDirectory directory;
    // A marker that cannot turn up by chance, so finding it in a result or an error means that a
    // file was read.
    const std::string secret = "TOP-SECRET-7f3a";
    ASSERT_TRUE(Data::fromString(secret).writeToFile(directory.file("secret.txt"), false));
    // The entity is defined only in this external DTD, so the reference to it resolves only if the
    // reader loads the file.
    ASSERT_TRUE(Data::fromString("<!ENTITY leak \"" + secret + "\">").writeToFile(directory.file("secret.dtd"), false));
    const std::string file = "file://" + directory.path();
    const std::string documents[] = {
        "<!DOCTYPE plist [<!ENTITY x SYSTEM \"" + file + "/secret.txt\">]><plist><string>&x;</string></plist>",
        "<!DOCTYPE plist SYSTEM \"" + file + "/secret.dtd\"><plist><string>&leak;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY % p SYSTEM \"" + file + "/secret.dtd\"> %p;]><plist><string>&leak;</string></plist>",
        // Internal entities are refused too rather than silently dropped.
        "<!DOCTYPE plist [<!ENTITY y \"inner\">]><plist><string>&y;</string></plist>",
    };
    for (const auto& text : documents) {
        ErrorPtr error;
        auto value = parseText(text, &error);
        // The streamed part is evaluated only when the check fails, which is when there is a value
        // to dump.
        EXPECT_FALSE(value) << text << " gave " << value->dump();
        ASSERT_TRUE(error);
        // The refusal must not quote file contents in its own message either.
        EXPECT_EQ(error->description().find(secret), std::string::npos) << error->description();
    }
}

TEST(PropertyListTest, WriterRefusesWhatAPropertyListCannotHold) {
    // A property list has no null, at the top or nested, and XML 1.0 has no way to write control
    // characters such as U+0007 and U+0001, not even as references. Both text and keys are tried.
    const JSON values[] = {nullptr, {{"a", {1, nullptr}}}, "bell \x07", {{"key\x01", 1}}};
    for (const auto& value : values) {
        EXPECT_THROW(PropertyList::xmlText(value), Exception) << value.dump();
    }
}
