#!/usr/bin/env python3
"""Counts of what still ties the editor to one six-string song, in src/:

- mutable variables at namespace scope (globals and file statics), in
  headers and in source files, each listed with its place;
- places that write six strings out: a `< 6` bound, a `[6]` array, a `6]`
  index;
- uses of the cell values that mark bars and spaces (BAR_MARK, SPACE_MARK,
  BAR_REMOVED, NO_NOTE), their definitions left out;
- calls of edited_song().

    python3 tools/counts.py [--list]   (--list: every global with its place)
"""
import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"


def strip(text):
    """Comments and string and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


SKIP_START = re.compile(
    r"^(using|typedef|template|static_assert|friend|struct|class|enum|union|namespace|"
    r"extern\s*\"C\"|return|#)\b")
CONST = re.compile(r"\b(const|constexpr|consteval)\b")


def is_mutable_variable(stmt):
    s = " ".join(stmt.split())
    if not s or SKIP_START.match(s) or s.startswith("#"):
        return False
    head = s.split("=", 1)[0]
    head = re.sub(r"\{\}.*", "", head)  # a brace initializer
    if re.search(r"[\w>]\s*\(", head) and "[" not in head.split("(")[0]:
        return False  # a function declaration
    if re.search(r"\boperator\b", head):
        return False
    # const before the name (a pointer to const data is still mutable).
    if CONST.search(head) and not re.search(r"\*\s*\w+\s*(\[.*\])?\s*$", head):
        return False
    return re.search(r"\w\s*(\[[^\]]*\])*\s*$", head) is not None


def namespace_statements(text):
    """(line, statement) for each statement at namespace scope."""
    stack, stmt, start, line = [], [], 1, 1
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
        if c == "#" and (not stmt or "".join(stmt).strip() == ""):
            j = text.find("\n", i)  # a preprocessor line
            while j > 0 and text[j - 1] == "\\":
                j = text.find("\n", j + 1)
            j = n if j < 0 else j
            line += text.count("\n", i, j)
            i = j
            continue
        at_ns = all(k == "ns" for k in stack)
        if c == "{":
            before = "".join(stmt)
            kind = "ns" if at_ns and re.search(r"(\bnamespace\b[\w:\s]*|extern\s*\"\"\s*)$",
                                               before) else "blk"
            stack.append(kind)
            if kind == "ns":
                stmt = []
            elif at_ns:
                stmt.append("{}")
        elif c == "}":
            kind = stack.pop() if stack else "ns"
            if kind == "blk" and all(k == "ns" for k in stack):
                before = "".join(stmt)
                head = before.split("=", 1)[0]
                if "(" in head and ")" in head and not SKIP_START.match(before.strip()):
                    stmt = []  # a function's body ended
            elif kind == "ns":
                stmt = []
        elif at_ns:
            if c == ";":
                yield start, "".join(stmt)
                stmt = []
            else:
                if not stmt and not c.isspace():
                    start = line
                if stmt or not c.isspace():
                    stmt.append(c)
        i += 1


def main():
    listing = "--list" in sys.argv
    files = sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp"))
    texts = {p: strip(p.read_text(errors="replace")) for p in files}
    rel = lambda p: p.relative_to(ROOT).as_posix()

    found = {"h": [], "cpp": []}
    for p, t in texts.items():
        for line, stmt in namespace_statements(t):
            if p.suffix == ".cpp" and stmt.lstrip().startswith("extern"):
                continue  # declared here, defined elsewhere
            if is_mutable_variable(stmt):
                found["h" if p.suffix == ".h" else "cpp"].append(
                    (rel(p), line, " ".join(stmt.split())))
    for kind, name in (("h", "headers"), ("cpp", "source files at namespace scope")):
        rows = found[kind]
        print(f"mutable globals in {name}: {len(rows)} in {len({r[0] for r in rows})} files")
        if listing or kind == "h":
            for f, line, stmt in rows:
                print(f"  {f}:{line}: {stmt[:100]}")
    names = lambda rows: {re.sub(r"\[.*", "", r[2].split("=")[0]).split()[-1].lstrip("*&")
                          for r in rows}
    shared = names(found["h"]) & names(found["cpp"])
    print(f"  of which {len(shared)} define the headers' ones")
    if not listing:
        print("  (python3 tools/counts.py --list names the source files' ones)")

    six = re.compile(r"<\s*6\b|\b6\]")
    lines = collections.Counter()
    for p, t in texts.items():
        for l in t.splitlines():
            if six.search(l):
                lines[rel(p)] += 1
    print(f"places that write six strings out (< 6, [6], 6]): {sum(lines.values())} lines "
          f"in {len(lines)} files")

    for name in ("BAR_MARK", "SPACE_MARK", "BAR_REMOVED", "NO_NOTE"):
        pat = re.compile(rf"\b{name}\b")
        uses = collections.Counter()
        for p, t in texts.items():
            for l in t.splitlines():
                if re.search(rf"constexpr\s+\w+\s+{name}\b", l):
                    continue
                k = len(pat.findall(l))
                if k:
                    uses[rel(p)] += k
        print(f"sentinel {name}: {sum(uses.values())} uses in {len(uses)} files")

    calls = collections.Counter()
    for p, t in texts.items():
        k = len(re.findall(r"(?<![\w&])edited_song\(\)", t)) - len(
            re.findall(r"Song\s*&\s*edited_song\(\)", t))
        if k:
            calls[rel(p)] += k
    print(f"edited_song() calls: {sum(calls.values())} in {len(calls)} files")


if __name__ == "__main__":
    main()
