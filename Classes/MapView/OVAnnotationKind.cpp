#include "Classes/MapView/OVAnnotationKind.h"

#include <cstddef>
#include <utility>

namespace {

// The kinds are unrelated classes, so an annotation is at most one of them:
// the first alternative it is an instance of, else another annotation.
template <std::size_t Index = 0>
OVAnnotationKind kindFrom(const OVAnnotationPtr& annotation) {
    if constexpr (Index + 1 == std::variant_size_v<OVAnnotationKind>) {
        return OVOtherAnnotation{annotation};
    } else {
        using Kind = typename std::variant_alternative_t<Index, OVAnnotationKind>::element_type;
        // Annotations reach the map typed by the protocol only (hosts add their own).
        if (auto typed = std::dynamic_pointer_cast<Kind>(annotation))
            return OVAnnotationKind(std::in_place_index<Index>, std::move(typed));
        return kindFrom<Index + 1>(annotation);
    }
}

} // namespace

OVAnnotationKind annotationKind(const OVAnnotationPtr& annotation) { return kindFrom(annotation); }
