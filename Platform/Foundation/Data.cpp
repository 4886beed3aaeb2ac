#include "Platform/Foundation/Data.h"

#include "Platform/Foundation/Error.h"

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace foundation {

namespace {

constexpr long kFileReadUnknownError = 256;
constexpr long kFileWriteUnknownError = 512;

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

void setFileError(ErrorPtr* error, long code, const std::string& path, const std::string& description, int posixCode) {
    if (!error) return;
    ErrorPtr underlying;
    if (posixCode != 0) underlying = Error::withDescription("NSPOSIXErrorDomain", posixCode, std::strerror(posixCode));
    *error = Error::make(CocoaErrorDomain, code, JSON{{LocalizedDescriptionKey, description}, {"NSFilePath", path}},
                         std::move(underlying));
}

std::string quotedPath(const std::string& path) { return "\u201c" + path + "\u201d"; }

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes a completed rename survive a crash; failing here loses nothing
// written, so errors are not reported.
void syncDirectory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The temporary file of an atomic write of <target> is named
// ".<target>.orvane-write-XXXXXX", mkostemp putting six letters or digits in
// place of the X's: a name of the kit's own, which no file of the host's is
// taken for. (Earlier builds named theirs ".<target>.XXXXXX", which a host's
// ".<target>.backup" also fits: those are left alone.)
constexpr std::string_view kTemporaryMarker = ".orvane-write-";
constexpr std::size_t kUniqueSuffixLength = 6;
constexpr int kTemporaryAttempts = 8;
// The longest file name (NAME_MAX).
constexpr std::size_t kLongestName = 255;

// What a temporary's name holds of its target's name: the name itself, or
// for one too long to take the temporary's additions, its beginning (cut
// between two UTF-8 characters, so that the name stays text), "~" and a
// digest of the whole (FNV-1a), so that it still fits.
std::string temporaryStem(std::string_view name) {
    const std::size_t room = kLongestName - 1 - kTemporaryMarker.size() - kUniqueSuffixLength;
    if (name.size() <= room) return std::string(name);
    std::uint64_t digest = 14695981039346656037ULL;
    for (const unsigned char c : name) {
        digest ^= c;
        digest *= 1099511628211ULL;
    }
    constexpr std::size_t digestLength = 16;
    std::size_t kept = room - digestLength - 1;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xc0) == 0x80) --kept;
    std::string stem(name.substr(0, kept));
    stem += '~';
    for (int shift = 60; shift >= 0; shift -= 4) stem += "0123456789abcdef"[(digest >> shift) & 0xf];
    return stem;
}

bool isUniqueSuffixCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The target of a temporary file of an atomic write, or nullopt when `name`
// is not of that form.
std::optional<std::string_view> temporaryTarget(std::string_view name) {
    const std::size_t ending = kTemporaryMarker.size() + kUniqueSuffixLength;
    if (name.size() < 2 + ending || name.front() != '.') return std::nullopt;
    const std::string_view suffix = name.substr(name.size() - kUniqueSuffixLength);
    if (name.substr(name.size() - ending, kTemporaryMarker.size()) != kTemporaryMarker ||
        !std::all_of(suffix.begin(), suffix.end(), isUniqueSuffixCharacter))
        return std::nullopt;
    return name.substr(1, name.size() - ending - 1);
}

// Whether a process holds a POSIX record lock on the open file: a file
// someone locks is no stale temporary, whoever made it.
bool isRecordLocked(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// Creates the temporary file of an atomic write from `pattern` (ending in
// XXXXXX, replaced by the file's name) and locks it for as long as it is open,
// so that removeStaleTemporaries leaves it alone. -1 with errno on failure.
int createLockedTemporary(std::string& pattern) {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string name = pattern;
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // Between its creation and the lock the file may have been taken for
        // a stale one and removed: then it has no name left, and another is made.
        struct stat info {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink > 0) {
            pattern = std::move(name);
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Removes the temporary file `name` in the open directory unless a writer
// still holds its lock (or any process a record lock on it).
void removeIfStale(int directoryFd, const char* name) {
    int fd = ::openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        !isRecordLocked(fd) && ::fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlinkat(directoryFd, name, 0);
    ::close(fd);
}

} // namespace

Data::Data(const void* bytes, std::size_t length) { append(bytes, length); }

Data Data::fromString(std::string_view text) { return Data(text.data(), text.size()); }

std::string Data::toString() const { return std::string(bytes_.begin(), bytes_.end()); }

void Data::append(const void* bytes, std::size_t length) {
    if (length == 0) return;
    auto begin = static_cast<const std::uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), begin, begin + length);
}

