/*
 * Builds immutable error values and turns them into text. The factories all end in the one
 * constructor, which makes sure the user info is a JSON object; the lookups and the description
 * rely on that. Localized texts are read from the user info by key, and only the description has a
 * fallback sentence.
 */
#include "Platform/Foundation/Error.h"

#include <nlohmann/json.hpp>

namespace foundation {

const char* const LocalizedDescriptionKey = "NSLocalizedDescription";
const char* const LocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
const char* const LocalizedRecoverySuggestionErrorKey = "NSLocalizedRecoverySuggestion";
const char* const UnderlyingErrorKey = "NSUnderlyingError";
const char* const CocoaErrorDomain = "NSCocoaErrorDomain";

// Anything but an object, such as null or an array, is replaced by an empty object, so find() and
// items() below can count on named entries.
Error::Error(std::string domain, long code, JSON userInfo, ErrorPtr underlying)
    : domain_(std::move(domain)), code_(code),
      userInfo_(std::make_unique<JSON>(userInfo.is_object() ? std::move(userInfo) : JSON::object())),
      underlying_(std::move(underlying)) {}

// Defined here because deleting the unique_ptr needs the complete JSON type.
Error::~Error() = default;

ErrorPtr Error::make(std::string domain, long code) {
    return std::make_shared<const Error>(std::move(domain), code, JSON::object());
}

ErrorPtr Error::make(std::string domain, long code, JSON userInfo, ErrorPtr underlying) {
    return std::make_shared<const Error>(std::move(domain), code, std::move(userInfo), std::move(underlying));
}

ErrorPtr Error::withDescription(std::string domain, long code, const std::string& description) {
    // The nested braces make an object with one key, not an array of two strings.
    return make(std::move(domain), code, JSON{{LocalizedDescriptionKey, description}});
}

const JSON& Error::userInfo() const { return *userInfo_; }

std::optional<std::string> Error::stringForKey(const std::string& key) const {
    auto found = userInfo_->find(key);
    // The type is checked first because get<std::string>() throws on a number or a flag.
    if (found == userInfo_->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string Error::localizedDescription() const {
    if (auto text = stringForKey(LocalizedDescriptionKey)) return *text;
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::optional<std::string> Error::localizedFailureReason() const {
    return stringForKey(LocalizedFailureReasonErrorKey);
}

std::optional<std::string> Error::localizedRecoverySuggestion() const {
    return stringForKey(LocalizedRecoverySuggestionErrorKey);
}

// Appends the user info and, recursively, the underlying error, as in UserInfo={a=1,
// NSUnderlyingError={Error Domain=...}}. The recursion ends because an error gets its cause at
// construction and so cannot be part of its own chain.
std::string Error::description() const {
    std::string text =
        "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() + "\"";
    if (userInfo_->empty() && !underlying_) return text;
    std::string entries;
    for (const auto& [key, value] : userInfo_->items()) {
        if (!entries.empty()) entries += ", ";
        entries += key + "=" + describeJSON(value);
    }
    if (underlying_) {
        if (!entries.empty()) entries += ", ";
        entries += std::string(UnderlyingErrorKey) + "={" + underlying_->description() + "}";
    }
    return text + " UserInfo={" + entries + "}";
}

// Compares domain, code and user info; the underlying error plays no part.
bool Error::isEqual(const Error& other) const {
    return domain_ == other.domain_ && code_ == other.code_ && *userInfo_ == *other.userInfo_;
}

} // namespace foundation
