/*
 * Reads the key window afresh on each call, so the result follows window changes.
 */
#include "controls/TransitionManagers/KeyWindowBounds.h"

#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

graphics::Rect keyWindowBounds() {
    const auto window = ui::Application::shared()->keyWindow();
    return window ? window->bounds() : graphics::Rect{};
}
