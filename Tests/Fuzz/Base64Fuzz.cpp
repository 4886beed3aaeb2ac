// libFuzzer target for Data's Base64 decoding: text that decodes gives as
// many bytes as its symbols stand for, and those bytes encode as text that
// decodes to them again; any bytes encode and decode back unchanged.

#include "Platform/Foundation/Data.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <string>
#include <string_view>

using foundation::Data;
using fuzzing::check;

ORVANE_FUZZ_TARGET(Base64) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto decoded = Data::fromBase64(text)) {
        std::string symbols;
        for (char c : text)
            if (c != '\r' && c != '\n') symbols += c;
        std::size_t padding = symbols.ends_with("==") ? 2 : symbols.ends_with("=") ? 1 : 0;
        check(decoded->length() == symbols.size() / 4 * 3 - padding, "decoded length");
        std::string encoded = decoded->base64EncodedString();
        check(encoded.size() == symbols.size(), "encoded length");
        check(Data::fromBase64(encoded) == decoded, "decoded bytes encode and decode again");
    }
    Data bytes(data, size);
    check(Data::fromBase64(bytes.base64EncodedString()) == bytes, "bytes encode and decode back");
    return 0;
}
