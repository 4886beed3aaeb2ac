#include "Platform/Graphics/Context.h"

#include "Platform/Graphics/AlphaBlur.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontFace.h"
#include "Platform/Graphics/FontRegistry.h"
#include "Platform/Graphics/Gradient.h"
#include "Platform/Graphics/TextLayout.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace graphics {

namespace {

// A mask in device space: alpha to multiply everything drawn by, placed
// with its top left at (x, y); outside it nothing is drawn.
struct Mask {
    Mask(cairo_surface_t* surface, int x, int y) : surface(surface), x(x), y(y) {}
    ~Mask() { cairo_surface_destroy(surface); }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    cairo_surface_t* surface;
    int x;
    int y;
};

struct State {
    Color fillColor = Color::black();
    Color strokeColor = Color::black();
    ImagePtr fillPattern;
    ImagePtr strokePattern;
    double lineWidth = 1;
    LineCap lineCap = LineCap::Butt;
    LineJoin lineJoin = LineJoin::Miter;
    double miterLimit = 10;
    double dashPhase = 0;
    std::vector<double> dashes;
    double alpha = 1;
    BlendMode blendMode = BlendMode::Normal;
    InterpolationQuality interpolation = InterpolationQuality::Default;
    bool antialias = true;
    std::optional<Color> shadowColor;
    Size shadowOffset;
    double shadowBlur = 0;
    AffineTransform textMatrix;
    std::shared_ptr<const Mask> mask;
    // Cairo refuses singular transforms, so one is kept here instead and
    // nothing is drawn until the state is restored.
    std::optional<AffineTransform> singularTransform;
};

thread_local std::vector<std::shared_ptr<Context>> contextStack;

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::XOR: return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter: return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

// Whether painting a transparent source leaves what is there: then a
// drawing changes no pixel outside where it paints.
bool isBoundedBySource(BlendMode mode) {
    switch (mode) {
    case BlendMode::Clear:
    case BlendMode::Copy:
    case BlendMode::SourceIn:
    case BlendMode::SourceOut:
    case BlendMode::DestinationIn:
    case BlendMode::DestinationAtop: return false;
    default: return true;
    }
}

cairo_filter_t cairoFilter(InterpolationQuality quality) {
    switch (quality) {
    case InterpolationQuality::None: return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low: return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::Default: return CAIRO_FILTER_GOOD;
    case InterpolationQuality::High: return CAIRO_FILTER_BEST;
    }
    return CAIRO_FILTER_GOOD;
}

cairo_matrix_t cairoMatrix(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

AffineTransform affineTransform(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

void setColor(cairo_t* cr, const Color& color) { cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a); }

// Cairo reads the image's pixels in place; the surface must not outlive the image.
cairo_surface_t* surfaceFor(const Image& image) {
    auto* pixels = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels().data()));
    return cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight(),
                                               image.pixelWidth() * 4);
}

// An A8 surface whose alpha is the image's luminance.
cairo_surface_t* luminanceSurfaceFor(const Image& image) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, image.pixelWidth(), image.pixelHeight());
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            std::uint32_t p = image.pixels()[std::size_t(y) * image.pixelWidth() + x];
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            data[y * stride + x] = static_cast<unsigned char>((r * 77 + g * 150 + b * 29 + 128) >> 8);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Cairo makes no image surface as wide or as tall as this many pixels.
constexpr double kDeviceLimit = 1 << 15;

