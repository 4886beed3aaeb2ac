#pragma once

namespace mail {

// How a mail composer ended, in the platform's numbering.
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

} // namespace mail
