#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Live/OVTag.h"
#include "Platform/Foundation/Object.h"

#include <variant>
#include <vector>

// A hit of none of the kinds the map screen handles apart: a host's search
// may give its own.
struct OVOtherSearchResult {
    OVDSearchResultDisplayablePtr result;
};

// The kinds of search hit the search sheet and the map screen handle apart:
// a placemark, a nearby hit (a placemark with its distance), an asset tag.
// Made once by searchResultKind() and visited where the handling differs.
using OVSearchResultKind = std::variant<OVPlacemarkPtr, OVPlacemarkResultPtr, OVTagPtr, OVOtherSearchResult>;

// The kind of `result`; none is an OVOtherSearchResult without one.
OVSearchResultKind searchResultKind(const OVDSearchResultDisplayablePtr& result);

// The hits of a search page that the lists can show, in order: the
// placemarks and tags, and a host search's own displayable hits; maps and
// anything else are left out.
std::vector<OVDSearchResultDisplayablePtr> displayableSearchHits(const std::vector<foundation::ObjectPtr>& hits);

// The placemark a hit stands for: itself, or a nearby hit's; none for others.
OVPlacemarkPtr placemarkOfSearchResult(const OVDSearchResultDisplayablePtr& result);
// The hit as a map annotation: a placemark or a tag as it is, a host's hit
// that is one; none for a nearby hit and others.
OVAnnotationPtr annotationOfSearchResult(const OVDSearchResultDisplayablePtr& result);
// The search hit an annotation is: a placemark or a tag as it is, a host's
// annotation that is one; none for others.
OVDSearchResultDisplayablePtr searchResultOfAnnotation(const OVAnnotationPtr& annotation);
