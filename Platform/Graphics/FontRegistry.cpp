/*
 * Keeps one process-wide set of fonts: a private fontconfig configuration, a Pango font map bound
 * to it and fixed Cairo rendering options, all built when registry() is first called.
 * registerFontFile adds a file to the configuration, tells the font map and raises the generation,
 * so that holders of earlier matches can notice the change. The name queries walk the same set of
 * application fonts and collect into a std::set, which sorts and removes duplicates. They share
 * one recursive mutex, so code that already holds lock() may call them.
 */
#include "Platform/Graphics/FontRegistry.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace graphics {

namespace {

const char* const installedFontDirectories[] = {
    "/usr/share/fonts/truetype/open-sans",
    "/usr/share/fonts/truetype/inconsolata",
    "/usr/share/fonts/opentype/inconsolata",
};

// Covers symbols the other fonts lack.
const char* const installedFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

constexpr long kFileReadNoSuchFileError = 260;
constexpr long kFileReadCorruptFileError = 259;

struct Registry {
    // Guards: the contents of config and fontMap, generation. Held through
    // FontRegistry::lock() around every use of fontconfig and Pango. Text
    // code takes it again while holding it, which clang's analysis cannot
    // follow (it knows no reentrant locks), so it stays unannotated.
    std::recursive_mutex mutex;
    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    cairo_font_options_t* options = nullptr;
    unsigned generation = 0;

    Registry() {
        config = FcConfigCreate();
        // File by file: adding a directory makes fontconfig want to write a cache.
        for (const char* directory : installedFontDirectories) {
            // With an error code, a directory that does not exist gives an empty loop instead of
            // an exception, and the remaining fonts are still added.
            std::error_code error;
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(directory, error))
                if (entry.is_regular_file(error)) files.push_back(entry.path().string());
            // Directories are listed in no specified order; sorting adds the files in the same
            // order on every machine.
            std::sort(files.begin(), files.end());
            for (const std::string& file : files)
                FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
        }
        for (const char* file : installedFontFiles)
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file));
        // The FreeType kind is asked for by name because the pango_fc calls need a
        // fontconfig-based map, which the default map is not on every platform.
        fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
        options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    }
};

// Lives as long as the process: fonts and layouts may be used until the very end.
Registry& registry() {
    // C++ runs this initialiser once even when several threads arrive together, so creating the
    // registry needs no lock of its own.
    static Registry* shared = new Registry;
    return *shared;
}

// Finds a file's faces by comparing the path text with each font's FC_FILE, so the path must be
// spelled as it was when added. Only a face's first family name is taken, and several faces of one
// family give one entry. The caller holds the lock.
std::vector<std::string> familiesOfFile(FcConfig* config, const std::string& path) {
    std::set<std::string> families;
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    // fontconfig returns null when the configuration has no set of application fonts, hence the
    // test in the loop condition.
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            path != reinterpret_cast<char*>(file))
            continue;
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            families.insert(reinterpret_cast<char*>(family));
    }
    return {families.begin(), families.end()};
}

} // namespace

// Tells the outcome from the file's families before and after adding it. Families found before
// mean the file is already in use, installed files included, and nothing changes. None found
// afterwards means fontconfig saw no face in it. The generation rises only when new families
// appear.
std::vector<std::string> FontRegistry::registerFontFile(const std::string& path, foundation::ErrorPtr* error) {
    auto guard = lock();
    Registry& r = registry();
    auto fail = [&](long code, const std::string& description) {
        if (error) *error = foundation::Error::withDescription(foundation::CocoaErrorDomain, code, description);
        return std::vector<std::string>{};
    };
    struct stat info;
    // Directories and other things that are not regular files get the missing-file error too.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(kFileReadNoSuchFileError, "The font file \u201c" + path + "\u201d does not exist.");
    auto families = familiesOfFile(r.config, path);
    if (!families.empty()) return families;
    FcConfigAppFontAddFile(r.config, reinterpret_cast<const FcChar8*>(path.c_str()));
    families = familiesOfFile(r.config, path);
    if (families.empty()) return fail(kFileReadCorruptFileError, "The file \u201c" + path + "\u201d is no font.");
    // The font map caches what it matched; without this call it could go on answering from before
    // the file was added.
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(r.fontMap));
    ++r.generation;
    return families;
}

std::vector<std::string> FontRegistry::familyNames() {
    auto guard = lock();
    std::set<std::string> families;
    FcFontSet* fonts = FcConfigGetFonts(registry().config, FcSetApplication);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            families.insert(reinterpret_cast<char*>(family));
    }
    return {families.begin(), families.end()};
}

std::vector<std::string> FontRegistry::fontNamesForFamily(const std::string& family) {
    auto guard = lock();
    std::set<std::string> names;
    FcFontSet* fonts = FcConfigGetFonts(registry().config, FcSetApplication);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* value = nullptr;
        bool inFamily = false;
        // A face can carry several family names, so each is tried until fontconfig has no more;
        // letter case is ignored. familyNames lists just the first of them.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &value) == FcResultMatch; ++n)
            inFamily = inFamily || FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
        if (inFamily && FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch)
            names.insert(reinterpret_cast<char*>(value));
    }
    return {names.begin(), names.end()};
}

std::unique_lock<std::recursive_mutex> FontRegistry::lock() { return std::unique_lock(registry().mutex); }

// Neither this nor fontMap locks: the caller takes lock() first and keeps it for as long as it
// uses the pointer.
FcConfig* FontRegistry::configuration() { return registry().config; }

PangoFontMap* FontRegistry::fontMap() { return registry().fontMap; }

unsigned FontRegistry::generation() {
    auto guard = lock();
    return registry().generation;
}

// The options are filled in by the constructor and handed out as const, so reading them takes no
// lock.
const cairo_font_options_t* FontRegistry::renderingOptions() { return registry().options; }

} // namespace graphics
