#pragma once

namespace ui {

// Edges of a rectangle, in the platform's bit values: those under which a
// controller's view extends beneath bars, those a screen-edge pan starts at.
enum RectEdge : unsigned {
    RectEdgeNone = 0,
    RectEdgeTop = 1,
    RectEdgeLeft = 2,
    RectEdgeBottom = 4,
    RectEdgeRight = 8,
    RectEdgeAll = 15,
};

} // namespace ui
