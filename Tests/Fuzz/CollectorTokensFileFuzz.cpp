// libFuzzer target for the collector's access tokens file: any bytes on
// disk either read as an object whose tokens the store gives back and keeps
// when another token is stored, or are moved aside unchanged while the
// tokens start empty. Either way a token stored afterwards reads back.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/CollectorTokensFileFuzz -max_total_time=60 build/fuzz/corpus/CollectorTokensFile
//       Tests/Fuzz/corpus/CollectorTokensFile

#include "Classes/Analytics/Collector/OVDKeenTokenStore.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"
#include "Tests/Fuzz/FuzzTarget.h"
#include "Tests/Fuzz/ScratchDirectory.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <string>

using foundation::JSON;
using fuzzing::check;

namespace {

namespace fs = std::filesystem;

const char* const kSetKey = "\x01set after opening";

const fuzzing::ScratchDirectory& scratch() {
    static const fuzzing::ScratchDirectory directory("tokens");
    return directory;
}

// Every string of `tokens` reads back from `store`.
void checkTokens(const OVDKeenTokenStore& store, const JSON& tokens) {
    for (const auto& [key, value] : tokens.items())
        if (value.is_string() && key != kSetKey)
            check(store.valueForKey(key) == value.get<std::string>(), "a stored token reads back");
}

} // namespace

ORVANE_FUZZ_TARGET(CollectorTokensFile) {
    scratch().empty();
    const fs::path path = scratch().path() / "collector-tokens.json";
    const foundation::Data bytes(data, size);
    check(bytes.writeToFile(path.string(), false), "the fuzz input is written");

    const auto parsed = foundation::parseJSON(bytes);
    const bool readable = size == 0 || (parsed && parsed->is_object());
    OVDKeenTokenStore store(path.string());
    check(!store.valueForKey("\x01never a key"), "an absent key reads as missing");
    if (readable) {
        if (size > 0) checkTokens(store, *parsed);
        check(!scratch().onlyFileBeside(path), "a readable file stays");
    } else {
        const auto aside = scratch().onlyFileBeside(path);
        check(aside && !fs::exists(path), "an unreadable file is moved aside");
        check(foundation::Data::contentsOfFile(aside->string()) == bytes, "the moved file keeps its bytes");
    }
    check(store.setValue("Bearer fuzz", kSetKey), "a token is stored");
    check(store.valueForKey(kSetKey) == "Bearer fuzz", "the token stored reads back");
    if (readable && size > 0) checkTokens(store, *parsed);
    return 0;
}
