#pragma once

#include "Classes/Annotations/OVURLImageView.h"
#include "Platform/Foundation/RunLoop.h"

#include <chrono>
#include <future>
#include <memory>

namespace annotationtests {

// Holds the decoding queue of pictures from outside until released (at the
// latest when the hold goes), so that a test sees a view between the
// arrival of its data and its picture.
class DecodingHold {
public:
    DecodingHold() {
        OVURLImageView::decodingQueue()->async([opened = opened_.get_future().share()] { opened.wait(); });
    }
    ~DecodingHold() { release(); }
    DecodingHold(const DecodingHold&) = delete;
    DecodingHold& operator=(const DecodingHold&) = delete;
    void release() {
        if (released_) return;
        released_ = true;
        opened_.set_value();
    }

private:
    std::promise<void> opened_;
    bool released_ = false;
};

// Runs the main run loop until every picture handed to the decoder so far
// has been decoded and handed back; false when that took longer than
// `deadline`.
inline bool waitForDecodedPictures(std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    auto drained = std::make_shared<bool>(false);
    OVURLImageView::decodingQueue()->async(
        [drained] { foundation::DispatchQueue::main()->async([drained] { *drained = true; }); });
    return foundation::RunLoop::main().runUntil([&] { return *drained; }, deadline);
}

} // namespace annotationtests
