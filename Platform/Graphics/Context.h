#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct _cairo;

namespace graphics {

class AttributedText;
class Font;
class Gradient;

// How what is drawn combines with what is there: the separable and
// non-separable blend modes, then the Porter-Duff operators.
enum class BlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    SoftLight,
    HardLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
    Clear,
    Copy,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    XOR,
    PlusLighter,
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
// Which points a path encloses: non-zero winding or even-odd.
enum class FillRule { Winding, EvenOdd };

// Whether a gradient also paints before its start and after its end (with
// the first and last colour).
enum GradientDrawingOptions : unsigned {
    GradientDrawsBeforeStartLocation = 1,
    GradientDrawsAfterEndLocation = 2,
};

// A drawing destination over Cairo with the platform's model: a graphics
// state saved and restored as a whole (colours, line style, alpha, blend
// mode, shadow, clip, transform, text matrix), a current path that fill and
// stroke consume, and coordinates in points with y pointing down.
//
// A context is used by one thread at a time. Each thread has a stack of
// current contexts (pushContext/popContext, and image contexts).
class Context {
public:
    // A context drawing into a new bitmap of size × scale pixels (rounded
    // up), transparent, or opaque black when `opaque`. Points are scaled by
    // `scale` (which must be positive).
    Context(Size size, double scale, bool opaque = false);
    // Draws through a Cairo context that outlives this object; `baseScale`
    // is the number of device pixels per unit of its current transform
    // (used for shadow offsets and blur, which are in points).
    Context(_cairo* cairo, double baseScale);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The thread's current context (the top of its stack), or nullptr.
    static std::shared_ptr<Context> current();
    static void pushContext(std::shared_ptr<Context> context);
    // Does nothing on an empty stack.
    static void popContext();

    // A copy of the bitmap as it is now; nullptr for contexts that draw
    // through someone else's Cairo context and for empty bitmaps.
    ImagePtr makeImage() const;
    // Pixels per point of the base transform.
    double scale() const;
    // The bitmap's size in pixels; zero for contexts that draw through
    // someone else's Cairo context.
    Size pixelSize() const;
    // The bitmap's pixels read in place, with no copy: `height` rows of
    // `width` premultiplied 0xAARRGGBB values, `rowPixels` apart, valid
    // until the next drawing. `opaque` bitmaps leave the alpha byte
    // undefined. No pixels for contexts that draw through someone else's
    // Cairo context.
    struct PixelRows {
        const std::uint32_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        std::size_t rowPixels = 0;
        bool opaque = false;
    };
    PixelRows pixelRows() const;
    // Whether anything was drawn into the context since it was made (a
    // bitmap context nothing was drawn into is clear).
    bool hasDrawn() const;
    // A context that draws frame after frame for a screen, where what moves
    // from one frame to the next may be drawn more cheaply (an image that
    // turns or scales sampled with a simpler filter) until it stands still
    // again. Off by default: a picture drawn once is drawn at full quality.
    void setFavorsSpeedInMotion(bool favors);
    bool favorsSpeedInMotion() const;

    // ---- Graphics state
    void saveGState();
    // Does nothing when there is no saved state.
    void restoreGState();

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    Color fillColor() const;
    Color strokeColor() const;
    // Fills paint the image tiled from the origin of user space, at the
    // image's own scale; setFillColor goes back to a colour.
    void setFillPattern(ImagePtr image);
    // The same for strokes; setStrokeColor goes back to a colour.
    void setStrokePattern(ImagePtr image);

    void setLineWidth(double width);
    double lineWidth() const;
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    // Dash lengths in user space; an empty list draws solid lines.
    void setLineDash(double phase, std::vector<double> lengths);

    // Global alpha applied to everything drawn, 0…1.
    void setAlpha(double alpha);
    double alpha() const;
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;
    void setInterpolationQuality(InterpolationQuality quality);
    InterpolationQuality interpolationQuality() const;
    void setShouldAntialias(bool antialias);

    // Everything drawn afterwards casts a shadow: a blurred copy of its
    // alpha in `color`, moved by `offset` (in points of the base space,
    // positive height downwards). `blur` is about twice the standard
    // deviation of the blur, in points. nullopt turns shadows off.
    void setShadow(Size offset, double blur, std::optional<Color> color);
    // Black at one third alpha.
    void setShadow(Size offset, double blur);
    // How many times Cairo goes through a path filled or stroked now: once
    // to draw it; once more for its extent when it casts a shadow or is
    // drawn through a group; once for each band of rows its shadow is made
    // in.
    int pathPasses() const;
    // Whether what is filled or stroked now is composited through a group of
    // its own (an alpha, a mask, or a shadow with a blend mode): drawn in
    // parts, it would be composited part by part.
    bool drawsThroughGroup() const;
    // Paints the shadow that the current state casts of what `shape` paints,
    // band by band of rows as a fill or stroke paints its own, without what
    // `shape` paints: `shape` is called for each band with the rectangle of
    // device pixels where it must paint (the rows that cast into the band),
    // and fills and strokes through this context, plainly (without shadow,
    // alpha, mask or blend mode) into the band's alpha. `ink` bounds where
    // `shape` paints, in device pixels. Nothing where the state casts no
    // shadow or draws through a group; the current path is kept.
    void drawShadowOf(const Rect& ink, const std::function<void(const Rect& pixels)>& shape);

