#pragma once

#include "Platform/Graphics/Rect.h"

// The key window's bounds; the zero rectangle when there is no key window.
graphics::Rect keyWindowBounds();
