/*
 * Builds the error a composer reports when no mail service is installed.
 */
#include "Platform/Mail/MailError.h"

namespace mail {

const char* const ErrorDomain = "MFMailComposeErrorDomain";

foundation::ErrorPtr makeSendFailedError() {
    return foundation::Error::withDescription(ErrorDomain, ErrorSendFailed, "The message could not be sent.");
}

} // namespace mail
