#include "controls/Views/OVAdvisoryNotice.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Text/Label.h"
#include "controls/Categories/ImageTinting.h"
#include "controls/Categories/ViewSafeAreaInsets.h"
#include "controls/Helpers/OVDTheme.h"

#include <utility>

namespace {

// Room to tap around the cross, on every side.
constexpr double kButtonOutset = 15;
constexpr double kLabelGap = 2;
constexpr double kLabelTrailingMargin = 6;
constexpr double kFadeOutDuration = 0.5;
// A notice is read at a glance over a moving map: its text shrinks to fit
// one line only down to this size. A text that would need less wraps onto
// a second line, which the band's height has room for, and shrinks there
// again no further than this before its tail is cut.
constexpr double kSmallestFontSize = 14;
constexpr int kWrappedLineCount = 2;

} // namespace

std::shared_ptr<OVAdvisoryNotice> OVAdvisoryNotice::create(const graphics::Rect& frame) {
    foundation::assertMainThread();
    std::shared_ptr<OVAdvisoryNotice> notice(new OVAdvisoryNotice(frame));
    notice->buildSubviews();
    return notice;
}

OVAdvisoryNotice::OVAdvisoryNotice(const graphics::Rect& frame) : View(frame) {}

OVAdvisoryNotice::~OVAdvisoryNotice() = default;

void OVAdvisoryNotice::buildSubviews() {
    // Opaque: white text on the primary colour seen through at 0.8 over a
    // light floor plan falls to 3.2:1, below what text needs.
    setBackgroundColor(OVDTheme::sharedTheme()->primaryColor());

    const graphics::ImagePtr icon = OVResources::imageNamed("IconX");
    const graphics::ImagePtr image = icon ? tintWithColor(*icon, graphics::Color::white()) : nullptr;
    const graphics::Size imageSize = image ? image->size() : graphics::Size{};
    dismissButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
    dismissButton_->setFrame(
        {-kButtonOutset, -kButtonOutset, imageSize.width + 2 * kButtonOutset, imageSize.height + 2 * kButtonOutset});
    dismissButton_->setImage(image, ui::ControlStateNormal);
    dismissButton_->addTarget(sharedSelf<OVAdvisoryNotice>(), &OVAdvisoryNotice::dismiss,
                              ui::ControlEventTouchUpInside);
    addSubview(dismissButton_);

    label_ = std::make_shared<ui::Label>(graphics::Rect{});
    label_->setTextColor(graphics::Color::white());
    label_->setAdjustsFontSizeToFitWidth(true);
    label_->setMinimumScaleFactor(kSmallestFontSize / label_->font().pointSize());
    addSubview(label_);
}

std::optional<std::string> OVAdvisoryNotice::text() const { return label_->text(); }

void OVAdvisoryNotice::setText(std::optional<std::string> text) {
    foundation::assertMainThread();
    label_->setText(std::move(text));
    setNeedsLayout();
}

void OVAdvisoryNotice::dismiss() {
    foundation::assertMainThread();
    const std::weak_ptr<OVAdvisoryNotice> weak = weakSelf<OVAdvisoryNotice>();
    dismissing_ = true;
    ui::ViewAnimation::animateWithDuration(
        kFadeOutDuration, [this] { setAlpha(0); },
        [weak](bool) {
            const auto self = weak.lock();
            if (!self) return;
            // Shown again meanwhile, by its owner: the dismissal gives way,
            // and the notice keeps the text it was shown with.
            if (self->alpha() > 0) {
                self->dismissing_ = false;
                return;
            }
            self->setText(std::nullopt);
            // Told once however often the cross was tapped meanwhile; a copy,
            // as the handler may replace itself.
            if (!std::exchange(self->dismissing_, false)) return;
            if (const DismissalHandler handler = self->dismissalHandler_) handler();
        });
}

void OVAdvisoryNotice::layoutSubviews() {
    View::layoutSubviews();
    const graphics::Rect safe = safeBounds(*this);
    const graphics::Size buttonSize = dismissButton_->frame().size;
    dismissButton_->setFrame({0, safe.size.height / 2 - buttonSize.height / 2, buttonSize.width, buttonSize.height});
    const double labelX = dismissButton_->frame().maxX() + kLabelGap;
    label_->setFrame({labelX, 0, safe.size.width - labelX - kLabelTrailingMargin, safe.size.height});
    // The text's width on one line at full size, against the width it may
    // shrink to.
    const double fullWidth = label_->sizeThatFits({}).width;
    const bool fitsOneLine = fullWidth * label_->minimumScaleFactor() <= label_->bounds().width();
    const int lines = fitsOneLine ? 1 : kWrappedLineCount;
    if (label_->numberOfLines() != lines) label_->setNumberOfLines(lines);
}
