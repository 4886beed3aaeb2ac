#include "Classes/Annotations/OVURLImageView.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Image.h"

#include <utility>

namespace {

// The platform's "file is not in the correct format" code.
constexpr long kFileReadCorruptFile = 259;

foundation::ErrorPtr decodeError() {
    return foundation::Error::withDescription(foundation::CocoaErrorDomain, kFileReadCorruptFile,
                                              "The downloaded data is not an image that can be decoded");
}

} // namespace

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
        self->request_ = nullptr;
        if (const foundation::Data* data = object.data(); data && !error) return self->imageArrived(*data);
        self->imageFailed(error ? error : decodeError());
    };
    if (!manager) return completion(OVResponseObject(), nullptr, ErrorHelpers::_networkIncompleteDataFound());
    request_ = manager->sendRequest(request, true, std::move(completion));
}

void OVURLImageView::imageArrived(const foundation::Data& data) {
    auto image = graphics::Image::fromData(data);
    if (!image) return imageFailed(decodeError());
    setImage(image);
    if (!disableAutoSizeAdjustment_) setFrame({frame().origin, image->size()});
    if (const auto delegate = delegate_.lock()) delegate->URLImageViewDidLoadImage(*this);
}

void OVURLImageView::imageFailed(const foundation::ErrorPtr& error) {
    if (const auto delegate = delegate_.lock()) delegate->URLImageView(*this, error);
}
