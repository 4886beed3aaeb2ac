// libFuzzer target for the user-defaults file reader: any bytes on disk
// either load as a dictionary whose values the store gives back and keeps
// through a save and a reopen, or are moved aside unchanged while the store
// starts empty. Either way a value set afterwards is saved.

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Fuzz/FuzzTarget.h"
#include "Tests/Fuzz/ScratchDirectory.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <unistd.h>

using foundation::Data;
using foundation::JSON;
using foundation::UserDefaults;
using fuzzing::check;

namespace {

namespace fs = std::filesystem;

const char* const kSetKey = "\x01set after opening";

const fuzzing::ScratchDirectory& scratch() {
    static const fuzzing::ScratchDirectory directory("defaults");
    return directory;
}

// Every key of `expected` reads back equal from a store opened on `path`.
void checkValues(const std::string& path, const JSON& expected) {
    UserDefaults store("fuzz", path);
    for (const auto& [key, value] : expected.items()) {
        auto stored = store.objectForKey(key);
        check(stored && *stored == value, "a loaded value reads back as it was in the file");
    }
}

} // namespace

ORVANE_FUZZ_TARGET(UserDefaultsFile) {
    scratch().empty();
    const fs::path path = scratch().path() / "fuzz.json";
    const Data bytes(data, size);
    check(bytes.writeToFile(path.string(), false), "the fuzz input is written");

    auto parsed = foundation::parseJSON(bytes);
    const bool loads = size == 0 || (parsed && parsed->is_object());
    const JSON expected = size == 0 ? JSON::object() : loads ? *parsed : JSON::object();
    {
        UserDefaults store("fuzz", path.string());
        check(!store.objectForKey("\x01never a key").has_value(), "an absent key reads as missing");
        if (loads) {
            checkValues(path.string(), expected);
        } else {
            auto aside = scratch().onlyFileBeside(path);
            check(aside && !fs::exists(path), "a refused file is moved aside");
            auto kept = Data::contentsOfFile(aside->string());
            check(kept && *kept == bytes, "the moved file keeps its bytes");
        }
        store.setInteger(7, kSetKey);
        check(store.synchronize(), "a store that opened saves");
    }
    JSON others = expected;
    others.erase(kSetKey);
    checkValues(path.string(), others);
    UserDefaults reopened("fuzz", path.string());
    check(reopened.integerForKey(kSetKey) == 7, "the value set after opening is kept");
    return 0;
}
