#include "Platform/UI/Layers/LayerPainter.h"

#include "Platform/Graphics/AlphaBlur.h"
#include "Platform/Graphics/Context.h"
#include "Platform/UI/Layers/BackdropLayer.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerDelegate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

using graphics::AffineTransform;
using graphics::Color;
using graphics::Context;
using graphics::Image;
using graphics::ImagePtr;
using graphics::Path;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

// What an offscreen group is drawn over: the target it goes into, where
// the group's pixels lie in the target's, and what lies beneath that.
struct Beneath {
    const Context* target;
    int x, y;
    const Beneath* further;
};

// A part of a canvas, in whole pixels: what an offscreen group covers.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    Region intersection(const Region& other) const {
        const int left = std::max(x, other.x), top = std::max(y, other.y);
        return {left, top, std::min(x + width, other.x + other.width) - left,
                std::min(y + height, other.y + other.height) - top};
    }
    Region offsetBy(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
    Size origin() const { return {double(x), double(y)}; }
    bool operator==(const Region&) const = default;
};

// A bitmap drawn into: its size in pixels, its pixels per point, for a
// group what it is drawn over, and where the picture's pixels (the root's
// canvas) lie in its own. A group drawn inside another may reach beyond
// the other's bitmap, to the picture's edges: what a shadow of its own is
// cast from may lie outside the part of the other drawn again.
struct Canvas {
    Size pixels;
    double scale;
    const Beneath* beneath = nullptr;
    Region picture;

    // The canvas of a bitmap of `region` of this one (nothing beneath).
    Canvas of(const Region& region) const {
        return {{double(region.width), double(region.height)}, scale, nullptr, picture.offsetBy(-region.x, -region.y)};
    }
    Region whole() const { return {0, 0, int(pixels.width), int(pixels.height)}; }
};

// A model layer with the presentation copy that is drawn for it.
struct Presented {
    const Layer* model;
    LayerPtr layer;
};

void renderPresented(const Presented& presented, Context& context, const Canvas& canvas);

// Whether a model layer can show at all: neither hidden nor transparent
// without an animation that could bring it back.
bool mayShow(const Layer& model) { return !model.isHidden() && (model.opacity() > 0 || model.hasAnimations()); }

// Whether a presentation copy shows.
bool shows(const Layer& presented) { return !presented.isHidden() && presented.opacity() > 0; }

void releaseTree(Layer& layer) {
    layer.releaseDisplayedContents();
    if (const auto mask = layer.mask()) releaseTree(*mask);
    for (const auto& sublayer : layer.sublayers()) releaseTree(*sublayer);
}

// A layer that shows nothing, hidden or transparent with no animation that
// could bring it back, keeps no backing store, nor do its sublayers: they
// draw again when they show. A map keeps many markers hidden by collisions
// or scrolled away.
void displayTree(Layer& layer) {
    if (!mayShow(layer)) {
        releaseTree(layer);
        return;
    }
    layer.displayIfNeeded();
    if (const auto mask = layer.mask()) displayTree(*mask);
    // Drawing may change the tree; the copy keeps the walk valid.
    const auto sublayers = layer.sublayers();
    for (const auto& sublayer : sublayers) displayTree(*sublayer);
}

// The transform's action on the layer's plane: its 2-D part, or, when it
// has perspective, the affine map that agrees with it at three corners of
// the bounds (given relative to the anchor point).
AffineTransform planeTransform(const Transform3D& transform, const Rect& bounds, Point anchor) {
    if (transform.m14 == 0 && transform.m24 == 0 && transform.m44 == 1) return transform.affineTransform();
    const double width = bounds.size.width, height = bounds.size.height;
    if (width == 0 || height == 0) return transform.affineTransform();
    const Point p0{bounds.origin.x - anchor.x, bounds.origin.y - anchor.y};
    const Point q0 = transform.apply(p0);
    const Point q1 = transform.apply({p0.x + width, p0.y});
    const Point q2 = transform.apply({p0.x, p0.y + height});
    AffineTransform fit{
        (q1.x - q0.x) / width, (q1.y - q0.y) / width, (q2.x - q0.x) / height, (q2.y - q0.y) / height, 0, 0};
    fit.tx = q0.x - fit.a * p0.x - fit.c * p0.y;
    fit.ty = q0.y - fit.b * p0.x - fit.d * p0.y;
    for (double value : {fit.a, fit.b, fit.c, fit.d, fit.tx, fit.ty})
        if (!std::isfinite(value)) return {0, 0, 0, 0, 0, 0}; // behind the eye: nothing to draw
    return fit;
}

// The layer's bounds space to its superlayer's: the anchor point lands on
// the position, the transform turning about it.
AffineTransform layerToSuperlayer(const Layer& layer) {
    const Rect bounds = layer.bounds();
    const Point anchor{bounds.origin.x + layer.anchorPoint().x * bounds.size.width,
                       bounds.origin.y + layer.anchorPoint().y * bounds.size.height};
    const AffineTransform transform = planeTransform(layer.transform(), bounds, anchor);
    return AffineTransform::makeTranslation(-anchor.x, -anchor.y)
        .concatenating(transform)
        .concatenating(AffineTransform::makeTranslation(layer.position().x, layer.position().y));
}

