#include "Platform/UI/Controllers/BarButtonItem.h"

#include "Platform/Foundation/MainThread.h"

namespace ui {

BarButtonItem::BarButtonItem(std::optional<std::string> title, BarButtonItemStyle style,
                             const foundation::ObjectPtr& target, std::optional<Selector> action)
    : title_(std::move(title)), style_(style), target_(target), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(graphics::ImagePtr image, BarButtonItemStyle style, const foundation::ObjectPtr& target,
                             std::optional<Selector> action)
    : image_(std::move(image)), style_(style), target_(target), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(ViewPtr customView) : customView_(std::move(customView)) {}

BarButtonItem::BarButtonItem(BarButtonSystemItem /*systemItem*/, const foundation::ObjectPtr& target,
                             std::optional<Selector> action)
    : title_("Done"), style_(BarButtonItemStyle::Done), target_(target), action_(std::move(action)) {}

bool BarButtonItem::sendAction() {
    foundation::assertMainThread();
    if (!enabled_ || !action_) return false;
    const auto target = target_.lock();
    return action_->perform(target.get(), sharedSelf<BarButtonItem>(), nullptr);
}

} // namespace ui