// The clip's extent in device pixels, grown by `margin` on every side.
cairo_rectangle_int_t deviceClipExtents(cairo_t* cr, int margin) {
    double x1, y1, x2, y2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    // An unclipped context over an unbounded surface reports huge extents.
    x1 = std::max(x1, -kDeviceLimit), y1 = std::max(y1, -kDeviceLimit);
    x2 = std::min(x2, kDeviceLimit), y2 = std::min(y2, kDeviceLimit);
    int left = static_cast<int>(std::floor(x1)) - margin, top = static_cast<int>(std::floor(y1)) - margin;
    int right = static_cast<int>(std::ceil(x2)) + margin, bottom = static_cast<int>(std::ceil(y2)) + margin;
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// A shadow offset in device pixels, held where it still moves a shadow off
// any surface; one that is no number does not move it.
double heldShadowOffset(double offset) {
    return std::isnan(offset) ? 0 : std::clamp(offset, -2 * kDeviceLimit, 2 * kDeviceLimit);
}

// Where the rectangle (x1, y1)–(x2, y2) of user space lies in device
// pixels, rounded out; a rectangle reaching past any surface is held there.
cairo_rectangle_int_t deviceBounds(cairo_t* cr, double x1, double y1, double x2, double y2) {
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y1}, std::pair{x1, y2}, std::pair{x2, y2}}) {
        cairo_user_to_device(cr, &x, &y);
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
    const auto held = [](double value) {
        return std::isnan(value) ? 0 : std::clamp(value, -kDeviceLimit, kDeviceLimit);
    };
    const int l = static_cast<int>(std::floor(held(left))), t = static_cast<int>(std::floor(held(top)));
    const int r = static_cast<int>(std::ceil(held(right))), b = static_cast<int>(std::ceil(held(bottom)));
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

cairo_rectangle_int_t intersection(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

bool isEmpty(const cairo_rectangle_int_t& r) { return r.width <= 0 || r.height <= 0; }

// Narrows the clip to a rectangle of device pixels, keeping the current path.
void clipToDevice(cairo_t* cr, const cairo_rectangle_int_t& r) {
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

// Whether every value of the rows [top, bottom) and columns [left, right)
// of an A8 surface is opaque.
bool isOpaque(cairo_surface_t* alpha, int left, int top, int right, int bottom) {
    const unsigned char* data = cairo_image_surface_get_data(alpha);
    const int stride = cairo_image_surface_get_stride(alpha);
    for (int y = top; y < bottom; ++y) {
        const unsigned char* row = data + std::size_t(y) * std::size_t(stride);
        if (!std::all_of(row + left, row + right, [](unsigned char value) { return value == 255; })) return false;
    }
    return true;
}

// Keeps the current path out of the way of drawing that builds its own.
class PathKeeper {
public:
    explicit PathKeeper(cairo_t* cr) : cr_(cr), path_(cairo_copy_path(cr)) { cairo_new_path(cr); }
    ~PathKeeper() {
        cairo_new_path(cr_);
        cairo_append_path(cr_, path_);
        cairo_path_destroy(path_);
    }
    PathKeeper(const PathKeeper&) = delete;
    PathKeeper& operator=(const PathKeeper&) = delete;

    const cairo_path_t& path() const { return *path_; }

private:
    cairo_t* cr_;
    cairo_path_t* path_;
};

// Runs `undo` where the scope it lives in is left by an exception, so that
// the context is as it was before the scope.
template <class Undo>
class OnException {
public:
    explicit OnException(Undo undo) : undo_(std::move(undo)), exceptions_(std::uncaught_exceptions()) {}
    ~OnException() {
        if (std::uncaught_exceptions() > exceptions_) undo_();
    }
    OnException(const OnException&) = delete;
    OnException& operator=(const OnException&) = delete;

private:
    Undo undo_;
    int exceptions_;
};

using SurfaceHolder = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using PatternHolder = std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)>;

} // namespace

struct Context::Impl {
    cairo_t* cr = nullptr;
    // Set for bitmap contexts, which own their surface.
    cairo_surface_t* surface = nullptr;
    bool opaque = false;
    double baseScale = 1;
    // Whether anything was drawn (a fresh bitmap is clear until then).
    bool drawn = false;
    bool favorsSpeedInMotion = false;
    std::vector<State> states{State{}};
    // Where each open transparency layer lies, in device pixels.
    std::vector<cairo_rectangle_int_t> layers;

    State& state() { return states.back(); }
    // Whether composite() draws through a group (see there).
    bool drawsInGroup() {
        const State& s = state();
        return s.mask || s.alpha < 1 || (s.shadowColor && s.blendMode != BlendMode::Normal);
    }

    // Runs `draw` (which paints with the current path and consumes it, or
    // builds its own) and composites the result with alpha, blend mode,
    // shadow and mask. `ink`, where known, bounds what `draw` paints in
    // device pixels.
    void composite(const std::function<void(cairo_t*)>& draw, std::optional<cairo_rectangle_int_t> ink = std::nullopt);
    void drawShadow(const std::function<void(cairo_t*)>& draw, std::optional<cairo_rectangle_int_t> ink);
    void drawShadowRows(const std::function<void(cairo_t*)>& draw, const cairo_path_t& path,
                        const cairo_rectangle_int_t& source, const cairo_rectangle_int_t& rows, AlphaBlur& blur);
    void paintShadow(cairo_surface_t* plane, int left, int top, const cairo_rectangle_int_t& cells, AlphaBlur& blur);
    cairo_pattern_t* withMask(cairo_pattern_t* drawn);
};

void Context::Impl::composite(const std::function<void(cairo_t*)>& draw, std::optional<cairo_rectangle_int_t> ink) {
    drawn = true;
    State& s = state();
    if (s.singularTransform) {
        cairo_new_path(cr);
        return;
    }
    cairo_set_antialias(cr, s.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // Painted over, the drawing over its shadow is the shadow first and the
    // drawing after it: no group is needed for a shadow alone.
    if (!drawsInGroup()) {
        if (s.shadowColor) drawShadow(draw, ink);
        cairo_set_operator(cr, cairoOperator(s.blendMode));
        draw(cr);
    } else {
        cairo_save(cr);
        // The group is as large as the clip: where the drawing is known to
        // land, a small one will do, unless a shadow reaches beyond it or
        // the blend mode changes pixels the drawing leaves transparent.
        if (ink && !s.shadowColor && isBoundedBySource(s.blendMode)) clipToDevice(cr, *ink);
        cairo_push_group(cr);
        {
            const OnException letGo([&] {
                cairo_pattern_destroy(cairo_pop_group(cr));
                cairo_restore(cr);
            });
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            if (s.shadowColor) drawShadow(draw, ink);
            draw(cr);
        }
        cairo_new_path(cr);
        cairo_pattern_t* drawn = cairo_pop_group(cr);
        if (s.mask) drawn = withMask(drawn);
        cairo_set_operator(cr, cairoOperator(s.blendMode));
        cairo_set_source(cr, drawn);
        cairo_paint_with_alpha(cr, std::clamp(s.alpha, 0.0, 1.0));
        cairo_pattern_destroy(drawn);
        cairo_restore(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Drops any image pattern, whose pixels belong to an Image.
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// Rows of device pixels whose shadow is made at once: the alpha of the
// shape is held for these rows and the blur's reach above and below them,
// never for the whole drawing.
constexpr int kShadowRows = 256;
// The squares of device pixels in which a shape that covers them opaquely
// hides its shadow, so that none is made there.
constexpr int kShadowCell = 64;

// Paints the shadow of what `draw` paints (the drawing inside the clip casts
// it) onto the target, leaving the current path as it was. Band by band of
// rows where the shadow may land, the shape's alpha is drawn into an alpha
// group of the rows that cast into the band, blurred and painted through in
// the shadow colour; where the shape itself covers the band opaquely it is
// skipped, since the drawing will hide its shadow there.
void Context::Impl::drawShadow(const std::function<void(cairo_t*)>& draw, std::optional<cairo_rectangle_int_t> ink) {
    State& s = state();
    // Cairo takes a colour this faint as no colour at all.
    if (s.shadowColor->a < 0.5 / 255) return;
    AlphaBlur blur(std::min(s.shadowBlur * baseScale / 2, kDeviceLimit / 3));
    const int margin = blur.reach() + 1;
    const double dx = heldShadowOffset(s.shadowOffset.width * baseScale);
    const double dy = heldShadowOffset(s.shadowOffset.height * baseScale);
    const cairo_rectangle_int_t clip = deviceClipExtents(cr, 0);
    const cairo_rectangle_int_t source = ink ? intersection(*ink, clip) : clip;
    if (isEmpty(source)) return;
    const int left = static_cast<int>(std::floor(source.x + dx)) - margin;
    const int top = static_cast<int>(std::floor(source.y + dy)) - margin;
    const int right = static_cast<int>(std::ceil(source.x + source.width + dx)) + margin;
    const int bottom = static_cast<int>(std::ceil(source.y + source.height + dy)) + margin;
    const cairo_rectangle_int_t landing = intersection({left, top, right - left, bottom - top}, clip);
    if (isEmpty(landing)) return;

    const PathKeeper keeper(cr);
    for (int y = landing.y; y < landing.y + landing.height; y += kShadowRows) {
        const cairo_rectangle_int_t rows{landing.x, y, landing.width,
                                         std::min(kShadowRows, landing.y + landing.height - y)};
        drawShadowRows(draw, keeper.path(), source, rows, blur);
    }
}

// The shadow within `rows` (device pixels), cast by the shape inside `source`.
void Context::Impl::drawShadowRows(const std::function<void(cairo_t*)>& draw, const cairo_path_t& path,
                                   const cairo_rectangle_int_t& source, const cairo_rectangle_int_t& rows,
                                   AlphaBlur& blur) {
    State& s = state();
    const int margin = blur.reach() + 1;
    const double dx = heldShadowOffset(s.shadowOffset.width * baseScale);
    const double dy = heldShadowOffset(s.shadowOffset.height * baseScale);
    // The shape's rows that cast into `rows`, and `rows` themselves (to see
    // whether the shape hides its shadow there).
    const int top = std::min(rows.y, static_cast<int>(std::floor(rows.y - dy)) - margin);
    const int bottom = std::max(rows.y + rows.height, static_cast<int>(std::ceil(rows.y + rows.height - dy)) + margin);
    const cairo_rectangle_int_t area = intersection({source.x, top, source.width, bottom - top}, source);
    if (isEmpty(area)) return;
    // The plane blurred: that shape, and where the shadow in `rows` is read
    // from (the rows moved back by the offset), which the blur spreads into
    // beyond the shape, and beyond the surface.
    const int left = std::min(area.x, static_cast<int>(std::floor(rows.x - dx)) - 1);
    const int planeTop = std::min(area.y, static_cast<int>(std::floor(rows.y - dy)) - 1);
    const int right = std::max(area.x + area.width, static_cast<int>(std::ceil(rows.x + rows.width - dx)) + 1);
    const int planeBottom = std::max(area.y + area.height, static_cast<int>(std::ceil(rows.y + rows.height - dy)) + 1);
    const SurfaceHolder holder(cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, planeBottom - planeTop),
                               cairo_surface_destroy);
    cairo_surface_t* plane = holder.get();
    // Too large for Cairo: the drawing goes without this shadow rather than
    // leave the context in Cairo's error state.
    if (cairo_surface_status(plane) != CAIRO_STATUS_SUCCESS) return;

    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    cairo_set_matrix(cr, &ctm);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    {
        const OnException letGo([&] {
            cairo_pattern_destroy(cairo_pop_group(cr));
            cairo_restore(cr);
        });
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_append_path(cr, &path);
        draw(cr);
    }
    cairo_new_path(cr);
    const PatternHolder group(cairo_pop_group(cr), cairo_pattern_destroy);
    cairo_restore(cr);
    // The group's surface knows where it lies in device space (its device
    // offset); the pattern's matrix is the user space's.
    cairo_surface_t* drawn = nullptr;
    cairo_pattern_get_surface(group.get(), &drawn);
    cairo_t* planeContext = cairo_create(plane);
    cairo_translate(planeContext, -left, -planeTop);
    if (drawn) cairo_set_source_surface(planeContext, drawn, 0, 0);
    cairo_paint(planeContext);
    cairo_destroy(planeContext);
    cairo_surface_flush(plane);

    // Cell by cell, the shadow shows only where the shape does not cover it
    // opaquely; runs of such cells along a row of cells are painted together,
    // and the whole rows at once when every cell shows it.
    const auto cellOf = [&](int x, int y) {
        return cairo_rectangle_int_t{x, y, std::min(kShadowCell, rows.x + rows.width - x),
                                     std::min(kShadowCell, rows.y + rows.height - y)};
    };
    const auto shows = [&](const cairo_rectangle_int_t& cell) {
        return !(cell.x >= area.x && cell.x + cell.width <= area.x + area.width && cell.y >= area.y &&
                 cell.y + cell.height <= area.y + area.height &&
                 isOpaque(plane, cell.x - left, cell.y - planeTop, cell.x + cell.width - left,
                          cell.y + cell.height - planeTop));
    };
    std::vector<cairo_rectangle_int_t> runs;
    bool everywhere = true;
    for (int y = rows.y; y < rows.y + rows.height; y += kShadowCell) {
        int start = -1;
        for (int x = rows.x; x < rows.x + rows.width; x += kShadowCell) {
            const cairo_rectangle_int_t cell = cellOf(x, y);
            if (shows(cell)) {
                if (start < 0) start = x;
                if (x + cell.width == rows.x + rows.width)
                    runs.push_back({start, y, x + cell.width - start, cell.height});
                continue;
            }
            everywhere = false;
            if (start >= 0) runs.push_back({start, y, x - start, cell.height});
            start = -1;
        }
    }
    if (everywhere) runs = {rows};
    for (const cairo_rectangle_int_t& run : runs) paintShadow(plane, left, planeTop, run, blur);
}

// Paints the shadow within `cells` (device pixels) from the shape's alpha in
// `plane`, whose first value lies at (left, top). Only the part of the plane
// that the shadow there is read from is blurred, with the blur's reach of
// the plane around it: within that part it comes out as the whole plane
// blurred would.
void Context::Impl::paintShadow(cairo_surface_t* plane, int left, int top, const cairo_rectangle_int_t& cells,
                                AlphaBlur& blur) {
    State& s = state();
    const double dx = heldShadowOffset(s.shadowOffset.width * baseScale);
    const double dy = heldShadowOffset(s.shadowOffset.height * baseScale);
    // A pixel of the shadow is sampled from the plane's pixels next to where
    // it is read, one more each way.
    const int reach = blur.reach() + 1;
    const int x0 = std::max(0, static_cast<int>(std::floor(cells.x - dx)) - left - reach);
    const int y0 = std::max(0, static_cast<int>(std::floor(cells.y - dy)) - top - reach);
    const int x1 = std::min(cairo_image_surface_get_width(plane),
                            static_cast<int>(std::ceil(cells.x + cells.width - dx)) - left + reach);
    const int y1 = std::min(cairo_image_surface_get_height(plane),
                            static_cast<int>(std::ceil(cells.y + cells.height - dy)) - top + reach);
    // Read from beyond the plane, the shadow there is clear.
    if (x0 >= x1 || y0 >= y1) return;
    const SurfaceHolder holder(cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - x0, y1 - y0), cairo_surface_destroy);
    cairo_surface_t* part = holder.get();
    if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS) return;
    const unsigned char* from = cairo_image_surface_get_data(plane);
    unsigned char* to = cairo_image_surface_get_data(part);
    const std::size_t fromStride = std::size_t(cairo_image_surface_get_stride(plane));
    const std::size_t toStride = std::size_t(cairo_image_surface_get_stride(part));
    for (int y = y0; y < y1; ++y)
        std::memcpy(to + std::size_t(y - y0) * toStride, from + std::size_t(y) * fromStride + std::size_t(x0),
                    std::size_t(x1 - x0));
    blur.apply(to, x1 - x0, y1 - y0, static_cast<int>(toStride));
    cairo_surface_mark_dirty(part);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, cells.x, cells.y, cells.width, cells.height);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    setColor(cr, *s.shadowColor);
    cairo_mask_surface(cr, part, left + x0 + dx, top + y0 + dy);
    cairo_restore(cr);
}

cairo_pattern_t* Context::Impl::withMask(cairo_pattern_t* drawn) {
    const Mask& mask = *state().mask;
    cairo_push_group(cr);
    cairo_set_source(cr, drawn);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask.surface, mask.x, mask.y);
    cairo_restore(cr);
    cairo_pattern_t* result = cairo_pop_group(cr);
    cairo_pattern_destroy(drawn);
    return result;
}

