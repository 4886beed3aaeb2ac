/*
 * Looks up the key window's first responder and keeps it in one shared slot, which each search
 * overwrites.
 */
#include "controls/Views/OVDFormView/Categories/ResponderFindFirst.h"

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

namespace {

using FoundResponder = foundation::InstallableSlot<ui::Responder, ResponderFindFirst>;

} // namespace

std::shared_ptr<ui::Responder> ResponderFindFirst::currentFirstResponder() {
    foundation::assertMainThread();
    // Emptying the slot first makes a search without a key window answer nullptr instead of the
    // responder found last time, and drops the strong hold on that one.
    setCurrentResponder(nullptr);
    if (const auto window = ui::Application::shared()->keyWindow()) trapResponder(window->firstResponder());
    return currentResponder();
}

std::shared_ptr<ui::Responder> ResponderFindFirst::currentResponder() { return FoundResponder::shared(); }

void ResponderFindFirst::setCurrentResponder(std::shared_ptr<ui::Responder> responder) {
    FoundResponder::install(std::move(responder));
}

void ResponderFindFirst::trapResponder(const std::shared_ptr<ui::Responder>& responder) {
    setCurrentResponder(responder);
}
