#pragma once

#include <string>
#include <vector>

namespace mail {

// What a mail composer hands to the mail service when the user sends.
struct MailMessage {
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool isHTML = false;

    bool operator==(const MailMessage&) const = default;
};

} // namespace mail