// The bounds with cornerRadius on the masked corners (limited to half the
// shorter side, as the platform does).
Path roundedBounds(const Rect& rect, double cornerRadius, unsigned corners) {
    const Rect r = rect.standardized();
    const double radius = std::clamp(cornerRadius, 0.0, std::min(r.size.width, r.size.height) / 2);
    if (radius <= 0 || (corners & AllCorners) == 0) return Path::withRect(r);
    const auto at = [&](CornerMask corner) { return (corners & corner) ? radius : 0.0; };
    constexpr double quarter = std::numbers::pi / 2;
    Path path;
    path.moveTo({r.minX() + at(MinXMinYCorner), r.minY()});
    path.lineTo({r.maxX() - at(MaxXMinYCorner), r.minY()});
    if (at(MaxXMinYCorner) > 0) path.addArc({r.maxX() - radius, r.minY() + radius}, radius, -quarter, 0, true);
    path.lineTo({r.maxX(), r.maxY() - at(MaxXMaxYCorner)});
    if (at(MaxXMaxYCorner) > 0) path.addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, quarter, true);
    path.lineTo({r.minX() + at(MinXMaxYCorner), r.maxY()});
    if (at(MinXMaxYCorner) > 0) path.addArc({r.minX() + radius, r.maxY() - radius}, radius, quarter, 2 * quarter, true);
    path.lineTo({r.minX(), r.minY() + at(MinXMinYCorner)});
    if (at(MinXMinYCorner) > 0)
        path.addArc({r.minX() + radius, r.minY() + radius}, radius, 2 * quarter, 3 * quarter, true);
    path.closeSubpath();
    return path;
}

Path outlineOf(const Layer& layer) {
    return roundedBounds(layer.bounds(), layer.cornerRadius(), layer.maskedCorners());
}

// Where an image of `size` points goes in `bounds` under `gravity`.
Rect placeByGravity(ContentsGravity gravity, const Rect& bounds, Size size) {
    const Rect b = bounds.standardized();
    if (gravity == ContentsGravity::Resize) return b;
    if (gravity == ContentsGravity::ResizeAspect || gravity == ContentsGravity::ResizeAspectFill) {
        const double sx = b.size.width / size.width, sy = b.size.height / size.height;
        const double s = gravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        size = {size.width * s, size.height * s};
        return {b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height};
    }
    // Natural size: 0 = leading edge, 0.5 = centred, 1 = trailing edge.
    double h = 0.5, v = 0.5;
    switch (gravity) {
    case ContentsGravity::Top: v = 0; break;
    case ContentsGravity::Bottom: v = 1; break;
    case ContentsGravity::Left: h = 0; break;
    case ContentsGravity::Right: h = 1; break;
    case ContentsGravity::TopLeft: h = 0, v = 0; break;
    case ContentsGravity::TopRight: h = 1, v = 0; break;
    case ContentsGravity::BottomLeft: h = 0, v = 1; break;
    case ContentsGravity::BottomRight: h = 1, v = 1; break;
    default: break;
    }
    return {b.minX() + (b.size.width - size.width) * h, b.minY() + (b.size.height - size.height) * v, size.width,
            size.height};
}

// `rect` moved by less than half a pixel so that the image lands on whole
// pixels of the canvas, when it is shown there pixel for pixel (neither
// turned nor scaled); else `rect` itself. Such an image is then copied
// rather than resampled between pixels: sharp wherever it stands, and cheap
// on a map that pans with many markers at any fraction of a pixel.
Rect onWholePixels(const Context& context, const Image& image, const Rect& rect) {
    constexpr double kTolerance = 1e-6;
    const AffineTransform t = context.currentTransform();
    if (std::abs(t.b) > kTolerance || std::abs(t.c) > kTolerance) return rect;
    if (std::abs(rect.size.width * t.a - image.pixelWidth()) > kTolerance ||
        std::abs(rect.size.height * t.d - image.pixelHeight()) > kTolerance)
        return rect;
    const Point origin = t.apply(rect.origin);
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return rect;
    return rect.offsetBy((std::round(origin.x) - origin.x) / t.a, (std::round(origin.y) - origin.y) / t.d);
}

void drawImageByGravity(Context& context, const Image& image, double pixelsPerPoint, const Layer& layer) {
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0 || !(pixelsPerPoint > 0)) return;
    const Size size{image.pixelWidth() / pixelsPerPoint, image.pixelHeight() / pixelsPerPoint};
    const Rect placed = placeByGravity(layer.contentsGravity(), layer.bounds(), size);
    context.drawImage(image, onWholePixels(context, image, placed));
}

void drawOwnContent(Layer& layer, Context& context) {
    if (layer.renderOwnContent(context)) return;
    // A copy whose animated values need it draws again (custom layers).
    layer.displayIfNeeded();
    if (const auto& drawn = layer.drawnContents()) drawImageByGravity(context, *drawn, drawn->scale(), layer);
}

// Drawn inset in the bounds, above the contents and the sublayers.
void drawBorder(const Layer& layer, Context& context) {
    const double width = layer.borderWidth();
    if (width <= 0 || layer.borderColor().a <= 0) return;
    const Rect bounds = layer.bounds().standardized();
    Path ring = outlineOf(layer);
    const Rect inner = bounds.insetBy(width, width);
    if (!inner.isNull() && !inner.isEmpty())
        ring.addPath(roundedBounds(inner, std::max(0.0, layer.cornerRadius() - width), layer.maskedCorners()));
    context.setFillColor(layer.borderColor());
    context.fill(ring, graphics::FillRule::EvenOdd);
}

// The sublayers that show, back to front: by z-position, then in insertion
// order. Those that cannot show are passed over before a presentation copy is
// made of them: a map may hold thousands of markers hidden by collisions.
std::vector<Presented> presentedSublayers(const Layer& model) {
    std::vector<Presented> sublayers;
    for (const auto& sublayer : model.sublayers()) {
        if (!mayShow(*sublayer)) continue;
        LayerPtr presented = sublayer->presentationLayer();
        if (shows(*presented)) sublayers.push_back({sublayer.get(), std::move(presented)});
    }
    std::stable_sort(sublayers.begin(), sublayers.end(), [](const Presented& a, const Presented& b) {
        return a.layer->zPosition() < b.layer->zPosition();
    });
    return sublayers;
}

