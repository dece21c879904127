// The Guitar Pro 6-8 readers: every test file of ../shared/scores compared
// note by note with alphaTab's reading, hostile files refused with a reason,
// and a Score laid on the song (score_song) by its rules.
#include "session/session.h"
#include "support/harness.h"
#include "support/tmux.h"

#include "files/files.h"
#include "formats/fret.h"
#include "formats/gpscore.h"
#include "formats/notes.h"
#include "formats/score_song.h"

#include <zip.h>

#include "editor/tool.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Callers write bytes_of(zip).data() straight into a reader's arguments: the temporary vector
// lives until that whole expression ends, so the pointer holds during the call and must not be
// stored past it.
std::vector<unsigned char> bytes_of(const std::string &s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

// The reader is picked by the name's ending alone, never by the bytes. A name has to be longer
// than four characters to count as .gpx; whatever doesn't end so goes to read_gp7, which suits the
// two endings score_files lets through.
ScoreRead read_any(const std::string &name, const std::string &bytes) {
    auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    bool gpx = name.size() > 4 && name.compare(name.size() - 4, 4, ".gpx") == 0;
    return gpx ? read_gpx(p, bytes.size()) : read_gp7(p, bytes.size());
}

// Lines as tests/formats/node/read_score_notes.js prints them.
std::vector<std::string> note_lines(const Score &s) {
    // The loops give track, bar, voice, beat and note order, and each line holds eight numbers:
    // track, bar, voice, start, length, string, fret, pitch. A beat at tick 960 lasting 1440 with
    // string 2, fret 5 and pitch 57 prints as "0 0 0 960 1440 2 5 57". The comparison is of text,
    // so a changed separator or field order here must be changed in the script too.
    std::vector<std::string> out;
    for (size_t t = 0; t < s.tracks.size(); t++)
        for (size_t b = 0; b < s.tracks[t].bars.size(); b++)
            for (size_t v = 0; v < s.tracks[t].bars[b].voices.size(); v++)
                for (const ScoreBeat &beat : s.tracks[t].bars[b].voices[v])
                    for (const ScoreNote &n : beat.notes) {
                        std::ostringstream o;
                        // A grace beat prints length 0 whatever length the score stores for it, so
                        // a difference in grace lengths alone doesn't count as a miss.
                        o << t << ' ' << b << ' ' << v << ' ' << beat.start << ' '
                          << (beat.grace ? 0 : beat.length) << ' ' << n.string << ' ' << n.fret
                          << ' ' << n.pitch;
                        out.push_back(o.str());
                    }
    return out;
}

// Returns bare names, not paths, because the tally and the script's output are both keyed by name.
// A folder that can't be opened gives an empty list.
std::vector<std::string> score_files(const std::string &folder) {
    std::vector<std::string> files;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            // Compares the tail of the name, and asks for at least one character before it.
            // "a.gpx" doesn't match ".gp", since its last three characters are "gpx", so both
            // endings have to be tested.
            auto ends = [&](const char *x) {
                size_t n = strlen(x);
                return name.size() > n && name.compare(name.size() - n, n, x) == 0;
            };
            if (ends(".gp") || ends(".gpx")) files.push_back(name);
        }
        closedir(d);
    }
    // readdir promises no order. The sorted list sets the order of the paths on the node command
    // line, and the test later compares the names the script printed with this list position by
    // position.
    std::sort(files.begin(), files.end());
    return files;
}

// All files go through one node process, whose output is split into a list of note lines per file;
// then each file is read here and the two lists are compared as multisets. Files are tallied by
// format, and the verdict falls on the total number of notes after the tallies are printed.
TEST(GuitarProScore, EveryTestFileReadsNoteForNoteAsAlphaTabReadsIt) {
    std::string folder = shared_material("scores");
    if (folder.empty()) GTEST_SKIP() << "no shared scores folder";
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json"))
        GTEST_SKIP() << "alphaTab is not installed (npm ci in tests/formats/node)";
    std::vector<std::string> files = score_files(folder);
    // Without a minimum, an empty or half-filled folder would pass: with no files the last check
    // compares 0 with 0.
    ASSERT_GE(files.size(), 90u);
    std::string cmd = "node " + shell_quote(node_dir + "/read_score_notes.js");
    for (const std::string &name : files) cmd += " " + shell_quote(folder + "/" + name);
    std::map<std::string, std::vector<std::string>> theirs;
    std::vector<std::string> seen;
    {
        // The output is a "file PATH" line followed by that file's "note ..." lines, so `file`
        // carries over from one line to the next. Lines that begin otherwise are passed over.
        std::istringstream in(read_command(cmd));
        std::string line, file;
        while (std::getline(in, line)) {
            if (line.compare(0, 5, "file ") == 0) {
                // The script was given full paths; cutting after the last slash brings back the
                // bare name that `files` and theirs[name] use.
                file = line.substr(line.rfind('/') + 1);
                seen.push_back(file);
            }
            if (line.compare(0, 5, "note ") == 0) theirs[file].push_back(line.substr(5));
        }
    }
    // If the script died midway, the files after that point would have empty lists, adding 0 to
    // the notes wanted and 0 to those found, and the total would still agree. Comparing the names
    // in order catches that before any counting.
    ASSERT_EQ(seen, files) << "alphaTab stopped before the last file";
    struct Tally {
        // `notes` counts alphaTab's lines and `notes_same` those of them found here too, so the
        // two are equal just when none of alphaTab's is missing.
        int files = 0, files_same = 0;
        long notes = 0, notes_same = 0;
    };
    std::map<std::string, Tally> by_format;
    std::string misses;
    for (const std::string &name : files) {
        SCOPED_TRACE(name);
        ScoreRead r = read_any(name, read_file(folder + "/" + name));
        ASSERT_TRUE(r.ok) << r.error;
        // Both lists are copies, free to be sorted. For a file alphaTab found no notes in,
        // theirs[name] makes an empty list rather than failing.
        std::vector<std::string> mine = note_lines(r.score), want = theirs[name];
        // The set algorithms below need both ranges sorted by the same order. Plain text order
        // will do, even though it puts "10" before "2", since nothing here depends on musical
        // order.
        std::sort(mine.begin(), mine.end());
        std::sort(want.begin(), want.end());
        // Repeated lines are matched by count: if alphaTab has A, A, B and this reader A, B, then
        // `same` holds A, B and `only_theirs` holds the second A.
        std::vector<std::string> same, only_theirs;
        std::set_intersection(mine.begin(), mine.end(), want.begin(), want.end(),
                              std::back_inserter(same));
        std::set_difference(want.begin(), want.end(), mine.begin(), mine.end(),
                            std::back_inserter(only_theirs));
        Tally &t = by_format[r.format];
        t.files++;
        t.notes += (long)want.size();
        t.notes_same += (long)same.size();
        // Two conditions are needed for a file to count as the same: the first says none of
        // alphaTab's notes is missing, the second that this reader added none of its own.
        if (same.size() == want.size() && mine.size() == want.size())
            t.files_same++;
        else
            for (const std::string &m : only_theirs) misses += "  " + name + ": " + m + "\n";
    }
    long notes = 0, same = 0;
    for (const auto &[format, t] : by_format) {
        printf("%s: %d of %d files and %ld of %ld notes as alphaTab reads them\n", format.c_str(),
               t.files_same, t.files, t.notes_same, t.notes);
        notes += t.notes;
        same += t.notes_same;
    }
    // Each miss is a line of alphaTab's with its file name, printed before the check below so that
    // a failure comes with the notes to look for.
    if (!misses.empty()) printf("notes alphaTab reads otherwise:\n%s", misses.c_str());
    EXPECT_EQ(same, notes);
}

