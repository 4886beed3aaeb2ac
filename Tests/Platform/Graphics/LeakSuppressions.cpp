// Fontconfig keeps its patterns' values as self-relative offsets, which the
// leak sanitizer cannot follow, so everything it allocates for the fonts
// (which live until the process ends) looks leaked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
