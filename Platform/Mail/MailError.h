#pragma once

#include "Platform/Foundation/Error.h"

namespace mail {

// The platform's mail composer error domain and the code this stand-in gives.
extern const char* const ErrorDomain; // "MFMailComposeErrorDomain"

enum ErrorCode : long {
    ErrorSendFailed = 1,
};

// ErrorSendFailed, with "The message could not be sent." as its description.
foundation::ErrorPtr makeSendFailedError();

} // namespace mail
