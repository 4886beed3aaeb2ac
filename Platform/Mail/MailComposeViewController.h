#pragma once

#include "Platform/Mail/MailComposeViewControllerDelegate.h"
#include "Platform/Mail/MailMessage.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <memory>
#include <string>
#include <vector>

namespace mail {

// The platform's mail composer: a screen the host presents, with Cancel
// and Send in its bar, the To and Subject rows and the body beneath. Send
// hands the message to the installed MailService and reports Sent, or
// Failed with the service's error (or a send-failed error when no service
// is installed); Cancel reports Cancelled. The composer never dismisses
// itself: its delegate does.
//
// Create with create. Main thread only.
class MailComposeViewController : public ui::NavigationController {
public:
    static std::shared_ptr<MailComposeViewController> create();

    // Whether a mail service is installed.
    static bool canSendMail();

    std::weak_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_; }
    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void setToRecipients(std::vector<std::string> recipients);
    void setSubject(std::string subject);
    void setMessageBody(std::string body, bool isHTML);

    // What Send hands to the mail service.
    const MailMessage& message() const { return message_; }

    // The bar's buttons, as a tap on them does.
    void cancel();
    void send();

private:
    class Form;

    void finish(MailComposeResult result, const foundation::ErrorPtr& error);
    void messageChanged();

    MailMessage message_;
    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    std::shared_ptr<Form> form_;
};

} // namespace mail
