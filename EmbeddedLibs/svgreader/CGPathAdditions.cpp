/*
 * Appends a rounded rectangle to a caller's path and makes shifted copies of paths, settling
 * degenerate input before any point is built.
 */
#include "EmbeddedLibs/svgreader/CGPathAdditions.h"

#include "EmbeddedLibs/svgreader/SVGLog.h"

#include <algorithm>
#include <cmath>

void OV_CGPathAddRoundedRectPreiOS7(graphics::Path& path, double radius, const graphics::Rect& rect) {
    if (rect.isNull()) return;
    const graphics::Rect r = rect.standardized();
    // A 100 by 20 rectangle with radius 30 gets min(30, 50, 10) = 10, so its left and right sides
    // shrink to nothing.
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    // The negated test also catches a NaN radius, which std::min keeps because it stands first in
    // the list.
    if (!(radius > 0)) {
        path.addRect(r);
        return;
    }
    const graphics::Rect inner{r.minX() + radius, r.minY() + radius, r.width() - 2 * radius, r.height() - 2 * radius};
    path.moveTo({inner.minX(), r.minY()});
    path.lineTo({inner.maxX(), r.minY()});
    path.addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), inner.minY()}, radius);
    path.lineTo({r.maxX(), inner.maxY()});
    path.addArcToPoint({r.maxX(), r.maxY()}, {inner.maxX(), r.maxY()}, radius);
    path.lineTo({inner.minX(), r.maxY()});
    path.addArcToPoint({r.minX(), r.maxY()}, {r.minX(), inner.maxY()}, radius);
    path.lineTo({r.minX(), inner.minY()});
    path.addArcToPoint({r.minX(), r.minY()}, {inner.minX(), r.minY()}, radius);
    path.closeSubpath();
}

graphics::Path OV_CGPathCreateByOffsettingPath(const graphics::Path& path, double dx, double dy) {
    graphics::Path moved;
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        if (!path.isEmpty()) SVGLog::log("SVG contains invalid data");
        return moved;
    }
    // The offset is subtracted: with dx = 10, a point at x = 25 lands at 15.
    moved.addPath(path, graphics::AffineTransform::makeTranslation(-dx, -dy));
    return moved;
}
