#include "Classes/Core/Model/OVDSearchResultDisplayable.h"

#include "Platform/Foundation/Object.h"

// Hits come from hosts' searches as well as from the kit's, typed only by
// this interface; being an object is their contract, so it is looked up here
// once.
const foundation::Object* OVDSearchResultDisplayable::resultObject() const {
    return dynamic_cast<const foundation::Object*>(this);
}

bool OVDSearchResultDisplayable::isSameResult(const OVDSearchResultDisplayable& other) const {
    if (this == &other) return true;
    const auto* mine = resultObject();
    const auto* theirs = other.resultObject();
    return mine && theirs && mine->isEqual(*theirs);
}

std::string OVDSearchResultDisplayable::resultDescription() const {
    const auto* object = resultObject();
    return object ? object->description() : searchTitleText();
}
