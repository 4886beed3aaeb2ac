#pragma once

#include "Platform/Foundation/Coding.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using OVLogLevel = std::uint64_t;

// The longest message text a record holds, in bytes. A call's arguments are
// often outside data (a link or a name from a server, a frame from a
// stream): a longer text is cut at a character boundary and ends in "…",
// when the record is built and when it is read back from an archive, so
// that no logger keeps, prints or shows more.
inline constexpr std::size_t OVLogMessageLength = 4096;

// One log record. Immutable once built; loggers share it.
class OVLogMessage : public foundation::Object, public foundation::Coding {
public:
    // `message` is cut to OVLogMessageLength; `file` keeps only its last
    // path component; an absent timestamp is the current date; `userInfo`
    // is a dictionary or nullptr.
    OVLogMessage(std::string message, OVLogLevel level, std::optional<foundation::Date> timestamp,
                 std::optional<std::string> domain, const foundation::JSON* userInfo, const char* file,
                 const char* function, std::int64_t line);
    ~OVLogMessage() override;

    const std::string& message() const { return message_; }
    OVLogLevel level() const { return level_; }
    foundation::Date timestamp() const { return timestamp_; }
    const std::optional<std::string>& domain() const { return domain_; }
    // The user-info dictionary, or nullptr when the record has none.
    const foundation::JSON* userInfo() const { return userInfo_.get(); }
    const std::optional<std::string>& file() const { return file_; }
    const std::optional<std::string>& function() const { return function_; }
    std::int64_t line() const { return line_; }

    std::string description() const override;

    // Keyed coding: "message", "level", "timestamp", "userInfo", "domain",
    // "file", "function", "line".
    static const foundation::CodingClass& codingClass();
    static constexpr bool supportsSecureCoding() { return true; }
    std::string_view codingClassName() const override;
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;

private:
    OVLogMessage() = default;
    static std::shared_ptr<foundation::Object> initWithCoder(foundation::KeyedUnarchiver& coder);

    std::string message_;
    OVLogLevel level_ = 0;
    foundation::Date timestamp_;
    std::optional<std::string> domain_;
    std::shared_ptr<const foundation::JSON> userInfo_;
    std::optional<std::string> file_;
    std::optional<std::string> function_;
    std::int64_t line_ = 0;
};

using OVLogMessagePtr = std::shared_ptr<const OVLogMessage>;
