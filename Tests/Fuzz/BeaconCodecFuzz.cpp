// libFuzzer target for the beacon codecs and advertisement decoding: feeds
// arbitrary bytes to every decoder and checks what a success promises (the
// encoders give the input back, a recognised device has a full record).
// Any out-of-bounds access, undefined behaviour or broken promise aborts.
//
// ./run fuzz runs it with the other targets. Alone, from a fuzz build
// (see ./run), with standard output closed (the base85 decoder reports bad
// characters there):
//   BEACONCODEC_FUZZ=base85 build/fuzz/Tests/Fuzz/BeaconCodecFuzz -max_total_time=60 -close_fd_mask=1
//       build/fuzz/corpus/BeaconCodec
// BEACONCODEC_FUZZ picks the decoder: base85, base64, mixed, record
// (OVBTDevice::fillBrannoxInfo), manufacturer (manufacturer data), name
// (local name) or encodedname (records encoded as names, then recognised).
// Unset, the first input byte picks one.

#include "EmbeddedLibs/beaconcodec/BeaconCodec.h"
#include "EmbeddedLibs/beaconcodec/OVBTDevice.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using fuzzing::check;

std::string base85Encode(const Bytes& bytes) {
    std::string text(5 * ((bytes.size() + 3) / 4), '\0');
    check(ov_base85_encode(text.data(), text.size(), bytes.data(), bytes.size()) == static_cast<ptrdiff_t>(text.size()),
          "base85 encode length");
    return text;
}

std::string base64Encode(const Bytes& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    check(ov_brannox_utils_base64_encode(text.data(), text.size(), bytes.data(), bytes.size()) ==
              static_cast<ptrdiff_t>(text.size()),
          "base64 encode length");
    return text;
}

// The first byte picks the output length: mostly the one the input fits,
// sometimes any other.
void fuzzBase85(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::uint8_t pick = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t fitting = text.size() / 5 * 4;
    std::size_t length = pick & 0x80 ? pick & 0x7F : fitting - (fitting > 0 ? pick % 4 : 0);
    Bytes out(length);
    int status = ov_base85_decode(out.data(), out.size(), text.data(), text.size());
    check(status == OV_CODEC_OK || status < 0, "base85 status");
    if (status == OV_CODEC_OK && length % 4 == 0) check(base85Encode(out) == text, "base85 round trip");
}

void fuzzBase64(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Bytes out(size / 4 * 3);
    ptrdiff_t n = ov_brannox_utils_base64_decode(out.data(), out.size(), text.data(), text.size());
    if (n >= 0) {
        check(static_cast<std::size_t>(n) <= out.size(), "base64 count");
        out.resize(static_cast<std::size_t>(n));
        check(base64Encode(out) == text, "base64 round trip");
    }
    // The bytes themselves, encoded and decoded back.
    Bytes bytes(data, data + size);
    std::string encoded = base64Encode(bytes);
    Bytes back(size + 3);
    ptrdiff_t m = ov_brannox_utils_base64_decode(back.data(), back.size(), encoded.data(), encoded.size());
    check(m == static_cast<ptrdiff_t>(size), "base64 decode of encoded");
    back.resize(size);
    check(back == bytes, "base64 bytes round trip");
}

void fuzzMixed(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t needed = size < 4 ? 0 : 3 + (size - 4) / 5 * 4;
    Bytes out(needed);
    ptrdiff_t n = ov_mixed_base_decode(out.data(), out.size(), text.data(), text.size());
    if (n < 0) return;
    check(static_cast<std::size_t>(n) == needed, "mixed count");
    check(base64Encode(Bytes(out.begin(), out.begin() + 3)) == text.substr(0, 4), "mixed head");
    check(base85Encode(Bytes(out.begin() + 3, out.end())) == text.substr(4), "mixed tail");
}

void checkDevice(const OVBTDevice& device) {
    check(device.mac().size() == 17, "mac text");
    check(!device.description().empty() && !device.hwType().empty(), "texts");
    check(!device.majorMinor().empty(), "major/minor text");
    device.title();
    if (!device.isBrannoxBeacon()) check(device.major() == 0 && device.minor() == 0, "plain device numbers");
}

