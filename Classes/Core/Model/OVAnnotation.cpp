#include "Classes/Core/Model/OVAnnotation.h"

#include "Platform/Foundation/Object.h"

// Annotations come from hosts as well as from the kit, typed only by this
// interface; being an object is their contract, so it is looked up here once.
const foundation::Object* OVAnnotation::annotationObject() const {
    return dynamic_cast<const foundation::Object*>(this);
}

bool OVAnnotation::isSameAnnotation(const OVAnnotation& other) const {
    if (this == &other) return true;
    const auto* mine = annotationObject();
    const auto* theirs = other.annotationObject();
    return mine && theirs && mine->isEqual(*theirs);
}

std::size_t OVAnnotation::annotationHash() const {
    if (const auto* object = annotationObject()) return object->hash();
    return std::hash<const void*>()(this);
}

std::string OVAnnotation::annotationDescription() const {
    const auto* object = annotationObject();
    return object ? object->description() : std::string("<annotation>");
}
