/*
 * Converts a timestamped point on a map to and from JSON. Reading is lenient: a field that is
 * missing or of the wrong type becomes 0 or an empty string, so construction goes on without an
 * error.
 */
#include "Classes/Location/OVPathPoint.h"

#include <nlohmann/json.hpp>

namespace {

// A number stored as text is not converted: {"x": "3"} gives 0.
double numberFor(const foundation::JSON& json, const char* key) {
    if (!json.is_object()) return 0;
    auto found = json.find(key);
    return found != json.end() && found->is_number() ? found->get<double>() : 0;
}

std::string textFor(const foundation::JSON& json, const char* key) {
    if (!json.is_object()) return "";
    auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : "";
}

} // namespace

OVPathPoint::OVPathPoint(graphics::Point point, OVEditorKeyPtr mapKey, double timestamp)
    : point_(point), mapKey_(std::move(mapKey)), timestamp_(timestamp) {}

OVPathPoint::OVPathPoint(const foundation::JSON& json)
    : point_{static_cast<float>(numberFor(json, "x")), static_cast<float>(numberFor(json, "y"))},
      mapKey_(OVEditorKey::keyForMap(textFor(json, "mapKey"), textFor(json, "appKey"))),
      timestamp_(numberFor(json, "timestamp")) {}

// Writes the same field names the JSON constructor reads; a missing map key or parent is written
// as an empty string.
foundation::JSON OVPathPoint::JSON() const {
    const std::string map = mapKey_ ? mapKey_->identifier() : "";
    const std::string app = mapKey_ && mapKey_->parent() ? mapKey_->parent()->identifier() : "";
    return {{"x", point_.x}, {"y", point_.y}, {"timestamp", timestamp_}, {"mapKey", map}, {"appKey", app}};
}
