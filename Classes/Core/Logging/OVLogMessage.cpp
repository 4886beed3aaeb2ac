/*
 * Builds log records either from a log call's arguments or from a keyed archive, and writes them
 * to such an archive. Both ways of building cut the message to the same limit and leave absent
 * optional fields empty. Encoding and decoding share one set of keys, so a field added to one must
 * be added to the other.
 */
#include "Classes/Core/Logging/OVLogMessage.h"

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <nlohmann/json.hpp>

namespace {

// Trailing slashes go first, so "a/b/" gives "b" and "/src/x.cpp" gives "x.cpp". A path of slashes
// alone shrinks to "/", which is returned as it is instead of as empty text.
std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

// These names are part of the archive format: after a rename, values archived earlier would not be
// found under the new key.
constexpr const char* kMessageKey = "message";
constexpr const char* kLevelKey = "level";
constexpr const char* kTimestampKey = "timestamp";
constexpr const char* kUserInfoKey = "userInfo";
constexpr const char* kDomainKey = "domain";
constexpr const char* kFileKey = "file";
constexpr const char* kFunctionKey = "function";
constexpr const char* kLineKey = "line";

} // namespace

OVLogMessage::OVLogMessage(std::string message, OVLogLevel level, std::optional<foundation::Date> timestamp,
                           std::optional<std::string> domain, const foundation::JSON* userInfo, const char* file,
                           const char* function, std::int64_t line)
    : message_(foundation::truncatedText(std::move(message), OVLogMessageLength)), level_(level),
      timestamp_(timestamp.value_or(foundation::Date::now())), domain_(std::move(domain)), line_(line) {
    // The dictionary is copied, so the caller's object may change or go away once the constructor
    // returns.
    if (userInfo) userInfo_ = std::make_shared<const foundation::JSON>(*userInfo);
    if (file) file_ = lastPathComponent(file);
    if (function) function_ = function;
}

OVLogMessage::~OVLogMessage() = default;

std::string OVLogMessage::description() const {
    return foundation::stringWithFormat("<OVLogMessage level=%llu domain=%@ %@:%lld> %@", level_, domain_, file_, line_,
                                        message_);
}

std::string_view OVLogMessage::codingClassName() const { return codingClass().name; }

const foundation::CodingClass& OVLogMessage::codingClass() {
    static const foundation::CodingClass coding{"OVLogMessage", &OVLogMessage::initWithCoder};
    return coding;
}

void OVLogMessage::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeString(message_, kMessageKey);
    coder.encodeInteger(static_cast<std::int64_t>(level_), kLevelKey);
    coder.encodeDouble(timestamp_.timeIntervalSince1970(), kTimestampKey);
    // Absent optional fields write no key, which keeps a missing domain distinct from an empty one
    // in the archive.
    if (userInfo_) coder.encodePropertyList(*userInfo_, kUserInfoKey);
    if (domain_) coder.encodeString(*domain_, kDomainKey);
    if (file_) coder.encodeString(*file_, kFileKey);
    if (function_) coder.encodeString(*function_, kFunctionKey);
    coder.encodeInteger(line_, kLineKey);
}

std::shared_ptr<foundation::Object> OVLogMessage::initWithCoder(foundation::KeyedUnarchiver& coder) {
    // The default constructor is private, so std::make_shared could not call it.
    std::shared_ptr<OVLogMessage> record(new OVLogMessage());
    record->message_ = foundation::truncatedText(coder.decodeString(kMessageKey).value_or(""), OVLogMessageLength);
    record->level_ = static_cast<OVLogLevel>(coder.decodeInteger(kLevelKey));
    record->timestamp_ = foundation::Date(coder.decodeDouble(kTimestampKey));
    // User info that is not a dictionary is dropped, and the rest of the record is still restored.
    if (auto userInfo = coder.decodePropertyList(kUserInfoKey); userInfo && userInfo->is_object())
        record->userInfo_ = std::make_shared<const foundation::JSON>(std::move(*userInfo));
    record->domain_ = coder.decodeString(kDomainKey);
    record->file_ = coder.decodeString(kFileKey);
    record->function_ = coder.decodeString(kFunctionKey);
    record->line_ = coder.decodeInteger(kLineKey);
    return record;
}
