/*
 * Builds parameter names: index 3 gives "cd3", with no range check.
 */
#include "EmbeddedLibs/OAI/OAIFields.h"

const char* const kOAIScreenName = "cd";

std::string OAIFields::customDimensionForIndex(std::uint64_t index) { return "cd" + std::to_string(index); }
