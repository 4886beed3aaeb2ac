#pragma once

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetMediator.h"

#include <memory>
#include <vector>

// The mediator a sheet container makes: it holds its listeners weakly (a
// released listener drops out without notice), in the order they came, each
// once.
//
// Registrations take effect at once, from any thread, also from inside a
// callback. A broadcast copies the live listeners under the lock and calls
// them after releasing it, so a listener may register, remove or send
// further events of the same mediator from inside its callback: nothing
// waits for the running callback. A listener added during a broadcast first
// hears the next one; one removed during a broadcast hears nothing more.
//
// The synchronous broadcasts reach every listener before they return; the
// removal event goes out on a later turn of the main queue, to the
// listeners registered then.
class OVDBottomSheetInternalMediator : public OVDBottomSheetMediator, public foundation::Object {
public:
    static std::shared_ptr<OVDBottomSheetInternalMediator> create();

    void addBottomSheetDelegate(const OVDBottomSheetDelegatePtr& delegate) override;
    void removeBottomSheetDelegate(const OVDBottomSheetDelegatePtr& delegate) override;
    void executeSelector(const std::function<bool(OVDBottomSheetDelegate&)>& selector) override;

    bool scrollStateDidChangeToEnabled(bool enabled) override;
    void sheetWillDismiss() override;
    void sheetDidDismiss() override;
    void sheetHeightDidChangeToCompletion(double completion) override;
    void bottomSheetDidRemoveChild(const std::shared_ptr<OVDBottomSheetViewController>& sheet,
                                   const std::shared_ptr<OVDBottomSheetAbstractController>& child) override;

    // The live listeners, in registration order.
    std::vector<OVDBottomSheetDelegatePtr> delegates() const EXCLUDES(mutex_);

private:
    OVDBottomSheetInternalMediator() = default;
    bool isRegistered(const OVDBottomSheetDelegate* delegate) const EXCLUDES(mutex_);
    // Sends `message` to every live listener still registered when its turn comes.
    void broadcast(const std::function<void(OVDBottomSheetDelegate&)>& message) const EXCLUDES(mutex_);

    mutable foundation::Mutex mutex_;
    std::vector<std::weak_ptr<OVDBottomSheetDelegate>> delegates_ GUARDED_BY(mutex_);
};