// ---- Creation and the context stack

Context::Context(Size size, double scale, bool opaque) : impl_(std::make_unique<Impl>()) {
    if (!(scale > 0)) scale = 1;
    auto pixels = [scale](double points) {
        double value = std::ceil(points * scale - 1e-9);
        return value > 0 ? static_cast<int>(std::min(value, 32767.0)) : 0;
    };
    impl_->opaque = opaque;
    impl_->baseScale = scale;
    impl_->surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixels(size.width),
                                                pixels(size.height));
    impl_->cr = cairo_create(impl_->surface);
    cairo_scale(impl_->cr, scale, scale);
}

Context::Context(cairo_t* cairo, double baseScale) : impl_(std::make_unique<Impl>()) {
    impl_->cr = cairo_reference(cairo);
    impl_->baseScale = baseScale > 0 ? baseScale : 1;
}

Context::Context(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Context::~Context() {
    while (impl_->states.size() > 1) restoreGState();
    cairo_destroy(impl_->cr);
    if (impl_->surface) cairo_surface_destroy(impl_->surface);
}

std::shared_ptr<Context> Context::current() { return contextStack.empty() ? nullptr : contextStack.back(); }

void Context::pushContext(std::shared_ptr<Context> context) { contextStack.push_back(std::move(context)); }

void Context::popContext() {
    if (!contextStack.empty()) contextStack.pop_back();
}

ImagePtr Context::makeImage() const {
    cairo_surface_t* surface = impl_->surface;
    if (!surface) return nullptr;
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    if (width == 0 || height == 0) return nullptr;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::uint32_t forcedAlpha = impl_->opaque ? 0xFF000000u : 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x) pixels[std::size_t(y) * width + x] = row[x] | forcedAlpha;
    }
    return std::make_shared<Image>(width, height, std::move(pixels), impl_->baseScale);
}

