#!/usr/bin/env python3
"""Opens a long song in fretpad and in vim, side by side: the time from the
start to the end of the first frame, and the resident memory then (before
any F5), on songs of 430, 5,000, 50,000 and 100,000 columns; then saves it
after one change (File/save in fretpad, `:w` in vim): the time from the
last key to the file on disk replaced.

The song is a .fret with a chord or a note, its staff pitches, a lyric and
now and then a 7th-line mark in every column, written to a temporary folder
with the default preference files; vim (`vim -u NONE -N`) opens the same
file as text. Without vim only fretpad's figures are shown.

    python3 bench/measure_open.py [--quick] build-rel/fretpad
"""

import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_terminal as mt  # noqa: E402

import pty  # noqa: E402

LENGTHS = (430, 5000, 50000, 100000)
RUNS = 5


def fret_song(columns):
    lines = ["fretpad song 1", "view tab", f"columns {columns}"]
    g = "3 2 0 0 0 3 : 43 47 50 55 59"
    for c in range(columns):
        if c % 9 == 0:
            lines.append("| | | | | | : | | | | |")
            continue
        mark = ' : "   " "h  "' if c % 3 == 0 else ' : "la " "   "'
        lines.append(g + mark)
    lines.append("end")
    return "\n".join(lines) + "\n"


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def spawn(argv, work):
    pid, fd = pty.fork()
    if pid == 0:
        mt.set_size(0, mt.ROWS, mt.COLS)
        os.chdir(work)
        # Neither program writes into the real home folder (vim's .viminfo).
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", HOME=work,
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        env.pop("COLORTERM", None)
        os.execve(argv[0], argv, env)
    return pid, fd


def open_once(argv, work, quit_keys):
    t0 = time.monotonic()
    pid, fd = spawn(argv, work)
    _, last = mt.read_frame(fd, quiet=0.3)
    rss = resident_mb(pid)
    for k in quit_keys:
        os.write(fd, k)
        mt.read_frame(fd, quiet=0.1)
    os.waitpid(pid, 0)
    os.close(fd)
    return ((last - t0) * 1000 if last else float("nan")), rss


def file_stamp(path):
    st = os.stat(path)
    return (st.st_ino, st.st_mtime_ns, st.st_size)


def save_once(argv, work, path, change, before_save, save, quit_keys):
    pid, fd = spawn(argv, work)
    mt.read_frame(fd, quiet=0.3)
    for k in [change] + before_save:
        os.write(fd, k)
        mt.read_frame(fd, quiet=0.15)
    was = file_stamp(path)
    t0 = time.monotonic()
    os.write(fd, save)
    took = float("nan")
    while time.monotonic() - t0 < 10:
        try:
            if file_stamp(path) != was:
                took = (time.monotonic() - t0) * 1000
                break
        except FileNotFoundError:
            pass  # between the old name's removal and the new one's
        time.sleep(0.0002)
    mt.read_frame(fd, quiet=0.2)
    for k in quit_keys:
        os.write(fd, k)
        mt.read_frame(fd, quiet=0.1)
    os.waitpid(pid, 0)
    os.close(fd)
    return took


def measure_save(argv, work, path, change, before_save, save, quit_keys):
    return statistics.median(
        save_once(argv, work, path, change, before_save, save, quit_keys) for _ in range(RUNS))


def measure(argv, work, quit_keys):
    runs = [open_once(argv, work, quit_keys) for _ in range(RUNS)]
    return statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)


def main():
    global RUNS
    args = sys.argv[1:]
    if "--quick" in args:
        args.remove("--quick")
        RUNS = 1
    binary = os.path.abspath(args[0] if args else "build-rel/fretpad")
    vim = shutil.which("vim")
    work = tempfile.mkdtemp(prefix="fretpad-open-")
    try:
        for name in ("search.prf", "top.prf", "title"):
            shutil.copy(os.path.join(mt.ROOT, "data", name), work)
        print(f"{'columns':>8} {'fretpad ms':>11} {'MB':>6} {'vim ms':>8} {'MB':>6} {'ratio':>6}")
        for n in LENGTHS:
            path = os.path.join(work, f"song{n}.fret")
            with open(path, "w") as f:
                f.write(fret_song(n))
            ms, mb = measure([binary, path], work, [b"\x1bq", b"n"])
            if vim:
                vms, vmb = measure([vim, "-u", "NONE", "-N", path], work, [b"\x1b:q!\r"])
                print(f"{n:>8} {ms:>11.1f} {mb:>6.1f} {vms:>8.1f} {vmb:>6.1f} {ms / vms:>6.2f}")
            else:
                print(f"{n:>8} {ms:>11.1f} {mb:>6.1f} {'-':>8} {'-':>6} {'-':>6}")
        print("(ms: start to the end of the first frame, median of "
              f"{RUNS}; MB: resident then, before any F5)")
        print(f"\n{'columns':>8} {'save ms':>11} {'vim :w ms':>11} {'ratio':>6}")
        down = b"\x1b[B"
        for n in LENGTHS:
            path = os.path.join(work, f"song{n}.fret")
            ms = measure_save([binary, path], work, path, b"5",
                              [b"\x1bf", b"\r", down, down, b"\r"], b"y", [b"\x1bq", b"n"])
            if vim:
                vms = measure_save([vim, "-u", "NONE", "-N", path], work, path, b"x", [],
                                   b":w\r", [b"\x1b:q!\r"])
                print(f"{n:>8} {ms:>11.1f} {vms:>11.1f} {ms / vms:>6.2f}")
            else:
                print(f"{n:>8} {ms:>11.1f} {'-':>11} {'-':>6}")
        print("(save ms: the last key (y to \"Save NAME?\", Enter of :w) to the file "
              f"replaced, median of {RUNS})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
