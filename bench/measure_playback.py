#!/usr/bin/env python3
"""Measures the CPU the whole editor takes while it plays.

Runs fretpad on a pseudo-terminal of 80x25 with FRETPAD_AUDIO_DRIVER=null
(a silent device that asks for sound in real time, so the synthesizer does
all its work) unless the environment names a driver, types a six-string
chord into each of 22 columns, presses F5 and reads the process's CPU time
over the seconds the line plays, twice (the first F5 of a session reads the
guitar's samples, and the soundfont too unless the editor loaded it when
its page was drawn); and idle,
for comparison; and the time from each F5 to its first notes (playback's
first frame, one column later, less that column). Then the resident memory and the
threads of the process before the first F5, while it plays and after each
playback has stopped.

    python3 bench/measure_playback.py [--quick] build/fretpad

--quick plays for a second only: to see that the script still runs.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_terminal as mt  # noqa: E402

import fcntl  # noqa: E402
import select  # noqa: E402
import pty  # noqa: E402
import shutil  # noqa: E402
import struct  # noqa: E402
import tempfile  # noqa: E402
import termios  # noqa: E402

PLAY_SECONDS = 4.0  # of the 5.5 s the 22 columns last at 120 beats per minute
LINE_SECONDS = 5.5
COLUMN_MS = 250.0


def cpu_seconds(pid):
    """CPU seconds of the whole process (utime + stime, every thread, in
    clock ticks), and of its main thread (schedstat, nanoseconds; None
    where the kernel has no schedstat)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            fine = int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        fine = None
    return ticks, fine


def memory(pid):
    """Resident memory in MB and the number of threads."""
    rss, threads = None, None
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) / 1024.0
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    return rss, threads


def cpu_over(pid, fd, seconds):
    ticks0, fine0 = cpu_seconds(pid)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        mt.read_frame(fd, quiet=0.2, limit=0.2)
    elapsed = time.monotonic() - start
    ticks1, fine1 = cpu_seconds(pid)
    fine = None if fine0 is None else 100.0 * (fine1 - fine0) / elapsed
    return 100.0 * (ticks1 - ticks0) / elapsed, fine


def main():
    global PLAY_SECONDS
    args = sys.argv[1:]
    if "--quick" in args:
        args.remove("--quick")
        PLAY_SECONDS = 1.0
    binary = os.path.abspath(args[0] if args else "build/fretpad")
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    work = tempfile.mkdtemp(prefix="fretpad-measure-")
    for name in ("search.prf", "top.prf"):
        shutil.copy(os.path.join(data, name), work)

    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(work)
        env = dict(os.environ, TERM="xterm-256color")
        env.setdefault("FRETPAD_AUDIO_DRIVER", "null")
        os.execve(binary, [binary], env)

    try:
        mt.read_frame(fd, quiet=0.5)
        os.write(fd, b"\x1b[C\x1b[D")  # past the title
        mt.read_frame(fd)
        # A six-string chord in each of 22 columns: in chord mode each fret
        # moves the cursor a string down; six Ups go back to the top string.
        for _ in range(22):
            os.write(fd, b"034050" + b"\x1b[A" * 6 + b"\x1b[C")
            mt.read_frame(fd, quiet=0.05)
        idle, idle_fine = cpu_over(pid, fd, PLAY_SECONDS)
        rows = [("CPU idle", idle, idle_fine)]
        mem = [("before F5",) + memory(pid)]
        starts = []
        for name in ("first F5", "second F5"):
            t0 = time.monotonic()
            os.write(fd, b"\x1b[15~")  # F5 on column 0
            # The cursor is on column 0 already: playback's first frame
            # moves it to column 1, one column (an eighth at 120 beats per
            # minute) after the first notes went out, and that once the
            # synthesizer was ready.
            # A first F5 that reads the guitar's samples shows "Loading
            # sounds..." first: the frame after it is playback's.
            ready, _, _ = select.select([fd], [], [], 5.0)
            if ready:
                first = os.read(fd, 65536)
                if b"Loading sounds" in first:
                    # To the end of that frame, where the cursor is shown.
                    while b"\x1b[?25h" not in first and ready:
                        ready, _, _ = select.select([fd], [], [], 5.0)
                        first += os.read(fd, 65536) if ready else b""
                    ready, _, _ = select.select([fd], [], [], 5.0)
            took = (time.monotonic() - t0) * 1000 - COLUMN_MS if ready else None
            starts.append((name, took))
            rows.append(("CPU playing, " + name,) + cpu_over(pid, fd, PLAY_SECONDS))
            mem.append(("playing, " + name,) + memory(pid))
            if PLAY_SECONDS < LINE_SECONDS - 1:
                os.write(fd, b" ")  # any key stops
                mt.read_frame(fd)
            else:
                cpu_over(pid, fd, LINE_SECONDS - PLAY_SECONDS + 0.5)
            # The synthesizer's threads end a moment after the sound.
            cpu_over(pid, fd, 0.5)
            mem.append(("stopped after the " + name.split(" (")[0],) + memory(pid))
            os.write(fd, b"\x1b[1;5H")  # Ctrl+Home: back to column 0
            mt.read_frame(fd)
        os.write(fd, b"\x1bq")
        mt.read_frame(fd)
    finally:
        deadline = time.monotonic() + 3
        done = False
        while not done and time.monotonic() < deadline:
            done = os.waitpid(pid, os.WNOHANG) != (0, 0)
            time.sleep(0.1)
        if not done:  # it never quit: do not wait for it for ever
            os.kill(pid, 15)
            os.waitpid(pid, 0)
        os.close(fd)
        shutil.rmtree(work, ignore_errors=True)

    def fmt_ms(v):
        return "?" if v is None else "%.1f ms" % v

    def fmt(v):
        return "?" if v is None else "%.2f %%" % v

    print(f"{'measure':<44} {'utime+stime':>12} {'schedstat':>10}")
    for name, whole, main_thread in rows:
        print(f"{name + ', %.0f s' % PLAY_SECONDS:<44} {fmt(whole):>12} {fmt(main_thread):>10}")
    print("(utime+stime counts every thread, the audio one too; schedstat the main thread)")
    print()
    for name, ms in starts:
        print(f"F5 to its first notes, {name:<21} {fmt_ms(ms):>10}")
    print()
    print(f"{'state':<44} {'resident MB':>12} {'threads':>8}")
    for name, rss, threads in mem:
        print(f"{name:<44} {rss:>12.1f} {threads:>8}")


if __name__ == "__main__":
    main()
