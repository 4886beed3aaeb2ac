#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/StringsFile.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// A directory of resources with an optional "Info.plist". Resources lie at
// the top level and in per-language folders ("fr.lproj/", "Base.lproj/"):
//
//   MyApp/Info.plist
//   MyApp/logo.png  MyApp/logo@2x.png
//   MyApp/fr.lproj/Localizable.strings
//
// Resource names never leave the bundle: a name, type or table with a "/"
// and a subdirectory with a ".." component find nothing.
class Bundle : public Object {
public:
    // A bundle for an existing directory (bundleWithPath checks that).
    explicit Bundle(std::string path);
    ~Bundle() override;

    // The host's bundle: the directory set with setMainBundlePath, else the
    // directory of the running executable. Never nullptr; the same object
    // while the path stays the same.
    static std::shared_ptr<Bundle> main();
    // An empty path goes back to the executable's directory.
    static void setMainBundlePath(std::string path);
    // nullptr when `path` is not a directory.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);

    // The kit's own resources, the directory "OrvaneResources.bundle". Found
    // at the path set with setKitResourcesPath, else at the path in the
    // environment variable ORVANE_RESOURCES_PATH (a set path is used alone),
    // else beside the running executable, in the main bundle, in
    // "../share/orvane/" from the executable (an installed program), and in
    // the share/orvane folder of the prefix the kit was built for. nullptr
    // when none exists.
    static std::shared_ptr<Bundle> kitResources();
    // Where kitResources() looks, in its order.
    static std::vector<std::string> kitResourcesSearchPaths();
    // An empty path goes back to the search.
    static void setKitResourcesPath(std::string path);

    const std::string& bundlePath() const { return path_; }
    const std::string& resourcePath() const { return path_; }

    // The dictionary of "Info.plist"; empty when the file is absent or is no
    // valid property list holding a dictionary.
    const JSON& infoDictionary() const;
    // Why "Info.plist" could not be read when the file is there (not a
    // regular file, too large, malformed); nullptr when it was read or is
    // absent.
    ErrorPtr infoDictionaryError() const;
    std::optional<JSON> objectForInfoDictionaryKey(const std::string& key) const;
    // CFBundleIdentifier, CFBundleShortVersionString and CFBundleVersion,
    // when present as strings.
    std::optional<std::string> bundleIdentifier() const;
    std::optional<std::string> shortVersion() const;
    std::optional<std::string> version() const;

    // The path of an existing file "name.type" (just "name" when `type` is
    // empty), looked up in the bundle's directory (or its `subdirectory`),
    // then in the language folders of localizationSearchOrder().
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                               const std::string& subdirectory = "") const;
    // An image for a screen scale: "name@3x.type" for scale 3, then
    // "name@2x.type", then "name.type". At scale 1 the plain file comes
    // first and "name@2x.type" stands in when it is missing. `name` may
    // carry the extension when `type` is empty.
    std::optional<std::string> pathForImageResource(const std::string& name, const std::string& type, int scale) const;

    // The translation of `key` in "<language>.lproj/<table>.strings" of the
    // first language in localizationSearchOrder() whose table has it; the
    // table is "Localizable" when `table` is empty. Without a translation:
    // `value` when it is not empty, else `key`. Unreadable or malformed
    // tables count as empty.
    std::string localizedStringForKey(const std::string& key, const std::string& value, const std::string& table) const;

    // The language folders searched, in order: each preferred language
    // ("fr-CA", then "fr_CA", then "fr"), then "Base", then "en".
    static std::vector<std::string> localizationSearchOrder();

    std::string description() const override;

private:
    const StringsTable* stringsTable(const std::string& path) const;
    std::optional<std::string> infoString(const char* key) const;

    std::string path_;
    mutable std::once_flag infoOnce_;
    mutable std::unique_ptr<JSON> info_;
    mutable ErrorPtr infoError_;
    mutable Mutex tablesMutex_;
    // Tables by file path; nullopt for a missing or malformed file.
    mutable std::map<std::string, std::optional<StringsTable>> tables_ GUARDED_BY(tablesMutex_);
};

} // namespace foundation
