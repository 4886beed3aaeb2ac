// libFuzzer target for what location sharing reads from other people and
// from the service: invite URLs (OVInviteURLGetAppKey, the acceptance's
// grammar), identifiers put into request paths, and user records
// (OVFriend::friendWithJSON with its monogram and status). An accepted URL
// gives a plain identifier; a built path never gains a segment, a query or a
// fragment; reading a record never fails.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/SharingFuzz -max_total_time=60 build/fuzz/corpus/Sharing Tests/Fuzz/corpus/Sharing

#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVInvite.h"
#include "Classes/Live/OVSharingPaths.h"
#include "Platform/Network/URL.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using fuzzing::check;

ORVANE_FUZZ_TARGET(Sharing) {
    const std::string text(fuzzing::textOf(data, size));
    if (const auto url = net::URL::fromString(text)) {
        if (const auto app = OVInviteURLGetAppKey(*url))
            check(OVSharingIdentifierIsValid(app->identifier()), "an invite's application is a plain identifier");
    }
    if (const auto path = OVSharingUserPath(text, {"invites", text})) {
        const auto segments = std::count(path->begin(), path->end(), '/');
        check(segments == 5, "identifiers stay single path segments");
        check(path->find_first_of("?#") == std::string::npos, "identifiers add no query or fragment");
    }
    if (const auto json = foundation::parseJSON(text)) {
        const auto person = OVFriend::friendWithJSON(*json);
        person->monogram();
        person->statusAbbreviated(true);
        if (person->imageURL())
            check(person->imageURL()->scheme() == "http" || person->imageURL()->scheme() == "https",
                  "pictures come only from web addresses");
    }
    return 0;
}