double Context::scale() const { return impl_->baseScale; }

bool Context::hasDrawn() const { return impl_->drawn; }

void Context::setFavorsSpeedInMotion(bool favors) { impl_->favorsSpeedInMotion = favors; }

bool Context::favorsSpeedInMotion() const { return impl_->favorsSpeedInMotion; }

Size Context::pixelSize() const {
    if (!impl_->surface) return {};
    return {double(cairo_image_surface_get_width(impl_->surface)),
            double(cairo_image_surface_get_height(impl_->surface))};
}

Context::PixelRows Context::pixelRows() const {
    if (!impl_->surface) return {};
    cairo_surface_flush(impl_->surface);
    return {reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(impl_->surface)),
            cairo_image_surface_get_width(impl_->surface), cairo_image_surface_get_height(impl_->surface),
            std::size_t(cairo_image_surface_get_stride(impl_->surface)) / 4,
            cairo_image_surface_get_format(impl_->surface) == CAIRO_FORMAT_RGB24};
}

cairo_t* Context::cairo() const { return impl_->cr; }

// ---- Graphics state

void Context::saveGState() {
    // Kept first: where it cannot be, nothing is saved.
    impl_->states.push_back(impl_->state());
    cairo_save(impl_->cr);
}

void Context::restoreGState() {
    if (impl_->states.size() <= 1) return;
    cairo_restore(impl_->cr);
    impl_->states.pop_back();
}

void Context::setFillColor(const Color& color) {
    impl_->state().fillColor = color;
    impl_->state().fillPattern = nullptr;
}

void Context::setStrokeColor(const Color& color) {
    impl_->state().strokeColor = color;
    impl_->state().strokePattern = nullptr;
}

Color Context::fillColor() const { return impl_->state().fillColor; }

Color Context::strokeColor() const { return impl_->state().strokeColor; }

void Context::setFillPattern(ImagePtr image) { impl_->state().fillPattern = std::move(image); }

void Context::setStrokePattern(ImagePtr image) { impl_->state().strokePattern = std::move(image); }

void Context::setLineWidth(double width) {
    if (width >= 0) impl_->state().lineWidth = width;
}

double Context::lineWidth() const { return impl_->state().lineWidth; }

void Context::setLineCap(LineCap cap) { impl_->state().lineCap = cap; }

void Context::setLineJoin(LineJoin join) { impl_->state().lineJoin = join; }

void Context::setMiterLimit(double limit) { impl_->state().miterLimit = limit; }

void Context::setLineDash(double phase, std::vector<double> lengths) {
    // Cairo rejects negative lengths and all-zero patterns (and then stops
    // drawing for good), so those mean solid lines here.
    bool valid = std::all_of(lengths.begin(), lengths.end(), [](double l) { return l >= 0 && std::isfinite(l); }) &&
                 std::any_of(lengths.begin(), lengths.end(), [](double l) { return l > 0; });
    impl_->state().dashPhase = phase;
    impl_->state().dashes = valid ? std::move(lengths) : std::vector<double>{};
}

void Context::setAlpha(double alpha) { impl_->state().alpha = std::clamp(alpha, 0.0, 1.0); }

double Context::alpha() const { return impl_->state().alpha; }

void Context::setBlendMode(BlendMode mode) { impl_->state().blendMode = mode; }

BlendMode Context::blendMode() const { return impl_->state().blendMode; }

void Context::setInterpolationQuality(InterpolationQuality quality) { impl_->state().interpolation = quality; }

InterpolationQuality Context::interpolationQuality() const { return impl_->state().interpolation; }

