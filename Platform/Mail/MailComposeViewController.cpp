/*
 * Shows a message being composed and reports how the composer ended. The setters fill message_,
 * and each one pushes the whole of it to the form through messageChanged, so the page keeps in
 * step with what send hands over. The bar's buttons call cancel and send, which both end in
 * finish, where the delegate hears the result. The form is attached in create before the first
 * update, because messageChanged uses form_ without checking it.
 */
#include "Platform/Mail/MailComposeViewController.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Mail/MailError.h"
#include "Platform/Mail/MailService.h"
#include "Platform/UI/Controllers/BarButtonItem.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Text/TextView.h"
#include "Platform/UI/Views/RectEdge.h"

#include <algorithm>

namespace mail {

namespace {

constexpr double kRowHeight = 44;
constexpr double kInset = 16;
constexpr double kFieldSpacing = 6;
constexpr double kHairline = 0.5;
constexpr double kFontSize = 15;
constexpr graphics::Color kFieldTitleColor = graphics::Color::rgba(0.56, 0.56, 0.58, 1);
constexpr graphics::Color kSeparatorColor = graphics::Color::rgba(0.78, 0.78, 0.8, 1);

std::shared_ptr<ui::Label> rowLabel(const graphics::Color& color) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(graphics::Font::systemFont(kFontSize));
    label->setTextColor(color);
    return label;
}

// The separator goes in only once some text is there, so "a" and "b" give "a, b" and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

} // namespace

// The composer's page: the To and Subject rows, each over a hairline, and
// the body below them.
class MailComposeViewController::Form : public ui::ViewController {
public:
    void loadView() override {
        ui::ViewController::loadView();
        const auto& content = view();
        content->setBackgroundColor(graphics::Color::white());
        for (const auto& row : rows_) {
            row.title->setText(row.name);
            content->addSubview(row.title);
            content->addSubview(row.value);
            row.separator->setBackgroundColor(kSeparatorColor);
            content->addSubview(row.separator);
        }
        body_->setEditable(false);
        body_->setFont(graphics::Font::systemFont(kFontSize));
        // The text view adds its own line padding inside the inset, so that much is taken off to
        // make the body text start at kInset, in line with the rows.
        body_->setTextContainerInset(
            {12, kInset - ui::TextView::LineFragmentPadding, 12, kInset - ui::TextView::LineFragmentPadding});
        content->addSubview(body_);
    }

    void show(const MailMessage& message) {
        loadViewIfNeeded();
        // An empty subject is replaced in the bar's title only; the Subject row stays empty.
        navigationItem()->setTitle(message.subject.empty() ? "New Message" : message.subject);
        rows_[0].value->setText(joined(message.toRecipients));
        rows_[1].value->setText(message.subject);
        body_->setText(message.body);
    }

    // Each title takes its natural width and the value gets what is left of the row. With a title
    // 24 wide in a view 320 wide, the value starts at 16 + 24 + 6 = 46 and is 320 - 46 - 16 = 258
    // wide. The two rows put the body at y = 88.
    void viewWillLayoutSubviews() override {
        const graphics::Rect bounds = view()->bounds();
        double y = 0;
        for (const auto& row : rows_) {
            const double titleWidth = row.title->sizeThatFits({}).width;
            row.title->setFrame({kInset, y, titleWidth, kRowHeight});
            const double valueX = kInset + titleWidth + kFieldSpacing;
            row.value->setFrame({valueX, y, std::max(0.0, bounds.width() - valueX - kInset), kRowHeight});
            y += kRowHeight;
            // y is already at the row's bottom edge, so the hairline covers the last half point of
            // the row, 43.5 to 44 for the first one.
            row.separator->setFrame({kInset, y - kHairline, bounds.width() - kInset, kHairline});
        }
        body_->setFrame({0, y, bounds.width(), std::max(0.0, bounds.height() - y)});
    }

private:
    struct Row {
        std::string name;
        std::shared_ptr<ui::Label> title = rowLabel(kFieldTitleColor);
        std::shared_ptr<ui::Label> value = rowLabel(graphics::Color::black());
        ui::ViewPtr separator = std::make_shared<ui::View>();
    };

    // show fills these by index, recipients at 0 and subject at 1, so a new or moved row needs a
    // change there too.
    std::vector<Row> rows_{Row{"To:"}, Row{"Subject:"}};
    std::shared_ptr<ui::TextView> body_ = std::make_shared<ui::TextView>();
};

std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    auto composer = std::make_shared<MailComposeViewController>();
    auto form = std::make_shared<Form>();
    // The rows start below the bar.
    form->setEdgesForExtendedLayout(ui::RectEdgeNone);
    const auto& item = form->navigationItem();
    const foundation::ObjectPtr target = composer;
    item->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Cancel, target,
                                                                   &MailComposeViewController::cancel));
    item->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>("Send", ui::BarButtonItemStyle::Done, target,
                                                                    &MailComposeViewController::send));
    // form_ has to be set before messageChanged, which goes through it. That first call fills the
    // page from the still empty message.
    composer->form_ = form;
    composer->pushViewController(form, false);
    composer->messageChanged();
    return composer;
}

bool MailComposeViewController::canSendMail() { return MailService::Slot::shared() != nullptr; }

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    message_.toRecipients = std::move(recipients);
    messageChanged();
}

void MailComposeViewController::setSubject(std::string subject) {
    message_.subject = std::move(subject);
    messageChanged();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    message_.body = std::move(body);
    message_.isHTML = isHTML;
    messageChanged();
}

void MailComposeViewController::messageChanged() { form_->show(message_); }

void MailComposeViewController::cancel() { finish(MailComposeResult::Cancelled, nullptr); }

// The result follows from the error alone: null means Sent, anything else Failed, so the delegate
// gets an error exactly when sending failed.
void MailComposeViewController::send() {
    foundation::assertMainThread();
    const auto service = MailService::Slot::shared();
    const auto error = service ? service->sendMail(message_) : makeSendFailedError();
    finish(error ? MailComposeResult::Failed : MailComposeResult::Sent, error);
}

void MailComposeViewController::finish(MailComposeResult result, const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    // Holds the composer alive through the call: a delegate that dismisses it may drop the last
    // other reference while *this is still in use.
    const auto self = sharedSelf<MailComposeViewController>();
    if (const auto delegate = delegate_.lock())
        delegate->mailComposeControllerDidFinishWithResult(*this, result, error);
}

} // namespace mail
