#!/usr/bin/python3
"""Checks three code rules of docs/contributing.md on the kit's C++ sources.

- void-cast: no `(void)x;` or `static_cast<void>(x)` to quiet a warning
  (an unnamed parameter, `[[maybe_unused]]`, or `std::ignore =` instead).
  `f(void)`, an empty parameter list, is not a cast.
- registry: no process-wide mutable container or instance held in a `static`
  (function-local, namespace-scope or class member) or in a namespace-scope
  variable: shared instances live in foundation::Installable or
  InstallableSlot. Constants, atomics, mutexes, once flags and per-thread
  state are not registries.
- cast-ladder: no function that casts the same expression to two or more
  types (dynamic_cast, std::dynamic_pointer_cast, or a helper template of
  ours that returns one, such as `as<T>(x)`): behaviour that differs by
  kind is a virtual member or a visited std::variant. Tests may switch on
  types.

Each exception below is named with its reason. The source text is read with
comments and literals blanked, so the checks are heuristics on the text, not
a parse. Prints each finding as file:line, the rule and what was found, then
the dynamic casts per folder; exits 1 on any finding (or on an exception that
no longer matches anything).

Usage: /usr/bin/python3 tools/check_code_rules.py [paths...]
"""

import collections
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = ("*.h", "*.hpp", "*.c", "*.cpp")

# Process-wide state that is right where it is: (file, variable, reason).
REGISTRY_EXCEPTIONS = [
    ("Platform/Foundation/Installable.h", "slot", "the idiom's own slot"),
    ("Platform/Foundation/RunLoop.cpp", "loop", "the main thread's run loop: one a process, by definition"),
    ("Platform/Foundation/DispatchQueue.cpp", "queue", "the main and the global queue: one a process, by definition"),
    ("Platform/Foundation/OperationQueue.cpp", "queue", "the main operation queue: one a process, by definition"),
    ("Platform/Foundation/DelayedPerform.cpp", "shared", "the run loop's pending performs, like its timers"),
    ("Platform/Foundation/WorkerPool.cpp", "pool", "worker threads, which outlive static destruction at exit"),
    ("Platform/Foundation/WorkerPool.cpp", "state", "the same workers' queue"),
    ("Platform/UI/Layers/TiledLayer.cpp", "queue", "tile worker threads, which outlive static destruction at exit"),
    ("Platform/UI/Animation/Transaction.cpp", "stack", "the open transaction blocks, a call stack of the main thread"),
    ("Platform/UI/Animation/ViewAnimation.cpp", "stack", "the open animation blocks, a call stack of the main thread"),
    ("Platform/UI/Animation/ViewAnimation.cpp", "capture", "the capture of the innermost open animation block"),
    ("Platform/UI/Animation/AnimationCompletionGroup.cpp", "groups", "the completion groups of the open blocks"),
    ("Platform/Foundation/Bundle.cpp", "shared", "the bundle paths a host sets, never destroyed: workers read them at exit"),
    ("Platform/Graphics/FontRegistry.cpp", "shared", "mirrors fontconfig's process-wide configuration"),
    ("Platform/Graphics/Font.cpp", "cache", "faces of that configuration, dropped when it changes"),
    ("EmbeddedLibs/DuzadoveZev/LKRandom.cpp", "instance", "the engine's C random stream, like rand; links no Platform"),
    ("EmbeddedLibs/LYPageLayout/ScrollViewLYAdditions.cpp", "table", "a category's stored value per scroll view"),
    # Weak lists of live objects: they keep nothing alive, so nothing of a test outlives it there.
    ("Platform/Bluetooth/CentralManager.cpp", "list", "every live manager, which the device reaches"),
    ("Platform/Location/LocationManager.cpp", "list", "every live manager, which the device reaches"),
    ("Platform/Motion/MotionManager.cpp", "list", "every running manager, which the device reaches"),
    ("Platform/UI/Animation/ViewAnimation.cpp", "animations", "the running animations that block touches"),
    ("Tests/Fuzz/CorpusReplayTest.cpp", "targets", "fuzz targets register at start-up, as gtest's tests do"),
    ("Tests/Fuzz/URLCacheFuzz.cpp", "instance", "libFuzzer calls a target per input: one scratch directory a run"),
    ("Tests/Classes/MapSurface/ExitInFlight/ExitWithWorkInFlight.cpp", "work", "what the host leaves in flight at exit"),
]
# Type switches the rule allows (an object typed by a base the code does not
# own): (file, cast argument, reason).
LADDER_EXCEPTIONS = [
    ("Platform/UI/Controllers/TableViewController.cpp", "self", "which of the table's protocols a subclass adopts"),
    ("controls/Categories/WindowVisibleViewController.cpp", "controller", "the platform's containers in a window"),
    ("Samples/DesktopHost/DesktopScene.cpp", "view", "the platform's text views found in a view tree"),
    ("Samples/DesktopHost/DesktopScene.cpp", "content", "a host reading the kit's sheet"),
    ("Classes/MapScreen/SearchSheet/OVDSheetSearchRecentItem.cpp", "result",
     "a host's result class, which a subclass may type otherwise by overriding"),
]