void Context::setShouldAntialias(bool antialias) { impl_->state().antialias = antialias; }

void Context::setShadow(Size offset, double blur, std::optional<Color> color) {
    State& s = impl_->state();
    s.shadowOffset = offset;
    s.shadowBlur = std::max(0.0, blur);
    s.shadowColor = color;
}

void Context::setShadow(Size offset, double blur) { setShadow(offset, blur, Color::white(0, 1.0 / 3)); }

void Context::setTextMatrix(const AffineTransform& matrix) { impl_->state().textMatrix = matrix; }

AffineTransform Context::textMatrix() const { return impl_->state().textMatrix; }

// ---- Transform

void Context::concatCTM(const AffineTransform& transform) {
    State& s = impl_->state();
    AffineTransform combined = AffineTransform::concat(transform, currentTransform());
    if (s.singularTransform || !combined.isInvertible()) {
        s.singularTransform = combined;
        return;
    }
    cairo_matrix_t m = cairoMatrix(transform);
    cairo_transform(impl_->cr, &m);
}

void Context::translateCTM(double tx, double ty) { concatCTM(AffineTransform::makeTranslation(tx, ty)); }

void Context::scaleCTM(double sx, double sy) { concatCTM(AffineTransform::makeScale(sx, sy)); }

void Context::rotateCTM(double radians) { concatCTM(AffineTransform::makeRotation(radians)); }

AffineTransform Context::currentTransform() const {
    if (impl_->state().singularTransform) return *impl_->state().singularTransform;
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    return affineTransform(m);
}

// ---- Path

void Context::beginPath() { cairo_new_path(impl_->cr); }

void Context::moveTo(Point point) {
    if (impl_->state().singularTransform) return;
    cairo_move_to(impl_->cr, point.x, point.y);
}

void Context::addLineTo(Point point) {
    if (impl_->state().singularTransform || !cairo_has_current_point(impl_->cr)) return;
    cairo_line_to(impl_->cr, point.x, point.y);
}

void Context::addQuadCurveTo(Point control, Point end) {
    if (impl_->state().singularTransform || !cairo_has_current_point(impl_->cr)) return;
    double x0, y0;
    cairo_get_current_point(impl_->cr, &x0, &y0);
    // The cubic with the same curve: control points two thirds of the way
    // from each end towards the quadratic's control point.
    cairo_curve_to(impl_->cr, x0 + 2.0 / 3 * (control.x - x0), y0 + 2.0 / 3 * (control.y - y0),
                   end.x + 2.0 / 3 * (control.x - end.x), end.y + 2.0 / 3 * (control.y - end.y), end.x, end.y);
}

void Context::addCurveTo(Point control1, Point control2, Point end) {
    if (impl_->state().singularTransform || !cairo_has_current_point(impl_->cr)) return;
    cairo_curve_to(impl_->cr, control1.x, control1.y, control2.x, control2.y, end.x, end.y);
}

void Context::closePath() { cairo_close_path(impl_->cr); }

void Context::addRect(const Rect& rect) { addPath(Path::withRect(rect)); }

void Context::addEllipseInRect(const Rect& rect) { addPath(Path::withEllipseInRect(rect)); }

void Context::addPath(const Path& path) {
    for (const PathElement& element : path.elements()) {
        const auto& p = element.points;
        switch (element.type) {
        case ElementType::MoveTo: moveTo(p[0]); break;
        case ElementType::LineTo: addLineTo(p[0]); break;
        case ElementType::QuadCurveTo: addQuadCurveTo(p[0], p[1]); break;
        case ElementType::CurveTo: addCurveTo(p[0], p[1], p[2]); break;
        case ElementType::CloseSubpath: closePath(); break;
        }
    }
}

bool Context::isPathEmpty() const {
    cairo_path_t* path = cairo_copy_path(impl_->cr);
    bool empty = path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

Rect Context::pathBoundingBox() const {
    if (isPathEmpty()) return Rect::null();
    double x1, y1, x2, y2;
    cairo_path_extents(impl_->cr, &x1, &y1, &x2, &y2);
    return {x1, y1, x2 - x1, y2 - y1};
}

void Context::applySource(bool stroke) {
    State& s = impl_->state();
    cairo_t* cr = impl_->cr;
    const ImagePtr& image = stroke ? s.strokePattern : s.fillPattern;
    if (!image || image->pixels().empty()) {
        setColor(cr, stroke ? s.strokeColor : s.fillColor);
        return;
    }
    cairo_surface_t* surface = surfaceFor(*image);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, cairoFilter(s.interpolation));
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, image->scale(), image->scale());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

void Context::applyStrokeStyle() {
    State& s = impl_->state();
    cairo_t* cr = impl_->cr;
    cairo_set_line_width(cr, s.lineWidth);
    static constexpr cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    static constexpr cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_cap(cr, caps[static_cast<int>(s.lineCap)]);
    cairo_set_line_join(cr, joins[static_cast<int>(s.lineJoin)]);
    cairo_set_miter_limit(cr, s.miterLimit);
    cairo_set_dash(cr, s.dashes.data(), static_cast<int>(s.dashes.size()), s.dashPhase);
}

