#pragma once

#include "Classes/Annotations/OVDClusteredAnnotation.h"
#include "Classes/Core/Model/OVAnnotation.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVTag.h"
#include "Classes/Location/OVUserLocation.h"

#include <variant>

// An annotation of none of the kinds the map handles apart: a host's own or
// a plain point.
struct OVOtherAnnotation {
    OVAnnotationPtr annotation;
};

// The kinds of annotation the map view and the map screen handle apart
// (the marker view, the detail sheet, the directions end, the usage event).
// Made once by annotationKind() and visited where the handling differs.
using OVAnnotationKind = std::variant<OVPlacemarkPtr, OVFriendPtr, OVTagPtr, OVUserLocationPtr,
                                      OVDClusteredAnnotationPtr, OVOtherAnnotation>;

// The kind of `annotation`; none is an OVOtherAnnotation without one.
OVAnnotationKind annotationKind(const OVAnnotationPtr& annotation);

// The visitor of several lambdas, one per kind.
template <class... Handlers>
struct OVKindVisitor : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
OVKindVisitor(Handlers...) -> OVKindVisitor<Handlers...>;