std::string Data::base64EncodedString() const {
    std::string out;
    out.reserve((bytes_.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes_.size(); i += 3) {
        std::uint32_t group = (bytes_[i] << 16) | (bytes_[i + 1] << 8) | bytes_[i + 2];
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += kBase64Alphabet[(group >> 6) & 63];
        out += kBase64Alphabet[group & 63];
    }
    std::size_t rest = bytes_.size() - i;
    if (rest > 0) {
        std::uint32_t group = bytes_[i] << 16;
        if (rest == 2) group |= bytes_[i + 1] << 8;
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<Data> Data::fromBase64(std::string_view text) {
    std::string symbols;
    symbols.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') symbols += c;
    }
    if (symbols.size() % 4 != 0) return std::nullopt;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(symbols.size() / 4 * 3);
    for (std::size_t i = 0; i < symbols.size(); i += 4) {
        bool lastGroup = i + 4 == symbols.size();
        int padding = 0;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = symbols[i + j];
            int value = 0;
            if (c == '=') {
                // Padding fills only the last one or two places of the last group.
                if (!lastGroup || j < 2) return std::nullopt;
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;
                value = base64Value(c);
                if (value < 0) return std::nullopt;
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return Data(std::move(bytes));
}

std::optional<Data> Data::contentsOfFile(const std::string& path, ErrorPtr* error, std::size_t limit) {
    // Not blocking: opening a FIFO would wait for a writer. Only regular
    // files are read, so the flag changes nothing for what is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int code = errno;
        if (code == ENOENT || code == ENOTDIR) {
            setFileError(error, Data::fileReadNoSuchFileError, path,
                         "The file " + quotedPath(path) + " couldn\u2019t be opened because there is no such file.",
                         code);
        } else {
            setFileError(error, kFileReadUnknownError, path,
                         "The file " + quotedPath(path) + " couldn\u2019t be opened: " + std::strerror(code) + ".",
                         code);
        }
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        setFileError(error, kFileReadUnknownError, path,
                     "The file " + quotedPath(path) + " couldn\u2019t be read because it is not a regular file.", 0);
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        ::close(fd);
        setFileError(error, Data::fileReadTooLargeError, path,
                     "The file " + quotedPath(path) + " couldn\u2019t be read because it is larger than " +
                         std::to_string(limit) + " bytes.",
                     EFBIG);
        return std::nullopt;
    };
    if (static_cast<std::uintmax_t>(info.st_size) > limit) return tooLarge();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            setFileError(error, kFileReadUnknownError, path,
                         "The file " + quotedPath(path) + " couldn\u2019t be read: " + std::strerror(code) + ".", code);
            return std::nullopt;
        }
        // A file that grows while it is read is bounded all the same.
        if (static_cast<std::size_t>(count) > limit - bytes.size()) return tooLarge();
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    ::close(fd);
    return Data(std::move(bytes));
}

bool Data::writeToFile(const std::string& path, bool atomically, ErrorPtr* error) const {
    auto fail = [&](int code) {
        setFileError(error, kFileWriteUnknownError, path,
                     "The file " + quotedPath(path) + " couldn\u2019t be saved: " + std::strerror(code) + ".", code);
        return false;
    };

    if (!atomically) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return fail(errno);
        bool written = writeAll(fd, bytes_.data(), bytes_.size());
        int code = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            code = errno;
        }
        return written ? true : fail(code);
    }

    std::string directory = directoryOf(path);
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string temporary = directory + "/." + temporaryStem(name) + std::string(kTemporaryMarker) + "XXXXXX";
    int fd = createLockedTemporary(temporary);
    if (fd < 0) return fail(errno);

    bool ok = writeAll(fd, bytes_.data(), bytes_.size()) && ::fsync(fd) == 0;
    int code = errno;
    // Renamed and removed while still open: closing drops the lock, and an
    // unlocked temporary counts as stale.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) ::unlink(temporary.c_str());
    // The bytes are synced by now, so a failing close loses none of them.
    ::close(fd);
    if (!ok) return fail(code);
    syncDirectory(directory);
    return true;
}

void Data::removeStaleTemporaries(const std::string& path) {
    auto slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) return;
    removeStaleTemporaries(directoryOf(path),
                           [stem = temporaryStem(name)](std::string_view target) { return target == stem; });
}

void Data::removeStaleTemporaries(const std::string& directory,
                                  const std::function<bool(std::string_view name)>& isTarget) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        auto target = temporaryTarget(entry->d_name);
        if (target && isTarget(*target)) removeIfStale(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

} // namespace foundation
