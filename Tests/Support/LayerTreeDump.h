#pragma once

#include "Platform/UI/Layers/Layer.h"

#include <string>

namespace testsupport {

// A compact text of a layer tree, one layer a line, indented by depth:
// kind, name, frame, and what the kind carries (a shape layer's paint,
// shadow, style keys and path, a text layer's string and font; a text
// layer shows only the origin of its frame, as its size depends on the
// installed font files):
//
//   layer "walls" {{10, 20}, {380, 160}} opacity 1
//     shape "wall-1" {{0, 0}, {400, 1}} fill none stroke #4a4a4aff/2 path 2 {{0, 0}, {400, 0}}
std::string layerTreeDump(const ui::Layer& root);

} // namespace testsupport
