/*
 * Builds the paths of the kit's directories from the installed container's root, creating each
 * directory as its path is asked for. Every path getter goes through directory(), which joins the
 * root and a fixed suffix and hands the result to createDirectories. An empty stored root means
 * the default, worked out from the environment and the main bundle at each call rather than kept.
 */
#include "Platform/Foundation/Container.h"

#include "Platform/Foundation/Bundle.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace foundation {

namespace {

// Stops at one character, so "/" stays the root while "/data//" becomes "/data".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string defaultRoot() {
    std::string base;
    // A relative value is passed over, as if the variable were not set.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    auto bundle = Bundle::main();
    auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    // An identifier is one path component; anything else falls back.
    if (!identifier || identifier->empty() || identifier->find('/') != std::string::npos || *identifier == "." ||
        *identifier == "..")
        identifier = "orvane-host";
    return base + "/" + *identifier;
}

std::string directory(const std::string& relative) {
    std::string path = Container::rootPath() + relative;
    Container::createDirectories(path);
    return path;
}

} // namespace

Container::Container(std::string rootPath) : root_(withoutTrailingSlashes(std::move(rootPath))) {}

void Container::setRootPath(std::string path) { install(std::make_shared<Container>(std::move(path))); }

std::string Container::rootPath() {
    // Holding the shared pointer keeps root_ alive if another container is installed meanwhile.
    auto container = shared();
    return container->root_.empty() ? defaultRoot() : container->root_;
}

bool Container::createDirectories(const std::string& path) {
    // Starts at 1 to skip a leading slash, whose prefix would be empty. "/a/b" makes "/a", then,
    // with slash at npos, the whole "/a/b".
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        // EEXIST also comes back for a plain file, so the stat below decides whether the last
        // component is a directory.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Container::libraryPath() { return directory("/Library"); }
std::string Container::cachesPath() { return directory("/Library/Caches"); }
std::string Container::documentsPath() { return directory("/Documents"); }
std::string Container::temporaryPath() { return directory("/tmp"); }

} // namespace foundation
