// libFuzzer target for the configuration readers: OVConfig from an
// Info.plist dictionary (arbitrary JSON standing for the plist) and
// OVDomainConfig from an editor URL. Checks the clamped ranges, that a
// configuration comes from a dictionary with one of the kit's keys only,
// that a copy describes itself the same, and that an editor URL of the
// form http(s)://host becomes the editor URL.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/ConfigFuzz -max_total_time=60 build/fuzz/corpus/Config Tests/Fuzz/corpus/Config

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

using foundation::JSON;
using fuzzing::check;

namespace {

bool namesKitKey(const JSON& dictionary) {
    for (const auto& [key, value] : dictionary.items())
        if (key.starts_with("Orvane")) return true;
    return false;
}

void checkConfig(const OVConfig& config) {
    check(config.orientationWarningThreshold() >= 45 && config.orientationWarningThreshold() <= 90,
          "the orientation warning threshold lies in 45...90");
    check(config.orientationWarningDelay() >= 2 && config.orientationWarningDelay() <= 10,
          "the orientation warning delay lies in 2...10");
    check(config.domainConfig() != nullptr, "a configuration has its domain");
    check(config.copy()->description() == config.description(), "a copy describes itself the same");
    config.editorURL();
}

void checkEditorURL(const std::string& url) {
    OVDomainConfig domain;
    domain.resetWithEditorURL(url);
    const bool wellFormed =
        (url.starts_with("https://") && url.size() > 8) || (url.starts_with("http://") && url.size() > 7);
    if (wellFormed) check(domain.editorURL() == url, "an http(s)://host URL becomes the editor URL");
    domain.tagsURL();
    domain.description();
    const auto copy = domain.copy();
    check(copy->editorURL() == domain.editorURL(), "a copy has the same editor URL");
}

} // namespace

ORVANE_FUZZ_TARGET(Config) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) {
        checkEditorURL(std::string(fuzzing::textOf(data, size)));
        return 0;
    }
    const auto config = OVConfig::configurationFromPlist(*json);
    if (!json->is_object()) check(!config, "no configuration from anything but a dictionary");
    if (config) {
        check(namesKitKey(*json), "a configuration needs one of the kit's keys");
        checkConfig(*config);
    }
    if (json->is_object())
        if (auto url = json->find("OrvaneEditorURL"); url != json->end() && url->is_string())
            checkEditorURL(url->get<std::string>());
    return 0;
}