void drawBackdrop(const BackdropLayer& layer, const Path& outline, Context& context, const Canvas& canvas);

// Everything of the layer but its shadow, mask and opacity, in its bounds space.
void drawLayerBody(const Presented& presented, Context& context, const Canvas& canvas) {
    Layer& layer = *presented.layer;
    const Path outline = outlineOf(layer);
    if (const auto* backdrop = dynamic_cast<const BackdropLayer*>(&layer))
        drawBackdrop(*backdrop, outline, context, canvas);
    if (const auto background = layer.backgroundColor()) {
        context.setFillColor(*background);
        context.fill(outline);
    }
    context.saveGState();
    if (layer.masksToBounds()) context.clipToPath(outline);
    if (const auto& contents = layer.contents()) drawImageByGravity(context, *contents, layer.contentsScale(), layer);
    drawOwnContent(layer, context);
    for (const auto& sublayer : presentedSublayers(*presented.model)) renderPresented(sublayer, context, canvas);
    context.restoreGState();
    drawBorder(layer, context);
}

bool castsShadow(const Layer& layer) { return layer.shadowOpacity() > 0 && layer.shadowColor().a > 0; }

double pixelsPerPoint(const AffineTransform& t) { return std::sqrt(std::abs(t.a * t.d - t.b * t.c)); }

// How a layer's shadow lies from what casts it, in the pixels of the
// target: moved by the offset, seen as far as the blur spreads it, and at
// each pixel made of what casts it as far as the blur reads. Each counts a
// pixel more: a shadow moved by a fraction of a pixel is sampled from the
// two pixels about where it is read.
struct ShadowReach {
    Size offset;
    double spread;
    double reads;
};

ShadowReach shadowReach(const Layer& layer, const AffineTransform& superlayerToDevice) {
    const double sigma = layer.shadowRadius() * pixelsPerPoint(superlayerToDevice);
    return {superlayerToDevice.apply(layer.shadowOffset()), graphics::AlphaBlur::spreadFor(sigma) + 1.0,
            graphics::AlphaBlur::reachFor(sigma) + 2.0};
}

// Where the layer may draw itself, in the pixels of the target, given where
// its sublayers may: the bounds, the reach of a shape's stroke and the
// shape of its shadow, and the sublayers' extent unless the bounds clip
// them. `toDevice` maps the layer's bounds space to the target.
Rect contentExtentOver(const Layer& layer, const AffineTransform& toDevice, const Rect& sublayersExtent) {
    Rect local = layer.contentExtent();
    if (const auto& path = layer.shadowPath()) local = local.unionWith(path->boundingBox());
    Rect extent = toDevice.apply(local);
    if (!layer.masksToBounds() && !sublayersExtent.isNull()) extent = extent.unionWith(sublayersExtent);
    return extent;
}

// The content's extent with the layer's shadow around it, as far as the
// blur spreads it (`superlayerToDevice` maps the superlayer's space to the
// target).
Rect withShadowSpread(const Layer& layer, const Rect& content, const AffineTransform& superlayerToDevice) {
    if (!castsShadow(layer)) return content;
    const ShadowReach reach = shadowReach(layer, superlayerToDevice);
    return content.unionWith(content.offsetBy(reach.offset.width, reach.offset.height))
        .insetBy(-reach.spread, -reach.spread);
}

// Where the layer may draw, shadow included (see contentExtentOver).
Rect drawnExtentOver(const Layer& layer, const AffineTransform& toDevice, const AffineTransform& superlayerToDevice,
                     const Rect& sublayersExtent) {
    return withShadowSpread(layer, contentExtentOver(layer, toDevice, sublayersExtent), superlayerToDevice);
}

// The pixels of the target a layer's group must hold for the layer to be
// drawn right where the target is drawn (`drawn`): those, and, for a
// shadow, the ones the shadow there is cast from.
Rect groupReach(const Layer& layer, const Rect& drawn, const AffineTransform& superlayerToDevice) {
    if (!castsShadow(layer)) return drawn;
    const ShadowReach reach = shadowReach(layer, superlayerToDevice);
    return drawn.unionWith(
        drawn.offsetBy(-reach.offset.width, -reach.offset.height).insetBy(-reach.reads, -reach.reads));
}

Rect drawnExtent(const Presented& presented, const AffineTransform& toDevice,
                 const AffineTransform& superlayerToDevice);

// Where the layer and its sublayers may draw, the layer's own shadow left
// out (see contentExtentOver).
Rect contentExtent(const Presented& presented, const AffineTransform& toDevice) {
    const Layer& layer = *presented.layer;
    Rect sublayersExtent = Rect::null();
    if (!layer.masksToBounds()) {
        for (const auto& sublayer : presentedSublayers(*presented.model)) {
            const AffineTransform sublayerToDevice = layerToSuperlayer(*sublayer.layer).concatenating(toDevice);
            sublayersExtent = sublayersExtent.unionWith(drawnExtent(sublayer, sublayerToDevice, toDevice));
        }
    }
    return contentExtentOver(layer, toDevice, sublayersExtent);
}

// Where the layer and its sublayers may draw (see drawnExtentOver).
Rect drawnExtent(const Presented& presented, const AffineTransform& toDevice,
                 const AffineTransform& superlayerToDevice) {
    return withShadowSpread(*presented.layer, contentExtent(presented, toDevice), superlayerToDevice);
}

