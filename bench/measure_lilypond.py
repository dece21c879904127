#!/usr/bin/env python3
"""Engraves the LilyPond score of every shared test file fretpad opens.

Each file of ../shared/gp (Guitar Pro 3-5), ../shared/scores (MusicXML and
Guitar Pro 6-8) and ../shared/webtabs is exported with `fretpad --export
FILE OUT.ly`, which opens it through the readers File/open uses (a file the
program does not open is counted as refused), and lilypond engraves the
score; the script prints each failure and each score that drew a warning,
then the counts of files, refusals, engraved scores, failures and warnings
of each folder, the warnings by kind and the time taken. It exits 1 when
lilypond fails on any score. --quick engraves a handful.

    python3 bench/measure_lilypond.py [--quick] build/fretpad
"""

import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.join(os.path.dirname(ROOT), "shared")


def inputs(quick):
    files = []
    for folder in ("gp", "scores", "webtabs"):
        path = os.path.join(SHARED, folder)
        if not os.path.isdir(path):
            continue
        names = sorted(n for n in os.listdir(path) if n not in ("README.md", "LICENSE"))
        if quick:
            names = names[:: max(1, len(names) // 3)][:3]
        files += [os.path.join(path, n) for n in names]
    return files


def kind_of(line):
    """A warning's kind: its words without the numbers, names and places
    that differ from one to the next."""
    text = line.split("warning:", 1)[-1].split("error:", 1)[-1].strip()
    text = re.sub(r"`[^']*'|\"[^\"]*\"", "...", text)
    text = re.sub(r"U\+[0-9A-Fa-f]+", "U+...", text)
    text = re.sub(r"\d+(/\d+)?", "N", text)
    if text.startswith("no glyph for character"):
        text += " (a font with those characters is missing: tools/setup.sh installs one)"
    return text


def engrave(binary, work, index, path):
    """Returns (kind, path, warning lines): kind refused, failed or engraved."""
    name = "s%d" % index
    r = subprocess.run([binary, "--export", path, name + ".ly"], cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        return "refused", path, []
    r = subprocess.run(["lilypond", "--loglevel=WARN", "-o", name, name + ".ly"], cwd=work,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace")
    lines = (r.stdout + r.stderr).splitlines()
    for f in os.listdir(work):
        if f.startswith(name + "."):
            os.unlink(os.path.join(work, f))
    bad = [l for l in lines if "warning:" in l or "error:" in l]
    return ("engraved" if r.returncode == 0 else "failed"), path, bad


def main():
    args = [a for a in sys.argv[1:] if a != "--quick"]
    quick = "--quick" in sys.argv[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    binary = os.path.abspath(args[0])
    if not shutil.which("lilypond"):
        sys.exit("lilypond is not installed")
    files = inputs(quick)
    start = time.time()
    kinds = ("refused", "engraved", "failed")
    counts = collections.OrderedDict()
    by_kind = collections.Counter()
    with tempfile.TemporaryDirectory() as work:
        for prf in os.listdir(os.path.join(ROOT, "data")):
            if prf.endswith(".prf"):
                shutil.copy(os.path.join(ROOT, "data", prf), work)
        # Three at a time: the machine is shared.
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            jobs = [pool.submit(engrave, binary, work, i, p) for i, p in enumerate(files)]
            for job in jobs:
                kind, path, bad = job.result()
                folder = os.path.basename(os.path.dirname(path))
                c = counts.setdefault(folder, collections.Counter())
                c["files"] += 1
                c[kind] += 1
                for l in bad:
                    if "warning:" in l:
                        c["warnings"] += 1
                        by_kind[kind_of(l)] += 1
                if kind == "failed" or bad:
                    print(kind, os.path.relpath(path, SHARED))
                    for l in bad[:3]:
                        print("   ", l)
    print("%-9s %6s %8s %9s %7s %9s" % ("folder", "files", "refused", "engraved", "failed",
                                         "warnings"))
    total = collections.Counter()
    for folder, c in counts.items():
        total.update(c)
        print("%-9s %6d %8d %9d %7d %9d" % (folder, c["files"], c["refused"], c["engraved"],
                                             c["failed"], c["warnings"]))
    print("%-9s %6d %8d %9d %7d %9d" % ("all", total["files"], total["refused"],
                                         total["engraved"], total["failed"], total["warnings"]))
    for text, n in by_kind.most_common():
        print("%6d  %s" % (n, text))
    print("seconds:  %.0f" % (time.time() - start))
    sys.exit(1 if total["failed"] else 0)


if __name__ == "__main__":
    main()
