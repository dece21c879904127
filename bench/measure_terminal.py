#!/usr/bin/env python3
"""Measures what fretpad writes to a terminal and what it costs when idle.

Runs the program on a pseudo-terminal of 80x25 (TERM=xterm-256color) in a
temporary folder holding the default preference files, sends keys, and
counts the bytes of each frame; then reads the child's CPU time over five
idle seconds.

    python3 bench/measure_terminal.py build/fretpad
"""

import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

QUIET = 0.3  # seconds without output that end a frame
IDLE_SECONDS = 5.0


def read_frame(fd, quiet=QUIET, limit=10.0):
    """Everything the program writes until it has been quiet a while."""
    out = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    return out


def cpu_seconds(pid):
    """utime + stime of /proc/PID/stat, and the finer run time of
    /proc/PID/schedstat (nanoseconds) where the kernel keeps it."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            fine = int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        fine = None
    return ticks, fine


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/fretpad")
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    work = tempfile.mkdtemp(prefix="fretpad-measure-")
    for name in ("search.prf", "top.prf"):
        shutil.copy(os.path.join(data, name), work)

    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(work)
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("COLORTERM", None)
        os.execve(binary, [binary], env)

    def send(keys):
        os.write(fd, keys)
        return len(read_frame(fd))

    rows = []
    try:
        first = len(read_frame(fd, quiet=0.5))
        rows.append(("first full frame", first, ""))
        rows.append(("one Right arrow", send(b"\x1b[C"), "<= 32"))
        rows.append(("one fret typed (5, chord mode)", send(b"5"), "<= 120"))
        # From row 6 the cursor walks rows 7-10, then 14-19; the 11th Down
        # scrolls the view by a tab line.
        downs = [send(b"\x1b[B") for _ in range(11)]
        rows.append(("one Down within the view (largest)", max(downs[:10]), ""))
        rows.append(("one scroll by a tab line (11th Down)", downs[10], ""))

        ticks0, fine0 = cpu_seconds(pid)
        start = time.monotonic()
        while time.monotonic() - start < IDLE_SECONDS:
            read_frame(fd, quiet=0.5, limit=0.5)
        elapsed = time.monotonic() - start
        ticks1, fine1 = cpu_seconds(pid)
        share = 100.0 * (ticks1 - ticks0) / elapsed
        fine_share = None if fine0 is None else 100.0 * (fine1 - fine0) / elapsed

        os.write(fd, b"\x1bq")
        read_frame(fd)
    finally:
        try:
            _, status = os.waitpid(pid, 0)
        except ChildProcessError:
            status = None
        os.close(fd)
        shutil.rmtree(work, ignore_errors=True)

    print(f"{'measure':<40} {'value':>10}  goal")
    for name, value, goal in rows:
        print(f"{name:<40} {str(value) + ' B':>10}  {goal}")
    print(f"{'CPU over %.0f idle s (utime+stime)' % elapsed:<40} {'%.2f %%' % share:>10}  < 1 %")
    if fine_share is not None:
        print(f"{'CPU over %.0f idle s (schedstat)' % elapsed:<40} {'%.3f %%' % fine_share:>10}  < 1 %")
    print(f"{'exit after Alt+Q':<40} {str(os.waitstatus_to_exitcode(status)) if status is not None else '?':>10}")


if __name__ == "__main__":
    main()