// The whole pixels of `within` that `extent` touches. An edge within a
// rounding error of a pixel's edge lies on it: the same layer mapped onto
// the canvas of a bitmap of another group, at a scale such as 1.5, covers
// the same pixels there.
Region regionOf(const Rect& extent, const Region& within) {
    const Rect r = extent.standardized();
    if (r.isNull() || !std::isfinite(r.minX()) || !std::isfinite(r.minY()) || !std::isfinite(r.maxX()) ||
        !std::isfinite(r.maxY()))
        return within;
    const auto clamp = [](double value, int low, int high) {
        return int(std::clamp(value, double(low), double(high)));
    };
    const auto onEdge = [](double value) {
        const double edge = std::round(value);
        return std::abs(value - edge) < 1e-6 ? edge : value;
    };
    Region region;
    region.x = clamp(std::floor(onEdge(r.minX())), within.x, within.x + within.width);
    region.y = clamp(std::floor(onEdge(r.minY())), within.y, within.y + within.height);
    region.width = clamp(std::ceil(onEdge(r.maxX())), within.x, within.x + within.width) - region.x;
    region.height = clamp(std::ceil(onEdge(r.maxY())), within.y, within.y + within.height) - region.y;
    return region;
}

// What a layer drawn as one group covers of the target's canvas, in its
// pixels, when the target draws `drawn` (a frame drawn again about a change
// beneath a large layer needs only a part of it):
// - shown: the pixels of its extent the target draws, which the group is
//   made over. None when the extent, its shadow's spread included, meets
//   none of them: the layer adds nothing there, however wide its shadow.
// - body: the pixels its body is drawn in: those shown, and for a shadow
//   those the shadow there is made of, as far as the blur reads, within the
//   extent of its content (its own shadow left out). They may lie beyond
//   the target's bitmap: a group inside another is drawn whole where the
//   other is, so its shadow there is made of all it is cast from, not of
//   what the other's cut leaves.
// - shadow: the plane the shadow is blurred in. A body that holds all the
//   content casts its whole shadow, which is kept from frame to frame (see
//   shadowOf) while what is shown of it moves; a part of the content casts
//   the shadow about the pixels shown alone, as far as the blur reads, so
//   that where the plane is cut nothing it shows is blurred otherwise. But
//   where the whole shadow is kept, and drawing all the content works
//   through no more pixels than the part and its blur, the groups within
//   each way included (see LayerPainter::work), all of it is drawn and the
//   kept shadow shown: a part blurred afresh at every frame would make a
//   partial frame dearer than a whole one, which blurs nothing.
// - within: the work of the groups within the body, when that choice has
//   counted it: a count that counts it again at every level of nested
//   groups doubles with each.
struct GroupParts {
    Region extent, content, shown, body, shadow;
    bool whole = false; // the body holds all the content
    std::optional<double> within;
};

double areaOf(const Region& region) { return region.isEmpty() ? 0 : double(region.width) * double(region.height); }

// Whether the layer keeps a shadow of all its content, `content`, over a
// plane of `extent`'s size.
bool keepsWholeShadow(const Layer& model, const Region& content, const Region& extent);
// Whether the layer keeps the shadow `parts` casts (whole or a part).
bool keepsShadow(const Layer& model, const GroupParts& parts);

Rect rectOf(const Region& region) {
    return {double(region.x), double(region.y), double(region.width), double(region.height)};
}

// The work of the sublayers drawn over `drawn` (see LayerPainter::work).
double workOfSublayers(const Presented& presented, Rect drawn, const AffineTransform& toDevice, const Region& picture);

GroupParts groupParts(const Presented& presented, const Rect& drawn, const AffineTransform& layerTransform,
                      const AffineTransform& superlayerTransform, const Region& picture) {
    const Layer& layer = *presented.layer;
    const Rect content = contentExtent(presented, layerTransform);
    const Region extent = regionOf(withShadowSpread(layer, content, superlayerTransform), picture);
    const Region wholeContent = regionOf(content, picture);
    GroupParts parts;
    parts.extent = extent;
    parts.content = wholeContent;
    parts.shown = extent.intersection(regionOf(drawn, picture));
    const Region reach = regionOf(groupReach(layer, drawn, superlayerTransform), picture);
    parts.body = wholeContent.intersection(reach);
    parts.whole = parts.body == wholeContent;
    if (!castsShadow(layer)) return parts;
    parts.shadow = parts.whole ? extent : extent.intersection(reach);
    if (parts.whole || !keepsWholeShadow(*presented.model, wholeContent, extent)) return parts;
    GroupParts whole = parts;
    whole.body = wholeContent;
    whole.shadow = extent;
    whole.whole = true;
    whole.within = workOfSublayers(presented, rectOf(whole.body), layerTransform, picture);
    parts.within = workOfSublayers(presented, rectOf(parts.body), layerTransform, picture);
    const double blur = keepsShadow(*presented.model, parts) ? 0 : areaOf(parts.shadow);
    const bool cheaper = areaOf(whole.body) + *whole.within <= areaOf(parts.body) + blur + *parts.within;
    return cheaper ? whole : parts;
}

// A transparent bitmap of `region` whose user space is `transform`'s (which
// maps to the pixels of the canvas the region is part of).
std::unique_ptr<Context> makeOffscreen(const Region& region, double scale, const AffineTransform& transform) {
    auto offscreen = std::make_unique<Context>(Size{region.width / scale, region.height / scale}, scale);
    offscreen->concatCTM(transform.concatenating(AffineTransform::makeTranslation(-region.x, -region.y))
                             .concatenating(AffineTransform::makeScale(1 / scale, 1 / scale)));
    return offscreen;
}

