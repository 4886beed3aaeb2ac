/*
 * Recognises beacon records in scan results and formats them for display. Construction parses at
 * once: manufacturer data is tried first, and the local name only if that finds no beacon. Both
 * paths extract record bytes and a version, hand them to fillBrannoxInfo, and then store the
 * decoded record and set isBrannoxBeacon_, which most text accessors test before reading the
 * record. Names carry a checksum that must match; manufacturer data is matched by company
 * identifier and version instead.
 */
#include "EmbeddedLibs/beaconcodec/OVBTDevice.h"

#include "EmbeddedLibs/beaconcodec/BeaconCodec.h"
#include "EmbeddedLibs/beaconcodec/BrannoxTypeNames.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Little-endian reads; the caller has checked the length.
std::uint16_t readU16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

std::uint32_t readU32(const std::uint8_t* bytes) {
    // Each byte is widened before shifting, because a byte of 0x80 or more shifted by 24 as a
    // signed int would reach the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The 5-bit battery code of versions 2 and 4: 31 is unknown, else steps of 5.
std::uint8_t batteryLevel(std::uint8_t code) { return code == 31 ? 255 : static_cast<std::uint8_t>(code * 5); }

// The number of bytes fillBrannoxInfo reads for a version, one more than its highest index; 0
// marks an unsupported version. Raise it together with any new field, since it is the only bounds
// check there.
std::size_t recordLength(std::uint8_t version) {
    switch (version) {
    case 1: return 20;
    case 2: return 19;
    case 4: return 22;
    case 5: return 15;
    default: return 0;
    }
}

// Decodes an encoded name with `decode` into `length` bytes whose last byte
// must be the checksum of the others.
template <class Decode>
bool decodeCheckedName(const std::string& name, std::size_t length, std::uint8_t* bytes, Decode decode) {
    // The decoders return different integer types but share the argument order and the rule that
    // negatives mean failure. bytes must have room for length bytes.
    if (decode(bytes, length, name.data(), name.size()) < 0) return false;
    return ov_cksum(bytes, length - 1) == bytes[length - 1];
}

} // namespace

// Parsing runs in the body because it reads advertData_, which must already be initialised.
OVBTDevice::OVBTDevice(std::shared_ptr<OVBTPeripheral> peripheral, int rssi, OVBTAdvertisementData advertData)
    : peripheral_(std::move(peripheral)), rssi_(rssi), advertData_(std::move(advertData)),
      lastSeen_(foundation::Date::now()) {
    parseAdvertData();
}

// Decoding versions 1 and 2 sets flags_H to 0, so their records report no console.
bool OVBTDevice::hasConsole() const { return (brannoxInfo_.flags_H & 0x01) != 0; }

unsigned OVBTDevice::major() const { return isBrannoxBeacon_ ? brannoxInfo_.major : 0; }

unsigned OVBTDevice::minor() const { return isBrannoxBeacon_ ? brannoxInfo_.minor : 0; }

std::string OVBTDevice::mac() const {
    if (!isBrannoxBeacon_) return "--:--:--:--:--:--";
    const auto& m = brannoxInfo_.mac;
    // Six hex pairs and five colons make 17 characters, plus the NUL. The record keeps the address
    // least significant byte first, hence the indexes from 5 down to 0.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", m[5], m[4], m[3], m[2], m[1], m[0]);
    return text;
}

std::string OVBTDevice::majorMinor() const {
    if (!isBrannoxBeacon_) return "--/--";
    return std::to_string(brannoxInfo_.major) + "/" + std::to_string(brannoxInfo_.minor);
}

std::string OVBTDevice::hwType() const {
    return isBrannoxBeacon_ ? OVNSStringFromBrannoxHwType_t(brannoxInfo_.hw_type) : "---";
}

// A beacon recognised by its encoded name has hasValidName_ false, so the title reads "Beacon" and
// the address instead of the encoded text. One recognised by manufacturer data keeps its
// advertised name.
std::string OVBTDevice::title() const {
    std::string title = "Beacon";
    if (hasValidName_) {
        if (advertData_.localName) title = *advertData_.localName;
        else title = peripheral_ && peripheral_->name ? *peripheral_->name : "";
    }
    if (isBrannoxBeacon_) title += " " + mac();
    return title;
}

std::string OVBTDevice::description() const {
    if (!isBrannoxBeacon_) return "<Not an Brannox beacon>";
    const auto& m = brannoxInfo_.mac;
    // The longest text, with an 11-character rssi, takes 43 characters and the NUL.
    char text[64];
    std::snprintf(text, sizeof text, "<Beacon %02x:%02x:%02x:%02x:%02x:%02x rssi=%i>", m[5], m[4], m[3], m[2], m[1],
                  m[0], rssi_);
    return text;
}

// setAdvertData only stores its value, so this must be called afterwards for the new data to be
// decoded.
void OVBTDevice::parseAdvertData() {
    isBrannoxBeacon_ = false;
    if (advertData_.manufacturerData && parseManufacturerData(*advertData_.manufacturerData)) return;
    if (advertData_.localName) parseLocalName(*advertData_.localName);
}

bool OVBTDevice::parseManufacturerData(const foundation::Data& data) {
    // The first 32 bytes, zero-filled when shorter.
    std::array<std::uint8_t, 32> buffer{};
    // Zero filling lets the fixed offsets below be read whatever the input length. Empty data
    // yields company 0 and is refused, a truncated record decodes with zeros in its missing
    // fields, and bytes past 32 are ignored.
    std::copy_n(data.bytes(), std::min(data.length(), buffer.size()), buffer.begin());
    if (readU16(buffer.data()) != kCompanyIdentifier) return false;
    std::uint8_t version = buffer[2];
    // Version 5 is not accepted here; it is recognised only through a 20-character name.
    if (version != 1 && version != 2 && version != 4) return false;
    BeaconAdvertInfo info;
    // The three skipped bytes are the company identifier and the version. The 29 left cover the
    // longest record, 22 bytes.
    if (!fillBrannoxInfo(info, foundation::Data(buffer.data() + 3, buffer.size() - 3), version)) return false;
    brannoxInfo_ = info;
    isBrannoxBeacon_ = true;
    return true;
}

