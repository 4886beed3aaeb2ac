#pragma once

#include "Classes/Annotations/OVURLImageViewDelegate.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Network/URL.h"
#include "Platform/UI/Views/ImageView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class OVSessionOperation;

// An image view that shows the image found at a URL, fetched through the
// shared REST client (its session, cache and middlewares). Setting another
// URL cancels the running fetch, clears the image and starts the new one;
// only the fetch of the current URL is ever reported. Unless
// disableAutoSizeAdjustment, a loaded image sets the view's size to its own.
//
// The data is decoded off the main thread, one picture at a time for all
// views, and the image is shown (and the delegate told) on the main thread
// once it is ready, unless the view moved on to another URL meanwhile. A
// view that keeps its size and stretches its image by its content mode
// keeps no more pixels than its bounds show on the screen.
// Main thread only.
class OVURLImageView : public ui::ImageView {
public:
    OVURLImageView() = default;
    // A view with no image that starts loading `url`.
    static std::shared_ptr<OVURLImageView> create(std::optional<net::URL> url);

    const std::optional<net::URL>& imageURL() const { return imageURL_; }
    // Nothing when `url` equals the current one.
    void setImageURL(std::optional<net::URL> url);

    std::weak_ptr<OVURLImageViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVURLImageViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool disableAutoSizeAdjustment() const { return disableAutoSizeAdjustment_; }
    void setDisableAutoSizeAdjustment(bool disable) { disableAutoSizeAdjustment_ = disable; }
    // The running fetch; nullptr when idle.
    const std::shared_ptr<OVSessionOperation>& request() const { return request_; }
    void setRequest(std::shared_ptr<OVSessionOperation> request) { request_ = std::move(request); }

    // The serial queue that decodes the pictures of all URL image views.
    static foundation::DispatchQueuePtr decodingQueue();
    // Decodes picture bytes from outside as the views do: on the decoding
    // queue, shrunk while read to the smallest size that still covers
    // `cover` pixels (whole when `cover` is empty), and hands the image, or
    // nullptr when the bytes are no picture, to `completion` on the main
    // queue.
    static void decodeImage(foundation::Data data, graphics::Size cover,
                            std::function<void(graphics::ImagePtr)> completion);
    // The pixels that cover `points` on the main screen; a width of 0 (a
    // view not laid out yet) stands for the screen's width.
    static graphics::Size pixelsToCover(graphics::Size points);

private:
    void imageArrived(const foundation::Data& data, std::uint64_t fetch);
    void imageDecoded(const graphics::ImagePtr& image);
    void imageFailed(const foundation::ErrorPtr& error);
    // The pixels the view can show of a picture, for the decoder to cover;
    // empty when the view shows the picture at its own size.
    graphics::Size pixelsShown() const;

    std::optional<net::URL> imageURL_;
    bool hasSetURL_ = false;
    std::weak_ptr<OVURLImageViewDelegate> delegate_;
    bool disableAutoSizeAdjustment_ = false;
    std::shared_ptr<OVSessionOperation> request_;
    // Tells the completion of the current fetch from those of earlier ones.
    std::uint64_t fetchNumber_ = 0;
};

using OVURLImageViewPtr = std::shared_ptr<OVURLImageView>;