void fuzzRecord(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    BeaconAdvertInfo info;
    foundation::Data bytes(data + 1, size - 1);
    bool filled = OVBTDevice::fillBrannoxInfo(info, bytes, data[0]);
    if (!filled) check(info == BeaconAdvertInfo{}, "a refused record stays untouched");
    if (filled) check(info.fw_ver_major < 16 && info.fw_ver_minor < 16 && info.image_type < 8, "nibbles");
}

void fuzzManufacturer(const std::uint8_t* data, std::size_t size) {
    OVBTAdvertisementData advert;
    advert.manufacturerData = foundation::Data(data, size);
    OVBTDevice device(nullptr, -50, advert);
    checkDevice(device);
    bool recognisable =
        size >= 3 && data[0] == 0x1B && data[1] == 0x01 && (data[2] == 1 || data[2] == 2 || data[2] == 4);
    check(device.isBrannoxBeacon() == recognisable, "manufacturer recognition");
}

void fuzzName(const std::uint8_t* data, std::size_t size) {
    OVBTAdvertisementData advert;
    advert.localName = std::string(reinterpret_cast<const char*>(data), size);
    OVBTDevice device(nullptr, -50, advert);
    checkDevice(device);
    if (device.isBrannoxBeacon()) check(size == 20 || size == 25 || size == 29, "name length");
}

// Arbitrary record bytes, given their checksum and encoded as a name of each
// kind, must be recognised with the record they carry.
void fuzzEncodedName(const std::uint8_t* data, std::size_t size) {
    struct Kind {
        std::size_t bytes;
        bool mixed;
    };
    for (Kind kind : {Kind{20, false}, Kind{16, false}, Kind{23, true}}) {
        Bytes record(data, data + std::min(size, kind.bytes - 1));
        record.resize(kind.bytes - 1, 0);
        record.push_back(ov_cksum(record.data(), record.size()));
        std::string name = kind.mixed ? base64Encode(Bytes(record.begin(), record.begin() + 3)) +
                                            base85Encode(Bytes(record.begin() + 3, record.end()))
                                      : base85Encode(record);
        OVBTAdvertisementData advert;
        advert.localName = name;
        OVBTDevice device(nullptr, -50, advert);
        checkDevice(device);
        check(device.isBrannoxBeacon() && !device.hasValidName(), "encoded name recognised");
        std::uint8_t version = kind.mixed ? record[0] & 0x0F : kind.bytes == 20 ? 2 : 5;
        BeaconAdvertInfo expected;
        OVBTDevice::fillBrannoxInfo(expected, foundation::Data(record), version);
        check(device.brannoxInfo() == expected, "encoded name record");
    }
}

using Fuzz = void (*)(const std::uint8_t*, std::size_t);

struct Decoder {
    const char* name;
    Fuzz fuzz;
};

const Decoder kDecoders[] = {
    {"base85", fuzzBase85},
    {"base64", fuzzBase64},
    {"mixed", fuzzMixed},
    {"record", fuzzRecord},
    {"manufacturer", fuzzManufacturer},
    {"name", fuzzName},
    {"encodedname", fuzzEncodedName},
};

const Decoder* chosenDecoder() {
    static const Decoder* chosen = []() -> const Decoder* {
        const char* name = std::getenv("BEACONCODEC_FUZZ");
        if (name == nullptr || *name == '\0') return nullptr;
        for (const auto& decoder : kDecoders)
            if (std::strcmp(decoder.name, name) == 0) return &decoder;
        std::fprintf(stderr, "unknown BEACONCODEC_FUZZ %s\n", name);
        std::abort();
    }();
    return chosen;
}

} // namespace

ORVANE_FUZZ_TARGET(BeaconCodec) {
    if (const Decoder* decoder = chosenDecoder()) {
        decoder->fuzz(data, size);
        return 0;
    }
    if (size == 0) return 0;
    const Decoder& decoder = kDecoders[data[0] % std::size(kDecoders)];
    decoder.fuzz(data + 1, size - 1);
    return 0;
}
