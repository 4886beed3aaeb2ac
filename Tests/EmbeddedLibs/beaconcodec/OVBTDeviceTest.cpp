/*
 * Builds advertisement records byte by byte and checks what a device object reads from them. A
 * record travels by one of two routes: behind a three-byte header as manufacturer data, or with a
 * checksum appended and encoded as the local name. Manufacturer data that identify a beacon win
 * over the name, and a name is decoded by its length: 20 characters for version 5, 25 for version
 * 2 and 29 for a record that states its own version. Both routes fill a BeaconAdvertInfo, so some
 * tests compare one route with the other. Input that fits neither leaves a plain device that keeps
 * its name.
 */
#include "EmbeddedLibs/beaconcodec/OVBTDevice.h"
#include "EmbeddedLibs/beaconcodec/BeaconCodec.h"
#include "EmbeddedLibs/beaconcodec/BrannoxTypeNames.h"
#include "Platform/Foundation/Clock.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Addresses travel with their last byte first, so this one is shown as 66:55:44:33:22:11.
const Bytes kMac = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Version 1: major 0x1234, minor 0xABCD, battery 87, clock 0x01020304,
// hw type 9, hw version 3, firmware 2.7 build 41, flags 0x5A.
Bytes version1Record() {
    // The record has 20 bytes with multi-byte values low byte first. The firmware byte 0x27 holds
    // the major number in its high nibble and the minor in its low one, the reverse of versions 2
    // and 5.
    return concat({{0x34, 0x12}, {0xCD, 0xAB}, {87}, kMac, {0x04, 0x03, 0x02, 0x01}, {9}, {3}, {0x27}, {41}, {0x5A}});
}

// Version 2: major 513, minor 1027, tx power 5 with battery code 20, hw
// version 2 with type 13, firmware major 1 minor 3 build 200, flags 0x81.
Bytes version2Record() {
    // The record has 19 bytes, one less than version 1, because tx power shares a byte with the
    // battery code and hardware version shares one with the type. The firmware byte is 3 << 4 | 1,
    // minor number in the high nibble.
    return concat({{0x01, 0x02},
                   {0x03, 0x04},
                   {5 << 5 | 20},
                   kMac,
                   {0xEF, 0xBE, 0xAD, 0xDE},
                   {2 << 6 | 13},
                   {3 << 4 | 1},
                   {200},
                   {0x81}});
}

// Version 4: tx power 12, flags_H 0x01 (console), an unused byte, major
// 40000, minor 7, battery code 31 under set unused bits, clock 0x0A0B0C0D and
// the word hw type 14 | hw version 1 | firmware major 6 | minor 9, build 3,
// flags 0x10.
Bytes version4Record(std::uint8_t version = 4) {
    // From the low end the fields take 6, 2, 4 and 4 bits, which gives 0x964E, sent as 0x4E, 0x96.
    const std::uint16_t word = 14 | 1 << 6 | 6 << 8 | 9 << 12;
    // The record has 22 bytes. Byte 0 holds tx power in the high nibble and the version in the low
    // one, so the parameter changes what the record claims to be without changing its layout.
    return concat({{static_cast<std::uint8_t>(12 << 4 | version)},
                   {0x01},
                   {0xEE},
                   {0x40, 0x9C},
                   {0x07, 0x00},
                   {0xFF},
                   kMac,
                   {0x0D, 0x0C, 0x0B, 0x0A},
                   {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)},
                   {3},
                   {0x10}});
}

// Version 5: clock 0x11223344, firmware major 4 minor 2 build 77, image type 3
// under set unused bits, flags 0x42, flags_H 0x01.
Bytes version5Record() {
    // The record has 15 bytes and carries no major, minor, battery, tx power or hardware fields.
    // The image type is the low three bits of 0xFB.
    return concat({{0x44, 0x33, 0x22, 0x11}, kMac, {2 << 4 | 4}, {77}, {0xF8 | 3}, {0x42}, {0x01}});
}

Bytes withChecksum(Bytes bytes) {
    // The checksum covers the bytes before it, so it has to go on last, after a test has made its
    // changes to the record.
    bytes.push_back(ov_cksum(bytes.data(), bytes.size()));
    return bytes;
}

std::string base85(const Bytes& bytes) {
    std::string text(5 * ((bytes.size() + 3) / 4), '?');
    // The encoder answers with the text length, so this expectation needs at least one byte of
    // input.
    EXPECT_GT(ov_base85_encode(text.data(), text.size(), bytes.data(), bytes.size()), 0);
    return text;
}

