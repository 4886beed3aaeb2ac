#pragma once

#include "Samples/EditorService/Gate.h"

namespace testsupport {

using samples::Gate;

} // namespace testsupport
