/*
 * Holds a named exception whose message is composed once, at construction, so what() only hands
 * out a stored string. The optional user info sits behind a pointer, which is why copying is
 * written out by hand.
 */
#include "Platform/Foundation/Exception.h"

#include <nlohmann/json.hpp>

namespace foundation {

const char* const InvalidArgumentException = "NSInvalidArgumentException";
const char* const InternalInconsistencyException = "NSInternalInconsistencyException";
const char* const RangeException = "NSRangeException";

// The message is built from the members, as the parameters have been moved from by then. This
// relies on name_ and reason_ being declared before what_.
Exception::Exception(std::string name, std::string reason)
    : name_(std::move(name)), reason_(std::move(reason)), what_(name_ + ": " + reason_) {}

Exception::Exception(std::string name, std::string reason, JSON userInfo)
    : Exception(std::move(name), std::move(reason)) {
    // A null value is stored as no user info at all, and userInfo() then answers with the shared
    // null.
    if (!userInfo.is_null()) userInfo_ = std::make_unique<JSON>(std::move(userInfo));
}

// Clones the user info, so each copy owns its own. Declaring the copy operations also means there
// are no implicit moves: moving an exception copies it.
Exception::Exception(const Exception& other)
    : std::exception(other), name_(other.name_), reason_(other.reason_),
      userInfo_(other.userInfo_ ? std::make_unique<JSON>(*other.userInfo_) : nullptr), what_(other.what_) {}

Exception& Exception::operator=(const Exception& other) {
    if (this != &other) {
        std::exception::operator=(other);
        name_ = other.name_;
        reason_ = other.reason_;
        userInfo_ = other.userInfo_ ? std::make_unique<JSON>(*other.userInfo_) : nullptr;
        what_ = other.what_;
    }
    return *this;
}

Exception::~Exception() = default;

const JSON& Exception::userInfo() const {
    // Never destroyed: an exception may be read on a worker while the
    // process exits.
    static const auto& none = *new const JSON();
    return userInfo_ ? *userInfo_ : none;
}

} // namespace foundation
