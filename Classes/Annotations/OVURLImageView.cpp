/*
 * Fetches, decodes and shows the picture of a URL image view. Setting a URL takes a new fetch
 * number and sends a request; the reply's bytes go to a serial queue for decoding, and the image
 * comes back on the main queue. Both waits carry the number they began with and compare it with
 * the view's, so a late result for an earlier URL touches neither the image nor the delegate. They
 * hold the view weakly, so that a running fetch does not keep it alive.
 */
#include "Classes/Annotations/OVURLImageView.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Screen.h"

#include <utility>

namespace {

// The platform's "file is not in the correct format" code.
constexpr long kFileReadCorruptFile = 259;

// Decodes the pictures of all URL image views, one at a time, so that
// several large pictures do not take their decoders' memory at once.
struct DecodingQueue : foundation::Installable<DecodingQueue> {
    const foundation::DispatchQueuePtr queue = foundation::DispatchQueue::create("OVURLImageView decoding");
};

foundation::ErrorPtr decodeError() {
    return foundation::Error::withDescription(foundation::CocoaErrorDomain, kFileReadCorruptFile,
                                              "The downloaded data is not an image that can be decoded");
}

} // namespace

foundation::DispatchQueuePtr OVURLImageView::decodingQueue() { return DecodingQueue::shared()->queue; }

std::shared_ptr<OVURLImageView> OVURLImageView::create(std::optional<net::URL> url) {
    auto view = std::make_shared<OVURLImageView>();
    view->setImageURL(std::move(url));
    return view;
}

void OVURLImageView::setImageURL(std::optional<net::URL> url) {
    foundation::assertMainThread();
    // With no URL set yet, any value counts as a change.
    if (hasSetURL_ && imageURL_ == url) return;
    hasSetURL_ = true;
    // The number moves on before the old request is cancelled, so that a completion run by the
    // cancelling already finds itself outdated.
    const std::uint64_t fetch = ++fetchNumber_;
    if (request_) request_->cancel();
    imageURL_ = std::move(url);
    setImage(nullptr);
    request_ = nullptr;
    if (!imageURL_) return;

    const auto manager = OVEditorRequestManager::manager();
    const auto request =
        manager ? manager->GET(imageURL_->absoluteString(), nullptr, OVResponseEncodingImage) : std::nullopt;
    std::weak_ptr<OVURLImageView> weakSelf = sharedSelf<OVURLImageView>();
    auto completion = [weakSelf, fetch](const OVResponseObject& object, const net::URLResponsePtr&,
                                        const foundation::ErrorPtr& error) {
        const auto self = weakSelf.lock();
        // A fetch that is no longer the current one (cancelled by a new URL) stays silent.
        if (!self || fetch != self->fetchNumber_) return;
        // Cleared before the outcome is reported: a delegate that sets another URL in its callback
        // stores a new request here, which must not be wiped afterwards.
        self->request_ = nullptr;
        // Bytes count only without an error. A reply with neither bytes nor error is reported as a
        // decode error.
        if (const foundation::Data* data = object.data(); data && !error) return self->imageArrived(*data, fetch);
        self->imageFailed(error ? error : decodeError());
    };
    // With no manager the completion runs directly, so the failure is reported before setImageURL
    // returns.
    if (!manager) return completion(OVResponseObject(), nullptr, ErrorHelpers::_networkIncompleteDataFound());
    request_ = manager->sendRequest(request, true, std::move(completion));
}

void OVURLImageView::decodeImage(foundation::Data data, graphics::Size cover,
                                 std::function<void(graphics::ImagePtr)> completion) {
    decodingQueue()->async([data = std::move(data), cover, completion = std::move(completion)] {
        graphics::ImagePtr image = graphics::Image::fromData(data, 1, cover);
        foundation::DispatchQueue::main()->async(
            [image = std::move(image), completion = std::move(completion)] { completion(image); });
    });
}

void OVURLImageView::imageArrived(const foundation::Data& data, std::uint64_t fetch) {
    std::weak_ptr<OVURLImageView> weakSelf = sharedSelf<OVURLImageView>();
    // The size is read here, on the main thread, because the decoding block runs on another queue
    // and must not touch the view.
    decodeImage(data, pixelsShown(), [weakSelf, fetch](const graphics::ImagePtr& image) {
        const auto self = weakSelf.lock();
        // A picture for a URL the view no longer shows is dropped.
        if (self && fetch == self->fetchNumber_) self->imageDecoded(image);
    });
}

graphics::Size OVURLImageView::pixelsToCover(graphics::Size points) {
    const auto screen = graphics::Screen::main();
    // Only the width has a substitute. On a screen 400 points wide at scale 2, {0, 150} gives 800
    // by 300 pixels.
    const double width = points.width > 0 ? points.width : screen->bounds().width();
    return {width * screen->scale(), points.height * screen->scale()};
}

graphics::Size OVURLImageView::pixelsShown() const {
    using ui::ContentMode;
    const ContentMode mode = contentMode();
    const bool stretches = mode == ContentMode::ScaleToFill || mode == ContentMode::ScaleAspectFit ||
                           mode == ContentMode::ScaleAspectFill || mode == ContentMode::Redraw;
    // An empty size asks for the whole picture. A view that adjusts its size needs that, since
    // imageDecoded takes the frame from the image and a shrunk picture would shrink the view.
    if (!disableAutoSizeAdjustment_ || !stretches) return {};
    const double scale = graphics::Screen::main()->scale();
    return {bounds().width() * scale, bounds().height() * scale};
}

void OVURLImageView::imageDecoded(const graphics::ImagePtr& image) {
    if (!image) return imageFailed(decodeError());
    setImage(image);
    // Resized before the delegate is told, so that it sees the final frame; the origin stays where
    // it was.
    if (!disableAutoSizeAdjustment_) setFrame({frame().origin, image->size()});
    if (const auto delegate = delegate_.lock()) delegate->URLImageViewDidLoadImage(*this);
}

void OVURLImageView::imageFailed(const foundation::ErrorPtr& error) {
    if (const auto delegate = delegate_.lock()) delegate->URLImageView(*this, error);
}
