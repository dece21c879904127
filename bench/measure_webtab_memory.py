#!/usr/bin/env python3
"""Measures the peak memory of reading a wide web tab.

Writes one system of six strings, 9.6 MB in all (533,333 columns of "-5-"
a string, far past the longest song), and one of 9.6 MB of one-character
lines, opens each with `fretpad --export` and prints the file's size, the
process's peak resident memory and the ratio of the two. The tab reader
cuts a system where the song is full, so its memory stays a small multiple
of the file (it took twenty times the file before).

    python3 bench/measure_webtab_memory.py [--quick] build/fretpad
"""

import os
import resource
import subprocess
import sys
import tempfile


def peak_kib(binary, path, out):
    """Runs one export in a child and returns its peak resident KiB."""
    pid = os.fork()
    if pid == 0:
        with open(os.devnull, "wb") as null:
            os.dup2(null.fileno(), 1)
            os.dup2(null.fileno(), 2)
        os.execv(binary, [binary, "--export", path, out])
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def main():
    args = [a for a in sys.argv[1:] if a != "--quick"]
    if len(args) != 1:
        sys.exit(__doc__)
    # --quick (tools/bench.sh): a tenth of the size, to see that it runs.
    scale = 10 if "--quick" in sys.argv[1:] else 1
    binary = os.path.abspath(args[0])
    with tempfile.TemporaryDirectory() as tmp:
        cases = {
            "one wide system": "".join(n + "|" + "-5-" * (533333 // scale) + "|\n" for n in "eBGDAE"),
            "short lines": "e-\n" * (3200000 // scale),
        }
        for name, text in cases.items():
            path = os.path.join(tmp, "wide.txt")
            with open(path, "w") as f:
                f.write(text)
            size = os.path.getsize(path)
            kib, rc = peak_kib(binary, path, os.path.join(tmp, "out.txt"))
            print(f"{name}: {size / 1e6:.1f} MB file, peak {kib / 1024:.1f} MiB resident "
                  f"({kib * 1024 / size:.1f} times the file), exit {rc}")


if __name__ == "__main__":
    main()