void OVBTDevice::parseLocalName(const std::string& name) {
    // Only ASCII names of at most 31 characters can carry a record.
    if (name.size() > 31 || std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; })) return;
    // Sized for the longest decoded name: 29 characters give 3 + 20 = 23 bytes.
    std::array<std::uint8_t, 23> bytes{};
    BeaconAdvertInfo info;
    switch (name.size()) {
    case 25:
        // 25 characters give 20 bytes: the 19 of a version 2 record and the checksum, which
        // fillBrannoxInfo receives but does not read.
        if (!decodeCheckedName(name, 20, bytes.data(), ov_base85_decode)) return;
        fillBrannoxInfo(info, foundation::Data(bytes.data(), 20), 2);
        break;
    case 20:
        // 20 characters give 16 bytes, a 15-byte version 5 record and its checksum.
        if (!decodeCheckedName(name, 16, bytes.data(), ov_base85_decode)) return;
        fillBrannoxInfo(info, foundation::Data(bytes.data(), 16), 5);
        runningUpgradeImage_ = true;
        break;
    case 29:
        // 23 bytes hold the 22 of a version 4 record and the checksum. Here the record names its
        // own version, in the low half of its first byte.
        if (!decodeCheckedName(name, 23, bytes.data(), ov_mixed_base_decode)) return;
        // A version outside 1, 2, 4 and 5 leaves a zero record, still a beacon.
        fillBrannoxInfo(info, foundation::Data(bytes.data(), 23), bytes[0] & 0x0F);
        break;
    default: return;
    }
    // Reached only after a matching checksum; earlier returns leave the name usable as a title.
    brannoxInfo_ = info;
    isBrannoxBeacon_ = true;
    hasValidName_ = false;
}

bool OVBTDevice::fillBrannoxInfo(BeaconAdvertInfo& info, const foundation::Data& data, std::uint8_t version) {
    std::size_t length = recordLength(version);
    // Every fixed index below relies on this test, and it runs before info is touched.
    if (length == 0 || data.length() < length) return false;
    const std::uint8_t* b = data.bytes();
    switch (version) {
    case 1:
        info.protocol_version = 1;
        info.tx_power = 255;
        info.major = readU16(b);
        info.minor = readU16(b + 2);
        info.battery_level = b[4];
        std::copy_n(b + 5, 6, info.mac.begin());
        info.clock = readU32(b + 11);
        info.hw_type = b[15];
        info.hw_ver = b[16];
        // Version 1 keeps the major number in the high half, the other versions in the low half:
        // 0x21 is 2.1 here but 1.2 in version 2.
        info.fw_ver_major = b[17] >> 4;
        info.fw_ver_minor = b[17] & 0x0F;
        info.fw_ver_buildnr = b[18];
        info.flags = b[19];
        info.flags_H = 0;
        break;
    case 2:
        info.protocol_version = 2;
        info.major = readU16(b);
        info.minor = readU16(b + 2);
        // One byte holds two fields: 0x74 has battery code 20, giving 100, and tx_power 3.
        info.battery_level = batteryLevel(b[4] & 0x1F);
        info.tx_power = b[4] >> 5;
        std::copy_n(b + 5, 6, info.mac.begin());
        info.clock = readU32(b + 11);
        info.hw_type = b[15] & 0x3F;
        info.hw_ver = b[15] >> 6;
        info.fw_ver_major = b[16] & 0x0F;
        info.fw_ver_minor = b[16] >> 4;
        info.fw_ver_buildnr = b[17];
        info.flags = b[18];
        info.flags_H = 0;
        break;
    case 4: {
        // Taken from the record itself, not from the version argument. The high half of the same
        // byte is tx_power, so it ranges from 0 to 15.
        info.protocol_version = b[0] & 0x0F;
        info.tx_power = b[0] >> 4;
        info.flags_H = b[1];
        info.major = readU16(b + 3);
        info.minor = readU16(b + 5);
        info.battery_level = batteryLevel(b[7] & 0x1F);
        std::copy_n(b + 8, 6, info.mac.begin());
        info.clock = readU32(b + 14);
        // Four fields share this word. Bytes 42 31 read as 0x3142: hw_type 2, hw_ver 1, firmware
        // major 1 and minor 3.
        std::uint16_t word = readU16(b + 18);
        info.hw_type = word & 0x3F;
        info.hw_ver = (word >> 6) & 0x03;
        info.fw_ver_major = (word >> 8) & 0x0F;
        info.fw_ver_minor = word >> 12;
        info.fw_ver_buildnr = b[20];
        info.flags = b[21];
        break;
    }
    case 5:
        info.protocol_version = 5;
        // This layout has no power, battery, major, minor or hardware fields; the first two are
        // marked unknown with 255 and the others keep the values info came with.
        info.tx_power = 255;
        info.battery_level = 255;
        info.clock = readU32(b);
        std::copy_n(b + 4, 6, info.mac.begin());
        info.fw_ver_major = b[10] & 0x0F;
        info.fw_ver_minor = b[10] >> 4;
        info.fw_ver_buildnr = b[11];
        info.image_type = b[12] & 0x07;
        info.flags = b[13];
        info.flags_H = b[14];
        break;
    }
    return true;
}