// Encodes 3 bytes as base64 and the rest as base85. The input must be longer than 3 bytes, since
// the helper for the rest expects some output.
std::string mixedBase(const Bytes& bytes) {
    std::string head(4, '?');
    EXPECT_EQ(ov_brannox_utils_base64_encode(head.data(), head.size(), bytes.data(), 3), 4);
    return head + base85(Bytes(bytes.begin() + 3, bytes.end()));
}

OVBTAdvertisementData manufacturer(const Bytes& bytes, std::optional<std::string> localName = std::nullopt) {
    OVBTAdvertisementData data;
    data.manufacturerData = foundation::Data(bytes);
    data.localName = std::move(localName);
    return data;
}

OVBTAdvertisementData named(std::string name) {
    OVBTAdvertisementData data;
    data.localName = std::move(name);
    return data;
}

OVBTDevicePtr device(OVBTAdvertisementData data, int rssi = -60) {
    // The peripheral's own name, "Kitchen", shows up in a title when the advertisement has no
    // local name.
    auto peripheral = std::make_shared<OVBTPeripheral>(OVBTPeripheral{"peripheral-1", "Kitchen"});
    return std::make_shared<OVBTDevice>(peripheral, rssi, std::move(data));
}

// The first two bytes identify the company and the third chooses the record layout. Formats 1, 2
// and 4 are the ones accepted as manufacturer data.
const Bytes kFormat1 = {0x1B, 0x01, 0x01};
const Bytes kFormat2 = {0x1B, 0x01, 0x02};
const Bytes kFormat4 = {0x1B, 0x01, 0x04};

