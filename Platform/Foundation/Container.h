#pragma once

#include "Platform/Foundation/Installable.h"

#include <string>

namespace foundation {

// The host application's private directory tree, where the kit keeps its
// files (user defaults, archives, caches, temporary files):
//
//     <root>/Library/  <root>/Library/Caches/  <root>/Documents/  <root>/tmp/
//
// Each directory is created with mode 0700 when its path is first asked for.
// The host (or a test) sets the root: the installed container holds it. By
// default it is $XDG_DATA_HOME/<bundle identifier> ($HOME/.local/share when
// XDG_DATA_HOME is not set).
class Container : public Installable<Container> {
public:
    // A container at `rootPath` (trailing slashes dropped); empty for the
    // default root.
    explicit Container(std::string rootPath = {});

    // Installs a container at `path` (empty: the default root).
    static void setRootPath(std::string path);
    // The installed container's root.
    static std::string rootPath();

    static std::string libraryPath();
    static std::string cachesPath();
    static std::string documentsPath();
    static std::string temporaryPath();

    // Creates `path` and its missing parents with mode 0700; answers whether
    // the directory exists afterwards.
    static bool createDirectories(const std::string& path);

private:
    const std::string root_;
};

} // namespace foundation
