#pragma once

#include "Platform/Mail/MailService.h"

#include <vector>

namespace testsupport {

// Header-only. A mail account that keeps every message it is given and answers with
// `failure` (none: the message is sent).
struct RecordingMailService : mail::MailService {
    foundation::ErrorPtr sendMail(const mail::MailMessage& message) override {
        sent.push_back(message);
        return failure;
    }

    std::vector<mail::MailMessage> sent;
    foundation::ErrorPtr failure;
};

} // namespace testsupport
