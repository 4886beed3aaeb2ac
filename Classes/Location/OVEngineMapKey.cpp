#include "Classes/Location/OVEngineMapKey.h"

namespace {

// The longest UTF-8 sequence is four bytes: a lead byte and three after it.
constexpr std::size_t kMostContinuationBytes = 3;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

std::string OVEngineMapKey(std::string_view identifier) {
    if (identifier.size() <= OVEngineMapKeyMaxLength) return std::string(identifier);
    // The byte just past the limit continues a sequence: the sequence does
    // not fit, so the cut moves back to its lead byte.
    std::size_t length = OVEngineMapKeyMaxLength;
    std::size_t givenBack = 0;
    while (length > 0 && givenBack <= kMostContinuationBytes && isContinuationByte(identifier[length])) {
        --length;
        ++givenBack;
    }
    if (givenBack > kMostContinuationBytes) length = OVEngineMapKeyMaxLength; // not UTF-8
    return std::string(identifier.substr(0, length));
}
