#pragma once

// Pieces of request building shared by the REST client's builders.

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/JSON.h"

#include <optional>
#include <string>

// The text of a parameter key or value (a string itself, a number in
// decimal), percent-encoded except for RFC 3986 unreserved characters, so
// that user text can neither add nor split parameters.
std::string URLEncodeForQuery(const foundation::JSON& value);
// "key=value" pairs of a dictionary joined by "&"; "" for an empty one.
std::string URLQueryEncodedParameters(const foundation::JSON& parameters);
// The Accept header of a response encoding; nullopt for an unknown one.
std::optional<std::string> AcceptHeaderForResponseEncoding(OVResponseEncoding encoding);
// An identifier made safe to stand as one segment of a request path.
std::string OVPathSegment(const std::string& identifier);

// A page of a paged list ({"results": [...], "next": link}) as it came:
// each part nullptr where the page has none or is no dictionary. A "next"
// of any kind counts as a link; OVEditorRequestManager::nextPagePath says
// whether it leads anywhere.
struct OVResultsPage {
    const foundation::JSON* results = nullptr;
    const foundation::JSON* next = nullptr;
};
OVResultsPage OVReadResultsPage(const foundation::JSON* page);