// Draws a bitmap of the canvas pixel for pixel (moved by `offset` pixels)
// under the context's clip and alpha.
void drawCanvasImage(Context& context, const Image& image, double scale, Size offset) {
    context.saveGState();
    const AffineTransform toDevice = context.currentTransform().inverted();
    context.concatCTM(AffineTransform::makeScale(scale, scale).concatenating(toDevice));
    const Size size = image.size();
    context.drawImage(image, {offset.width / image.scale(), offset.height / image.scale(), size.width, size.height});
    context.restoreGState();
}

// `source` over `destination`, both premultiplied.
std::uint32_t over(std::uint32_t source, std::uint32_t destination) {
    const std::uint32_t keep = 255 - (source >> 24);
    if (keep == 0) return source;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= (((source >> shift) & 0xFF) + (((destination >> shift) & 0xFF) * keep + 127) / 255) << shift;
    return result;
}

// The pixels of `target` in the rectangle (x, y, width, height) of its
// canvas, over what lies beneath it. Where a picture with nothing beneath
// ends, its edge pixels go on.
std::vector<std::uint32_t> backdropPixels(const Context& target, const Beneath* beneath, int x, int y, int width,
                                          int height) {
    std::vector<std::uint32_t> pixels =
        beneath ? backdropPixels(*beneath->target, beneath->further, x + beneath->x, y + beneath->y, width, height)
                : std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height));
    const Context::PixelRows rows = target.pixelRows();
    if (!rows.pixels || rows.width <= 0 || rows.height <= 0) return pixels;
    const std::uint32_t alpha = rows.opaque ? 0xFF000000u : 0;
    for (int row = 0; row < height; ++row) {
        std::uint32_t* out = pixels.data() + std::size_t(row) * std::size_t(width);
        if (!beneath) {
            const std::uint32_t* in =
                rows.pixels + std::size_t(std::clamp(y + row, 0, rows.height - 1)) * rows.rowPixels;
            const int inside = std::clamp(-x, 0, width), after = std::clamp(rows.width - x, inside, width);
            std::fill(out, out + inside, in[0]);
            std::copy(in + x + inside, in + x + after, out + inside);
            std::fill(out + after, out + width, in[rows.width - 1]);
            if (alpha)
                for (int column = 0; column < width; ++column) out[column] |= alpha;
        } else if (y + row >= 0 && y + row < rows.height) {
            const std::uint32_t* in = rows.pixels + std::size_t(y + row) * rows.rowPixels;
            for (int column = std::max(0, -x); column < std::min(width, rows.width - x); ++column)
                out[column] = over(in[x + column] | alpha, out[column]);
        }
    }
    return pixels;
}

// The layer's backdrop, blurred, inside its outline (the context's user
// space is the layer's bounds space). Only the pixels the clip leaves are
// blurred.
void drawBackdrop(const BackdropLayer& layer, const Path& outline, Context& context, const Canvas& canvas) {
    const AffineTransform toDevice = context.currentTransform();
    const double scale = pixelsPerPoint(toDevice);
    if (!(layer.blurRadius() > 0) || !(scale > 0)) return;
    const Rect drawn = toDevice.apply(outline.boundingBox()).intersection(toDevice.apply(context.clipBoundingBox()));
    if (drawn.isNull() || drawn.isEmpty()) return;
    const Region shown = regionOf(drawn, canvas.whole());
    if (shown.isEmpty()) return;
    const int reach = layer.reach(scale);
    const int width = shown.width + 2 * reach, height = shown.height + 2 * reach;
    const ImagePtr blurred = layer.blurredBackdrop(
        backdropPixels(context, canvas.beneath, shown.x - reach, shown.y - reach, width, height), width, height, scale);
    if (!blurred) return;
    context.saveGState();
    context.clipToPath(outline);
    context.concatCTM(toDevice.inverted());
    context.drawImage(*blurred, {double(shown.x), double(shown.y), double(shown.width), double(shown.height)});
    context.restoreGState();
}

// A shadow drawn beneath a layer and what it was made from: the alpha of
// what casts it, where that lies in the shadow's plane and in all the
// layer's content, the plane's size, the blur, the colour and the pixels
// per point. No shadow: none kept.
struct KeptShadow {
    std::vector<std::uint8_t> shape;
    int x = 0, y = 0, width = 0, height = 0;
    int contentX = 0, contentY = 0;
    int planeWidth = 0, planeHeight = 0;
    double sigma = 0;
    Color color;
    double scale = 0;
    ImagePtr shadow;

    // Whether it was cast by a shape of `placed`'s size placed as that is
    // in `plane`.
    bool fits(const Region& placed, const Region& plane) const {
        return shadow && x == placed.x - plane.x && y == placed.y - plane.y && width == placed.width &&
               height == placed.height && planeWidth == plane.width && planeHeight == plane.height;
    }
    // Whether it is the shadow `cast` describes.
    bool shows(const KeptShadow& cast) const {
        return shadow && x == cast.x && y == cast.y && width == cast.width && height == cast.height &&
               planeWidth == cast.planeWidth && planeHeight == cast.planeHeight && paintedAs(cast) &&
               shape == cast.shape;
    }
    // Whether it is blurred and painted as `other` is.
    bool paintedAs(const KeptShadow& other) const {
        return sigma == other.sigma && color == other.color && scale == other.scale;
    }
    // Whether, as a part, it may be shown again while all the content casts
    // `whole`: blurred and painted alike, and cast from what the content
    // still holds where it lies.
    bool partOf(const KeptShadow& whole) const {
        if (!shadow || !paintedAs(whole) || contentX < 0 || contentY < 0 || contentX + width > whole.width ||
            contentY + height > whole.height)
            return false;
        for (int row = 0; row < height; ++row) {
            const auto from = shape.begin() + std::ptrdiff_t(row) * width;
            if (!std::equal(from, from + width,
                            whole.shape.begin() + std::ptrdiff_t(contentY + row) * whole.width + contentX))
                return false;
        }
        return true;
    }
};

} // namespace