# Words that may come right before a cast to void (a cast, not a declarator).
STATEMENT_WORDS = {"return", "co_return", "co_yield", "throw", "else", "do", "case"}
DECLARATOR_SUFFIX = r"(const|volatile|noexcept|override|final|throw|try|requires|__attribute__)\b"
VOID_CAST = re.compile(r"\(\s*void\s*\)|\bstatic_cast\s*<\s*void\s*>")

CONTAINER = re.compile(
    r"\bstd::(vector|deque|list|forward_list|map|multimap|unordered_map|unordered_multimap|set|multiset|"
    r"unordered_set|unordered_multiset|queue|priority_queue|stack|array|shared_ptr|weak_ptr|unique_ptr|"
    r"function)\b"
)
# Types whose statics hold no registry: scalars, counters, locks, once flags.
NOT_STATE = re.compile(
    r"^((unsigned |signed |long |short )*(bool|char|short|int|long|float|double)|unsigned|signed|"
    r"size_t|std::size_t|std::u?int\d+_t|u?int\d+_t|"
    r"std::atomic\b.*|std::atomic_\w+|std::once_flag|std::mutex|std::recursive_mutex|std::shared_mutex|"
    r"foundation::Mutex|Mutex|std::string_view|const\b.*)$"
)
DECLARATION_START = re.compile(r"(?<![\w:])static\b")

DYNAMIC_CASTS = ("dynamic_cast", "dynamic_pointer_cast")
# A helper of ours that is a dynamic cast: a template whose body returns one.
CAST_HELPER = re.compile(
    r"template\s*<[^;{]*?>\s*[\w:<>*&\s]+?\b(\w+)\s*\([^)]*\)\s*(?:const\s*)?\{\s*"
    r"return\s+(?:std::)?dynamic_(?:pointer_)?cast\s*<"
)
LADDER_WINDOW = 40


def blank(text):
    """The text with comments, string and character literals replaced by
    spaces (newlines kept, so offsets and line numbers still hold)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1 : j - 1]) + '"')
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator: 1'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def matching(text, start, open_char, close_char):
    """The offset just past the bracket that closes the one at `start`."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == open_char:
            depth += 1
        elif text[i] == close_char:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def void_casts(path, text):
    for m in VOID_CAST.finditer(text):
        if m.group(0).startswith("("):
            before = text[: m.start()].rstrip()
            after = text[m.end() :].lstrip()
            word = re.search(r"(\w+)$", before)
            if word and word.group(1) not in STATEMENT_WORDS:
                continue  # f(void): a parameter list
            if not re.match(r"[\w(*&!~:+\-\[]", after) or re.match(DECLARATOR_SUFFIX, after):
                continue  # (*f)(void), function<void(void)>, f(void) const
        yield line_of(text, m.start()), "void-cast", "a cast to void quiets a warning"


def statement_at(text, start):
    """The declaration from `start` to its end: the text before its
    initialiser or body, and the initialiser."""
    i, depth = start, 0
    while i < len(text):
        c = text[i]
        if c in "<":
            depth += 1
        elif c == ">" and depth:
            depth -= 1
        elif depth == 0 and c in "=;{(":
            break
        i += 1
    head = text[start:i]
    if i < len(text) and text[i] == "(":
        return head, None  # a function (or direct initialisation, rare here)
    end = text.find(";", i)
    init = text[i:end] if end >= 0 else ""
    if i < len(text) and text[i] == "{":
        init = text[i : matching(text, i, "{", "}")]
    return head, init


