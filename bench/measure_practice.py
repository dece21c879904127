#!/usr/bin/env python3
"""Measures playback with the fretboard view against playback without it.

Runs fretpad on a pseudo-terminal of 160x50 with FRETPAD_AUDIO_DRIVER=null
(a silent device that keeps real time) twice: once with practice.prf's
`fretboard 1` (shown while playing), once with it off. Each time it types a
six-string chord into each of 22 columns (four chords in turn), presses F5 and, over the seconds
the line plays, reads the process's CPU time and what it writes to the
terminal column by column. The bytes of each column are set against the
fewest bytes that would take the terminal from one column's screen to the
next (measure_terminal.fewest, the screens replayed through libvterm).

    python3 bench/measure_practice.py [--quick] build/fretpad
"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_playback as mp  # noqa: E402
import measure_terminal as mt  # noqa: E402

PLAY_SECONDS = 4.0
ROWS, COLS = 50, 160


def run(binary, fretboard, helper):
    work = tempfile.mkdtemp(prefix="fretpad-practice-")
    data = os.path.join(mt.ROOT, "data")
    for name in ("search.prf", "top.prf"):
        shutil.copy(os.path.join(data, name), work)
    with open(os.path.join(work, "practice.prf"), "w") as f:
        f.write("fretboard %d\n" % (1 if fretboard else 0))
    os.environ.setdefault("FRETPAD_AUDIO_DRIVER", "null")
    mt.ROWS, mt.COLS = ROWS, COLS
    pid, fd = mt.spawn(binary, work)
    chunks = []

    def frame(keys=b"", quiet=mt.QUIET, limit=10.0):
        if keys:
            os.write(fd, keys)
        out, _ = mt.read_frame(fd, quiet=quiet, limit=limit)
        chunks.append((ROWS, COLS, out))
        return out

    try:
        frame(quiet=0.5)
        frame(b"\x1b[C\x1b[D")  # past the title
        # Four chords in turn, so each column marks other frets.
        chords = (b"034050", b"355433", b"000000", b"577655")
        for i in range(22):
            frame(chords[i % 4] + b"\x1b[A" * 6 + b"\x1b[C", quiet=0.05)
        frame(b"\x1b[1;5H")  # Ctrl+Home
        # The first F5 loads the sounds; the second is measured.
        frame(b"\x1b[15~", quiet=1.0, limit=8.0)
        frame(b" ")
        mp.cpu_over(pid, fd, 0.5)
        frame(b"\x1b[1;5H")
        first = len(chunks)
        os.write(fd, b"\x1b[15~")
        ticks0, fine0 = mp.cpu_seconds(pid)
        start = time.monotonic()
        while time.monotonic() - start < PLAY_SECONDS:
            # A column every 250 ms: its output comes at once, then quiet.
            out, _ = mt.read_frame(fd, quiet=0.08, limit=0.3)
            if out:
                chunks.append((ROWS, COLS, out))
        elapsed = time.monotonic() - start
        ticks1, fine1 = mp.cpu_seconds(pid)
        frame(b" ")
        os.write(fd, b"\x1bq")
        mt.read_frame(fd)
    finally:
        deadline = time.monotonic() + 3
        done = False
        while not done and time.monotonic() < deadline:
            done = os.waitpid(pid, os.WNOHANG) != (0, 0)
            time.sleep(0.1)
        if not done:
            os.kill(pid, 15)
            os.waitpid(pid, 0)
        os.close(fd)
        shutil.rmtree(work, ignore_errors=True)
    cpu = 100.0 * (ticks1 - ticks0) / elapsed
    fine = None if fine0 is None else 100.0 * (fine1 - fine0) / elapsed
    # The first column's output draws the fretboard whole: the rest are
    # the steady cost of a column.
    played = chunks[first + 1:-1]
    first += 1
    shots = mt.replay(helper, chunks)
    least = [mt.fewest(shots[i - 1], shots[i]) for i in range(first, first + len(played))]
    sent = [len(b) for _, _, b in played]
    return cpu, fine, sent, least


def main():
    global PLAY_SECONDS
    args = sys.argv[1:]
    if "--quick" in args:
        args.remove("--quick")
        PLAY_SECONDS = 1.0
    binary = os.path.abspath(args[0] if args else "build/fretpad")
    tools = tempfile.mkdtemp(prefix="fretpad-vterm-")
    try:
        helper = mt.build_helper(tools)
        results = [(name, run(binary, on, helper)) for name, on in
                   (("without the fretboard", False), ("with the fretboard", True))]
    finally:
        shutil.rmtree(tools, ignore_errors=True)

    def pct(v):
        return "?" if v is None else "%.2f %%" % v

    print(f"playback at {COLS}x{ROWS}, {PLAY_SECONDS:.0f} s")
    print(f"{'':<24} {'CPU all':>9} {'CPU main':>9} {'columns':>8} {'bytes/col':>10} "
          f"{'fewest/col':>11} {'most':>6}")
    for name, (cpu, fine, sent, least) in results:
        n = max(len(sent), 1)
        print(f"{name:<24} {pct(cpu):>9} {pct(fine):>9} {len(sent):>8} "
              f"{sum(sent) / n:>10.0f} {sum(least) / n:>11.0f} {max(sent or [0]):>6}")
    print("(CPU all: every thread, the synthesizer's too; main: the editor's thread)")


if __name__ == "__main__":
    main()