// --- Files built here -------------------------------------------------------

// A small GPIF: one six-string track with a capo at 2, two 4/4 bars, the
// first with a quarter (two notes), a dotted quarter, an eighth (tied on),
// a quarter rest; the second a triplet eighth and a half note.
std::string gpif(const std::string &tuning = "40 45 50 55 59 64",
                 const std::string &bars_of_master = "0", const std::string &extra_note = "") {
    // `tuning` fills the Pitches list, `bars_of_master` the first master bar's Bars, and
    // `extra_note` is glued behind the 4 in beat 4's note list, so it must begin with a space: "
    // 0" makes "4 0". The parts refer to each other by id: master bar to bar, voice, beat, then
    // notes and rhythm. Later tests search this text for exact pieces, such as the Tuning property
    // or <Notes>5</Notes>, so a change of spelling or spacing here must be made there too.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<GPIF><GPVersion>7</GPVersion>
<Score><Title><![CDATA[Song]]></Title><Artist><![CDATA[Band]]></Artist></Score>
<MasterTrack><Automations><Automation><Type>Tempo</Type><Bar>0</Bar><Position>0</Position>
<Value>90 2</Value></Automation></Automations></MasterTrack>
<Tracks><Track id="0"><Name><![CDATA[Lead]]></Name>
<Sounds><Sound><MIDI><Program>29</Program></MIDI></Sound></Sounds>
<Staves><Staff><Properties>
<Property name="CapoFret"><Fret>2</Fret></Property>
<Property name="Tuning"><Pitches>)" +
           tuning + R"(</Pitches></Property>
</Properties></Staff></Staves></Track></Tracks>
<MasterBars>
<MasterBar><Time>4/4</Time><Bars>)" +
           bars_of_master + R"(</Bars><Repeat start="true" end="false" count="0"/></MasterBar>
<MasterBar><Time>4/4</Time><Bars>1</Bars><Section><Letter>A</Letter><Text>Verse</Text></Section></MasterBar>
</MasterBars>
<Bars><Bar id="0"><Voices>0 -1 -1 -1</Voices></Bar><Bar id="1"><Voices>1 -1 -1 -1</Voices></Bar></Bars>
<Voices><Voice id="0"><Beats>0 1 2 3</Beats></Voice><Voice id="1"><Beats>4 5</Beats></Voice></Voices>
<Beats>
<Beat id="0"><Rhythm ref="0"/><Notes>0 1</Notes><Lyrics><Line>la</Line></Lyrics></Beat>
<Beat id="1"><Rhythm ref="1"/><Notes>2</Notes></Beat>
<Beat id="2"><Rhythm ref="2"/><Notes>3</Notes></Beat>
<Beat id="3"><Rhythm ref="0"/></Beat>
<Beat id="4"><Rhythm ref="3"/><Notes>4)" +
           extra_note + R"(</Notes></Beat>
<Beat id="5"><Rhythm ref="4"/><Notes>5</Notes></Beat>
</Beats>
<Notes>
<Note id="0"><Properties><Property name="String"><String>0</String></Property>
<Property name="Fret"><Fret>3</Fret></Property></Properties></Note>
<Note id="1"><Properties><Property name="String"><String>5</String></Property>
<Property name="Fret"><Fret>0</Fret></Property><Property name="PalmMuted"><Enable/></Property></Properties></Note>
<Note id="2"><Tie origin="true" destination="false"/><Properties><Property name="String"><String>2</String></Property>
<Property name="Fret"><Fret>5</Fret></Property><Property name="HopoOrigin"><Enable/></Property></Properties></Note>
<Note id="3"><Tie origin="false" destination="true"/><Properties><Property name="String"><String>2</String></Property>
<Property name="Fret"><Fret>7</Fret></Property></Properties><LetRing/></Note>
<Note id="4"><Properties><Property name="String"><String>1</String></Property>
<Property name="Fret"><Fret>2</Fret></Property><Property name="Midi"><Number>49</Number></Property></Properties></Note>
<Note id="5"><Properties><Property name="String"><String>1</String></Property>
<Property name="Fret"><Fret>4</Fret></Property><Property name="Muted"><Enable/></Property></Properties></Note>
</Notes>
<Rhythms>
<Rhythm id="0"><NoteValue>Quarter</NoteValue></Rhythm>
<Rhythm id="1"><NoteValue>Quarter</NoteValue><AugmentationDot count="1"/></Rhythm>
<Rhythm id="2"><NoteValue>Eighth</NoteValue></Rhythm>
<Rhythm id="3"><NoteValue>Eighth</NoteValue><PrimaryTuplet num="3" den="2"/></Rhythm>
<Rhythm id="4"><NoteValue>Half</NoteValue></Rhythm>
</Rhythms></GPIF>)";
}

