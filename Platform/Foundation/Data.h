#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class Error;
using ErrorPtr = std::shared_ptr<const Error>;

// An immutable-by-convention byte buffer.
class Data {
public:
    Data() = default;
    explicit Data(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    Data(const void* bytes, std::size_t length);
    static Data fromString(std::string_view text);

    const std::uint8_t* bytes() const { return bytes_.data(); }
    std::size_t length() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const std::vector<std::uint8_t>& vector() const { return bytes_; }
    // The bytes as text (no validation of UTF-8).
    std::string toString() const;

    void append(const void* bytes, std::size_t length);
    void append(const Data& other) { append(other.bytes(), other.length()); }

    // RFC 4648 Base64 with padding.
    std::string base64EncodedString() const;
    // Decodes Base64, ignoring line breaks; nullopt for any other invalid input.
    static std::optional<Data> fromBase64(std::string_view text);

    // Reads a whole regular file of at most `limit` bytes; nullopt (and an
    // error in CocoaErrorDomain) on failure, for anything but a regular file
    // (a folder, a device, a FIFO) and for a longer file (code
    // fileReadTooLargeError).
    static std::optional<Data> contentsOfFile(const std::string& path, ErrorPtr* error = nullptr,
                                              std::size_t limit = SIZE_MAX);
    static constexpr long fileReadNoSuchFileError = 260;
    static constexpr long fileReadTooLargeError = 263;
    // Writes the bytes to a file. Atomically: to a unique temporary file
    // .<name>.orvane-write-XXXXXX in the same directory (six letters or
    // digits in place of the X's; a name too long for that is cut short and
    // ends in a digest of the whole), locked while it is written, then
    // renamed over the target.
    bool writeToFile(const std::string& path, bool atomically, ErrorPtr* error = nullptr) const;
    // Removes the temporary files that atomic writes of `path` left behind
    // when their process died before the rename: only files of that form,
    // so that none of the host's is taken for one. Temporaries of writers
    // still at work are locked and stay, as does a file any process holds a
    // record lock on. Stores call this when they open their file.
    static void removeStaleTemporaries(const std::string& path);
    // The same for every file in `directory` whose name `isTarget` accepts
    // (of names cut short, what their temporaries hold of them).
    static void removeStaleTemporaries(const std::string& directory,
                                       const std::function<bool(std::string_view name)>& isTarget);

    bool operator==(const Data& other) const = default;

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace foundation
