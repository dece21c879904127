#!/usr/bin/env python3
"""Fails when a layer of src/ reaches upward in the stack.

The libraries alone do not stop it: a static library links upward quietly
whenever the program happens to pull the object in anyway. So this reads
every include of src/<layer>/, and, given the built libraries, every symbol a
layer uses but leaves to another: each must come from the same folder or a
level below.

  layer_check.py --src DIR --stack "console;song;formats history;..."
                 [--nm NM --lib LAYER=ARCHIVE ...]

The stack lists the levels lowest first; folders named in one level do not
use each other.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

# "song/song.h", <song/song.h> or "../song/song.h": all name the folder.
INCLUDE = re.compile(r'^\s*#\s*include\s*["<](?:\.\./)*([^">/]+)/')
# nm -P types that define a symbol for good; weak and inline copies are left
# out, as every layer that instantiates a standard template holds one.
STRONG = set("TDBRCGS")


def levels_of(stack):
    level = {}
    for i, names in enumerate(stack.split(";")):
        for name in names.split():
            level[name] = i
    return level


def may_use(level, user, used):
    return used == user or level[used] < level[user]


def check_includes(src, level):
    faults = []
    for layer in sorted(level):
        for path in sorted((src / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                m = INCLUDE.match(line)
                if m and m.group(1) in level and not may_use(level, layer, m.group(1)):
                    faults.append(
                        f"{path}:{number}: {layer} includes {m.group(1)}/, "
                        f"which is not below it: {line.strip()}"
                    )
    # A folder missing from the stack would escape the check entirely.
    for path in sorted(src.iterdir()):
        if path.is_dir() and path.name not in level:
            faults.append(f"{path}: a folder of src/ that the layer stack does not name")
    return faults


def symbols(nm, archive):
    """(defined strongly, used but not defined) in one archive, with the member
    that uses each."""
    out = subprocess.run(
        [nm, "-P", "-g", archive], check=True, capture_output=True, text=True
    ).stdout
    defined, used = set(), {}
    member = archive
    for line in out.splitlines():
        if line.endswith(":") and " " not in line.strip():
            member = line[:-1]
            continue
        parts = line.split()
        if len(parts) < 2:
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            used.setdefault(name, member)
        elif kind in STRONG:
            defined.add(name)
    return defined, {n: m for n, m in used.items() if n not in defined}


def readable(name):
    try:
        return subprocess.run(
            ["c++filt", name], check=True, capture_output=True, text=True
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return name


def check_symbols(nm, libs, level):
    faults = []
    tables = {layer: symbols(nm, archive) for layer, archive in libs.items()}
    for user, (_, used) in sorted(tables.items()):
        for name, member in sorted(used.items()):
            owners = [layer for layer, (defined, _) in tables.items() if name in defined]
            if owners and not any(may_use(level, user, o) for o in owners):
                faults.append(
                    f"{member}: {user} uses {readable(name)}, defined in {', '.join(sorted(owners))}, "
                    "which is not below it"
                )
    return faults


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", required=True, type=Path)
    ap.add_argument("--stack", required=True)
    ap.add_argument("--nm")
    ap.add_argument("--lib", action="append", default=[])
    args = ap.parse_args()
    level = levels_of(args.stack)
    faults = check_includes(args.src, level)
    if args.lib:
        libs = dict(entry.split("=", 1) for entry in args.lib)
        unknown = sorted(set(libs) - set(level))
        if unknown:
            faults.append(f"libraries of layers the stack does not name: {', '.join(unknown)}")
        else:
            faults += check_symbols(args.nm or "nm", libs, level)
    for fault in faults:
        print(fault)
    if faults:
        print(f"the layer stack is broken in {len(faults)} place(s)", file=sys.stderr)
        return 1
    print("layer stack holds: " + " < ".join(args.stack.split(";")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