def state_type(head, init):
    """The type a declaration holds when it is mutable process-wide state,
    else None."""
    head = re.sub(r"\[\[[^\]]*\]\]", " ", head)  # attributes
    words = head.split()
    if not words or "constexpr" in words or "thread_local" in words or "extern" in words:
        return None
    decl = re.sub(r"\b(static|inline|mutable)\b", " ", head).strip()
    name = re.search(r"(\w+)\s*(\[[^\]]*\])?\s*$", decl)
    if not name:
        return None
    type_text = decl[: name.start()].strip()
    if not type_text or type_text.startswith(("const ", "const\t")) or re.search(r"\bconst\s*$", type_text):
        # A const object, unless a const pointer to a mutable one.
        if not (init and re.search(r"\bnew\b", init) and not type_text.startswith("const")):
            return None
    if type_text in ("auto", "auto*", "auto&", "auto* const", "auto &", "auto *") and init:
        made = re.search(r"\bnew\s+([\w:]+(?:<[^;]*?>)?)", init)
        shared = re.search(r"\bstd::make_(shared|unique)\s*<([^;]*?)>\s*[({]", init)
        if made:
            type_text = made.group(1)
        elif shared:
            type_text = f"std::{shared.group(1)}_ptr<{shared.group(2)}>"
        else:
            return None
    type_text = re.sub(r"\s*[*&]+\s*(const)?\s*$", "", type_text).strip()
    if NOT_STATE.match(type_text) or type_text in ("auto", "void", "char*", "const char*"):
        return None
    if type_text.startswith("std::") and not CONTAINER.match(type_text):
        return None
    if re.match(r"^[A-Z]{2}_\w+$|^FT_\w+$", type_text):
        return None  # a C library handle
    return type_text


def registries(path, text):
    for m in DECLARATION_START.finditer(text):
        head, init = statement_at(text, m.start())
        if init is None:
            continue
        before = text[text.rfind("\n", 0, m.start()) + 1 : m.start()]  # `thread_local static`, `const static`
        kind = state_type(before + head, init)
        if kind:
            yield line_of(text, m.start()), "registry", f"static {kind} outside foundation::Installable"
    # Namespace-scope variables without `static` (file-local in an unnamed namespace, or public).
    for m in re.finditer(r"^(?!static\b|using\b|typedef\b|namespace\b|template\b|return\b)[A-Za-z_][^;{}()\n]*?"
                         r"\s\**(\w+)\s*(=[^=;][^;]*|\{[^;]*\})?;", text, re.M):
        head = m.group(0)
        if re.match(r"(class|struct|enum|union|friend|extern|concept)\b", head) or " concept " in head:
            continue
        init = m.group(2) or ""
        decl = head[: head.find(m.group(2))] if m.group(2) else head.rstrip(";")
        kind = state_type(decl, init)
        if kind:
            yield line_of(text, m.start()), "registry", f"namespace-scope {kind} outside foundation::Installable"


def casts(text, helpers):
    """(offset, target type, argument) of each type-switching cast."""
    cast = re.compile(r"\b(" + "|".join(DYNAMIC_CASTS + tuple(sorted(helpers))) + r")\s*<")
    for m in cast.finditer(text):
        close = matching(text, m.end() - 1, "<", ">")
        target = re.sub(r"\s+|\bconst\b|[*&]", "", text[m.end() : close - 1])
        paren = re.match(r"\s*\(", text[close:])
        if not paren:
            continue
        start = close + paren.end() - 1
        argument = re.sub(r"\s+", "", text[start + 1 : matching(text, start, "(", ")") - 1])
        # One object however it is reached: `x`, `&x`, `*x`, `x.get()`.
        argument = re.sub(r"^[&*]|\.get\(\)$", "", argument)
        yield m.start(), target, argument


def redeclared(argument, between):
    """Whether a variable named `argument` is declared anew in `between` (two
    loops over different things may name their element alike)."""
    if not re.fullmatch(r"\w+", argument):
        return False
    declaration = rf"\b(?!return\b|else\b|case\b|throw\b)[\w:]+(<[^;{{}}]*>)?[\s&*]+{argument}\s*[:=({{;]"
    return bool(re.search(declaration, between))