void Context::fillCurrentPath(FillRule rule) {
    cairo_t* cr = impl_->cr;
    std::optional<cairo_rectangle_int_t> ink;
    if (impl_->state().shadowColor || impl_->drawsInGroup()) {
        double x1, y1, x2, y2;
        cairo_path_extents(cr, &x1, &y1, &x2, &y2);
        ink = deviceBounds(cr, x1, y1, x2, y2);
    }
    impl_->composite(
        [&](cairo_t* c) {
            cairo_set_fill_rule(c, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            applySource(false);
            cairo_fill(c);
        },
        ink);
}

void Context::strokeCurrentPath() {
    cairo_t* cr = impl_->cr;
    std::optional<cairo_rectangle_int_t> ink;
    if (impl_->state().shadowColor || impl_->drawsInGroup()) {
        applyStrokeStyle();
        double x1, y1, x2, y2;
        cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
        ink = deviceBounds(cr, x1, y1, x2, y2);
    }
    impl_->composite(
        [&](cairo_t* c) {
            applyStrokeStyle();
            applySource(true);
            cairo_stroke(c);
        },
        ink);
}

void Context::fillPath(FillRule rule) { fillCurrentPath(rule); }

void Context::strokePath() { strokeCurrentPath(); }

void Context::fill(const Rect& rect) {
    beginPath();
    addRect(rect);
    fillCurrentPath(FillRule::Winding);
}

void Context::stroke(const Rect& rect) {
    beginPath();
    addRect(rect);
    strokeCurrentPath();
}

void Context::fillEllipse(const Rect& rect) {
    beginPath();
    addEllipseInRect(rect);
    fillCurrentPath(FillRule::Winding);
}

void Context::strokeEllipse(const Rect& rect) {
    beginPath();
    addEllipseInRect(rect);
    strokeCurrentPath();
}

void Context::fill(const Path& path, FillRule rule) {
    beginPath();
    addPath(path);
    fillCurrentPath(rule);
}

void Context::stroke(const Path& path) {
    beginPath();
    addPath(path);
    strokeCurrentPath();
}

void Context::clearRect(const Rect& rect) {
    if (impl_->state().singularTransform) return;
    cairo_t* cr = impl_->cr;
    PathKeeper keeper(cr);
    Rect r = rect.standardized();
    cairo_save(cr);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---- Clipping

void Context::clip(FillRule rule) {
    if (impl_->state().singularTransform) {
        cairo_new_path(impl_->cr);
        return;
    }
    cairo_set_fill_rule(impl_->cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(impl_->cr);
}

void Context::clipToRect(const Rect& rect) { clipToPath(Path::withRect(rect)); }

void Context::clipToPath(const Path& path, FillRule rule) {
    PathKeeper keeper(impl_->cr);
    addPath(path);
    clip(rule);
}

void Context::clipToMask(const Rect& rect, const Image& mask) {
    clipToRect(rect);
    State& s = impl_->state();
    if (s.singularTransform || mask.pixels().empty()) return;
    cairo_t* cr = impl_->cr;
    cairo_rectangle_int_t area = deviceClipExtents(cr, 0);
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, area.width, area.height);
    cairo_t* maskContext = cairo_create(alpha);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_translate(maskContext, -area.x, -area.y);
    cairo_transform(maskContext, &ctm);
    Rect r = rect.standardized();
    cairo_translate(maskContext, r.origin.x, r.origin.y);
    cairo_scale(maskContext, r.size.width / mask.pixelWidth(), r.size.height / mask.pixelHeight());
    cairo_surface_t* source = mask.isOpaque() ? luminanceSurfaceFor(mask) : surfaceFor(mask);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, cairoFilter(s.interpolation));
    cairo_set_source(maskContext, pattern);
    cairo_rectangle(maskContext, 0, 0, mask.pixelWidth(), mask.pixelHeight());
    cairo_fill(maskContext);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(source);
    if (s.mask) {
        // Intersects with the earlier mask: nothing survives outside it.
        cairo_identity_matrix(maskContext);
        cairo_set_operator(maskContext, CAIRO_OPERATOR_IN);
        cairo_set_source_surface(maskContext, s.mask->surface, s.mask->x - area.x, s.mask->y - area.y);
        cairo_paint(maskContext);
    }
    cairo_destroy(maskContext);
    s.mask = std::make_shared<const Mask>(alpha, area.x, area.y);
}

int Context::pathPasses() const {
    const State& s = impl_->state();
    if (!s.shadowColor) return impl_->drawsInGroup() ? 2 : 1;
    const cairo_rectangle_int_t clip = deviceClipExtents(impl_->cr, 0);
    return 2 + std::max(1, (clip.height + kShadowRows - 1) / kShadowRows);
}

bool Context::drawsThroughGroup() const { return impl_->drawsInGroup(); }

void Context::drawShadowOf(const Rect& ink, const std::function<void(const Rect& pixels)>& shape) {
    Impl& impl = *impl_;
    const State& s = impl.state();
    if (!s.shadowColor || s.singularTransform || impl.drawsInGroup()) return;
    cairo_t* cr = impl.cr;
    const PathKeeper keeper(cr);
    impl.drawn = true;
    cairo_set_antialias(cr, s.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    const Rect r = ink.standardized();
    const auto held = [](double value) {
        return static_cast<int>(std::isnan(value) ? 0 : std::clamp(value, -kDeviceLimit, kDeviceLimit));
    };
    const int left = held(std::floor(r.minX())), top = held(std::floor(r.minY()));
    const cairo_rectangle_int_t pixels{left, top, std::max(0, held(std::ceil(r.maxX())) - left),
                                       std::max(0, held(std::ceil(r.maxY())) - top)};
    impl.drawShadow(
        [&](cairo_t* c) {
            cairo_new_path(c);
            const cairo_rectangle_int_t area = deviceClipExtents(c, 0);
            saveGState();
            // Restored however `shape` ends, before the band's group is.
            const OnException restore([&] { restoreGState(); });
            State& plain = impl.state();
            plain.shadowColor.reset();
            plain.alpha = 1;
            plain.blendMode = BlendMode::Normal;
            plain.mask = nullptr;
            shape(Rect{double(area.x), double(area.y), double(area.width), double(area.height)});
            restoreGState();
        },
        pixels);
}

void Context::clipToDevicePixels(const Rect& pixels) {
    const Rect r = pixels.standardized();
    const auto held = [](double value) {
        return static_cast<int>(std::isnan(value) ? 0 : std::clamp(value, -kDeviceLimit, kDeviceLimit));
    };
    const int left = held(std::floor(r.minX())), top = held(std::floor(r.minY()));
    clipToDevice(impl_->cr, {left, top, std::max(0, held(std::ceil(r.maxX())) - left),
                             std::max(0, held(std::ceil(r.maxY())) - top)});
}

Rect Context::clipBoundingBox() const {
    double x1, y1, x2, y2;
    cairo_clip_extents(impl_->cr, &x1, &y1, &x2, &y2);
    return {x1, y1, x2 - x1, y2 - y1};
}

// ---- Gradients

namespace {

void addStops(cairo_pattern_t* pattern, const Gradient& gradient) {
    for (const Gradient::Stop& stop : gradient.stops())
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.r, stop.color.g, stop.color.b,
                                          stop.color.a);
}

// Clips to the half-plane on the side of the line through `origin`
// (perpendicular to `direction`) that `direction` points to.
void clipToHalfPlane(cairo_t* cr, Point origin, Point direction) {
    double length = std::hypot(direction.x, direction.y);
    if (length == 0) return;
    double ux = direction.x / length, uy = direction.y / length;
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    double reach = 1;
    for (Point corner : {Point{x1, y1}, Point{x2, y1}, Point{x1, y2}, Point{x2, y2}})
        reach = std::max(reach, 2 * std::hypot(corner.x - origin.x, corner.y - origin.y));
    double nx = -uy * reach, ny = ux * reach;
    cairo_new_path(cr);
    cairo_move_to(cr, origin.x + nx, origin.y + ny);
    cairo_line_to(cr, origin.x + nx + ux * reach, origin.y + ny + uy * reach);
    cairo_line_to(cr, origin.x - nx + ux * reach, origin.y - ny + uy * reach);
    cairo_line_to(cr, origin.x - nx, origin.y - ny);
    cairo_close_path(cr);
    cairo_clip(cr);
}

} // namespace

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
    cairo_t* cr = impl_->cr;
    PathKeeper keeper(cr);
    cairo_save(cr);
    bool before = options & GradientDrawsBeforeStartLocation, after = options & GradientDrawsAfterEndLocation;
    Point direction{end.x - start.x, end.y - start.y};
    if (before && !after) clipToHalfPlane(cr, end, {-direction.x, -direction.y});
    if (after && !before) clipToHalfPlane(cr, start, direction);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pattern, gradient);
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    impl_->composite([&](cairo_t* c) {
        cairo_set_source(c, pattern);
        cairo_paint(c);
    });
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