// A zip of (name, content) pairs, as libzip writes it.
std::string zip_of(const std::vector<std::pair<std::string, std::string>> &files,
                   const std::string &folder) {
    // Each call writes over the same built.zip in `folder`. Earlier results aren't harmed, because
    // the archive is returned as a string read back from the file.
    std::string path = folder + "/built.zip";
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // Checked with EXPECT because googletest's ASSERT macros return without a value and so don't
    // compile in a function that returns a string.
    EXPECT_NE(z, nullptr);
    for (const auto &[name, content] : files) {
        // With a last argument of 0 libzip neither copies nor frees the buffer. It reads the
        // content when the archive is closed, so `files` must stay alive and unchanged until
        // zip_close.
        zip_source_t *src = zip_source_buffer(z, content.data(), content.size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    // zip_close is what writes the archive, so the file can't be read back before it.
    EXPECT_EQ(zip_close(z), 0);
    return read_file(path);
}

// A BCFS image holding `files`: a header sector, then for each file an
// entry sector and its data sectors.
std::string bcfs_of(const std::vector<std::pair<std::string, std::string>> &files) {
    // Sector numbers count from the byte after the "BCFS" mark, which is why the mark is put on at
    // the end. Sector 0 is the header. For files of 4 and 5000 bytes, the first has its entry in
    // sector 1 and its data in 2, the second its entry in 3 and its data in 4 and 5.
    const size_t S = 0x1000;
    std::string fs(S, '\xff');
    // Writes the lowest byte first, whatever the byte order of the machine. It takes an offset and
    // not a pointer, since `fs` may move in memory as it grows.
    auto put32 = [](std::string &s, size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) s[at + (size_t)k] = (char)(v >> (8 * k));
    };
    for (const auto &[name, content] : files) {
        size_t entry = fs.size();
        // The new sector is all zeros, so the name is followed by a zero and the unused places of
        // the sector list read as 0.
        fs.resize(entry + S, '\0');
        put32(fs, entry, 2);
        memcpy(&fs[entry + 4], name.data(), std::min<size_t>(name.size(), 127));
        // The exact length has to be stored because the last data sector is padded; without it the
        // padding would count as content.
        put32(fs, entry + 0x8C, (uint32_t)content.size());
        // Rounds up: 4096 bytes take one sector, 4097 two, and empty content none. The list from
        // 0x94 to the end of the entry sector has room for (4096 - 148) / 4 = 987 numbers, so
        // content must not exceed 987 sectors.
        size_t blocks = (content.size() + S - 1) / S;
        for (size_t b = 0; b < blocks; b++) {
            // The number must be worked out before the data is appended: at this moment the end of
            // `fs` is where the new sector will begin.
            put32(fs, entry + 0x94 + 4 * b, (uint32_t)(fs.size() / S));
            std::string data = content.substr(b * S, S);
            data.resize(S, '\0');
            fs += data;
        }
    }
    return "BCFS" + fs;
}

// The same compressed as Guitar Pro 6 does, with raw chunks only.
std::string bcfz_of(const std::string &raw) {
    // After the mark come four bytes of unpacked length, lowest first, then one stream of bits.
    // Each chunk is a 0 bit, two bits of count and up to three bytes. Four bytes of input make
    // chunks of 3 and 1, that is 27 + 11 = 38 bits, padded to 40 and so five bytes.
    std::string out = "BCFZ";
    for (int k = 0; k < 4; k++) out += (char)(raw.size() >> (8 * k));
    std::vector<int> bits;
    for (size_t i = 0; i < raw.size(); i += 3) {
        size_t n = std::min<size_t>(3, raw.size() - i);
        bits.push_back(0);
        // The count goes in low bit first, unlike the bytes after it, which go high bit first: 3
        // is written 1 1, 2 is 0 1 and 1 is 1 0. It is never 0, since the loop ends when the input
        // does.
        bits.push_back((int)(n & 1));
        bits.push_back((int)(n >> 1 & 1));
        for (size_t k = 0; k < n; k++)
            for (int b = 7; b >= 0; b--) bits.push_back((unsigned char)raw[i + k] >> b & 1);
    }
    while (bits.size() % 8) bits.push_back(0);
    // The first bit of each eight becomes the highest of the byte. The padding above makes the
    // number of bits a multiple of eight, so bits[i + b] stays in range.
    for (size_t i = 0; i < bits.size(); i += 8) {
        int v = 0;
        for (int b = 0; b < 8; b++) v = v << 1 | bits[i + (size_t)b];
        out += (char)v;
    }
    return out;
}

// The same GPIF is packed both ways and has to give equal scores; after that, the details checked
// on the zip's score hold for the other as well.
TEST(GuitarProScore, ReadsTheGpifOfEitherContainer) {
    Workdir dir;
    std::string zip = zip_of({{"Content/score.gpif", gpif()}, {"VERSION", "7.0"}}, dir.path());
    ScoreRead seven = read_gp7(bytes_of(zip).data(), zip.size());
    ASSERT_TRUE(seven.ok) << seven.error;
    // Another file is stored ahead of score.gpif, so the score's entry isn't the first one after
    // the header and has to be found by its name.
    std::string gpx = bcfz_of(bcfs_of({{"misc.xml", "<x/>"}, {"score.gpif", gpif()}}));
    ScoreRead six = read_gpx(bytes_of(gpx).data(), gpx.size());
    ASSERT_TRUE(six.ok) << six.error;
    EXPECT_EQ(six.score, seven.score);
    EXPECT_EQ(seven.format, "Guitar Pro 7");
    EXPECT_EQ(six.format, "Guitar Pro 6");

    const Score &s = seven.score;
    EXPECT_EQ(s.title, "Song");
    EXPECT_EQ(s.artist, "Band");
    EXPECT_EQ(s.tempo, 90);
    ASSERT_EQ(s.bars.size(), 2u);
    EXPECT_TRUE(s.bars[0].repeat_open);
    // The section's Letter and Text are expected joined by a space.
    EXPECT_EQ(s.bars[1].section, "A Verse");
    ASSERT_EQ(s.tracks.size(), 1u);
    const ScoreTrack &t = s.tracks[0];
    EXPECT_EQ(t.name, "Lead");
    EXPECT_EQ(t.program, 29);
    EXPECT_EQ(t.capo, 2);
    EXPECT_EQ(t.tuning, (std::vector<int>{40, 45, 50, 55, 59, 64}));
    const auto &b0 = t.bars[0].voices.at(0);
    ASSERT_EQ(b0.size(), 4u);
    // A quarter is 960 ticks, so the second beat starts there; with its dot it lasts 960 + 480 =
    // 1440, which puts the third at 2400.
    EXPECT_EQ(b0[1].start, 960);
    EXPECT_EQ(b0[1].length, 1440); // dotted
    EXPECT_EQ(b0[2].start, 2400);
    EXPECT_TRUE(b0[3].notes.empty()); // a rest
    EXPECT_EQ(b0[0].lyric, "la");
    EXPECT_EQ(b0[0].notes[0].pitch, 40 + 2 + 3); // the capo sounds
    EXPECT_EQ(b0[0].notes[1].effects, std::vector<Effect>{PALM_MUTE});
    EXPECT_EQ(b0[1].notes[0].effects, std::vector<Effect>{HAMMER_ON});
    EXPECT_TRUE(b0[2].notes[0].tie);
    EXPECT_TRUE(b0[2].notes[0].let_ring);
    const auto &b1 = t.bars[1].voices.at(0);
    // An eighth is 480 ticks, and three in the time of two make it 480 * 2 / 3 = 320, where the
    // half note then starts.
    EXPECT_EQ(b1[0].length, 320); // a triplet eighth
    EXPECT_EQ(b1[1].start, 320);
    // String and fret give the same number here, 45 + 2 for the capo + 2 for the fret. The test
    // without a tuning, next, is the one where the Midi property has to supply the pitch by
    // itself.
    EXPECT_EQ(b1[0].notes[0].pitch, 49); // the file's own pitch
    EXPECT_TRUE(b1[1].notes[0].dead);
    EXPECT_TRUE(seven.left.empty()) << "let ring is kept";
}

// A track without a tuning makes its string-and-fret notes pitchless: they
// are left out and counted, never kept as notes of nothing (found by fuzzing).
TEST(GuitarProScore, NotesOfNeitherPitchNorStringAreLeftOutAndCounted) {
    Workdir dir;
    std::string doc = gpif();
    const std::string tuning =
        "<Property name=\"Tuning\"><Pitches>40 45 50 55 59 64</Pitches></Property>";
    // Stops here if gpif's text has changed; otherwise the erase below would be given a position
    // that doesn't exist.
    ASSERT_NE(doc.find(tuning), std::string::npos);
    doc.erase(doc.find(tuning), tuning.size());
    std::string zip = zip_of({{"Content/score.gpif", doc}}, dir.path());
    ScoreRead r = read_gp7(bytes_of(zip).data(), zip.size());
    ASSERT_TRUE(r.ok) << r.error;
    int kept = 0;
    for (const ScoreTrackBar &tb : r.score.tracks.at(0).bars)
        for (const auto &voice : tb.voices)
            for (const ScoreBeat &beat : voice)
                for (const ScoreNote &n : beat.notes) {
                    EXPECT_TRUE(n.pitch >= 0 || n.string >= 0);
                    kept++;
                }
    // gpif has six notes. Five give just string and fret; note 4 also has a Midi number, 49, and
    // so keeps a pitch without the tuning. One kept and five left out account for all six.
    EXPECT_EQ(kept, 1) << "only the note with its own pitch";
    EXPECT_NE(std::find(r.left.begin(), r.left.end(), "5 notes without a pitch"), r.left.end());
}

// Each case is a broken file, the reader it goes to and a piece of the error expected. Most of the
// .gpx cases change one spot in a score that otherwise reads well, so the error can be put down to
// that spot.
TEST(GuitarProScore, HostileFilesAreRefusedWithAReason) {
    Workdir dir;
    std::string good_zip = zip_of({{"Content/score.gpif", gpif()}}, dir.path());
    std::string no_score = zip_of({{"Content/other.xml", gpif()}}, dir.path());
    // One byte more than the limit, all spaces, so that the archive itself stays small while its
    // unpacked size is too large.
    std::string bomb =
        zip_of({{"Content/score.gpif", std::string(GPIF_LIMIT + 1, ' ')}}, dir.path());
    // A zip keeps its directory at the end, so the first half alone has lost it.
    std::string cut_zip = good_zip.substr(0, good_zip.size() / 2);
    std::string bent_zip = good_zip;
    // The data of the first entry comes after a 30-byte header and the 18 letters of its name, so
    // from byte 48 if there is no extra field. Flipping bytes 60 to 89 damages the data and leaves
    // the directory at the end whole.
    for (size_t i = 60; i < 90; i++) bent_zip[i] = (char)~bent_zip[i]; // the packed score
    std::string good_gpx = bcfz_of(bcfs_of({{"score.gpif", gpif()}}));
    // The length bytes, lowest first, say 0x7FFFFFFF, one byte short of 2 GiB, while just 64 bytes
    // follow. The refusal has to come from the claimed length.
    std::string huge_gpx = "BCFZ\xff\xff\xff\x7f" + std::string(64, '\0');
    // A copy chunk first: 1, word size 4 (0100), offset 5 before anything.
    std::string back_gpx = std::string("BCFZ\x10\0\0\0\xa5\0\0", 11);
    std::string bcfs_bad_block = bcfs_of({{"score.gpif", gpif()}});
    // Offset 4 passes the mark, 0x1000 the header sector, and 0x94 is where the entry's list of
    // data sectors begins. The number there was 2 and becomes 127, far past the end of this small
    // image.
    bcfs_bad_block[4 + 0x1000 + 0x94] = '\x7f';
    // Wraps a document in the plain container, without the compressed layer, so these cases also
    // need read_gpx to take a file that begins with "BCFS".
    auto gp = [](const std::string &doc) {
        std::string gpx = bcfs_of({{"score.gpif", doc}});
        return gpx;
    };
    // &b; would unfold to ten times ten letters. The error expected is about the document type
    // itself, so it must be refused for declaring one, however little it unfolds to.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE GPIF [<!ENTITY a \"aaaaaaaaaa\">"
                         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><GPIF>&b;</GPIF>";
    std::string doc = gpif();
    // Changes the first place `from` stands at in a copy of the good document. For "string past
    // the tuning" that is note 1: strings count from 0, so 6 is one past the last of six.
    auto with = [&](const std::string &from, const std::string &to) {
        std::string d = doc;
        size_t at = d.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return gp(d.replace(at, from.size(), to));
    };
    struct Case {
        const char *what;
        bool gpx;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"empty .gp", false, "", "not a Guitar Pro 7 or 8 file (no zip)"},
        {"text as .gp", false, "hello, world", "not a Guitar Pro 7 or 8 file (no zip)"},
        {"a .gpx as .gp", false, good_gpx, "not a Guitar Pro 7 or 8 file (no zip)"},
        {"zip cut in half", false, cut_zip, "a damaged zip"},
        {"zip without the score", false, no_score,
         "not a Guitar Pro 7 or 8 file (no Content/score.gpif)"},
        {"zip with damaged data", false, bent_zip, "damaged"},
        {"zip bomb", false, bomb, "its score unpacks to more than any Guitar Pro file holds"},
        {"empty .gpx", true, "", "not a Guitar Pro 6 file"},
        {"a .gp as .gpx", true, good_zip, "not a Guitar Pro 6 file"},
        {"BCFZ cut short", true, good_gpx.substr(0, 200), "the file ends early"},
        {"BCFZ of 2 GB", true, huge_gpx, "it unpacks to more than any Guitar Pro 6 file holds"},
        {"BCFZ copy before the start", true, back_gpx,
         "its compressed data is damaged (a copy from before the start)"},
        {"BCFS without the score", true, bcfs_of({{"misc.xml", "<x/>"}}),
         "no score.gpif in the file"},
        {"BCFS sector out of range", true, bcfs_bad_block, "score.gpif ends early"},
        {"not XML", true, gp("<GPIF><Tracks>"), "its score is not well-formed XML"},
        {"entities", true, gp(laughs), "its score declares a document type"},
        {"another XML", true, gp("<score-partwise/>"), "not a Guitar Pro score (no GPIF)"},
        {"missing rhythm", true, with("<Rhythm ref=\"4\"/>", "<Rhythm ref=\"9\"/>"), "no rhythm 9"},
        {"missing note", true, with("<Notes>5</Notes>", "<Notes>77</Notes>"), "no note 77"},
        {"repeated beat id", true, with("<Beat id=\"5\">", "<Beat id=\"4\">"),
         "bad or repeated beat id \"4\""},
        {"string past the tuning", true, with("<String>5</String>", "<String>6</String>"),
         "bad String"},
        {"nine strings", true, gp(gpif("40 45 50 55 59 64 69 74 79")),
         "track 1 has 9 strings; 4 to 8 are read"},
        {"bars not one a staff", true, gp(gpif("40 45 50 55 59 64", "0 1")),
         "bar 1 lists 2 staves, not 1"},
        {"bad time signature", true, with("<Time>4/4</Time>", "<Time>4/3</Time>"),
         "bad time signature in bar 1"},
        {"too many notes in a beat", true,
         gp(gpif("40 45 50 55 59 64", "0", " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")), "bad note list"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Held in a variable because both branches below use its pointer. For the empty cases the
        // size is 0 and data() may be null, so the readers have to look at the size first.
        auto bytes = bytes_of(c.bytes);
        ScoreRead r =
            c.gpx ? read_gpx(bytes.data(), bytes.size()) : read_gp7(bytes.data(), bytes.size());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        // The reason must be a single line.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        EXPECT_EQ(r.score, Score{}) << "nothing half-read";
    }
}

// --- A score on the song ------------------------------------------------------

void top_legend(LEGEND *legend) {
    // `legend` must have room for 16 entries. All are cleared and the first 15 filled, which
    // leaves the last blank. The longest symbol, "b1/2", takes four characters and its ending
    // zero, just what strncpy is allowed to write.
    const char *syms[15] = {"b1/2", "b",  "pb", "ub", "r",  "~",  "/", "h",
                            "p",    "()", "pm", "tr", "<>", "ah", "x"};
    for (int i = 0; i < 16; i++) legend[i] = LEGEND{};
    for (int i = 0; i < 15; i++) strncpy(legend[i].aid, syms[i], 5);
}

ScoreBeat beat(Tick start, Tick length, std::vector<ScoreNote> notes) {
    ScoreBeat b;
    b.start = start;
    b.length = length;
    b.notes = std::move(notes);
    return b;
}
// Leaves the pitch at its default, so the note is known by string and fret alone. String 0 is the
// lowest: with STANDARD, tab(0, 0) sounds 40 and tab(5, 0) sounds 64.
ScoreNote tab(int string, int fret, std::vector<Effect> effects = {}) {
    ScoreNote n;
    n.string = string;
    n.fret = fret;
    n.effects = std::move(effects);
    return n;
}
// The counterpart of tab(): string and fret keep their defaults, as in a part that has no tab.
ScoreNote pitch(int midi) {
    ScoreNote n;
    n.pitch = midi;
    return n;
}

// Makes what a reader would return for a file of one track. Each inner list becomes a bar with a
// single voice, and the score's own bar list grows in step with the track's, so both have the same
// length. Tests add further voices or tracks to the result. An empty tuning stands for a part
// without tab.
ScoreRead one_track(std::vector<std::vector<ScoreBeat>> bars, std::vector<int> tuning) {
    ScoreRead r;
    r.ok = true;
    r.format = "Guitar Pro 7";
    ScoreTrack t;
    t.name = "Lead";
    t.tuning = std::move(tuning);
    for (auto &beats : bars) {
        r.score.bars.push_back(ScoreBar{});
        ScoreTrackBar tb;
        tb.voices.push_back(std::move(beats));
        t.bars.push_back(std::move(tb));
    }
    r.score.tracks.push_back(std::move(t));
    return r;
}

// MIDI notes from the lowest string up, the same six as gpif's default tuning.
const std::vector<int> STANDARD = {40, 45, 50, 55, 59, 64};

// Takes the full width of the cells, blanks included, so expected texts must carry their padding,
// as in " h ". Passing the array by reference makes the compiler check its length.
std::string text_of(const char (&cells)[COLUMN_TEXT]) {
    return std::string(cells, COLUMN_TEXT);
}

// The shortest step between onsets is 480 ticks, an eighth of a whole note, so the onsets 0, 960,
// 1440 and 1920 fall on columns 0, 2, 3 and 4. The bar line takes column 8, and the second bar's
// onsets 0 and 480 fall on columns 9 and 10.
TEST(ScoreSong, BeatsGoToTheirColumnsOnTheCoarsestGrid) {
    LEGEND legend[16];
    top_legend(legend);
    ScoreBeat sung = beat(0, 960, {tab(0, 3), tab(5, 0, {PALM_MUTE})});
    sung.lyric = "la";
    sung.chord = "G";
    ScoreNote tied = tab(2, 7);
    tied.tie = true;
    ScoreRead r = one_track({{sung, beat(960, 480, {tab(2, 5, {HAMMER_ON})}),
                              beat(1440, 480, {tied}), beat(1920, 1920, {tab(1, 25)})},
                             {beat(0, 480, {tab(1, 2)}), beat(480, 3360, {tab(1, 4)})}},
                            STANDARD);
    r.score.bars[0].repeat_open = true;
    ScoreImport g = score_song(r, legend);
    ASSERT_TRUE(g.ok) << g.error;
    const Song &s = g.song;
    EXPECT_EQ(s.settings.grid, 8) << "every note lasts to the next onset: a grid keeps them";
    EXPECT_FALSE(g.rhythm);
    // Bar 1: 8 columns and a bar; bar 2 likewise.
    EXPECT_EQ(s.used(), 18);
    EXPECT_EQ(s.at(0).tab[0], 3);
    EXPECT_EQ(s.at(0).tab[5], 0);
    EXPECT_EQ(text_of(s.at(0).seventh), " pm");
    EXPECT_EQ(text_of(s.at(0).lyric), " la");
    EXPECT_EQ(s.at(2).tab[2], 5);
    EXPECT_EQ(text_of(s.at(2).seventh), " h ");
    EXPECT_EQ(s.at(3).tab[2], NO_NOTE) << "a tie's end goes on from the column before";
    EXPECT_EQ(s.at(4).tab[1], NO_NOTE) << "fret 25 is past the song's frets";
    EXPECT_EQ(s.at(8).tab[0], BAR_MARK);
    EXPECT_EQ(s.at(9).tab[1], 2);
    EXPECT_EQ(s.at(10).tab[1], 4);
    EXPECT_FALSE(s.at(10).duration.is_set()) << "a grid song's columns last a step";
    // The one mark counted is the note on fret 25; the tied note that leaves no fret in column 3
    // isn't counted.
    EXPECT_EQ(g.dropped, 1);
    EXPECT_EQ(g.chords, 1);
    EXPECT_EQ(g.repeats, 1);
    // The chord name and the repeat are kept as the columns' marks.
    EXPECT_EQ(s.at(0).marks().chord, "G");
    EXPECT_TRUE(s.at(0).marks().repeat_open);
    EXPECT_EQ(score_summary(g), "Guitar Pro 7, track 1 \"Lead\", grid 1/8, 1 mark dropped");
}

// Track numbers start at 1, so both 0 and 3 are out of range in this file of two. One unreadable
// track among those asked for refuses the whole request: {2, 1} fails although the drums could be
// read.
TEST(ScoreSong, TracksOfOtherStringCountsAreRefusedWhenAskedForAndLeftOutElse) {
    ScoreRead r = one_track({{beat(0, 3840, {tab(0, 1)})}}, {40, 45, 50});
    ScoreTrack drums;
    drums.name = "Drums";
    drums.percussion = true;
    drums.bars.resize(1);
    r.score.tracks.push_back(drums);
    const char *three = "track 1 \"Lead\" has 3 strings; tracks of 4 to 8 strings are read";
    struct Case {
        std::vector<int> keep;
        const char *error;
    } cases[] = {
        {{1}, three},
        {{2, 1}, three},
        {{3}, "there is no track 3 (the file has 2)"},
        {{0}, "there is no track 0 (the file has 2)"},
    };
    for (const Case &c : cases) {
        ScoreImport g = score_song(r, nullptr, c.keep);
        EXPECT_FALSE(g.ok);
        EXPECT_EQ(g.error, c.error);
        EXPECT_EQ(g.song.used(), 0);
    }
    // With no list given the choice is left to score_song, and the drums aren't chosen in place of
    // the guitar: the error names the guitar's strings.
    EXPECT_EQ(score_song(r, nullptr).error, three) << "no track but drums to choose";
    // All: the drums alone, the other track counted.
    ScoreImport all = score_song(r, nullptr, std::vector<int>{});
    ASSERT_TRUE(all.ok) << all.error;
    EXPECT_EQ(all.song.track_count(), 1);
    EXPECT_TRUE(all.song.track().percussion);
    EXPECT_EQ(all.other_strings, 1);
    EXPECT_NE(score_summary(all).find("1 track of other strings left out"), std::string::npos)
        << score_summary(all);
    // 20 is G#0, three semitones under B0, which is 23; E5, the upper end, is 76. One string out
    // of range is enough to refuse the track.
    ScoreRead low = one_track({{beat(0, 960, {tab(0, 1)})}}, {20, 45, 50, 55, 59, 64});
    EXPECT_EQ(score_song(low, nullptr).error,
              "track 1 \"Lead\" tunes a string to G#0, outside B0 to E5");
}

// Every beat with its own duration, on every track: a triplet, a dotted
// note, a rest, a tie over the bar and a held bass on a guitar, a bass of
// four strings, a seven-string guitar and drums.
TEST(ScoreSong, EachBeatKeepsItsDurationOnEveryTrack) {
    ScoreNote tied = tab(5, 3);
    tied.tie = true;
    ScoreNote ring = tab(4, 1);
    ring.let_ring = true;
    ScoreRead r = one_track(
        {{beat(0, 320, {tab(5, 0)}), beat(320, 320, {tab(5, 1)}), beat(640, 320, {ring}),
          beat(960, 1440, {tab(5, 2)}), beat(2400, 480, {}), beat(2880, 960, {tab(5, 3)})},
         {beat(0, 960, {tied}), beat(960, 2880, {})}},
        STANDARD);
    // A second voice in the first bar: a half note on the lowest string that sounds on while the
    // first voice plays its triplets.
    r.score.tracks[0].bars[0].voices.push_back({beat(0, 1920, {tab(0, 0)})}); // the bass
    // Each added track has two bars, as the score has, but gets a voice in the first alone. The
    // second stays empty to show what becomes of a bar without beats.
    auto track = [&](const char *name, std::vector<int> tuning, bool percussion,
                     std::vector<ScoreBeat> bar) {
        ScoreTrack t;
        t.name = name;
        t.tuning = std::move(tuning);
        t.percussion = percussion;
        t.bars.resize(2);
        t.bars[0].voices.push_back(std::move(bar));
        r.score.tracks.push_back(std::move(t));
    };
    track("Bass", {28, 33, 38, 43}, false,
          {beat(0, 1920, {tab(0, 5)}), beat(1920, 1920, {tab(3, 2)})});
    track("Seven", {35, 40, 45, 50, 55, 59, 64}, false, {beat(0, 3840, {tab(6, 12)})});
    ScoreNote kick = pitch(36), snare = pitch(38);
    track("Drums", {}, true, {beat(0, 960, {kick, snare}), beat(960, 2880, {kick})});
    ScoreImport g = score_song(r, nullptr, std::vector<int>{});
    ASSERT_TRUE(g.ok) << g.error;
    ASSERT_EQ(g.song.track_count(), 4);
    EXPECT_TRUE(g.rhythm);
    EXPECT_EQ(g.percussion_tracks, 1);
    EXPECT_EQ(g.song.active(), 0);
    const Track &lead = g.song.track(0);
    // The arguments are the note value, its dots and the tuplet, n notes in the time of den: d(8,
    // 0, 3, 2) is a triplet eighth of 320 ticks and d(4, 1) a dotted quarter of 1440.
    auto d = [](int value, int dots = 0, int n = 1, int den = 1) {
        return Duration{(unsigned char)value, (unsigned char)dots, (unsigned char)n,
                        (unsigned char)den};
    };
    // Columns 6 and 9 are missing because they are bar lines. The six beats of the first bar take
    // columns 0 to 5 and the two of the second take 7 and 8. Column 7 still expects fret 3: a tied
    // note repeats its fret here, with a bit in `tie` to say that it isn't struck again.
    struct Want {
        int col;
        Duration duration;
        int string, fret; // -1: a rest
    } want[] = {{0, d(8, 0, 3, 2), 5, 0}, {1, d(8, 0, 3, 2), 5, 1}, {2, d(8, 0, 3, 2), 4, 1},
                {3, d(4, 1), 5, 2},       {4, d(8), -1, -1},        {5, d(4), 5, 3},
                {7, d(4), 5, 3},          {8, d(2, 1), -1, -1}};
    for (const Want &w : want) {
        SCOPED_TRACE(w.col);
        const Column &c = lead.at(w.col);
        EXPECT_EQ(c.duration, w.duration);
        // Each string but the one wanted must be empty. A rest has string -1, which matches none,
        // so all six must be. String 0 of column 0 is skipped because the held bass stands there.
        for (int s = 0; s < 6; s++)
            if (s != 0 || w.col != 0) {
                EXPECT_EQ(c.tab[s], s == w.string ? w.fret : NO_NOTE);
            }
    }
    EXPECT_EQ(lead.at(0).tab[0], 0) << "the bass under the triplets";
    // `held`, `ring` and `tie` have one bit for each string, so 1 is string 0 alone, 1 << 4 is
    // string 4 and 1 << 5 string 5.
    EXPECT_EQ(lead.at(0).held, 1);
    EXPECT_EQ(lead.at(0).hold, d(2));
    EXPECT_EQ(lead.at(2).ring, 1 << 4);
    EXPECT_TRUE(lead.at(6).is_bar());
    EXPECT_EQ(lead.at(7).tie, 1 << 5) << "tied on over the bar";
    EXPECT_TRUE(lead.at(9).is_bar());
    const Track &bass = g.song.track(1);
    EXPECT_EQ(bass.strings(), 4);
    EXPECT_EQ(bass.tuning[0], 28);
    EXPECT_EQ(bass.at(0).tab[0], 5);
    EXPECT_EQ(bass.at(1).tab[3], 2);
    EXPECT_EQ(bass.at(1).duration, d(2));
    EXPECT_TRUE(bass.at(2).is_bar());
    EXPECT_EQ(bass.at(3).duration, d(1)) << "an empty bar is a whole rest";
    const Track &seven = g.song.track(2);
    EXPECT_EQ(seven.strings(), 7);
    EXPECT_EQ(seven.at(0).fret(6), 12);
    EXPECT_EQ(seven.at(0).duration, d(1));
    const Track &drums = g.song.track(3);
    EXPECT_TRUE(drums.percussion);
    // A drum track has no tuning: the MIDI numbers of the drums stand in the string cells, in the
    // order of the beat's notes.
    EXPECT_EQ(drums.at(0).tab[0], 36) << "a drum track's frets are its drums";
    EXPECT_EQ(drums.at(0).tab[1], 38);
    // 2880 ticks are a half note and its dot, 1920 + 960.
    EXPECT_EQ(drums.at(1).duration, d(2, 1));
    EXPECT_EQ(score_summary(g), "Guitar Pro 7, 4 tracks of 4, 1 drum track, grid 1/32, "
                                "durations as written");
}

// A bar of more voices than the held one takes goes on one row: a column
// at every onset and end of any voice's note, each note struck on its
// onset's column and tied on over the columns it sounds across, so that
// the plan sounds every note whole. On a tab track each keeps its string
// and fret; a part without tab is fingered with its tied notes on the
// strings they were struck on.
TEST(ScoreSong, VoicesTheHeldVoiceCannotTakeAreTiedOnOverEachOthersOnsets) {
    struct Case {
        const char *what;
        // An empty tuning is what makes the second case a part without tab, whose strings
        // finger_part has to choose.
        std::vector<int> tuning;
        ScoreNote melody[4], inner, bass;
        int sounds[6]; // MIDI notes: the melody's, the inner voice's, the bass's
    } cases[] = {
        {"tab",
         STANDARD,
         {tab(5, 0), tab(5, 1), tab(5, 2), tab(5, 3)},
         tab(2, 2),
         tab(0, 0),
         {64, 65, 66, 67, 52, 40}},
        {"no tab",
         {},
         {pitch(64), pitch(65), pitch(67), pitch(69)},
         pitch(57),
         pitch(45),
         {64, 65, 67, 69, 57, 45}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<ScoreBeat> melody;
        for (int i = 0; i < 4; i++) melody.push_back(beat(i * 960, 960, {k.melody[i]}));
        ScoreRead r = one_track({melody}, k.tuning);
        auto &voices = r.score.tracks[0].bars[0].voices;
        voices.push_back({beat(480, 1440, {k.inner})}); // from the first beat's second eighth
        voices.push_back({beat(0, 3840, {k.bass})});
        ScoreImport g = score_song(r, nullptr, std::vector<int>{}, true);
        Instrument standard;
        // Run for both cases. The tab case then expects its inner note still on string 2 and its
        // bass on string 0, so the fingering must leave given strings alone.
        finger_part(g, standard.tuning.notes, standard.capo);
        ASSERT_TRUE(g.ok) << g.error;
        EXPECT_EQ(g.voices_left_out, 0);
        EXPECT_EQ(g.unplaced, 0);
        const Track &t = g.song.track(0);
        const Duration eighth{8, 0, 1, 1}, quarter{4, 0, 1, 1};
        // The onsets 0, 960, 1920 and 2880 of the melody, 480 of the inner voice and the ends of
        // all notes cut the bar at 0, 480, 960, 1920, 2880 and 3840. That makes two eighths and
        // three quarters.
        const Duration lengths[] = {eighth, eighth, quarter, quarter, quarter};
        for (int c = 0; c < 5; c++) EXPECT_EQ(t.at(c).duration, lengths[c]) << c;
        EXPECT_TRUE(t.at(5).is_bar());
        // Finds a note by its sound and not its string, because in the case without tab the string
        // is the fingering's choice. is_fret comes first so that empty cells aren't turned into
        // pitches. The result is -1 if no string sounds the note, and the ASSERTs below stop the
        // test before that could serve as an index.
        auto string_of = [&](int c, int midi) {
            for (int s = 0; s < 6; s++)
                if (is_fret(t.at(c).tab[s]) && fret_midi_note(t, s, t.at(c).tab[s]) == midi)
                    return s;
            return -1;
        };
        int inner = string_of(1, k.sounds[4]), bass = string_of(0, k.sounds[5]);
        ASSERT_GE(inner, 0);
        ASSERT_GE(bass, 0);
        if (!k.tuning.empty()) {
            EXPECT_EQ(inner, 2);
            EXPECT_EQ(bass, 0);
        }
        // The strings tied on keep their frets; no held voice.
        for (int c = 0; c < 5; c++) {
            // The bass lasts the whole bar, so its fret is repeated in all five columns, with the
            // tie bit clear in column 0, where it is struck, and set in the other four.
            EXPECT_EQ(t.at(c).held, 0) << c;
            EXPECT_EQ(t.at(c).tab[bass], t.at(0).tab[bass]) << c;
            EXPECT_EQ(t.at(c).tie >> bass & 1, c > 0 ? 1 : 0) << c;
        }
        EXPECT_EQ(t.at(1).tie >> inner & 1, 0) << "struck on its own onset";
        // The inner note runs from 480 to 1920, so it covers columns 1 and 2 and is tied on in the
        // second of them.
        EXPECT_EQ(t.at(2).tie >> inner & 1, 1);
        // The plan joins each tie chain into one note of its whole length.
        NotePlan plan = note_plan(g.song, 0, g.song.used() - 1);
        // Each entry is start, length and MIDI note. A multiset ignores the order of the events
        // but still counts a note that sounds twice. The bass must come out as one note of 480 +
        // 480 + 3 * 960 = 3840 ticks, the first melody note as 480 + 480 and the inner note as 480
        // + 960; a chain that came apart would show as several shorter notes.
        std::multiset<std::tuple<Tick, Tick, int>> heard, want;
        for (const PlannedNotes &e : plan.events)
            for (int n : e.notes) heard.insert({e.tick, e.ticks, n});
        for (int i = 0; i < 4; i++) want.insert({i * 960, 960, k.sounds[i]});
        want.insert({480, 1440, k.sounds[4]});
        want.insert({0, 3840, k.sounds[5]});
        EXPECT_EQ(heard, want);
    }
}

// Staff pitches are stored as semitones above E2, MIDI 40, and a note outside the range is moved
// by whole octaves: 30 goes up to 42 and is stored as 2, 100 comes down to 64 and is stored as 24.
// `moved` counts the notes, not the octaves.
TEST(ScoreSong, APartWithoutTabGoesOnTheStaffForTheVoicingSearch) {
    std::vector<ScoreNote> six_notes = {pitch(48), pitch(52), pitch(55),
                                        pitch(60), pitch(64), pitch(67)};
    ScoreRead r = one_track(
        {{beat(0, 1920, {pitch(40), pitch(30), pitch(100)}), beat(1920, 1920, six_notes)}}, {});
    ScoreImport g = score_song(r, nullptr);
    ASSERT_TRUE(g.ok) << g.error;
    EXPECT_TRUE(g.staff);
    const Song &s = g.song;
    EXPECT_EQ(s.settings.grid, 4) << "halves land on quarters";
    EXPECT_EQ(s.at(0).pitch[0], 0);             // E2
    EXPECT_EQ(s.at(0).pitch[1], 30 + 12 - 40);  // an octave up
    EXPECT_EQ(s.at(0).pitch[2], 100 - 36 - 40); // three octaves down
    EXPECT_EQ(g.moved, 2);
    // The second half note starts at 1920, two quarter steps in, hence column 2. Of its six
    // pitches the lowest five stay and 67 is the one dropped.
    for (int k = 0; k < 5; k++) EXPECT_EQ(s.at(2).pitch[k], six_notes[(size_t)k].pitch - 40);
    EXPECT_EQ(g.dropped, 1) << "five pitches a column";
    EXPECT_EQ(s.at(4).pitch[0], BAR_MARK);
    EXPECT_EQ(s.at(4).tab[0], BAR_MARK);
    EXPECT_NE(score_summary(g).find("on the staff"), std::string::npos);
}

// --- Opened as File/open opens it -------------------------------------------

ScoreImport laid(const std::string &bytes, int track) {
    // Gives the song the editor ought to end up with, by calling the reader and score_song
    // directly. The track number counts from 1.
    LEGEND legend[16];
    read_top_symbols(legend);
    return score_song(read_gp7(bytes_of(bytes).data(), bytes.size()), legend, track);
}

// The lengths are compared first so that the loop doesn't run past the shorter song. Settings,
// tuning and track names aren't looked at.
bool same_columns(const Song &a, const Song &b) {
    if (a.used() != b.used()) return false;
    for (int c = 0; c < a.used(); c++)
        if (!(a.at(c) == b.at(c))) return false;
    return true;
}

// Puts a copy of a shared score where the editor can open it by name, then starts the editor. The
// copy must be written before the open dialog is used.
class ScoreOpenTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        path = shared_material("scores/gp7-colors.gp"); // four six-string tracks
        // A skip in SetUp returns at once and keeps the test body from running, so neither test
        // meets an empty `bytes`.
        if (path.empty()) GTEST_SKIP() << "no shared scores";
        bytes = read_file(path);
        write_file("COLORS.gp", bytes);
        start_editor();
    }
    // Types the name without its ending and presses Enter (13), which leaves the script at the
    // list of tracks. Each test adds the keys that answer it.
    Script open_song() { return join(menu_pick(KEY_ALT_F, 1), Script().keys("COLORS").key(13)); }
    std::string path, bytes;
};

