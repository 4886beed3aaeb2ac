// libFuzzer target for the invite records the sharing service sends
// (OVInvite::inviteWithJSON): any JSON gives an invite, never a failure; its
// keys are exactly the non-empty "id" and "user_id" texts, and its share URL
// is the "share_url" text when that is a URL.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/InviteFuzz -max_total_time=60 build/fuzz/corpus/Invite Tests/Fuzz/corpus/Invite

#include "Classes/Live/OVInvite.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

using fuzzing::check;

namespace {

std::optional<std::string> nonEmptyText(const foundation::JSON& json, const char* key) {
    if (!json.is_object() || !json.contains(key) || !json[key].is_string()) return std::nullopt;
    auto text = json[key].get<std::string>();
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

void checkKey(const OVEditorKeyPtr& key, const std::optional<std::string>& text, const char* promise) {
    check(text ? key && key->identifier() == *text && !key->parent() : !key, promise);
}

} // namespace

ORVANE_FUZZ_TARGET(Invite) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    const auto invite = OVInvite::inviteWithJSON(*json);
    check(invite != nullptr, "a record always gives an invite");
    checkKey(invite->key(), nonEmptyText(*json, "id"), "the key is the non-empty id text");
    checkKey(invite->friendKey(), nonEmptyText(*json, "user_id"), "the friend key is the non-empty user_id text");
    const auto shareText = nonEmptyText(*json, "share_url");
    if (invite->shareURL()) {
        check(shareText && invite->shareURL()->absoluteString() == *shareText, "the share URL is the record's text");
        if (const auto app = OVInviteURLGetAppKey(*invite->shareURL()))
            check(!app->identifier().empty(), "a share URL's application is an identifier");
    } else {
        check(!shareText || !net::URL::fromString(*shareText), "a share URL in the record is kept");
    }
    return 0;
}