def ladders(path, text, helpers):
    if path.startswith("Tests/"):
        return
    # A line that closes a namespace-scope body (`}` at column 0) ends a function.
    ends = [m.start() for m in re.finditer(r"^}", text, re.M)]
    ladder = {}  # (function end, argument, first offset) -> [(line, target)]
    open_ladders = []
    for offset, target, argument in casts(text, helpers):
        line = line_of(text, offset)
        body_end = next((e for e in ends if e > offset), len(text))
        key = next(
            (
                k
                for k in open_ladders
                if k[0] == body_end
                and k[1] == argument
                and line - ladder[k][-1][0] <= LADDER_WINDOW
                and not redeclared(argument, text[k[2] : offset])
            ),
            None,
        )
        if key is None:
            key = (body_end, argument, offset)
            open_ladders.append(key)
            ladder[key] = []
        ladder[key].append((line, target))
    for (_, argument, _), rungs in ladder.items():
        targets = list(dict.fromkeys(t for _, t in rungs))
        if len(targets) > 1:
            lines = ", ".join(str(line) for line, _ in rungs)
            yield rungs[0][0], "cast-ladder", f"`{argument}` cast to {', '.join(targets)} (lines {lines})"


def folder_of(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "Classes" and len(parts) > 2 else parts[0]


def sources(paths):
    # Tracked files and new ones not yet added (a file ignored by git is not ours).
    command = ["git", "ls-files", "--cached", "--others", "--exclude-standard", "--", *SOURCES]
    listed = subprocess.run(command, cwd=ROOT, capture_output=True, text=True, check=True)
    files = [f for f in listed.stdout.split() if os.path.isfile(os.path.join(ROOT, f))]
    if paths:
        wanted = [os.path.relpath(os.path.abspath(p), ROOT) for p in paths]
        files = [f for f in files if any(f == w or f.startswith(w.rstrip("/") + "/") for w in wanted)]
    return files


def exception_for(path, rule, line_text, what):
    """The named exception that covers a finding, if any."""
    if rule == "registry":
        named = REGISTRY_EXCEPTIONS
        return next((e for e in named if path == e[0] and re.search(rf"\b{re.escape(e[1])}\b", line_text)), None)
    if rule == "cast-ladder":
        named = LADDER_EXCEPTIONS
        return next((e for e in named if path == e[0] and what.startswith(f"`{e[1]}`")), None)
    return None


def main():
    findings = []
    dynamic = collections.Counter()
    used = set()
    texts = {}  # path -> (original, blanked)
    for path in sources(sys.argv[1:]):
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            original = f.read()
        texts[path] = (original, blank(original))
    helpers = {name for _, text in texts.values() for name in CAST_HELPER.findall(text)}
    for path, (original, text) in texts.items():
        lines = original.split("\n")
        dynamic[folder_of(path)] += len(re.findall(r"\b(" + "|".join(DYNAMIC_CASTS) + r")\s*<", text))
        checks = (void_casts, registries, lambda path, text: ladders(path, text, helpers))
        for check in checks:
            for line, rule, what in check(path, text):
                exception = exception_for(path, rule, lines[line - 1], what)
                if exception:
                    used.add(exception)
                    continue
                findings.append((path, line, rule, what))
    if not sys.argv[1:]:
        for exception in REGISTRY_EXCEPTIONS + LADDER_EXCEPTIONS:
            if exception not in used:
                findings.append((exception[0], 0, "exception", f"`{exception[1]}` is excepted but not found: drop it"))
    for path, line, rule, what in sorted(findings):
        print(f"{path}:{line}: {rule}: {what}")
    print(f"dynamic_cast and dynamic_pointer_cast per folder ({sum(dynamic.values())} in all):")
    for folder, count in sorted(dynamic.items()):
        if count:
            print(f"  {folder:<22}{count:>4}")
    by_rule = collections.Counter(rule for _, _, rule, _ in findings)
    summary = ", ".join(f"{by_rule[r]} {r}" for r in ("void-cast", "registry", "cast-ladder"))
    print(f"Code rules: {summary}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
