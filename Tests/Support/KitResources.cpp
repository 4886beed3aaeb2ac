/*
 * Points the kit at the resource bundle in the source tree, whose root ORVANE_SOURCE_DIR gives at
 * compile time.
 */
#include "Tests/Support/KitResources.h"

#include "Platform/Foundation/Bundle.h"

namespace testsupport {

std::string kitResourcesPath() { return std::string(ORVANE_SOURCE_DIR) + "/Resources/OrvaneResources.bundle"; }

void useKitResources() { foundation::Bundle::setKitResourcesPath(kitResourcesPath()); }

} // namespace testsupport
