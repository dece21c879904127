#!/usr/bin/env python3
"""Engraves the LilyPond score of every shared test file fretpad opens.

Each file of ../shared/gp, ../shared/scores and ../shared/webtabs is
exported with `fretpad --export FILE OUT.ly` (a file the program does not
open is counted as refused), and lilypond engraves the score; the script
prints each failure and each score that drew a warning, then the counts of
files, refusals, engraved scores, failures and warnings and the time taken.
It exits 1 when lilypond fails on any score. --quick engraves a handful.

    python3 bench/measure_lilypond.py [--quick] build/fretpad
"""

import concurrent.futures
import os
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
    counts = {"refused": 0, "failed": 0, "engraved": 0}
    warnings = 0
    with tempfile.TemporaryDirectory() as work:
        for prf in os.listdir(os.path.join(ROOT, "data")):
            if prf.endswith(".prf"):
                shutil.copy(os.path.join(ROOT, "data", prf), work)
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            jobs = [pool.submit(engrave, binary, work, i, p) for i, p in enumerate(files)]
            for job in jobs:
                kind, path, bad = job.result()
                counts[kind] += 1
                warnings += sum("warning:" in l for l in bad)
                if kind == "failed" or bad:
                    print(kind, os.path.relpath(path, SHARED))
                    for l in bad[:3]:
                        print("   ", l)
    print("files:    %d" % len(files))
    for kind in ("refused", "engraved", "failed"):
        print("%-9s %d" % (kind + ":", counts[kind]))
    print("warnings: %d" % warnings)
    print("seconds:  %.0f" % (time.time() - start))
    sys.exit(1 if counts["failed"] else 0)


if __name__ == "__main__":
    main()
