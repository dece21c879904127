#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small real-looking inputs,
and a few long ones that reach the readers' limits at once (an ASCII tab of
more string lines than a 16-bit counter holds, a numeric list longer than
the table), and the Guitar Pro files of ../shared/gp and the Guitar Pro 6-8
and MusicXML files of ../shared/scores when they are there.

    tools/fuzz_seeds.py OUTDIR      (one folder per target under OUTDIR)
"""
import os
import random
import struct
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NUM_COLUMNS = 432
TEXT_CHARS = 1295
NO_NOTE = 99  # an empty cell in the song tables
BAR = 75


def write(outdir, target, name, data):
    d = os.path.join(outdir, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def ascii_block(rng, width):
    """Six string lines, high E first, as tab sites show them."""
    lines = []
    cols = []
    for _ in range(width):
        kind = rng.random()
        if kind < 0.15:
            cols.append(["|"] * 6)
        elif kind < 0.5:
            cols.append(["-"] * 6)
        else:
            cols.append([rng.choice(["-", "-", str(rng.randrange(10)), "1", "2", "h", "p", "/"])
                         for _ in range(6)])
    for s, letter in enumerate("eBGDAE"):
        lines.append(letter + "|" + "".join(c[s] for c in cols) + "|")
    return "\n".join(lines) + "\n"


def ascii_tabs(rng):
    seeds = {}
    seeds["simple"] = ("e|-0---3-|\nB|-1---0-|\nG|-0---0-|\nD|-2---0-|\nA|-3---2-|\nE|-----3-|\n")
    song = "Song title - Artist\nTabbed by someone\n\n[Verse]\n"
    for i in range(8):
        song += ascii_block(rng, rng.randrange(20, 70)) + "\nsome lyric words here\n\n"
    seeds["song"] = song
    # The printout's own drawing in UTF-8 line characters.
    bar = "\u2500" * 3
    pr = ""
    for s in range(6):
        pr += "\u2502" + bar + "3" + bar + "\u253c" + bar + "12" + bar + "\u2502\n"
    seeds["printout_utf8"] = pr.encode("utf-8").decode("latin-1")
    seeds["bom"] = "\xef\xbb\xbf" + seeds["simple"]
    # More string lines than a short counts, none filling the table.
    seeds["long_dashes"] = "-----\n" * 33000 + seeds["simple"]
    # Blocks until the table is full.
    seeds["fills_table"] = "".join(ascii_block(rng, 60) for _ in range(9))
    return seeds


def numeric_lists(rng):
    tab = "3 2 0 0 0 75\r\n75 3 2 0 1 0\r\n"
    stf = "3 7 10 15 19\n"
    full = "".join(" ".join(str(rng.randrange(-1, 25)) for _ in range(6)) + "\n"
                   for _ in range(NUM_COLUMNS + 20))
    return {"tab": "\x00" + tab, "stf": "\x01" + stf, "full": "\x00" + full,
            "signs": "\x01-5 +7 65535 99999 0\n"}


def song_file(rng, tag):
    width = 6 if tag == b"tab" else 5
    cells = []
    for c in range(NUM_COLUMNS):
        for s in range(width):
            if c < 40:
                cells.append(rng.choice([NO_NOTE, NO_NOTE, BAR, rng.randrange(0, 25)])
                             if tag == b"tab" else rng.choice([NO_NOTE, rng.randrange(0, 50)]))
            else:
                cells.append(NO_NOTE)
    body = b"".join(struct.pack("<h", v) for v in cells)
    text = bytes(rng.choice(b"abc  ") for _ in range(TEXT_CHARS))
    return tag + body + text + text


def term_chunks(rng, sequences, utf8=True):
    """Chunks as term_input reads them: length, clock step, bytes."""
    out = bytearray([1 if utf8 else 0])
    for seq in sequences:
        seq = seq.encode("latin-1") if isinstance(seq, str) else seq
        out += bytes([len(seq) - 1, rng.choice([0, 1, 3, 40])]) + seq
    return bytes(out)


def midi_file(fmt, division, tracks):
    """A Standard MIDI File of the given track bodies."""
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
    for body in tracks:
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return out


def midi_seeds():
    end = b"\x00\xff\x2f\x00"
    conductor = (b"\x00\xff\x03\x05Title" + b"\x00\xff\x51\x03\x07\xa1\x20" +
                 b"\x00\xff\x58\x04\x03\x02\x18\x08" + b"\x00\xff\x06\x05Intro" + end)
    # A chord, then running status (no status byte) and a held note.
    guitar = (b"\x00\xc0\x19\x00\x90\x40\x60\x00\x43\x60\x83\x60\x40\x00\x00\x43\x00" +
              b"\x00\xff\x05\x02la\x00\x45\x60\x87\x40\x80\x45\x00" + end)
    drums = b"\x00\x99\x24\x64\x60\x89\x24\x00\x00\x26\x64\x60\x26\x00" + end
    return {"type1": midi_file(1, 480, [conductor, guitar, drums]),
            "type0": midi_file(0, 96, [guitar[:-4] + drums]),
            "odd_division": midi_file(1, 100, [guitar]),
            "sysex": midi_file(1, 480, [b"\x00\xf0\x03\x7e\x7f\xf7" + guitar])}


def structure_score():
    """A score of repeats, endings, signs, jumps and chord names of every form."""
    note = ("<note><pitch><step>A</step><octave>3</octave></pitch><duration>2</duration>"
            "<voice>1</voice><type>half</type></note>")
    harmonies = [
        "<harmony><root><root-step>A</root-step></root><kind text=\"m7\">minor-seventh</kind></harmony>",
        "<harmony><root><root-step>G</root-step></root><kind>major</kind>"
        "<bass><bass-step>B</bass-step><bass-alter>-1</bass-alter></bass>"
        "<frame><frame-strings>6</frame-strings><frame-frets>4</frame-frets>"
        "<first-fret>3</first-fret><frame-note><string>1</string><fret>3</fret></frame-note>"
        "</frame><offset>1</offset></harmony>",
        "<harmony><root><root-step text=\"\">C</root-step></root><kind text=\"N.C.\">none</kind></harmony>",
        "<harmony><root><root-step>F</root-step><root-alter>1</root-alter></root>"
        "<kind text=\"m7b5\">half-diminished</kind></harmony>",
    ]
    measures = [
        ('<barline location="left"><bar-style>heavy-light</bar-style><repeat direction="forward"/></barline>'
         '<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>'
         '<direction><direction-type><rehearsal>Verse</rehearsal></direction-type></direction>'
         '<direction><direction-type><segno/></direction-type><sound segno="segno"/></direction>',
         '<direction><direction-type><words>Fine</words></direction-type><sound fine="yes"/></direction>'),
        ('<barline location="left"><ending number="1, 2" type="start">1.-2.</ending></barline>',
         '<barline location="right"><bar-style>light-heavy</bar-style><ending number="1, 2" type="stop"/>'
         '<repeat direction="backward" times="3"/></barline>'),
        ('<barline location="left"><ending number="3" type="start"/></barline>'
         '<attributes><time><beats>3+1</beats><beat-type>4</beat-type></time></attributes>'
         '<direction><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>90'
         '</per-minute></metronome></direction-type><sound tempo="90"/></direction>',
         '<direction><direction-type><words>D.S. al Coda</words></direction-type>'
         '<sound dalsegno="segno"/></direction>'
         '<barline location="right"><ending number="3" type="discontinue"/></barline>'),
        ('<direction><direction-type><coda/></direction-type><sound coda="coda"/></direction>',
         '<sound dacapo="yes"/>'),
    ]
    body = ""
    for i, (start, end) in enumerate(measures):
        body += '<measure number="%d">%s%s%s%s%s</measure>' % (
            i + 1, start, harmonies[i], note, note, end)
    return ('<?xml version="1.0"?><score-partwise version="4.0"><part-list>'
            '<score-part id="P1"><part-name>G</part-name></score-part></part-list>'
            '<part id="P1">' + body + '</part></score-partwise>').encode()


def main():
    outdir = sys.argv[1]
    rng = random.Random(13)
    for name, text in ascii_tabs(rng).items():
        write(outdir, "ascii", name, text)
    for name, text in numeric_lists(rng).items():
        write(outdir, "numeric", name, text)
    tab_song, stf_song = song_file(rng, b"tab"), song_file(rng, b"stf")
    write(outdir, "songfile", "tab", tab_song)
    write(outdir, "songfile", "stf", stf_song)
    fret = ["fretpad song 1", 'title "A \\"song\\" \u00e9"', "tuning D2 A2 D3 G3 B3 E4",
            "capo 2", "tempo 96", "grid 1/16", "time 3/4", "view staff", "columns 3",
            '3 2 0 0 1 - : - - - - - : "h  " "la\\x01"',
            "| | | | | - : | | | | |", 's s s s s s : s s s s s : "\u2500\u2502 " "\u00f1a "',
            "end", ""]
    write(outdir, "fret", "song", "\n".join(fret).encode("utf-8"))
    with open(os.path.join(ROOT, "data", "title"), "rb") as f:
        write(outdir, "pcx", "title", f.read())
    for i, prf in enumerate(["search.prf", "top.prf"]):
        with open(os.path.join(ROOT, "data", prf), "rb") as f:
            write(outdir, "prefs", prf, bytes([i]) + f.read())
    with open(os.path.join(ROOT, "data", "passage.prf"), "rb") as f:
        # The shipped weights, then six strings and a few columns.
        write(outdir, "passage", "prf", f.read() + bytes([0, 6, 40, 45, 50, 55, 59, 64, 12,
                                                          255, 0, 7, 12, 16, 255, 31, 255, 29]))
    keys = ["\x1b[A", "\x1b[B", "\x1bOP", "\x1b[15~", "\x1b[1;5C", "\x1b[<0;10;5M",
            "\x1b[<0;10;5m", "\x1b[M !!", "\x1b[[A", "\x1bq", "\x1b", "a", "\xc3\xb1",
            "\x1bO2P", "\x1b[?1;2c", "\r", "\x7f"]
    write(outdir, "term_input", "keys", term_chunks(rng, keys))
    write(outdir, "term_input", "latin1", term_chunks(rng, ["\xe9", "\x1b[D", "\x1b"], False))
    write(outdir, "term_input", "split", term_chunks(rng, ["\x1b", "[", "1;", "5", "A"]))
    sv = {"song": b"\x00" + tab_song, "staff_song": b"\x00" + stf_song}
    for name, text in numeric_lists(rng).items():
        sv["list_" + name] = ("\x01" if text[0] == "\x00" else "\x02") + text[1:]
    for name, text in ascii_tabs(rng).items():
        sv["ascii_" + name] = "\x03" + text
    for name, data in sv.items():
        write(outdir, "songview", name, data)
    # The Guitar Pro test files beside the working copy, read where they are
    # (they belong to alphaTab's test data and stay out of this repository).
    gp = os.path.join(ROOT, "..", "shared", "gp")
    if os.path.isdir(gp):
        for name in sorted(os.listdir(gp)):
            if name.endswith((".gp3", ".gp4", ".gp5")):
                with open(os.path.join(gp, name), "rb") as f:
                    write(outdir, "guitarpro", name, f.read())
    # The Guitar Pro 6-8 test files, and the score.gpif of each .gp for the
    # document reader.
    scores = os.path.join(ROOT, "..", "shared", "scores")
    if os.path.isdir(scores):
        for name in sorted(os.listdir(scores)):
            path = os.path.join(scores, name)
            if name.endswith(".gpx"):
                with open(path, "rb") as f:
                    write(outdir, "gpx", name, f.read())
            elif name.endswith(".gp"):
                with open(path, "rb") as f:
                    write(outdir, "gp7", name, f.read())
                with zipfile.ZipFile(path) as z:
                    write(outdir, "gpif", name, z.read("Content/score.gpif"))
            elif name.startswith("mx") and name.endswith((".xml", ".musicxml", ".mxl")):
                with open(path, "rb") as f:
                    write(outdir, "musicxml_read", name, f.read())
    for name, data in midi_seeds().items():
        write(outdir, "midi_read", name, data)
    write(outdir, "musicxml_read", "structure", structure_score())


if __name__ == "__main__":
    main()
