#!/usr/bin/python3
"""Checks the kit's lock contracts with clang's thread-safety analysis.

The CI build uses gcc, which ignores the annotations of
Platform/Foundation/ThreadAnnotations.h; this runs
`clang++ -fsyntax-only -Wthread-safety -Werror` over the translation units
that use them, with the flags of a build directory's compile_commands.json
(gcc-only flags and the precompiled header dropped). A unit is checked when
it, or the header named after it, uses the annotations; a header that uses
them and has no source of its own is checked through the first unit that
includes it.

Usage: /usr/bin/python3 tools/check_thread_safety.py [build dir] [jobs]
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import time

sys.dont_write_bytecode = True

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ANNOTATED = re.compile(r"\b(GUARDED_BY|PT_GUARDED_BY|REQUIRES|EXCLUDES|MutexLock|foundation::Mutex)\b")
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
# Flags clang does not know, or that point at gcc's precompiled header.
DROPPED = re.compile(r"^-(Wno-(array-bounds|restrict|stringop-overflow|stringop-overread)|Winvalid-pch)$")
CLANG = os.environ.get("CLANG", "clang++")


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def annotated(path):
    return bool(ANNOTATED.search(read(path)))


def checked_units(entries):
    sources = sorted(
        e["file"]
        for e in entries
        if e["file"].startswith(ROOT + "/") and not os.path.relpath(e["file"], ROOT).startswith("build/")
    )
    chosen = []
    for source in sources:
        header = os.path.splitext(source)[0] + ".h"
        if annotated(source) or annotated(header):
            chosen.append(source)
    # Headers with annotations and no source of their own (templates).
    headers = []
    for top in ("Platform", "EmbeddedLibs", "Classes", "controls", "Samples"):
        for directory, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                path = os.path.join(directory, name)
                if name.endswith(".h") and not os.path.exists(path[:-2] + ".cpp") and annotated(path):
                    headers.append(os.path.relpath(path, ROOT))
    for header in sorted(headers):
        if header.endswith("ThreadAnnotations.h"):
            continue
        if any(header in INCLUDE.findall(read(source)) for source in chosen):
            continue
        user = next((s for s in sources if header in INCLUDE.findall(read(s))), None)
        if user:
            chosen.append(user)
    return sorted(set(chosen))


def command_for(entry):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    args, skip = [CLANG], False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word in ("-o", "-include") or word == "-c":
            skip = word != "-c"
            continue
        if DROPPED.match(word):
            continue
        args.append(word)
    args += ["-fsyntax-only", "-Wthread-safety", "-Werror", "-Wno-unknown-warning-option"]
    return args, entry["directory"]


def check(entry):
    args, directory = command_for(entry)
    result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/test")
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 2
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    by_file = {}
    for entry in entries:
        by_file.setdefault(entry["file"], entry)
    units = checked_units(list(by_file.values()))
    start = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, status, errors in pool.map(check, (by_file[u] for u in units)):
            if status != 0:
                failed.append(path)
                sys.stderr.write(errors)
    seconds = time.monotonic() - start
    print(f"Thread-safety check: {len(units)} units, {len(failed)} failed, {seconds:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