void Context::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                                 double endRadius, unsigned options) {
    cairo_t* cr = impl_->cr;
    PathKeeper keeper(cr);
    cairo_save(cr);
    bool before = options & GradientDrawsBeforeStartLocation, after = options & GradientDrawsAfterEndLocation;
    // Cairo pads both ways or neither; one-sided padding is clipped to the
    // end circle (before only) or outside the start circle (after only).
    if (before && !after) {
        cairo_new_path(cr);
        cairo_arc(cr, endCenter.x, endCenter.y, std::max(0.0, endRadius), 0, 2 * std::numbers::pi);
        cairo_clip(cr);
    } else if (after && !before && startRadius > 0) {
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_new_path(cr);
        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
        cairo_new_sub_path(cr);
        cairo_arc(cr, startCenter.x, startCenter.y, startRadius, 0, 2 * std::numbers::pi);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
    }
    cairo_pattern_t* pattern = cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius),
                                                           endCenter.x, endCenter.y, std::max(0.0, endRadius));
    addStops(pattern, gradient);
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    impl_->composite([&](cairo_t* c) {
        cairo_set_source(c, pattern);
        cairo_paint(c);
    });
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

// ---- Images and text

namespace {

// A piece of an image (in pixels) and where it is drawn.
struct ImageSlice {
    Rect source;
    Rect destination;
};

// The cuts of one axis: the whole length, split at the caps when it has
// any. Caps that do not fit the destination shrink in proportion.
std::vector<std::pair<double, double>> sliceEdges(double start, double length, double leadingCap, double trailingCap) {
    if (leadingCap <= 0 && trailingCap <= 0) return {{start, start + length}};
    const double fit = leadingCap + trailingCap > length ? length / (leadingCap + trailingCap) : 1;
    const double a = start + leadingCap * fit, b = start + length - trailingCap * fit;
    return {{start, a}, {a, b}, {b, start + length}};
}

// The whole image into `rect`, or the nine pieces of a resizable image:
// corners at their size, edges stretched along their side, the middle both ways.
std::vector<ImageSlice> imageSlices(const Image& image, const Rect& rect) {
    const double pw = image.pixelWidth(), ph = image.pixelHeight(), scale = image.scale();
    const EdgeInsets caps = image.capInsets();
    if (caps == EdgeInsets{}) return {{{0, 0, pw, ph}, rect}};
    const auto clampCaps = [](double leading, double trailing, double whole) {
        leading = std::clamp(leading, 0.0, whole);
        return std::pair{leading, std::clamp(trailing, 0.0, whole - leading)};
    };
    const auto [left, right] = clampCaps(caps.left * scale, caps.right * scale, pw);
    const auto [top, bottom] = clampCaps(caps.top * scale, caps.bottom * scale, ph);
    const auto sx = sliceEdges(0, pw, left, right), sy = sliceEdges(0, ph, top, bottom);
    const auto dx = sliceEdges(rect.minX(), rect.size.width, left / scale, right / scale);
    const auto dy = sliceEdges(rect.minY(), rect.size.height, top / scale, bottom / scale);
    std::vector<ImageSlice> slices;
    for (std::size_t row = 0; row < sy.size(); ++row) {
        for (std::size_t column = 0; column < sx.size(); ++column) {
            const Rect source{sx[column].first, sy[row].first, sx[column].second - sx[column].first,
                              sy[row].second - sy[row].first};
            const Rect destination{dx[column].first, dy[row].first, dx[column].second - dx[column].first,
                                   dy[row].second - dy[row].first};
            if (source.size.width > 0 && source.size.height > 0 && destination.size.width > 0 &&
                destination.size.height > 0)
                slices.push_back({source, destination});
        }
    }
    return slices;
}

} // namespace

void Context::drawImage(const Image& image, const Rect& rect) {
    Rect r = rect.standardized();
    if (image.pixels().empty() || r.isEmpty()) return;
    PathKeeper keeper(impl_->cr);
    const State& s = impl_->state();
    std::optional<cairo_rectangle_int_t> ink;
    if (s.shadowColor || impl_->drawsInGroup()) ink = deviceBounds(impl_->cr, r.minX(), r.minY(), r.maxX(), r.maxY());
    const auto drawSlices = [&](cairo_t* cr) {
        cairo_surface_t* surface = surfaceFor(image);
        for (const ImageSlice& slice : imageSlices(image, r)) {
            const Rect& source = slice.source;
            const Rect& destination = slice.destination;
            cairo_save(cr);
            cairo_translate(cr, destination.origin.x, destination.origin.y);
            cairo_scale(cr, destination.size.width / source.size.width, destination.size.height / source.size.height);
            // A piece of its own, so that padding at its edges repeats its own pixels.
            const bool whole = source.size.width == image.pixelWidth() && source.size.height == image.pixelHeight();
            cairo_surface_t* piece = whole
                                         ? cairo_surface_reference(surface)
                                         : cairo_surface_create_for_rectangle(surface, source.origin.x, source.origin.y,
                                                                              source.size.width, source.size.height);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(piece);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(pattern, cairoFilter(s.interpolation));
            cairo_rectangle(cr, 0, 0, source.size.width, source.size.height);
            if (image.renderingMode() == ImageRenderingMode::AlwaysTemplate) {
                cairo_clip(cr);
                setColor(cr, s.fillColor);
                cairo_mask(cr, pattern);
            } else {
                cairo_set_source(cr, pattern);
                cairo_fill(cr);
            }
            cairo_pattern_destroy(pattern);
            cairo_surface_destroy(piece);
            cairo_restore(cr);
        }
        cairo_surface_destroy(surface);
    };
    impl_->composite(drawSlices, ink);
}

