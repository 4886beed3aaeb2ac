/*
 * Fans one sheet's events out to a list of weakly held listeners. Each send first takes strong
 * pointers to the live ones under the mutex, through delegates(), and then calls them unlocked,
 * because a callback may come back into a method that takes the same mutex. broadcast checks the
 * registration again before each call, while executeSelector relies on its snapshot alone.
 */
#include "controls/Views/OVDBottomSheet/OVDBottomSheetInternalMediator.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>

// Uses new because the constructor is private, which std::make_shared could not reach.
std::shared_ptr<OVDBottomSheetInternalMediator> OVDBottomSheetInternalMediator::create() {
    return std::shared_ptr<OVDBottomSheetInternalMediator>(new OVDBottomSheetInternalMediator());
}

void OVDBottomSheetInternalMediator::addBottomSheetDelegate(const OVDBottomSheetDelegatePtr& delegate) {
    if (!delegate) return;
    foundation::MutexLock lock(mutex_);
    // Swept on every add and remove, so dead entries do not pile up; delegates() merely skips
    // them.
    std::erase_if(delegates_, [](const auto& weak) { return weak.expired(); });
    const bool known =
        std::any_of(delegates_.begin(), delegates_.end(), [&](const auto& weak) { return weak.lock() == delegate; });
    if (!known) delegates_.push_back(delegate);
}

void OVDBottomSheetInternalMediator::removeBottomSheetDelegate(const OVDBottomSheetDelegatePtr& delegate) {
    foundation::MutexLock lock(mutex_);
    std::erase_if(delegates_, [&](const auto& weak) {
        const auto member = weak.lock();
        // A null delegate matches no live member, so such a call only sweeps out expired entries.
        return !member || member == delegate;
    });
}

std::vector<OVDBottomSheetDelegatePtr> OVDBottomSheetInternalMediator::delegates() const {
    foundation::MutexLock lock(mutex_);
    std::vector<OVDBottomSheetDelegatePtr> live;
    live.reserve(delegates_.size());
    for (const auto& weak : delegates_)
        if (auto member = weak.lock()) live.push_back(std::move(member));
    return live;
}

void OVDBottomSheetInternalMediator::executeSelector(const std::function<bool(OVDBottomSheetDelegate&)>& selector) {
    for (const auto& member : delegates()) {
        // A sync onto the main queue from the main thread would wait for itself, hence the direct
        // call. The reference captures hold because sync returns after the block has run.
        if (foundation::RunLoop::isMainThread()) selector(*member);
        else foundation::DispatchQueue::main()->sync([&] { selector(*member); });
    }
}

bool OVDBottomSheetInternalMediator::isRegistered(const OVDBottomSheetDelegate* delegate) const {
    foundation::MutexLock lock(mutex_);
    return std::any_of(delegates_.begin(), delegates_.end(),
                       [&](const auto& weak) { return weak.lock().get() == delegate; });
}

void OVDBottomSheetInternalMediator::broadcast(const std::function<void(OVDBottomSheetDelegate&)>& message) const {
    // Called outside the lock; one removed meanwhile hears nothing more.
    for (const auto& member : delegates())
        if (isRegistered(member.get())) message(*member);
}

bool OVDBottomSheetInternalMediator::scrollStateDidChangeToEnabled(bool enabled) {
    broadcast([enabled](OVDBottomSheetDelegate& member) { member.scrollStateDidChangeToEnabled(enabled); });
    return true;
}

void OVDBottomSheetInternalMediator::sheetWillDismiss() {
    broadcast([](OVDBottomSheetDelegate& member) { member.sheetWillDismiss(); });
}

void OVDBottomSheetInternalMediator::sheetDidDismiss() {
    broadcast([](OVDBottomSheetDelegate& member) { member.sheetDidDismiss(); });
}

void OVDBottomSheetInternalMediator::sheetHeightDidChangeToCompletion(double completion) {
    broadcast([completion](OVDBottomSheetDelegate& member) { member.sheetHeightDidChangeToCompletion(completion); });
}

// The queued block owns the mediator, the sheet and the child, so all three live until the
// listeners have been told.
void OVDBottomSheetInternalMediator::bottomSheetDidRemoveChild(
    const std::shared_ptr<OVDBottomSheetViewController>& sheet,
    const std::shared_ptr<OVDBottomSheetAbstractController>& child) {
    // Read under the same lock as every other read, when the block runs.
    foundation::DispatchQueue::main()->async([self = sharedSelf<OVDBottomSheetInternalMediator>(), sheet, child] {
        self->broadcast([&](OVDBottomSheetDelegate& member) { member.bottomSheetDidRemoveChild(sheet, child); });
    });
}