TEST_F(ScoreOpenTest, FileOpenListsTheTracksAndOpensTheOnesChosen) {
    // Down past "All tracks" and the first.
    run_loop(join(open_song(), Script().key(KEY_DOWN).key(KEY_DOWN).key(13)));
    // A summary longer than the room left of the mode has the row under the frame.
    EXPECT_NE(screen_text(24).find("Guitar Pro 7, track 2 \"Green\" of 4"), std::string::npos)
        << screen_text(24);
    // The expected song is laid from the same bytes without the editor, so the comparison covers
    // the way through the dialog rather than the reader itself.
    ScoreImport want = laid(bytes, 2);
    ASSERT_TRUE(want.ok) << want.error;
    EXPECT_TRUE(same_columns(edited_song(), want.song));
    EXPECT_STREQ(session().fil_name, "COLORS.fret")
        << "named after the file that holds it whole (grid 1/4)";

    // Each run needs a fresh state, or the song opened before would still be there and could
    // satisfy the checks.
    fresh_state();
    start_editor();
    run_loop(join(open_song(), Script().key(13))); // "All tracks"
    EXPECT_EQ(edited_song().track_count(), 4);
    // The summary may stand on either row, depending on its length, so both are searched.
    EXPECT_NE((screen_text(23) + screen_text(24)).find("4 tracks of 4"), std::string::npos)
        << screen_text(23) << "\n"
        << screen_text(24);

    fresh_state();
    start_editor();
    strcpy(session().fil_name, "OLD");
    // Taken after the name is set and before the keys are played, so what it is compared with
    // below differs only by what the dialog did.
    SongSnapshot before;
    run_loop(join(open_song(), Script().key(27)));
    EXPECT_TRUE(SongSnapshot() == before) << "Esc opens nothing";
    EXPECT_STREQ(session().fil_name, "OLD");
}