// The shadows last drawn beneath a layer: of all its content, and of the
// part a frame drawn again about a change last drew, while that part may be
// shown again. Each is kept apart, so a part neither replaces nor drops the
// whole one, and a part that stays the same from frame to frame (a change
// that comes back to one place) is not blurred again either.
struct LayerShadowMemo {
    KeptShadow whole, part;
};

namespace {

// Shadows smaller than this many pixels are made again at every drawing:
// they cost little, and a screen may hold thousands of them.
constexpr std::size_t kSmallestRememberedShadow = 128 * 128;

bool keepsWholeShadow(const Layer& model, const Region& content, const Region& extent) {
    const auto& memo = model.shadowMemo();
    return memo && memo->whole.fits(content, extent);
}

bool keepsShadow(const Layer& model, const GroupParts& parts) {
    const auto& memo = model.shadowMemo();
    return memo && (parts.whole ? memo->whole : memo->part).fits(parts.body, parts.shadow);
}

// The shadow over `parts.shadow` (canvas pixels) of `shape`, a bitmap of
// `parts.body`: its alpha, blurred by about a Gaussian of standard deviation
// `sigma` pixels, painted in `color`. A shadow as large as is worth it is
// kept in `memo`, as the whole one (the body is all of what casts it) or as
// the part, and drawn again while the alpha, its place in the plane, the
// blur and the colour are the same (a layer at rest under content that
// moves, or beside a change that comes back to one place). A part kept is
// let go once the whole shadow tells that it cannot be shown again.
ImagePtr shadowOf(const Image& shape, const GroupParts& parts, const Color& color, double sigma,
                  std::shared_ptr<LayerShadowMemo>& memo) {
    const Region &placed = parts.body, &plane = parts.shadow;
    const int width = shape.pixelWidth(), height = shape.pixelHeight();
    const int x = placed.x - plane.x, y = placed.y - plane.y;
    std::vector<std::uint8_t> shapeAlpha(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < shapeAlpha.size(); ++i)
        shapeAlpha[i] = static_cast<std::uint8_t>(shape.pixels()[i] >> 24);
    const int inX = placed.x - parts.content.x, inY = placed.y - parts.content.y;
    KeptShadow cast{std::move(shapeAlpha), x, y, width, height, inX, inY, plane.width, plane.height, sigma, color};
    cast.scale = shape.scale();
    if (memo && parts.whole && !memo->part.partOf(cast)) memo->part = {};
    const bool remembered = std::size_t(plane.width) * std::size_t(plane.height) >= kSmallestRememberedShadow;
    KeptShadow* kept = memo ? &(parts.whole ? memo->whole : memo->part) : nullptr;
    if (kept && !remembered) *kept = {};
    if (remembered && kept && kept->shows(cast)) return kept->shadow;
    // The plane is clear but for the shape, which lies within it.
    std::vector<std::uint8_t> alpha(std::size_t(plane.width) * std::size_t(plane.height));
    for (int row = std::max(0, -y); row < std::min(height, plane.height - y); ++row) {
        const int first = std::max(0, -x), last = std::min(width, plane.width - x);
        if (first >= last) break;
        const auto from = cast.shape.begin() + std::ptrdiff_t(row) * width;
        std::copy(from + first, from + last, alpha.begin() + std::ptrdiff_t(y + row) * plane.width + x + first);
    }
    graphics::AlphaBlur(sigma).apply(alpha.data(), plane.width, plane.height, plane.width);
    const auto channel = [](double value) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    // A blurred alpha has 256 values: each one's pixel is worked out once.
    std::array<std::uint32_t, 256> painted;
    for (std::size_t level = 0; level < painted.size(); ++level) {
        const double a = double(level) / 255.0 * color.a;
        painted[level] =
            channel(a) << 24 | channel(color.r * a) << 16 | channel(color.g * a) << 8 | channel(color.b * a);
    }
    std::vector<std::uint32_t> pixels(alpha.size());
    for (std::size_t i = 0; i < alpha.size(); ++i) pixels[i] = painted[alpha[i]];
    auto shadow = std::make_shared<Image>(plane.width, plane.height, std::move(pixels), shape.scale());
    if (remembered) {
        // A whole shadow comes in a new memo: one held from before goes on
        // telling which whole shadow was kept.
        if (parts.whole || !memo)
            memo = std::make_shared<LayerShadowMemo>(LayerShadowMemo{{}, memo ? std::move(memo->part) : KeptShadow{}});
        cast.shadow = shadow;
        (parts.whole ? memo->whole : memo->part) = std::move(cast);
    }
    return shadow;
}

// The layer's group with its shadow beneath, over `parts.shown`: the shadow
// path filled, or the alpha of the group's body, blurred by shadowRadius and
// moved by shadowOffset (both in the superlayer's space).
ImagePtr withShadow(const Image& body, const Presented& presented, const AffineTransform& layerTransform,
                    const AffineTransform& superlayerTransform, const GroupParts& parts, double scale) {
    const Layer& layer = *presented.layer;
    ImagePtr shape;
    if (const auto& path = layer.shadowPath()) {
        auto shapeContext = makeOffscreen(parts.body, scale, layerTransform);
        shapeContext->fill(*path);
        shape = shapeContext->makeImage();
    }
    const Color color = layer.shadowColor().withAlpha(layer.shadowColor().a * std::min(1.0, layer.shadowOpacity()));
    const double sigma = layer.shadowRadius() * pixelsPerPoint(superlayerTransform);
    const ImagePtr shadow = shadowOf(shape ? *shape : body, parts, color, sigma, presented.model->shadowMemo());
    const Region& shown = parts.shown;
    const Size offset = superlayerTransform.apply(layer.shadowOffset());
    Context combined({shown.width / scale, shown.height / scale}, scale);
    drawCanvasImage(combined, *shadow, scale,
                    {parts.shadow.x - shown.x + offset.width, parts.shadow.y - shown.y + offset.height});
    drawCanvasImage(combined, body, scale, {double(parts.body.x - shown.x), double(parts.body.y - shown.y)});
    return combined.makeImage();
}

// The group, a bitmap of `shown`, with every pixel scaled by the mask
// layer's alpha (the mask is drawn as a sublayer of the layer would be).
// The mask is drawn across all the columns of the layer's extent: where the
// edges of a bitmap cut a shape, the shape's antialiased edges in the rows
// cut come out a little otherwise, and these edges then lie where they lie
// when the layer is drawn whole.
ImagePtr masked(const Image& group, const Layer& mask, const AffineTransform& layerTransform, const Region& shown,
                const Region& extent, const Canvas& canvas) {
    const Region drawnOver{extent.x, shown.y, extent.width, shown.height};
    auto maskContext = makeOffscreen(drawnOver, canvas.scale, layerTransform);
    renderPresented({&mask, mask.presentationLayer()}, *maskContext, canvas.of(drawnOver));
    const ImagePtr maskImage = maskContext->makeImage();
    std::vector<std::uint32_t> pixels = group.pixels();
    const int x = shown.x - drawnOver.x;
    for (int row = 0; row < shown.height; ++row) {
        const std::uint32_t* alpha = maskImage->pixels().data() + std::size_t(row) * std::size_t(drawnOver.width) + x;
        std::uint32_t* out = pixels.data() + std::size_t(row) * std::size_t(shown.width);
        for (int column = 0; column < shown.width; ++column) {
            const std::uint32_t a = alpha[column] >> 24, p = out[column];
            std::uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) result |= ((((p >> shift) & 0xFF) * a + 127) / 255) << shift;
            out[column] = result;
        }
    }
    return std::make_shared<Image>(group.pixelWidth(), group.pixelHeight(), std::move(pixels), group.scale());
}

