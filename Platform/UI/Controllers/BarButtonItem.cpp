/*
 * Builds the item a bar turns into a button, from a title, an image, a custom view or a standard
 * kind, and sends its action on a tap. The bar reads the item's content when it makes the button,
 * and the tap comes back through sendAction. The target is held weakly, so its owner must keep it
 * alive.
 */
#include "Platform/UI/Controllers/BarButtonItem.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Path.h"

namespace ui {

namespace {

// The share symbol, 2x: an open-topped box with an arrow rising out of it.
graphics::ImagePtr actionImage() {
    // Drawn once, on first use, and shared by each Action item after that.
    static const graphics::ImagePtr image =
        graphics::ImageContext::render(
            {22, 28},
            [](graphics::Context& context) {
                context.setStrokeColor(graphics::Color::black());
                context.setLineWidth(1.6);
                context.setLineCap(graphics::LineCap::Round);
                context.setLineJoin(graphics::LineJoin::Round);
                graphics::Path path;
                // The box's top edge is left open from x 7 to 15, and the shaft at x 11 runs
                // through that gap down to y 18, inside the box.
                path.addLines({{7, 10}, {3, 10}, {3, 26}, {19, 26}, {19, 10}, {15, 10}});
                path.moveTo({11, 2});
                path.lineTo({11, 18});
                path.moveTo({7, 6});
                path.lineTo({11, 2});
                path.lineTo({15, 6});
                context.stroke(path);
            },
            false, 2)
            ->withRenderingMode(graphics::ImageRenderingMode::AlwaysTemplate);
    return image;
}

} // namespace

BarButtonItem::BarButtonItem(std::optional<std::string> title, BarButtonItemStyle style,
                             const foundation::ObjectPtr& target, std::optional<Selector> action)
    : title_(std::move(title)), style_(style), target_(target), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(graphics::ImagePtr image, BarButtonItemStyle style, const foundation::ObjectPtr& target,
                             std::optional<Selector> action)
    : image_(std::move(image)), style_(style), target_(target), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(ViewPtr customView) : customView_(std::move(customView)) {}

BarButtonItem::BarButtonItem(BarButtonSystemItem systemItem, const foundation::ObjectPtr& target,
                             std::optional<Selector> action)
    : style_(systemItem == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain),
      target_(target), action_(std::move(action)) {
    switch (systemItem) {
    case BarButtonSystemItem::Done: title_ = "Done"; break;
    case BarButtonSystemItem::Cancel: title_ = "Cancel"; break;
    case BarButtonSystemItem::Action: image_ = actionImage(); break;
    }
}

bool BarButtonItem::sendAction() {
    foundation::assertMainThread();
    if (!enabled_ || !action_) return false;
    // The lock holds the target for the length of the call, so the action cannot destroy it
    // midway. Without a target, or once it is gone, a null pointer is passed on.
    const auto target = target_.lock();
    return action_->perform(target.get(), sharedSelf<BarButtonItem>(), nullptr);
}

} // namespace ui