TEST(OVBTDeviceTests, ManufacturerDataVersion1) {
    auto d = device(manufacturer(concat({kFormat1, version1Record()})));
    ASSERT_TRUE(d->isBrannoxBeacon());
    const BeaconAdvertInfo& info = d->brannoxInfo();
    EXPECT_EQ(info.protocol_version, 1);
    // Version 1 has no field for tx power, and 255 stands in for it. The missing flags_H and image
    // type read as 0.
    EXPECT_EQ(info.tx_power, 255);
    EXPECT_EQ(info.major, 0x1234);
    EXPECT_EQ(info.minor, 0xABCD);
    EXPECT_EQ(info.battery_level, 87);
    EXPECT_EQ(info.mac, (std::array<std::uint8_t, 6>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(info.clock, 0x01020304u);
    EXPECT_EQ(info.hw_type, 9);
    EXPECT_EQ(info.hw_ver, 3);
    EXPECT_EQ(info.fw_ver_major, 2);
    EXPECT_EQ(info.fw_ver_minor, 7);
    EXPECT_EQ(info.fw_ver_buildnr, 41);
    EXPECT_EQ(info.flags, 0x5A);
    EXPECT_EQ(info.flags_H, 0);
    EXPECT_EQ(info.image_type, 0);
    // The console is reported from flags_H, which version 1 does not carry, so the set bits in
    // flags have no say.
    EXPECT_FALSE(d->hasConsole());
    EXPECT_FALSE(d->runningUpgradeImage());
    EXPECT_TRUE(d->hasValidName());
    EXPECT_EQ(d->major(), 0x1234u);
    EXPECT_EQ(d->minor(), 0xABCDu);
    EXPECT_EQ(d->majorMinor(), "4660/43981");
    EXPECT_EQ(d->mac(), "66:55:44:33:22:11");
    EXPECT_EQ(d->hwType(), OVNSStringFromBrannoxHwType_t(9));
    EXPECT_EQ(d->title(), "Kitchen 66:55:44:33:22:11");
    EXPECT_EQ(d->description(), "<Beacon 66:55:44:33:22:11 rssi=-60>");
}

TEST(OVBTDeviceTests, ManufacturerDataVersion2) {
    auto d = device(manufacturer(concat({kFormat2, version2Record()})));
    ASSERT_TRUE(d->isBrannoxBeacon());
    const BeaconAdvertInfo& info = d->brannoxInfo();
    EXPECT_EQ(info.protocol_version, 2);
    EXPECT_EQ(info.tx_power, 5);
    EXPECT_EQ(info.major, 513);
    EXPECT_EQ(info.minor, 1027);
    // The battery code counts in steps of 5, so code 20 is 100.
    EXPECT_EQ(info.battery_level, 100);
    EXPECT_EQ(info.mac, (std::array<std::uint8_t, 6>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(info.clock, 0xDEADBEEFu);
    EXPECT_EQ(info.hw_type, 13);
    EXPECT_EQ(info.hw_ver, 2);
    EXPECT_EQ(info.fw_ver_major, 1);
    EXPECT_EQ(info.fw_ver_minor, 3);
    EXPECT_EQ(info.fw_ver_buildnr, 200);
    EXPECT_EQ(info.flags, 0x81);
    EXPECT_EQ(info.flags_H, 0);
    EXPECT_EQ(info.image_type, 0);
    EXPECT_EQ(d->majorMinor(), "513/1027");
    EXPECT_EQ(d->hwType(), OVNSStringFromBrannoxHwType_t(13));
}

TEST(OVBTDeviceTests, ManufacturerDataVersion4TakesTheVersionFromTheRecord) {
    auto d = device(manufacturer(concat({kFormat4, version4Record()})));
    ASSERT_TRUE(d->isBrannoxBeacon());
    const BeaconAdvertInfo& info = d->brannoxInfo();
    EXPECT_EQ(info.protocol_version, 4);
    EXPECT_EQ(info.tx_power, 12);
    EXPECT_EQ(info.flags_H, 0x01);
    EXPECT_EQ(info.major, 40000);
    EXPECT_EQ(info.minor, 7);
    // Code 31 becomes 255 and not 155. The three bits above it are set in the record and must be
    // masked off first.
    EXPECT_EQ(info.battery_level, 255);
    EXPECT_EQ(info.mac, (std::array<std::uint8_t, 6>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(info.clock, 0x0A0B0C0Du);
    EXPECT_EQ(info.hw_type, 14);
    EXPECT_EQ(info.hw_ver, 1);
    EXPECT_EQ(info.fw_ver_major, 6);
    EXPECT_EQ(info.fw_ver_minor, 9);
    EXPECT_EQ(info.fw_ver_buildnr, 3);
    EXPECT_EQ(info.flags, 0x10);
    EXPECT_EQ(info.image_type, 0);
    EXPECT_TRUE(d->hasConsole());

    // The header's format decides the layout, while the reported version comes from the low nibble
    // of byte 0, so a 7 there is passed on as it is.
    auto other = device(manufacturer(concat({kFormat4, version4Record(7)})));
    ASSERT_TRUE(other->isBrannoxBeacon());
    EXPECT_EQ(other->brannoxInfo().protocol_version, 7);
}

TEST(OVBTDeviceTests, BatteryCodes) {
    // Code 30 gives 150, so levels are not capped at 100. Code 31 is the one exception to the
    // steps of 5.
    for (auto [code, level] : {std::pair{31, 255}, {20, 100}, {0, 0}, {30, 150}, {1, 5}}) {
        Bytes record = version2Record();
        // Byte 4 follows the two-byte major and minor. Tx power 7 sets the three bits above the
        // code, so a missing mask would spoil the level.
        record[4] = static_cast<std::uint8_t>(7 << 5 | code);
        auto d = device(manufacturer(concat({kFormat2, record})));
        EXPECT_EQ(d->brannoxInfo().battery_level, level) << code;
        EXPECT_EQ(d->brannoxInfo().tx_power, 7);
    }
}

TEST(OVBTDeviceTests, ManufacturerDataRecognition) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool beacon;
    };
    // The three header bytes alone decide recognition: a record cut down to one byte is still a
    // beacon, and 40 surplus bytes do no harm. A version 5 record is not accepted by this route,
    // as format 5 is unknown here.
    const Case cases[] = {
        {"format 3", concat({{0x1B, 0x01, 0x03}, version2Record()}), false},
        {"format 5", concat({{0x1B, 0x01, 0x05}, version5Record()}), false},
        {"format 0", concat({{0x1B, 0x01, 0x00}, version2Record()}), false},
        {"company bytes swapped", concat({{0x01, 0x1B, 0x02}, version2Record()}), false},
        {"other company", concat({{0x4C, 0x00, 0x02}, version2Record()}), false},
        {"empty", {}, false},
        {"company only", {0x1B, 0x01}, false},
        {"one byte", {0x1B}, false},
        {"format 2, 19 bytes", concat({kFormat2, version2Record()}), true},
        {"format 2, short record", {0x1B, 0x01, 0x02, 0x05}, true},
        {"longer than 32 bytes", concat({kFormat4, version4Record(), Bytes(40, 0xFF)}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(device(manufacturer(c.bytes))->isBrannoxBeacon(), c.beacon) << c.what;
}

TEST(OVBTDeviceTests, HeaderOnlyManufacturerDataReadsZeros) {
    // With no record behind the header, the fields checked here read as zero, and the address
    // shows as zeros and not as the dashes of a plain device.
    auto d = device(manufacturer(kFormat1));
    ASSERT_TRUE(d->isBrannoxBeacon());
    EXPECT_EQ(d->brannoxInfo().major, 0);
    EXPECT_EQ(d->brannoxInfo().minor, 0);
    EXPECT_EQ(d->brannoxInfo().battery_level, 0);
    EXPECT_EQ(d->mac(), "00:00:00:00:00:00");
    EXPECT_EQ(d->majorMinor(), "0/0");
}

TEST(OVBTDeviceTests, ManufacturerDataComeBeforeTheName) {
    const std::string encoded = base85(withChecksum(version2Record()));
    // The name would decode as version 2, but the manufacturer data already gave version 1. The
    // name is then treated as ordinary text and appears in the title.
    auto d = device(manufacturer(concat({kFormat1, version1Record()}), encoded));
    ASSERT_TRUE(d->isBrannoxBeacon());
    EXPECT_EQ(d->brannoxInfo().protocol_version, 1);
    EXPECT_TRUE(d->hasValidName());
    EXPECT_EQ(d->title(), encoded + " 66:55:44:33:22:11");

    // Manufacturer data that do not identify a beacon leave the name to decode.
    auto byName = device(manufacturer(concat({{0x1B, 0x01, 0x03}, version1Record()}), encoded));
    ASSERT_TRUE(byName->isBrannoxBeacon());
    EXPECT_EQ(byName->brannoxInfo().protocol_version, 2);
    // This time the name served as data, so it no longer counts as a name to show.
    EXPECT_FALSE(byName->hasValidName());
}

TEST(OVBTDeviceTests, TwentyFiveCharacterNameIsAVersion2Record) {
    // 19 record bytes and the checksum make 20, which are five groups of five characters.
    const std::string name = base85(withChecksum(version2Record()));
    ASSERT_EQ(name.size(), 25u);
    auto d = device(named(name));
    ASSERT_TRUE(d->isBrannoxBeacon());
    auto expected = device(manufacturer(concat({kFormat2, version2Record()})))->brannoxInfo();
    // Comparing the whole struct with the manufacturer route covers fields that are not listed one
    // by one.
    EXPECT_EQ(d->brannoxInfo(), expected);
    EXPECT_FALSE(d->hasValidName());
    EXPECT_FALSE(d->runningUpgradeImage());
    // The encoded text would mean nothing to a reader, so "Beacon" takes its place.
    EXPECT_EQ(d->title(), "Beacon 66:55:44:33:22:11");
}

TEST(OVBTDeviceTests, TwentyCharacterNameIsAnUpgradeImageRecord) {
    // 15 record bytes and the checksum make 16, four groups of five characters.
    const std::string name = base85(withChecksum(version5Record()));
    ASSERT_EQ(name.size(), 20u);
    auto d = device(named(name));
    ASSERT_TRUE(d->isBrannoxBeacon());
    const BeaconAdvertInfo& info = d->brannoxInfo();
    EXPECT_EQ(info.protocol_version, 5);
    // Tx power and battery are not in this record and read as 255, while the other missing fields,
    // such as major and hardware type, stay at 0.
    EXPECT_EQ(info.tx_power, 255);
    EXPECT_EQ(info.battery_level, 255);
    EXPECT_EQ(info.clock, 0x11223344u);
    EXPECT_EQ(info.mac, (std::array<std::uint8_t, 6>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(info.fw_ver_major, 4);
    EXPECT_EQ(info.fw_ver_minor, 2);
    EXPECT_EQ(info.fw_ver_buildnr, 77);
    EXPECT_EQ(info.image_type, 3);
    EXPECT_EQ(info.flags, 0x42);
    EXPECT_EQ(info.flags_H, 0x01);
    EXPECT_EQ(info.major, 0);
    EXPECT_EQ(info.minor, 0);
    EXPECT_EQ(info.hw_ver, 0);
    EXPECT_EQ(info.hw_type, 0);
    EXPECT_TRUE(d->runningUpgradeImage());
    EXPECT_FALSE(d->hasValidName());
    EXPECT_TRUE(d->hasConsole());
    EXPECT_EQ(d->title(), "Beacon 66:55:44:33:22:11");
    EXPECT_EQ(OVNSStringFromBrannoxImageType_t(info.image_type), std::string(OVNSStringFromBrannoxImageType_t(3)));
}

TEST(OVBTDeviceTests, TwentyNineCharacterNameCarriesItsVersion) {
    // Version 4 fills 22 bytes; the checksum makes 23.
    const std::string name4 = mixedBase(withChecksum(version4Record()));
    ASSERT_EQ(name4.size(), 29u);
    auto d = device(named(name4));
    ASSERT_TRUE(d->isBrannoxBeacon());
    EXPECT_EQ(d->brannoxInfo(), device(manufacturer(concat({kFormat4, version4Record()})))->brannoxInfo());
    EXPECT_FALSE(d->hasValidName());
    EXPECT_FALSE(d->runningUpgradeImage());

    // Version 1 in the low nibble of byte 0: the record starts there.
    Bytes record1 = version1Record();
    // Byte 0 is both the low byte of major and the place the version is read from. 0xF1 gives
    // version 1 and, with the 0x12 after it, major 0x12F1.
    record1[0] = 0xF1;
    // Version 1 needs 20 bytes, and the filler brings it to the 22 that make a 29-character name
    // once the checksum is added.
    record1.resize(22, 0x99);
    auto d1 = device(named(mixedBase(withChecksum(record1))));
    ASSERT_TRUE(d1->isBrannoxBeacon());
    EXPECT_EQ(d1->brannoxInfo().protocol_version, 1);
    EXPECT_EQ(d1->brannoxInfo().major, 0x12F1);

    // An unknown version is still the service's beacon, with an empty record.
    Bytes record7 = version4Record(7);
    auto d7 = device(named(mixedBase(withChecksum(record7))));
    EXPECT_TRUE(d7->isBrannoxBeacon());
    EXPECT_EQ(d7->brannoxInfo(), BeaconAdvertInfo{});
    EXPECT_EQ(d7->title(), "Beacon 00:00:00:00:00:00");
}

TEST(OVBTDeviceTests, NamesThatDoNotDecodeLeaveAPlainDevice) {
    Bytes badChecksum = withChecksum(version2Record());
    badChecksum.back() ^= 0x01;
    Bytes badChecksum5 = withChecksum(version5Record());
    badChecksum5.back() ^= 0x10;
    Bytes badChecksum4 = withChecksum(version4Record());
    // The flip turns byte 0 from 0xC4 to 0xE4, which alters tx power but leaves version 4
    // readable, so the checksum has to be what rejects it.
    badChecksum4.front() ^= 0x20;
    std::string valid = base85(withChecksum(version2Record()));
    // The two bytes of the accented letter bring the text to 25 bytes, so it passes the length
    // test and fails at its characters.
    std::string nonAscii = valid.substr(0, 23) + "\xC3\xA9";
    // The names fail for different reasons: a wrong checksum, a length that is not 20, 25 or 29,
    // or a bad character at a fitting length. The rows of zeros are good base85 characters of
    // unsuitable length.
    const std::string names[] = {
        base85(badChecksum),
        base85(badChecksum5),
        mixedBase(badChecksum4),
        valid.substr(0, 24),
        valid + "0",
        nonAscii,
        "Conference Room Beacon 12", // 25 characters, not base85
        "Meeting room, 2nd floor",
        "Lobby",
        "",
        std::string(31, '0'),
        std::string(40, '0'),
        "Zg==" + valid, // 29 characters with padding in the head
    };
    for (const auto& name : names) {
        // Names of a fitting length do reach the decoder, which prints when it meets a bad
        // character.
        testing::internal::CaptureStdout();
        auto d = device(named(name));
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(d->isBrannoxBeacon()) << name;
        EXPECT_TRUE(d->hasValidName()) << name;
        EXPECT_FALSE(d->runningUpgradeImage()) << name;
        // An empty local name still counts as a name: the title is empty and does not fall back to
        // "Kitchen".
        EXPECT_EQ(d->title(), name);
    }
}

TEST(OVBTDeviceTests, PlainDeviceAccessors) {
    // The clock has to be set before the device is made, because construction records the time
    // that lastSeen returns.
    foundation::ManualClock::Scope clock(50.0, foundation::Date(1'800'000'000.0));
    auto d = device(OVBTAdvertisementData{}, -71);
    EXPECT_FALSE(d->isBrannoxBeacon());
    EXPECT_EQ(d->lastSeen(), foundation::Date(1'800'000'000.0));
    EXPECT_EQ(d->rssi(), -71);
    EXPECT_EQ(d->major(), 0u);
    EXPECT_EQ(d->minor(), 0u);
    // The texts tell a plain device from a beacon with zero values by dashes, which the plain
    // numbers of major and minor cannot do.
    EXPECT_EQ(d->mac(), "--:--:--:--:--:--");
    EXPECT_EQ(d->majorMinor(), "--/--");
    EXPECT_EQ(d->hwType(), "---");
    EXPECT_EQ(d->title(), "Kitchen");
    EXPECT_EQ(d->description(), "<Not an Brannox beacon>");
    EXPECT_EQ(d->peripheral()->identifier, "peripheral-1");

    // With neither a peripheral nor a local name there is nothing to show, and the title must cope
    // with the null pointer.
    auto anonymous = std::make_shared<OVBTDevice>(nullptr, 0, OVBTAdvertisementData{});
    EXPECT_EQ(anonymous->title(), "");
}

TEST(OVBTDeviceTests, AddressTextsAndDescription) {
    Bytes record = version1Record();
    const Bytes mac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    // In version 1 the address starts at byte 5, after major, minor and battery.
    std::copy(mac.begin(), mac.end(), record.begin() + 5);
    auto d = device(manufacturer(concat({kFormat1, record})), -105);
    EXPECT_EQ(d->mac(), "5F:4E:3D:2C:1B:0A");
    // The letters in this address show that the description writes hex digits in lower case, while
    // mac writes them in upper case.
    EXPECT_EQ(d->description(), "<Beacon 5f:4e:3d:2c:1b:0a rssi=-105>");
}

TEST(OVBTDeviceTests, FillRejectsUnknownVersionsAndShortRecords) {
    BeaconAdvertInfo info;
    info.major = 77;
    const BeaconAdvertInfo before = info;
    // 64 bytes are enough for the known layouts, so a refusal in the loop below can come from the
    // version alone.
    const foundation::Data long64(Bytes(64, 0xFF));
    for (std::uint8_t version : {0, 3, 6, 15, 255}) {
        EXPECT_FALSE(OVBTDevice::fillBrannoxInfo(info, long64, version)) << int(version);
        EXPECT_EQ(info, before);
    }
    // These are the shortest lengths accepted for each version. A direct call refuses a record one
    // byte shorter and leaves the struct untouched, even though a device with short manufacturer
    // data still counts as a beacon.
    const std::pair<std::uint8_t, std::size_t> lengths[] = {{1, 20}, {2, 19}, {4, 22}, {5, 15}};
    for (auto [version, length] : lengths) {
        // The accepted call at the end of the previous round has filled the struct, so it starts
        // over.
        info = before;
        EXPECT_FALSE(OVBTDevice::fillBrannoxInfo(info, foundation::Data(Bytes(length - 1, 0xFF)), version));
        EXPECT_EQ(info, before);
        EXPECT_TRUE(OVBTDevice::fillBrannoxInfo(info, foundation::Data(Bytes(length, 0xFF)), version));
    }
}

TEST(BrannoxTypeNamesTests, NamedAndUnknownCodes) {
    std::set<std::string> hwNames;
    // Code 12 is left out because it has no name. The set holds 13 entries only if no two codes
    // share one.
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14})
        hwNames.insert(OVNSStringFromBrannoxHwType_t(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(hwNames.size(), 13u);
    EXPECT_FALSE(hwNames.count("Unknown HW"));
    // 63 is the largest type that fits the six bits of versions 2 and 4, and 255 can come from the
    // full byte of version 1.
    for (int code : {0, 12, 15, 63, 255})
        EXPECT_STREQ(OVNSStringFromBrannoxHwType_t(static_cast<std::uint8_t>(code)), "Unknown HW") << code;

    std::set<std::string> imageNames;
    for (int code : {1, 2, 3, 4}) imageNames.insert(OVNSStringFromBrannoxImageType_t(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(imageNames.size(), 4u);
    EXPECT_FALSE(imageNames.count("Unknown"));
    // The image type has three bits in the record, so 7 is the largest value a version 5 name can
    // deliver.
    for (int code : {0, 5, 7, 255})
        EXPECT_STREQ(OVNSStringFromBrannoxImageType_t(static_cast<std::uint8_t>(code)), "Unknown") << code;
}

} // namespace