// Draws the layer in its bounds space (the context's current one). A
// layer that fades, casts a shadow or is masked is drawn as one group
// first, so its parts fade together and its shadow follows their outline.
void drawLayer(const Presented& presented, Context& context, const Canvas& canvas,
               const AffineTransform& superlayerTransform) {
    const Layer& layer = *presented.layer;
    const double opacity = std::min(1.0, layer.opacity());
    const bool shadow = castsShadow(layer);
    const LayerPtr mask = layer.mask();
    // A shadow turned off lets go of the one kept.
    if (!shadow) presented.model->shadowMemo().reset();
    if (opacity >= 1 && !shadow && !mask) {
        drawLayerBody(presented, context, canvas);
        return;
    }
    const AffineTransform layerTransform = context.currentTransform();
    const GroupParts parts = groupParts(presented, layerTransform.apply(context.clipBoundingBox()), layerTransform,
                                        superlayerTransform, canvas.picture);
    if (parts.shown.isEmpty() || parts.body.isEmpty()) return;
    auto bodyContext = makeOffscreen(parts.body, canvas.scale, layerTransform);
    const Beneath beneath{&context, parts.body.x, parts.body.y, canvas.beneath};
    Canvas bodyCanvas = canvas.of(parts.body);
    bodyCanvas.beneath = &beneath;
    drawLayerBody(presented, *bodyContext, bodyCanvas);
    ImagePtr group = bodyContext->makeImage();
    if (!group) return;
    if (shadow) group = withShadow(*group, presented, layerTransform, superlayerTransform, parts, canvas.scale);
    if (mask) group = masked(*group, *mask, layerTransform, parts.shown, parts.extent, canvas);
    context.saveGState();
    context.setAlpha(opacity);
    drawCanvasImage(context, *group, canvas.scale, parts.shown.origin());
    context.restoreGState();
}

// A layer placed in its superlayer's space (the context's current one).
void renderPresented(const Presented& presented, Context& context, const Canvas& canvas) {
    const Layer& layer = *presented.layer;
    if (layer.isHidden() || layer.opacity() <= 0) return;
    const AffineTransform superlayerTransform = context.currentTransform();
    const AffineTransform placement = layerToSuperlayer(layer);
    // A layer scaled to nothing covers no pixel.
    if (!placement.concatenating(superlayerTransform).isInvertible()) return;
    context.saveGState();
    context.concatCTM(placement);
    drawLayer(presented, context, canvas, superlayerTransform);
    context.restoreGState();
}

double workOfLayer(const Presented& presented, const Rect& drawn, const AffineTransform& toDevice,
                   const AffineTransform& superlayerToDevice, const Region& picture);

double workOfSublayers(const Presented& presented, Rect drawn, const AffineTransform& toDevice, const Region& picture) {
    if (presented.layer->masksToBounds())
        drawn = drawn.intersection(toDevice.apply(outlineOf(*presented.layer).boundingBox()));
    if (drawn.isNull() || drawn.isEmpty()) return 0;
    double work = 0;
    for (const auto& sublayer : presentedSublayers(*presented.model)) {
        const AffineTransform sublayerToDevice = layerToSuperlayer(*sublayer.layer).concatenating(toDevice);
        if (sublayerToDevice.isInvertible()) work += workOfLayer(sublayer, drawn, sublayerToDevice, toDevice, picture);
    }
    return work;
}

