#include "Classes/MapScreen/Search/OVSearchResultKind.h"

#include "Classes/MapView/OVAnnotationKind.h"

#include <cstddef>
#include <utility>

namespace {

// The kinds are unrelated classes, so a hit is at most one of them: the
// first alternative it is an instance of, else another hit.
template <std::size_t Index = 0>
OVSearchResultKind kindFrom(const OVDSearchResultDisplayablePtr& result) {
    if constexpr (Index + 1 == std::variant_size_v<OVSearchResultKind>) {
        return OVOtherSearchResult{result};
    } else {
        using Kind = typename std::variant_alternative_t<Index, OVSearchResultKind>::element_type;
        // Hits reach the lists typed by the protocol only (a host's search adds its own).
        if (auto typed = std::dynamic_pointer_cast<Kind>(result))
            return OVSearchResultKind(std::in_place_index<Index>, std::move(typed));
        return kindFrom<Index + 1>(result);
    }
}

} // namespace

OVSearchResultKind searchResultKind(const OVDSearchResultDisplayablePtr& result) { return kindFrom(result); }

std::vector<OVDSearchResultDisplayablePtr> displayableSearchHits(const std::vector<foundation::ObjectPtr>& hits) {
    std::vector<OVDSearchResultDisplayablePtr> results;
    // A search's hits are objects of any class a host's search makes.
    for (const auto& hit : hits)
        if (auto result = std::dynamic_pointer_cast<OVDSearchResultDisplayable>(hit))
            results.push_back(std::move(result));
    return results;
}

OVPlacemarkPtr placemarkOfSearchResult(const OVDSearchResultDisplayablePtr& result) {
    return std::visit(OVKindVisitor{
                          [](const OVPlacemarkPtr& placemark) { return placemark; },
                          [](const OVPlacemarkResultPtr& nearby) { return nearby->placemark(); },
                          [](const auto&) { return OVPlacemarkPtr(); },
                      },
                      searchResultKind(result));
}

OVAnnotationPtr annotationOfSearchResult(const OVDSearchResultDisplayablePtr& result) {
    return std::visit(
        OVKindVisitor{
            [](const OVPlacemarkPtr& placemark) -> OVAnnotationPtr { return placemark; },
            [](const OVPlacemarkResultPtr&) -> OVAnnotationPtr { return nullptr; },
            [](const OVTagPtr& tag) -> OVAnnotationPtr { return tag; },
            // A host's hit may be an annotation of its own.
            [](const OVOtherSearchResult& other) { return std::dynamic_pointer_cast<OVAnnotation>(other.result); },
        },
        searchResultKind(result));
}

OVDSearchResultDisplayablePtr searchResultOfAnnotation(const OVAnnotationPtr& annotation) {
    return std::visit(OVKindVisitor{
                          [](const OVPlacemarkPtr& placemark) -> OVDSearchResultDisplayablePtr { return placemark; },
                          [](const OVTagPtr& tag) -> OVDSearchResultDisplayablePtr { return tag; },
                          // A host's annotation may be a search hit of its own.
                          [](const OVOtherAnnotation& other) {
                              return std::dynamic_pointer_cast<OVDSearchResultDisplayable>(other.annotation);
                          },
                          [](const auto&) -> OVDSearchResultDisplayablePtr { return nullptr; },
                      },
                      annotationKind(annotation));
}
