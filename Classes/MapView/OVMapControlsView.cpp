#include "Classes/MapView/OVMapControlsView.h"

#include "Platform/Graphics/Font.h"

namespace {

constexpr double kLoadingLabelGap = 12;
constexpr double kLoadingLabelHeight = 22;

} // namespace

std::shared_ptr<OVMapControlsView> OVMapControlsView::create(const graphics::Rect& frame) {
    std::shared_ptr<OVMapControlsView> view(new OVMapControlsView(frame));
    view->addContent();
    return view;
}

OVMapControlsView::OVMapControlsView(const graphics::Rect& frame) : ui::View(frame) {}

OVMapControlsView::~OVMapControlsView() = default;

void OVMapControlsView::addContent() {
    loadingIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Large);
    loadingIndicator_->setHidesWhenStopped(true);
    addSubview(loadingIndicator_);
    loadingLabel_ = std::make_shared<ui::Label>();
    loadingLabel_->setTextAlignment(graphics::TextAlignment::Center);
    loadingLabel_->setFont(graphics::Font::systemFont(15, graphics::FontWeight::Medium));
    loadingLabel_->setTextColor(graphics::Color::rgba(0.33, 0.35, 0.38));
    loadingLabel_->setHidden(true);
    addSubview(loadingLabel_);
}

void OVMapControlsView::setContentView(const std::shared_ptr<OVMapContentView>& contentView) {
    if (contentView == contentView_) return;
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = contentView;
    if (!contentView) return;
    contentView->setFrame(bounds());
    contentView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    insertSubviewAt(contentView, 0);
}

void OVMapControlsView::setShowsLoadingIndicator(bool shows) {
    showsLoadingIndicator_ = shows;
    if (shows) loadingIndicator_->startAnimating();
    else loadingIndicator_->stopAnimating();
    loadingLabel_->setHidden(!shows || !loadingMessage_);
    setNeedsLayout();
}

void OVMapControlsView::setLoadingMessage(std::optional<std::string> message) {
    loadingMessage_ = std::move(message);
    loadingLabel_->setText(loadingMessage_);
    loadingLabel_->setHidden(!showsLoadingIndicator_ || !loadingMessage_);
    setNeedsLayout();
}

void OVMapControlsView::layoutSubviews() {
    ui::View::layoutSubviews();
    const graphics::Rect area = bounds();
    const graphics::Size indicator = loadingIndicator_->intrinsicContentSize();
    const graphics::Point center{area.midX(), area.midY()};
    loadingIndicator_->setCenter(center);
    loadingLabel_->setFrame({area.origin.x + 16, center.y + indicator.height / 2 + kLoadingLabelGap,
                             area.size.width - 32, kLoadingLabelHeight});
}
