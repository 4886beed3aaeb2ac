/*
 * Implements the block form of a selector and the guarded call that all forms share.
 */
#include "Platform/UI/Views/Selector.h"

namespace ui {

struct Selector::BlockMethod final : Method {
    explicit BlockMethod(Block block) : block(std::move(block)) {}
    bool respondsTo(const foundation::Object*) const override { return true; }
    void call(foundation::Object*, const foundation::ObjectPtr& sender,
              const std::shared_ptr<Event>& event) const override {
        block(sender, event);
    }
    // Two std::function objects can't be compared, so identity decides; copies of a selector share
    // one method object and stay equal.
    bool sameAs(const Method& other) const override { return &other == this; }
    Block block;
};

Selector Selector::block(Block block) { return Selector(std::make_shared<BlockMethod>(std::move(block))); }

bool Selector::perform(foundation::Object* target, const foundation::ObjectPtr& sender,
                       const std::shared_ptr<Event>& event) const {
    // This check must come first, since a member's call dereferences its cast without testing it.
    if (!respondsTo(target)) return false;
    // The call may drop the last other reference to this selector.
    const auto method = method_;
    method->call(target, sender, event);
    return true;
}

bool Selector::operator==(const Selector& other) const { return method_->sameAs(*other.method_); }

} // namespace ui
