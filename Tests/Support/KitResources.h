#pragma once

#include <string>

namespace testsupport {

// The repository's resource bundle ("Resources/OrvaneResources.bundle").
std::string kitResourcesPath();
// Makes the kit find its resource bundle in the repository.
void useKitResources();

} // namespace testsupport
