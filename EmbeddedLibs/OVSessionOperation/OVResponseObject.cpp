/*
 * Wraps either a parsed value or raw bytes in a shared pointer to const; a factory fills one
 * pointer, so no object holds both.
 */
#include "EmbeddedLibs/OVSessionOperation/OVResponseObject.h"

#include <nlohmann/json.hpp>

OVResponseObject OVResponseObject::fromJSON(foundation::JSON value) {
    OVResponseObject object;
    object.json_ = std::make_shared<const foundation::JSON>(std::move(value));
    return object;
}

OVResponseObject OVResponseObject::fromData(foundation::Data data) {
    OVResponseObject object;
    object.data_ = std::make_shared<const foundation::Data>(std::move(data));
    return object;
}

void OVResponseObject::clear() {
    // Drops the references of this copy; other copies keep the value.
    json_.reset();
    data_.reset();
}
