#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocation.h"
#include "Samples/EditorService/SampleEditorService.h"

#include <memory>
#include <string>

namespace testsupport {

// The sample location's application key.
inline OVEditorKeyPtr sampleVenue() { return OVEditorKey::keyWithIdentifier("venue-1"); }

// A position of the sample building, in metres from the floor's corner as
// the building plan gives it.
inline OVLocationPtr sampleLocationAt(const std::string& map, double x, double y) {
    auto location = std::make_shared<OVLocation>();
    location->setMapKey(OVEditorKey::keyForMap(map, std::string("venue-1")));
    location->setPoint(
        {x * samples::SampleEditorService::UnitsPerMeter, y * samples::SampleEditorService::UnitsPerMeter});
    return location;
}

} // namespace testsupport
