/*
 * Builds the data for an intro page. The factories pass through one another to the overload taking
 * an attributed button title, which alone creates the object. A plain button title is turned into
 * styled text on the way.
 */
#include "controls/Views/OVIntroPageView/OVDIntroPage.h"

#include "Platform/UI/Text/FontMetrics.h"

std::shared_ptr<OVDIntroPage> OVDIntroPage::introPageWithImage(graphics::ImagePtr image,
                                                               std::optional<std::string> title) {
    // The typed empty optional selects the plain-title overload; a bare std::nullopt would fit
    // both overloads and not compile. The page ends up with no button.
    return introViewWithImage(std::move(image), std::move(title), std::optional<std::string>());
}

std::shared_ptr<OVDIntroPage> OVDIntroPage::introViewWithImage(graphics::ImagePtr image,
                                                               std::optional<std::string> title,
                                                               std::optional<std::string> buttonTitle) {
    std::optional<graphics::AttributedText> attributed;
    // Only the styled form is passed on, so buttonTitle() of the new page is none.
    if (buttonTitle) attributed = defaultAttributedStringWithTitle(*buttonTitle);
    return introViewWithImage(std::move(image), std::move(title), std::move(attributed));
}

std::shared_ptr<OVDIntroPage>
OVDIntroPage::introViewWithImage(graphics::ImagePtr image, std::optional<std::string> title,
                                 std::optional<graphics::AttributedText> attributedButtonTitle) {
    auto page = std::make_shared<OVDIntroPage>();
    page->setImage(std::move(image));
    page->setTitle(std::move(title));
    page->setAttributedButtonTitle(std::move(attributedButtonTitle));
    return page;
}

graphics::AttributedText OVDIntroPage::defaultAttributedStringWithTitle(const std::string& title) {
    graphics::TextAttributes attributes;
    attributes.color = graphics::Color::white();
    attributes.font = ui::preferredFontForTextStyle(graphics::FontTextStyle::Body);
    return graphics::AttributedText(title, attributes);
}

void OVDIntroPage::setButtonTitle(std::optional<std::string> title) {
    // Copied rather than moved, since the next line still reads the title. None clears both forms.
    buttonTitle_ = title;
    attributedButtonTitle_ = title ? std::optional(defaultAttributedStringWithTitle(*title)) : std::nullopt;
}

std::shared_ptr<OVDIntroPage> OVDIntroPage::copy() const {
    return introViewWithImage(image_, title_, attributedButtonTitle_);
}
