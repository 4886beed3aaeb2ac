#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Mail/MailComposeResult.h"

namespace mail {

class MailComposeViewController;

// Hears how a mail composer ended; it dismisses the composer.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;

    // `error` is set only with MailComposeResult::Failed.
    virtual void mailComposeControllerDidFinishWithResult(MailComposeViewController& controller,
                                                          MailComposeResult result,
                                                          const foundation::ErrorPtr& error) = 0;
};

} // namespace mail