// The same choice of tracks from the command line: the summary and the errors come on stderr, and
// a refused track gives status 1 and leaves no file behind.
TEST_F(ScoreOpenTest, ExportTakesTheTrackAskedOrSaysWhyNot) {
    Exit third = fretpad("--export COLORS.gp third.fret --track 3");
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.err.find("track 3 \"Yellow\" of 4"), std::string::npos) << third.err;
    Exit none = fretpad("--export COLORS.gp none.fret --track 9");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "fretpad: COLORS.gp: there is no track 9 (the file has 4)\n");
    EXPECT_FALSE(file_exists("none.fret"));
    // The tracks are asked for as 3,1 but are expected in the file's order, Red before Yellow, as
    // the exported song read back shows.
    Exit several = fretpad("--export COLORS.gp two.fret --track 3,1");
    EXPECT_EQ(several.status, 0) << several.err;
    EXPECT_NE(several.err.find("2 tracks of 4"), std::string::npos) << several.err;
    std::string text = read_file("two.fret");
    FretRead two = read_fret(text.data(), text.size());
    ASSERT_TRUE(two.ok) << two.error;
    ASSERT_EQ(two.song.track_count(), 2);
    EXPECT_EQ(two.song.track(0).name, "Red");
    EXPECT_EQ(two.song.track(1).name, "Yellow");
}

} // namespace
