#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"

#include <map>
#include <string>
#include <vector>

// The maps of an application grouped by building: the building's display
// name (OVMap::formattedGroupName) to its floors, and to its group key.
using OVDMapsByGroupName = std::map<std::string, std::vector<OVMapPtr>>;
using OVDGroupKeysByName = std::map<std::string, OVEditorKeyPtr>;
