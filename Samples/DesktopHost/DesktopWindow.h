#pragma once

#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Size.h"

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace desktop {

// A window on the desktop (SDL2) that shows the frames the kit draws.
//
// Its size is in points, as the kit's windows count; its scale is the
// display's pixels per point (2 on a HiDPI display), or the scale asked
// for, in which case each point takes that many of the window's pixels.
// Frames are copied into a texture the size of the window's pixels and
// presented in step with the display where the renderer can.
//
// SDL must be initialised with its video subsystem. Main thread.
class DesktopWindow {
public:
    // `scale` 0: the display's. Throws std::runtime_error when no window
    // can be opened.
    DesktopWindow(const std::string& title, graphics::Size size, double scale);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    std::uint32_t identifier() const;
    graphics::Size size() const;
    double scale() const;
    // A point of the window's own coordinates (mouse events) in points.
    graphics::Point pointFromWindow(double x, double y) const;
    // A point in the window's own coordinates (those of X events).
    graphics::Point windowFromPoint(graphics::Point point) const;
    // The X window's identifier, or 0 when the window is not an X one.
    unsigned long x11Window() const;

    // Shows `frame` (drawn at scale(), the window's size), over it `cover`
    // (a frame of a window in front, the same size, where it is not clear)
    // and over the bottom left corner `overlay`, those two when there are.
    void present(const graphics::Context& frame, const graphics::Context* cover, const graphics::Context* overlay);

private:
    // The window's size in its own units and in pixels.
    graphics::Size windowUnits() const;
    graphics::Size pixels() const;
    void upload(SDL_Texture*& texture, graphics::Size& size, const graphics::Context& context);
    void blendOver(SDL_Texture* texture);

    double requestedScale_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    graphics::Size frameSize_;
    SDL_Texture* overlay_ = nullptr;
    SDL_Texture* cover_ = nullptr;
    graphics::Size coverSize_;
    graphics::Size overlaySize_;
};

} // namespace desktop
