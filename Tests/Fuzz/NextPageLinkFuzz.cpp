// libFuzzer target for the "next" links of the editor service's paged
// answers (OVEditorRequestManager::nextPagePath): arbitrary link text. A link
// the client follows must lead, through the request it builds, to its own
// scheme, host and port and to a path under "/api/"; every other link is
// refused.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/NextPageLinkFuzz -max_total_time=60 build/fuzz/corpus/NextPageLink
//       Tests/Fuzz/corpus/NextPageLink

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Network/URL.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

using fuzzing::check;

namespace {

constexpr const char* kBaseURL = "https://edit.orvane.example:8443/";

const OVEditorRequestManagerPtr& manager() {
    static const auto shared = OVEditorRequestManager::create(kBaseURL, false);
    return shared;
}

} // namespace

ORVANE_FUZZ_TARGET(NextPageLink) {
    const std::string link(fuzzing::textOf(data, size));
    const auto path = manager()->nextPagePath(foundation::JSON(link));
    if (!path) return 0;
    check(path->starts_with("api/"), "a followed link's path starts at api/");
    const auto request = manager()->GET(*path, nullptr);
    check(request.has_value(), "a followed link becomes a request");
    const auto base = net::URL::fromString(kBaseURL);
    const net::URL& url = request->url();
    check(url.scheme() == base->scheme() && url.host() == base->host() && url.effectivePort() == base->effectivePort(),
          "a followed link stays with the editor service");
    check(url.path().starts_with("/api/"), "a followed link stays under /api/");
    return 0;
}
