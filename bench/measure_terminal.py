#!/usr/bin/env python3
"""Measures what fretpad writes to a terminal and what it costs when idle.

Runs the program on a pseudo-terminal of 80x25 (or another size with
--rows N and --cols N; TERM=xterm-256color) in a
temporary folder holding the default preference files and the title
picture, sends keys, and for each action reports:

- the bytes written;
- the fewest bytes a terminal would need to go from the screen before to
  the screen after: libvterm (through tools/vterm_screens.c, built here)
  plays the terminal, and the cells that look different are drawn in order
  with the cheapest cursor moves (CR, LF, BS, CUU/CUD/CUF/CUB, CHA, VPA,
  CUP, or writing the unchanged cells again) and colour changes between
  them, plus the final cursor move; a run of blanks of one colour may be
  erased instead (ECH, or EL to the line's end), as xterm erases with the
  background in force;
- their ratio.

Then the wake-ups per idle second in each screen state (context switches
of the process, /proc/PID/status), the key latency (a key written to the
end of its frame, median of many) and the start-up time (program started
to the end of its first frame, median of a few runs).

    python3 bench/measure_terminal.py [--quick] build/fretpad

--quick waits less for idle wake-ups and times fewer keys and start-ups:
to see that the script still runs.
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

QUIET = 0.15  # seconds without output that end a frame
IDLE_SECONDS = 2.0
LATENCY_KEYS = 40
STARTUP_RUNS = 7
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")

# --- the program on a pty ---------------------------------------------------


def read_frame(fd, quiet=QUIET, limit=10.0):
    """Everything the program writes until it has been quiet a while, and
    the time the last of it arrived."""
    out = b""
    last = None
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
        last = time.monotonic()
        out += chunk
    return out, last


def set_size(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


# The window the session runs in (--rows N, --cols N for a larger one).
ROWS, COLS = 25, 80


def spawn(binary, work):
    pid, fd = pty.fork()
    if pid == 0:
        set_size(0, ROWS, COLS)
        os.chdir(work)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        env.pop("COLORTERM", None)
        env.pop("LC_ALL", None)
        os.execve(binary, [binary], env)
    return pid, fd


def wakeups(pid):
    total = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def idle_rate(pid, fd):
    """Context switches per second while nothing is typed."""
    w0 = wakeups(pid)
    start = time.monotonic()
    while time.monotonic() - start < IDLE_SECONDS:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            os.read(fd, 65536)
    elapsed = time.monotonic() - start
    return (wakeups(pid) - w0) / elapsed


# --- the terminal emulator ----------------------------------------------------


def build_helper(work):
    exe = os.path.join(work, "vterm_screens")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "vterm"], capture_output=True,
                           text=True, check=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(ROOT, "tools", "vterm_screens.c")] + flags,
                   check=True)
    return exe


class Shot:
    def __init__(self, lines):
        head = lines[0].split()
        self.row, self.col, self.visible = int(head[1]), int(head[2]), head[3] == "1"
        self.pen = (head[4], head[5])
        self.cells = []
        for line in lines[1:]:
            row = []
            for cell in line.split(" "):
                cp, fg, bg = cell.split("/")
                row.append((int(cp), fg, bg))
            self.cells.append(row)


def replay(helper, chunks):
    """The screen after each (rows, cols, bytes) chunk."""
    data = b"".join(b"%d %d %d\n" % (r, c, len(b)) + b for r, c, b in chunks)
    out = subprocess.run([helper], input=data, capture_output=True, check=True).stdout
    lines = out.decode().split("\n")
    shots, i = [], 0
    for r, _, _ in chunks:
        shots.append(Shot(lines[i:i + 1 + r]))
        i += 1 + r
    return shots


# --- the fewest bytes ---------------------------------------------------------

UPPER, LOWER, FULL = 0x2580, 0x2584, 0x2588


def look(cell):
    cp, fg, bg = cell
    halves = {32: (bg, bg), 0: (bg, bg), UPPER: (fg, bg), LOWER: (bg, fg), FULL: (fg, fg)}
    if cp in halves:
        return ("halves",) + halves[cp]
    return cell


def ways(lk):
    """(glyph bytes, foreground needed or None, background needed or None)."""
    if lk[0] == "halves":
        top, bottom = lk[1], lk[2]
        if top == bottom:
            return [(1, None, top), (3, top, None)]
        return [(3, top, bottom), (3, bottom, top)]
    return [(len(chr(lk[0]).encode()), lk[1], lk[2])]


def colour_len(c, background):
    if c == "d":
        return 2
    if c[0] == "i":
        i = int(c[1:])
        if i < 8:
            return 2
        if i < 16:
            return 2 if not background else 3
        return 5 + len(str(i))
    r, g, b = (int(c[k:k + 2], 16) for k in (1, 3, 5))
    return 5 + len(str(r)) + len(str(g)) + len(str(b)) + 2


def sgr_len(pen, fg, bg):
    params = []
    if fg is not None and fg != pen[0]:
        params.append(colour_len(fg, False))
    if bg is not None and bg != pen[1]:
        params.append(colour_len(bg, True))
    if not params:
        return 0
    return 3 + sum(params) + len(params) - 1


def csi_len(n):
    return 3 + (len(str(n)) if n != 1 else 0)


def rewrite_len(after, pen, row, c0, c1):
    """Writing cells c0..c1-1 of a row again in the pen in force; None when
    one of them needs another colour."""
    total = 0
    for c in range(c0, c1):
        best = None
        for n, fg, bg in ways(look(after[row][c])):
            if (fg is None or fg == pen[0]) and (bg is None or bg == pen[1]):
                best = n if best is None else min(best, n)
        if best is None:
            return None
        total += best
    return total


def move_len(after, pen, r0, c0, r1, c1):
    if (r0, c0) == (r1, c1):
        return 0
    cup = 3 if (r1, c1) == (0, 0) else (3 + len(str(r1 + 1)) if c1 == 0 else
                                         4 + len(str(r1 + 1)) + len(str(c1 + 1)))
    if r1 == r0:
        vert = 0
    elif r1 > r0:
        vert = min(r1 - r0, csi_len(r1 - r0))
    else:
        vert = csi_len(r0 - r1)
    vert = min(vert, 3 + (len(str(r1 + 1)) if r1 else 0)) if r1 != r0 else 0
    horiz = []
    if c1 == c0:
        horiz.append(0)
    if c1 == 0:
        horiz.append(1)
    cr = rewrite_len(after, pen, r1, 0, c1)
    if cr is not None:
        horiz.append(1 + cr)
    if c1 > c0:
        horiz.append(csi_len(c1 - c0))
        rw = rewrite_len(after, pen, r1, c0, c1)
        if rw is not None:
            horiz.append(rw)
    if c1 < c0:
        horiz.append(c0 - c1)
        horiz.append(csi_len(c0 - c1))
    horiz.append(3 + (len(str(c1 + 1)) if c1 else 0))
    return min(cup, vert + min(horiz))


def erase_runs(after, changed):
    """For each changed cell that is a blank: the erases that can start
    there, as (index of the last changed cell it covers, bytes, background).
    A run is the blank cells of one background from that cell on; it is cut
    after any changed cell that ends a stretch of them, or erased to the
    line's end (EL) when it reaches it."""
    rows, cols = len(after), len(after[0])
    where = {rc: i for i, rc in enumerate(changed)}
    out = {}
    for i, (r, c) in enumerate(changed):
        lk = look(after[r][c])
        if lk[0] != "halves" or lk[1] != lk[2]:
            continue
        end = c
        while end < cols and look(after[r][end]) == lk:
            end += 1
        options = []
        last = None
        for k in range(c, end):
            j = where.get((r, k))
            if j is None:
                continue
            last = j
            if k + 1 >= end or (r, k + 1) not in where:
                options.append((j, csi_len(k - c + 1), lk[1]))
        if end == cols and last is not None:
            options.append((last, 3, lk[1]))
        out[i] = options
    return out


