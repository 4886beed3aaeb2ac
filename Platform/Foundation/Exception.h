#pragma once

#include "Platform/Foundation/JSON.h"

#include <exception>
#include <string>

namespace foundation {

// Misuse of an interface: a named exception with a sentence naming the call.
class Exception : public std::exception {
public:
    Exception(std::string name, std::string reason);
    Exception(std::string name, std::string reason, JSON userInfo);
    Exception(const Exception&);
    Exception& operator=(const Exception&);
    ~Exception() override;

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    // A dictionary, or null when the exception carries none.
    const JSON& userInfo() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string name_;
    std::string reason_;
    std::unique_ptr<JSON> userInfo_;
    std::string what_;
};

// Names of the exceptions the runtime itself raises.
extern const char* const InvalidArgumentException;       // "NSInvalidArgumentException"
extern const char* const InternalInconsistencyException; // "NSInternalInconsistencyException"
extern const char* const RangeException;                 // "NSRangeException"

} // namespace foundation
