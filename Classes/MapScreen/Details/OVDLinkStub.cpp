/*
 * Builds a link from details JSON, leaving the URL or the title empty when its key gives none.
 */
#include "Classes/MapScreen/Details/OVDLinkStub.h"

#include "Classes/Core/Helpers/DictionaryOrvane.h"

namespace {

std::optional<net::URL> urlForKey(const foundation::JSON& json, const char* key) {
    const auto text = ovd_fullStringForKey(json, key);
    return text ? net::URL::fromString(*text) : std::nullopt;
}

} // namespace

OVDLinkStub::OVDLinkStub(std::optional<net::URL> url) : URL_(std::move(url)) {}

OVDLinkStub::OVDLinkStub(const foundation::JSON& json) : OVDLinkStub(urlForKey(json, "link")) {
    // Set in the body because a delegating constructor takes no member initialisers.
    title_ = ovd_stringForKey(json, "title");
}