def fewest(before, after, erase=True):
    """Fewest bytes from screen `before` to screen `after` (Shots): each
    changed cell written, or a run of blanks of one background erased (ECH,
    EL: the terminal erases with the background in force), with the
    cheapest moves and colour changes between them."""
    rows, cols = len(after.cells), len(after.cells[0])
    changed = [(r, c) for r in range(rows) for c in range(cols)
               if look(before.cells[r][c]) != look(after.cells[r][c])]
    runs = erase_runs(after.cells, changed) if erase else {}
    n = len(changed)
    states = [dict() for _ in range(n + 1)]
    states[0][(before.pen, (before.row, before.col))] = 0

    def offer(i, key, total):
        if total < states[i].get(key, 1 << 60):
            states[i][key] = total

    for i, (r, c) in enumerate(changed):
        best = sorted(states[i].items(), key=lambda kv: kv[1])[:12]
        states[i] = None
        for (pen, pos), cost in best:
            mv = move_len(after.cells, pen, pos[0], pos[1], r, c)
            for nb, fg, bg in ways(look(after.cells[r][c])):
                new = (fg if fg is not None else pen[0], bg if bg is not None else pen[1])
                offer(i + 1, (new, (r, min(c + 1, cols - 1))), cost + mv + sgr_len(pen, fg, bg) + nb)
            for j, nb, bg in runs.get(i, ()):
                new = (pen[0], bg)
                offer(j + 1, (new, (r, c)), cost + mv + sgr_len(pen, None, bg) + nb)
    end = states[n]
    if after.visible:
        best = min(cost + move_len(after.cells, pen, pos[0], pos[1], after.row, after.col)
                   for (pen, pos), cost in end.items())
    else:
        best = min(end.values())
    if after.visible != before.visible:
        best += 6
    return best