    // Maps glyph space to user space for drawGlyph (the position is applied after it).
    void setTextMatrix(const AffineTransform& matrix);
    AffineTransform textMatrix() const;

    // ---- Transform (the base scale included)
    void concatCTM(const AffineTransform& transform);
    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    // Positive angles turn clockwise on screen.
    void rotateCTM(double radians);
    AffineTransform currentTransform() const;

    // ---- Current path (in user space when added)
    void beginPath();
    void moveTo(Point point);
    void addLineTo(Point point);
    void addQuadCurveTo(Point control, Point end);
    void addCurveTo(Point control1, Point control2, Point end);
    void closePath();
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    void addPath(const Path& path);
    bool isPathEmpty() const;
    // In user space; Rect::null() for an empty path.
    Rect pathBoundingBox() const;

    // These consume the current path.
    void fillPath(FillRule rule = FillRule::Winding);
    void strokePath();

    // These replace the current path with the shape and draw it.
    void fill(const Rect& rect);
    void stroke(const Rect& rect);
    void fillEllipse(const Rect& rect);
    void strokeEllipse(const Rect& rect);
    void fill(const Path& path, FillRule rule = FillRule::Winding);
    void stroke(const Path& path);
    // Makes the rectangle transparent, whatever the state says.
    void clearRect(const Rect& rect);

    // ---- Clipping (intersects the current clip; undone by restoreGState)
    // Clips to the current path and consumes it.
    void clip(FillRule rule = FillRule::Winding);
    void clipToRect(const Rect& rect);
    void clipToPath(const Path& path, FillRule rule = FillRule::Winding);
    // Clips to `rect` and, inside it, to the mask image stretched over it:
    // its alpha, or its luminance when it is opaque.
    void clipToMask(const Rect& rect, const Image& mask);
    // Clips to a rectangle of device pixels, rounded out to whole ones.
    void clipToDevicePixels(const Rect& pixels);
    // The bounding box of the clip in user space.
    Rect clipBoundingBox() const;

    // ---- Gradients (fill the clip between, and with the options beyond, their ends)
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options = 0);
    void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, unsigned options = 0);

    // ---- Images and text
    // Stretches the image over the rectangle. Template images
    // (AlwaysTemplate) paint the fill colour where they have alpha.
    void drawImage(const Image& image, const Rect& rect);
    // With the top left of the text's box at `point`, on one line per paragraph.
    void drawText(const AttributedText& text, Point point);
    // Wrapped (and truncated) to the rectangle as the text's paragraph style says.
    void drawText(const AttributedText& text, const Rect& rect);
    // One glyph of the font with its origin (on the baseline) at `position`.
    void drawGlyph(const Font& font, std::uint32_t glyph, Point position);

    // Draws one picture on several threads at once: `draw` runs once for
    // each band of `rows` rows of the bitmap (counted from its top) that
    // the clip reaches, with a context of the band's own that draws into
    // this bitmap with this context's transform and graphics state and its
    // clip cut to the band, and the band's pixels (device space). `run(count,
    // drawBand)` calls drawBand(0) ... drawBand(count - 1), on any threads,
    // and returns once all have run; the bands touch no pixel of each
    // other's. Where the bands lie depends on the bitmap alone, so the
    // picture is the same however the bands are run; it can differ from
    // the one this context draws by a level here and there, since Cairo
    // samples an image turned or scaled from the middle of the part of it
    // that the clip leaves. False, drawing nothing, when this context
    // cannot be split so: it draws through someone else's Cairo context,
    // or through a group (alpha, a mask, a shadow, a blend mode), or its
    // clip is not made of whole pixels.
    using BandDrawing = std::function<void(Context& band, const Rect& pixels)>;
    using BandRunner = std::function<void(int count, const std::function<void(int band)>& drawBand)>;
    bool drawInBands(int rows, const BandDrawing& draw, const BandRunner& run);

    // Until the matching endTransparencyLayer, drawing goes into a layer of
    // its own, clear at first, as large as `bounds` (user space) within the
    // clip, with full alpha, no shadow, no mask and the normal blend mode;
    // endTransparencyLayer composites the layer as one drawing with the
    // alpha, blend mode, shadow and mask of the state the layer began in:
    // the picture of its drawings made in that state at once. Pairs nest
    // with each other and with saveGState and restoreGState.
    void beginTransparencyLayer(const Rect& bounds);
    void endTransparencyLayer();

    // Runs `draw` on the Cairo context, then composites what it painted
    // with the state's alpha, blend mode, shadow and mask. `draw` sets its
    // own source and paints with the operator it finds.
    void paint(const std::function<void(_cairo*)>& draw);
    // The Cairo context, for the drawing code of this library.
    _cairo* cairo() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;

    explicit Context(std::unique_ptr<Impl> impl);

    void applySource(bool stroke);
    void applyStrokeStyle();
    void fillCurrentPath(FillRule rule);
    void strokeCurrentPath();
};

} // namespace graphics
