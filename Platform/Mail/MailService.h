#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Mail/MailMessage.h"

namespace mail {

// The device's mail account, which the host installs: composers can send
// only while one is installed, and it receives every message sent. Called
// on the main thread.
class MailService {
public:
    // Empty until the host (or a test) installs a service.
    using Slot = foundation::InstallableSlot<MailService>;

    virtual ~MailService() = default;

    // Sends or queues `message`; an error when it cannot.
    virtual foundation::ErrorPtr sendMail(const MailMessage& message) = 0;
};

} // namespace mail