void Context::drawText(const AttributedText& text, Point point) { TextLayout(text).draw(*this, point); }

void Context::drawText(const AttributedText& text, const Rect& rect) {
    Rect r = rect.standardized();
    TextLayout(text, r.size).draw(*this, r.origin);
}

void Context::drawGlyph(const Font& font, std::uint32_t glyph, Point position) {
    PathKeeper keeper(impl_->cr);
    const State& s = impl_->state();
    impl_->composite([&](cairo_t* cr) {
        const auto& face = font.face();
        if (!face || !s.textMatrix.isInvertible()) return;
        cairo_save(cr);
        cairo_set_font_face(cr, face->cairoFontFace());
        cairo_set_font_size(cr, font.pointSize());
        cairo_set_font_options(cr, FontRegistry::renderingOptions());
        cairo_translate(cr, position.x, position.y);
        cairo_matrix_t m = cairoMatrix(s.textMatrix);
        cairo_transform(cr, &m);
        applySource(false);
        cairo_glyph_t cairoGlyph{glyph, 0, 0};
        cairo_show_glyphs(cr, &cairoGlyph, 1);
        cairo_restore(cr);
    });
}

namespace {

// The clip as rectangles of whole device pixels within the surface's
// `width` by `height`; nullopt when it is not one (a path, or an edge
// between pixels).
std::optional<std::vector<cairo_rectangle_int_t>> deviceClipRectangles(cairo_t* cr, int width, int height) {
    PathKeeper keeper(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // An unclipped context has no clip to list: the surface's bounds make one.
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    std::optional<std::vector<cairo_rectangle_int_t>> rectangles;
    if (list->status == CAIRO_STATUS_SUCCESS) {
        rectangles.emplace();
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            rectangles->push_back(
                {int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)), int(std::lround(r.height))});
        }
    }
    cairo_rectangle_list_destroy(list);
    return rectangles;
}

} // namespace

bool Context::drawInBands(int rows, const BandDrawing& draw, const BandRunner& run) {
    const Impl& impl = *impl_;
    const State& state = impl.states.back();
    if (!impl.surface || rows < 1 || state.singularTransform || state.mask || state.alpha < 1 || state.shadowColor ||
        state.blendMode != BlendMode::Normal)
        return false;
    cairo_surface_t* surface = impl.surface;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const auto clip = deviceClipRectangles(impl.cr, width, height);
    if (!clip) return false;
    int top = height, bottom = 0, left = width, right = 0;
    for (const cairo_rectangle_int_t& r : *clip) {
        top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.height);
        left = std::min(left, r.x), right = std::max(right, r.x + r.width);
    }
    if (top >= bottom) return true;
    const int first = top / rows, count = (bottom - 1) / rows - first + 1;
    cairo_matrix_t matrix;
    cairo_get_matrix(impl.cr, &matrix);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    run(count, [&](int index) {
        const int bandTop = std::max(top, (first + index) * rows);
        const int bandBottom = std::min(bottom, (first + index + 1) * rows);
        // A surface of its own over the same pixels: Cairo's objects are
        // not shared between threads, the band's rows are not shared either.
        auto band = std::make_unique<Impl>();
        band->surface = cairo_image_surface_create_for_data(data, format, width, height, stride);
        band->cr = cairo_create(band->surface);
        band->opaque = impl.opaque;
        band->baseScale = impl.baseScale;
        band->favorsSpeedInMotion = impl.favorsSpeedInMotion;
        band->states = {state};
        for (const cairo_rectangle_int_t& r : *clip) {
            const cairo_rectangle_int_t part = intersection(r, {r.x, bandTop, r.width, bandBottom - bandTop});
            if (!isEmpty(part)) cairo_rectangle(band->cr, part.x, part.y, part.width, part.height);
        }
        cairo_clip(band->cr);
        cairo_set_matrix(band->cr, &matrix);
        Context context(std::move(band));
        draw(context, Rect{double(left), double(bandTop), double(right - left), double(bandBottom - bandTop)});
    });
    cairo_surface_mark_dirty(surface);
    impl_->drawn = true;
    return true;
}

void Context::beginTransparencyLayer(const Rect& bounds) {
    cairo_t* cr = impl_->cr;
    const Rect r = bounds.standardized();
    const cairo_rectangle_int_t ink =
        intersection(deviceBounds(cr, r.minX(), r.minY(), r.maxX(), r.maxY()), deviceClipExtents(cr, 0));
    // Room for the layer first: where there is none, nothing has begun.
    impl_->layers.reserve(impl_->layers.size() + 1);
    saveGState();
    impl_->layers.push_back(ink);
    State& s = impl_->state();
    s.alpha = 1;
    s.blendMode = BlendMode::Normal;
    s.shadowColor.reset();
    s.mask = nullptr;
    clipToDevice(cr, ink);
    cairo_push_group(cr);
}

void Context::endTransparencyLayer() {
    if (impl_->layers.empty()) return;
    cairo_t* cr = impl_->cr;
    const PatternHolder layer(cairo_pop_group(cr), cairo_pattern_destroy);
    restoreGState();
    const cairo_rectangle_int_t ink = impl_->layers.back();
    impl_->layers.pop_back();
    PathKeeper keeper(cr);
    // What the layer holds was drawn within the clip: it is painted within
    // the clip's whole pixels, so that a pixel the clip covers in part is
    // not covered in part twice.
    impl_->composite(
        [&](cairo_t* c) {
            const cairo_rectangle_int_t pixels = deviceClipExtents(c, 0);
            cairo_save(c);
            cairo_reset_clip(c);
            clipToDevice(c, pixels);
            cairo_set_source(c, layer.get());
            cairo_paint(c);
            cairo_restore(c);
        },
        ink);
}

void Context::paint(const std::function<void(cairo_t*)>& draw) {
    PathKeeper keeper(impl_->cr);
    impl_->composite(draw);
}

} // namespace graphics
