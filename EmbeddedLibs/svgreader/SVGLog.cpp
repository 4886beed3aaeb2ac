/*
 * Passes a message to the notes of the read under way or, outside a read, fills in its detail and
 * logs it at once.
 */
#include "EmbeddedLibs/svgreader/SVGLog.h"

#include "EmbeddedLibs/svgreader/SVGReadNotes.h"

#include <cstdio>

void SVGLog::note(std::string_view kind, std::string_view detail) {
    if (auto* notes = SVGReadNotes::current()) return notes->note(kind, detail);
    logNow(SVGReadNotes::text(kind, detail));
}

void SVGLog::write(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }
