#include "Samples/DesktopHost/DesktopWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cmath>
#include <stdexcept>

namespace desktop {

DesktopWindow::DesktopWindow(const std::string& title, graphics::Size size, double scale) : requestedScale_(scale) {
    // Without a scale of its own the window is as many units as points and
    // the display decides the pixels; with one, each point takes `scale` units.
    const double units = scale > 0 ? scale : 1;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(std::lround(size.width * units)),
                               static_cast<int>(std::lround(size.height * units)),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(window_);
        throw std::runtime_error("cannot draw in the window: " + error);
    }
}

DesktopWindow::~DesktopWindow() {
    if (overlay_) SDL_DestroyTexture(overlay_);
    if (cover_) SDL_DestroyTexture(cover_);
    if (frame_) SDL_DestroyTexture(frame_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

std::uint32_t DesktopWindow::identifier() const { return SDL_GetWindowID(window_); }

graphics::Size DesktopWindow::windowUnits() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {double(width), double(height)};
}

graphics::Size DesktopWindow::pixels() const {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return windowUnits();
    return {double(width), double(height)};
}

double DesktopWindow::scale() const {
    if (requestedScale_ > 0) return requestedScale_;
    const graphics::Size units = windowUnits();
    return units.width > 0 ? pixels().width / units.width : 1;
}

graphics::Size DesktopWindow::size() const {
    const graphics::Size pixels = this->pixels();
    const double scale = this->scale();
    return {std::floor(pixels.width / scale), std::floor(pixels.height / scale)};
}

graphics::Point DesktopWindow::pointFromWindow(double x, double y) const {
    const graphics::Size units = windowUnits();
    const double pointsPerUnit = units.width > 0 ? pixels().width / units.width / scale() : 1;
    return {x * pointsPerUnit, y * pointsPerUnit};
}

graphics::Point DesktopWindow::windowFromPoint(graphics::Point point) const {
    const graphics::Point unit = pointFromWindow(1, 1);
    return {point.x / unit.x, point.y / unit.y};
}

unsigned long DesktopWindow::x11Window() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

// Copies a context's pixels into a texture of their size, made again when
// the size changes. The kit's pixels are premultiplied; the textures are
// drawn opaque, over nothing, so that makes no difference.
void DesktopWindow::upload(SDL_Texture*& texture, graphics::Size& size, const graphics::Context& context) {
    const graphics::Context::PixelRows rows = context.pixelRows();
    if (!rows.pixels) return;
    const graphics::Size pixelSize{double(rows.width), double(rows.height)};
    if (!texture || size != pixelSize) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, rows.width,
                                    rows.height);
        size = pixelSize;
        if (!texture) return;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(texture, nullptr, rows.pixels, static_cast<int>(rows.rowPixels * 4));
}

// The frames hold premultiplied colours: a pixel adds its colour to what
// its coverage leaves of the one beneath.
void DesktopWindow::blendOver(SDL_Texture* texture) {
    const SDL_BlendMode premultiplied =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // A renderer without custom blending blends plainly, which differs only
    // where the cover is partly transparent.
    if (SDL_SetTextureBlendMode(texture, premultiplied) != 0) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

void DesktopWindow::present(const graphics::Context& frame, const graphics::Context* cover,
                            const graphics::Context* overlay) {
    upload(frame_, frameSize_, frame);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    SDL_RenderClear(renderer_);
    // The renderer counts in the window's pixels, as the frame does.
    if (frame_) {
        const SDL_Rect destination{0, 0, int(frameSize_.width), int(frameSize_.height)};
        SDL_RenderCopy(renderer_, frame_, nullptr, &destination);
    }
    if (cover) {
        upload(cover_, coverSize_, *cover);
        if (cover_) {
            blendOver(cover_);
            const SDL_Rect destination{0, 0, int(coverSize_.width), int(coverSize_.height)};
            SDL_RenderCopy(renderer_, cover_, nullptr, &destination);
        }
    }
    if (overlay) {
        upload(overlay_, overlaySize_, *overlay);
        if (overlay_) {
            const SDL_Rect destination{0, int(frameSize_.height - overlaySize_.height), int(overlaySize_.width),
                                       int(overlaySize_.height)};
            SDL_RenderCopy(renderer_, overlay_, nullptr, &destination);
        }
    }
    SDL_RenderPresent(renderer_);
}

} // namespace desktop
