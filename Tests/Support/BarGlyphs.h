/*
 * Draws small icons for tests that need bar images, without image files. Every shape is laid out
 * on a grid of 25 units and scaled to the side asked for. Colours and pen are set once for all
 * kinds; each case then adds its geometry and either strokes or fills it.
 */
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Path.h"

namespace testsupport {

// A new kind needs its own case in barGlyph: the switch has no default, so a kind without one
// would come out as an empty image.
enum class BarGlyph { Map, Search, Star, Person, Plus };

// A bar glyph drawn as the platform's are: black shapes on clear, 2x,
// which bars paint in their tint as templates.
inline graphics::ImagePtr barGlyph(BarGlyph kind, double side = 25) {
    return graphics::ImageContext::render(
        {side, side},
        [kind, side](graphics::Context& context) {
            // One grid unit in points: a side of 50 gives 2, so the pen is 4 wide and the
            // coordinate 3 lands at 6.
            const double u = side / 25;
            context.setFillColor(graphics::Color::black());
            context.setStrokeColor(graphics::Color::black());
            context.setLineWidth(2 * u);
            context.setLineCap(graphics::LineCap::Round);
            context.setLineJoin(graphics::LineJoin::Round);
            graphics::Path path;
            switch (kind) {
            case BarGlyph::Map:
                path.addLines({{3 * u, 6 * u},
                               {9 * u, 3 * u},
                               {16 * u, 6 * u},
                               {22 * u, 3 * u},
                               {22 * u, 19 * u},
                               {16 * u, 22 * u},
                               {9 * u, 19 * u},
                               {3 * u, 22 * u}});
                // Closed before the two folds are added, so that the closing line belongs to the
                // outline alone.
                path.closeSubpath();
                path.moveTo({9 * u, 3 * u});
                path.lineTo({9 * u, 19 * u});
                path.moveTo({16 * u, 6 * u});
                path.lineTo({16 * u, 22 * u});
                context.stroke(path);
                break;
            case BarGlyph::Search:
                // The circle has its centre at (10, 10) and radius 7; the handle starts about 7.07
                // from the centre, so the strokes overlap.
                path.addEllipseInRect({3 * u, 3 * u, 14 * u, 14 * u});
                path.moveTo({15 * u, 15 * u});
                path.lineTo({22 * u, 22 * u});
                context.stroke(path);
                break;
            case BarGlyph::Star:
                // Tips and notches alternate, mirrored about x = 12.5.
                path.addLines({{12.5 * u, 2 * u},
                               {15.5 * u, 9 * u},
                               {23 * u, 9.5 * u},
                               {17 * u, 14.5 * u},
                               {19 * u, 22 * u},
                               {12.5 * u, 18 * u},
                               {6 * u, 22 * u},
                               {8 * u, 14.5 * u},
                               {2 * u, 9.5 * u},
                               {9.5 * u, 9 * u}});
                path.closeSubpath();
                context.fill(path);
                break;
            case BarGlyph::Person:
                context.fillEllipse({8 * u, 2 * u, 9 * u, 9 * u});
                path.moveTo({3 * u, 23 * u});
                // The curve peaks at 14.75 units, which leaves a gap below the head, whose lower
                // edge is at 11.
                path.curveTo({3 * u, 12 * u}, {22 * u, 12 * u}, {22 * u, 23 * u});
                path.closeSubpath();
                context.fill(path);
                break;
            case BarGlyph::Plus:
                // The round caps add one unit at each end, so the arms reach from 3 to 22.
                path.moveTo({12.5 * u, 4 * u});
                path.lineTo({12.5 * u, 21 * u});
                path.moveTo({4 * u, 12.5 * u});
                path.lineTo({21 * u, 12.5 * u});
                context.stroke(path);
                break;
            }
        },
        false, 2);
}

} // namespace testsupport