// The work of the layer drawn over `drawn`, as drawLayer does it: a group
// is made in a bitmap of its body, its shadow blurred over its plane and
// combined with it, a mask drawn and applied, and the group composited, each
// over the pixels drawLayer takes for it.
double workOfLayer(const Presented& presented, const Rect& drawn, const AffineTransform& toDevice,
                   const AffineTransform& superlayerToDevice, const Region& picture) {
    const Layer& layer = *presented.layer;
    const bool shadow = castsShadow(layer);
    if (std::min(1.0, layer.opacity()) >= 1 && !shadow && !layer.mask())
        return workOfSublayers(presented, drawn, toDevice, picture);
    const GroupParts parts = groupParts(presented, drawn, toDevice, superlayerToDevice, picture);
    if (parts.shown.isEmpty() || parts.body.isEmpty()) return 0;
    double work = areaOf(parts.body) + areaOf(parts.shown);
    // A whole shadow kept is shown again, not blurred.
    if (shadow && !keepsShadow(*presented.model, parts)) work += areaOf(parts.shadow);
    if (shadow) work += areaOf(parts.shown);
    if (layer.mask()) work += double(parts.extent.width) * double(parts.shown.height) + areaOf(parts.shown);
    return work + (parts.within ? *parts.within : workOfSublayers(presented, rectOf(parts.body), toDevice, picture));
}

} // namespace

double LayerPainter::work(Layer& root, double scale, Size frame, const Rect& drawn) {
    const Presented presented{&root, root.presentationLayer()};
    if (presented.layer->isHidden() || presented.layer->opacity() <= 0) return 0;
    const Rect bounds = presented.layer->bounds().standardized();
    const AffineTransform canvas = AffineTransform::makeScale(scale, scale);
    const Region picture{0, 0, int(frame.width), int(frame.height)};
    const Rect pixels = canvas.apply(drawn).intersection(rectOf(picture));
    if (pixels.isNull() || pixels.isEmpty()) return 0;
    const AffineTransform toDevice =
        AffineTransform::makeTranslation(-bounds.origin.x, -bounds.origin.y).concatenating(canvas);
    return pixels.size.width * pixels.size.height + workOfLayer(presented, pixels, toDevice, canvas, picture);
}

std::size_t LayerPainter::keptShadowPixels(const Layer& layer) {
    const auto& memo = layer.shadowMemo();
    const auto pixels = [](const KeptShadow& kept) {
        return kept.shadow ? std::size_t(kept.planeWidth) * std::size_t(kept.planeHeight) : 0;
    };
    return memo ? pixels(memo->whole) + pixels(memo->part) : 0;
}

void LayerPainter::prepare(Layer& root) {
    if (const auto delegate = root.delegate().lock()) delegate->layerWillRender(root);
    root.layoutIfNeeded();
    displayTree(root);
}

namespace {

// The latest stamp of a mask and its sublayers, and whether any animates.
void foldMask(const Layer& mask, LayerPainter::Footprint& footprint) {
    footprint.stamp = std::max(footprint.stamp, mask.contentStamp());
    footprint.animated = footprint.animated || mask.hasRunningAnimations();
    for (const auto& sublayer : mask.sublayers()) foldMask(*sublayer, footprint);
}

// Each layer's footprint, its sublayers' after it; answers the layer's
// extent, made of its sublayers' so that each layer is visited once.
Rect collectFootprints(const Presented& presented, const AffineTransform& toDevice,
                       const AffineTransform& superlayerToDevice, std::vector<LayerPainter::Footprint>& footprints) {
    const Layer& model = *presented.model;
    const std::size_t index = footprints.size();
    footprints.push_back({&model, model.contentStamp(), model.hasRunningAnimations(), {}, 0, toDevice});
    if (const auto& mask = model.mask()) foldMask(*mask, footprints[index]);
    if (const auto* backdrop = dynamic_cast<const BackdropLayer*>(presented.layer.get()))
        footprints[index].reads = backdrop->reach(pixelsPerPoint(toDevice));
    Rect sublayersExtent = Rect::null();
    for (const auto& sublayer : presentedSublayers(model)) {
        const Rect extent = collectFootprints(sublayer, layerToSuperlayer(*sublayer.layer).concatenating(toDevice),
                                              toDevice, footprints);
        sublayersExtent = sublayersExtent.unionWith(extent);
    }
    const Rect extent = drawnExtentOver(*presented.layer, toDevice, superlayerToDevice, sublayersExtent);
    footprints[index].extent = extent;
    return extent;
}

} // namespace

std::vector<LayerPainter::Footprint> LayerPainter::footprints(Layer& root, double scale) {
    const Presented presented{&root, root.presentationLayer()};
    const Rect bounds = presented.layer->bounds().standardized();
    const AffineTransform canvas = AffineTransform::makeScale(scale, scale);
    std::vector<Footprint> footprints;
    collectFootprints(presented,
                      AffineTransform::makeTranslation(-bounds.origin.x, -bounds.origin.y).concatenating(canvas),
                      canvas, footprints);
    return footprints;
}

void LayerPainter::paint(Layer& root, graphics::Context& context, double scale) {
    const Presented presented{&root, root.presentationLayer()};
    if (presented.layer->isHidden() || presented.layer->opacity() <= 0) return;
    const Rect bounds = presented.layer->bounds().standardized();
    const Size pixels = context.pixelSize();
    const Canvas canvas{pixels, scale, nullptr, {0, 0, int(pixels.width), int(pixels.height)}};
    context.saveGState();
    const AffineTransform superlayerTransform = context.currentTransform();
    context.translateCTM(-bounds.origin.x, -bounds.origin.y);
    drawLayer(presented, context, canvas, superlayerTransform);
    context.restoreGState();
}

} // namespace ui