def blank_shot(rows, cols):
    s = Shot(["cursor 0 0 1 d d"])
    s.cells = [[(32, "d", "d")] * cols for _ in range(rows)]
    return s


# --- the session --------------------------------------------------------------

ESC = b"\x1b"
RIGHT, LEFT, DOWN, UP, DELETE = b"\x1b[C", b"\x1b[D", b"\x1b[B", b"\x1b[A", b"\x1b[3~"
F1 = b"\x1bOP"


def session(binary, work):
    """Runs the actions; returns rows of (name, bytes, chunk index, note),
    the chunks, and the idle wake-up rates."""
    pid, fd = spawn(binary, work)
    chunks = []
    actions = []
    idle = []

    def frame(name, keys, note=""):
        if keys:
            os.write(fd, keys)
        out, _ = read_frame(fd)
        chunks.append((ROWS, COLS, out))
        if name:
            actions.append((name, len(out), len(chunks) - 1, note))
        return out

    try:
        out, _ = read_frame(fd, quiet=0.5)
        chunks.append((ROWS, COLS, out))
        actions.append(("title picture (first frame)", len(out), 0, ""))
        idle.append(("title", idle_rate(pid, fd)))
        frame("first editor frame", b" ")
        idle.append(("editor", idle_rate(pid, fd)))
        frame("Right arrow", RIGHT)
        frame("fret in chord mode (5)", b"5")
        frame("", UP)
        frame("Delete of a column", DELETE)
        frame("fret in chord mode again (3)", b"3")
        # The cursor walks down the tab lines until the view scrolls by a
        # line: the Down with the most output.
        lines = max(2, (ROWS - 7) // 9)
        downs = [frame("", DOWN) for _ in range(6 * lines + 2)]
        most = max(range(len(downs)), key=lambda k: len(downs[k]))
        i = len(chunks) - len(downs) + most
        actions.append(("scroll by a line (Down)", len(downs[most]), i, ""))
        frame("menu bar (Alt+F)", ESC + b"f")
        idle.append(("menu bar", idle_rate(pid, fd)))
        frame("menu opened (Enter)", b"\r")
        idle.append(("pull-down", idle_rate(pid, fd)))
        frame("menu closed (Esc)", ESC, "full page drawn again")
        time.sleep(0.1)
        # Tools, Solo-Mode: Alt+T, Enter, two Downs, Enter.
        frame("", ESC + b"t")
        frame("", b"\r")
        frame("", DOWN)
        frame("", DOWN)
        frame("", b"\r")
        frame("fret in solo mode (7)", b"7")
        # Preferences, Transpose: the dialog.
        frame("", ESC + b"p")
        frame("", b"\r")
        frame("dialog drawn (Transpose)", b"\r")
        idle.append(("dialog", idle_rate(pid, fd)))
        frame("dialog closed (Esc)", ESC)
        time.sleep(0.1)
        frame("", ESC)
        # Preferences, 7th Line: the symbol table.
        frame("", ESC + b"p")
        frame("", b"\r")
        frame("", DOWN)
        frame("dialog drawn (7th Line)", b"\r")
        frame("", ESC)
        time.sleep(0.1)
        frame("", ESC)
        frame("key guide (F1)", F1)
        frame("key guide closed (a key)", b" ")
        # File, open: the file-name prompt.
        frame("", ESC + b"f")
        frame("", b"\r")
        frame("", DOWN)
        # The song has unsaved frets: File/open asks first; n goes on.
        frame("", b"\r")
        frame("prompt drawn (File open)", b"n")
        idle.append(("prompt", idle_rate(pid, fd)))
        frame("", ESC)
        time.sleep(0.1)
        frame("", ESC)
        set_size(fd, 20, 60)
        out, _ = read_frame(fd)
        chunks.append((20, 60, out))
        idle.append(("small-window notice", idle_rate(pid, fd)))
        set_size(fd, ROWS, COLS)
        out, _ = read_frame(fd)
        chunks.append((ROWS, COLS, out))
        actions.append(("full redraw (window resized)", len(out), len(chunks) - 1,
                        "fewest: from a cleared screen"))

        # Key latency: Right and Left arrows, each to the end of its frame.
        lat = []
        for i in range(LATENCY_KEYS):
            t0 = time.monotonic()
            os.write(fd, RIGHT if i % 2 == 0 else LEFT)
            out, last = read_frame(fd, quiet=0.05)
            if last is not None:
                lat.append((last - t0) * 1000)
            chunks.append((ROWS, COLS, out))
        os.write(fd, ESC + b"q")
        read_frame(fd)
        os.write(fd, b"n")  # quit without saving the frets typed above
        read_frame(fd)
    finally:
        try:
            _, status = os.waitpid(pid, 0)
        except ChildProcessError:
            status = None
        os.close(fd)
    return actions, chunks, idle, lat, status


def startup_ms(binary, work):
    times = []
    for _ in range(STARTUP_RUNS):
        t0 = time.monotonic()
        pid, fd = spawn(binary, work)
        _, last = read_frame(fd, quiet=0.3)
        if last is not None:
            times.append((last - t0) * 1000)
        os.write(fd, b" ")
        read_frame(fd)
        os.write(fd, ESC + b"q")
        read_frame(fd)
        os.write(fd, b"n")  # quit without saving the frets typed above
        read_frame(fd)
        os.waitpid(pid, 0)
        os.close(fd)
    return times


def main():
    global IDLE_SECONDS, LATENCY_KEYS, STARTUP_RUNS, ROWS, COLS
    args = sys.argv[1:]
    if "--quick" in args:
        args.remove("--quick")
        IDLE_SECONDS, LATENCY_KEYS, STARTUP_RUNS = 0.2, 6, 2
    if "--rows" in args:
        at = args.index("--rows")
        ROWS = int(args[at + 1])
        del args[at:at + 2]
    if "--cols" in args:
        at = args.index("--cols")
        COLS = int(args[at + 1])
        del args[at:at + 2]
    binary = os.path.abspath(args[0] if args else "build/fretpad")
    data = os.path.join(ROOT, "data")
    work = tempfile.mkdtemp(prefix="fretpad-measure-")
    try:
        for name in ("search.prf", "top.prf", "title"):
            shutil.copy(os.path.join(data, name), work)
        helper = build_helper(work)
        actions, chunks, idle, lat, status = session(binary, work)
        shots = replay(helper, chunks)
        starts = startup_ms(binary, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"{'action':<32} {'bytes':>7} {'fewest':>7} {'ratio':>6} {'no erase':>9}  note")
    worst = 0.0
    for name, size, i, note in actions:
        before = shots[i - 1] if i > 0 else blank_shot(ROWS, COLS)
        if note.startswith("fewest: from a cleared"):
            before = blank_shot(ROWS, COLS)
        least = fewest(before, shots[i])
        plain = fewest(before, shots[i], erase=False)
        ratio = size / least if least else float("inf") if size else 1.0
        worst = max(worst, ratio)
        print(f"{name:<32} {size:>7} {least:>7} {ratio:>6.2f} {plain:>9}  {note}")
    print(f"{'worst ratio':<32} {'':>7} {'':>7} {worst:>6.2f} {'':>9}  goal <= 1.05")
    print("(fewest: with erases, as the terminal's erase fills with the colour in force; "
          "no erase: the fewest without them)")
    print()
    print(f"{'idle state':<32} {'wake-ups/s':>10}")
    for name, rate in idle:
        print(f"{name:<32} {rate:>10.1f}")
    print()
    if lat:
        print(f"key latency (arrow, to end of frame): median {statistics.median(lat):.2f} ms, "
              f"min {min(lat):.2f} ms over {len(lat)} keys")
    if starts:
        print(f"start-up (to end of first frame): median {statistics.median(starts):.2f} ms, "
              f"min {min(starts):.2f} ms over {len(starts)} runs")
    code = os.waitstatus_to_exitcode(status) if status is not None else "?"
    print(f"exit after Alt+Q: {code}")


if __name__ == "__main__":
    main()
