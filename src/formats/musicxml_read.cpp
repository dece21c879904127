// The MusicXML reader. The document is parsed whole by libxml2 with no
// network, no DTD loading and no entity substitution (text is taken from
// text nodes only, so a declared entity expands to nothing), within
// libxml2's default size limits; the zip of an .mxl is opened from memory
// by libzip. Every count and number the score is built from is checked
// before use, and any refusal throws to the top, so no half-read score is
// ever returned.
#include "formats/musicxml_read.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace {

// The reader's refusal. The helpers below throw it from any depth and read_musicxml catches it and
// hands `why` to the caller as the error, so the text has to be worded for the user.
struct Bad {
    std::string why;
};

// 960 ticks a quarter, 4 quarters a whole note, 1024 whole notes: 3,932,160 ticks, or 4096
// quarters.
constexpr int64_t MAX_TICKS = 960LL * 4 * 1024; // of one measure: far past any real one
// Caps divisions a quarter at 16,777,216. duration_of allows 4096 times that, which is 4096
// quarters at the finest division, about 6.9e16 millionths, so a position plus one more duration
// stays far inside an int64_t.
constexpr int MAX_DIVISIONS = 1 << 24;
// A duration of 0.5 is held as 500000. to_micro writes this scale and ticks() divides it out
// again, so both must use it.
constexpr int64_t MICRO = 1000000; // durations are kept in millionths of a division

// --- XML helpers ---------------------------------------------------------

bool is(const xmlNode *n, const char *name) {
    // Takes null and answers false. libxml2 keeps the local name in `name` where a namespace is
    // declared, so an element written with such a prefix still matches.
    return n && n->type == XML_ELEMENT_NODE && strcmp((const char *)n->name, name) == 0;
}

// The first direct child of that name. A null parent gives null, so lookups can be chained, as in
// child(child(n, "notations"), "technical"), without testing each step.
xmlNode *child(const xmlNode *n, const char *name) {
    for (xmlNode *c = n ? n->children : nullptr; c; c = c->next)
        if (is(c, name)) return c;
    return nullptr;
}

// Calls f on the direct children of that name in document order. A null node has none, which is
// how a part missing from a measure passes through scan() unharmed.
template <class F> void each(const xmlNode *n, const char *name, F &&f) {
    for (xmlNode *c = n ? n->children : nullptr; c; c = c->next)
        if (is(c, name)) f(c);
}

// Visits child elements of all names in one pass. measure() depends on this: notes, backups and
// attributes change the running position in the order they stand, so they cannot be gathered by
// name.
template <class F> void each_element(const xmlNode *n, F &&f) {
    for (xmlNode *c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) f(c);
}

// When the text is empty or all blanks both searches give npos, so `a` is tested before it is used
// to cut.
std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The element's own text, trimmed: its text and CDATA children, never an
// entity's expansion.
std::string text(const xmlNode *n) {
    std::string s;
    for (xmlNode *c = n ? n->children : nullptr; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            s += (const char *)c->content;
    return trim(s);
}

// An absent child and an empty one both give "", which the number readers below turn into their
// fallback.
std::string child_text(const xmlNode *n, const char *name) {
    return text(child(n, name));
}

// "" stands both for an attribute that is absent and for one that is empty; has_attr tells the two
// apart where it matters.
std::string attr(const xmlNode *n, const char *name) {
    if (!n) return "";
    for (xmlAttr *a = n->properties; a; a = a->next)
        if (strcmp((const char *)a->name, name) == 0) {
            std::string s;
            // An attribute's value is a list of nodes in libxml2. Entity references among them are
            // passed over, as text() does for elements.
            for (xmlNode *c = a->children; c; c = c->next)
                if (c->type == XML_TEXT_NODE && c->content) s += (const char *)c->content;
            return trim(s);
        }
    return "";
}

// Needed where presence alone carries the meaning, such as the dacapo attribute of a sound
// element, or a chord kind whose text is given but empty.
bool has_attr(const xmlNode *n, const char *name) {
    for (xmlAttr *a = n ? n->properties : nullptr; a; a = a->next)
        if (strcmp((const char *)a->name, name) == 0) return true;
    return false;
}

// True when the whole text is one finite number. from_chars does not depend on the locale, so
// "0.5" reads the same under a language that writes a decimal comma.
bool to_double(const std::string &s, double &v) {
    if (s.empty()) return false;
    const char *b = s.data(), *e = b + s.size();
    // from_chars takes a minus sign but refuses a plus.
    if (*b == '+') b++;
    auto r = std::from_chars(b, e, v);
    // Text left over after the number fails the read, and isfinite is needed because from_chars
    // accepts "inf" and "nan".
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

bool to_int(const std::string &s, int64_t &v) {
    if (s.empty()) return false;
    const char *b = s.data(), *e = b + s.size();
    if (*b == '+') b++;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

// A whole number in lo..hi, or `fallback` when the text is absent or not one.
int int_or(const std::string &s, int lo, int hi, int fallback) {
    // A value outside lo..hi also gives the fallback; it is not clamped. Callers pass a fallback
    // outside the range (-1, or 0 for a range from 1) when they must tell a missing value from a
    // real one.
    int64_t v;
    if (!to_int(s, v)) {
        double d;
        // Whole numbers written as decimals are taken: "4.0" gives 4, "4.5" the fallback. The
        // bounds of 1e9 keep the cast to int64_t defined.
        if (!to_double(s, d) || d != std::floor(d) || d < -1e9 || d > 1e9) return fallback;
        v = (int64_t)d;
    }
    return v < lo || v > hi ? fallback : (int)v;
}

// --- The document --------------------------------------------------------

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Some scores declare UTF-16 and hold UTF-8 (no byte-order mark, no zero
// bytes): read those as UTF-8, as other readers do.
const char *mislabelled(const unsigned char *d, size_t n) {
    // True UTF-16 shows itself in the first two bytes, either by a byte-order mark or, for "<?",
    // by a zero byte. Such a document returns null, which leaves the encoding to libxml2.
    if (n < 2 || d[0] == 0 || d[1] == 0 || (d[0] == 0xFE && d[1] == 0xFF) ||
        (d[0] == 0xFF && d[1] == 0xFE))
        return nullptr;
    std::string head((const char *)d, std::min<size_t>(n, 200));
    size_t end = head.find("?>");
    // Only a complete XML declaration within the first 200 bytes counts, so the word "utf-16"
    // further on in the score cannot trigger the override.
    if (head.compare(0, 5, "<?xml") != 0 || end == std::string::npos) return nullptr;
    head.resize(end);
    for (char &c : head) c = (char)tolower((unsigned char)c);
    return head.find("utf-16") != std::string::npos ? "UTF-8" : nullptr;
}

// libxml2 writes some errors (a failed encoding conversion) to standard
// error whatever the parse options say: silenced for the parse, as the
// terminal is the editor's page.
void no_message(void *, const char *, ...) {}
// Swaps libxml2's generic error handler for the time of a scope. The member initializers save the
// old handler before the constructor body replaces it, and the destructor puts it back on a throw
// as well as on a return.
struct Quiet {
    xmlGenericErrorFunc old = xmlGenericError;
    void *old_context = xmlGenericErrorContext;
    Quiet() { xmlSetGenericErrorFunc(nullptr, no_message); }
    ~Quiet() { xmlSetGenericErrorFunc(old_context, old); }
};

// Parses a whole document or throws Bad; `what` names the source in the messages. It serves both
// the score and the container.xml of an .mxl. The returned Doc owns each node found in it, so it
// must outlive the node pointers kept in PartIn.
Doc parse_xml(const unsigned char *data, size_t n, const char *what) {
    Quiet quiet;
    // Checked before the parse because libxml2 takes the size as an int, to which n is cast below.
    if (n > MUSICXML_LIMIT)
        throw Bad{std::string(what) + " is " + std::to_string(n / (1024 * 1024)) +
                  " MB, more than a score's " + std::to_string(MUSICXML_LIMIT / (1024 * 1024)) +
                  " MB"};
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw Bad{"out of memory reading " + std::string(what)};
    // No network, no DTD or external entity loaded, no entity substituted,
    // no messages on the terminal: the error comes back to the caller.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    xmlDoc *doc =
        xmlCtxtReadMemory(ctxt, (const char *)data, (int)n, nullptr, mislabelled(data, n), options);
    // The message is copied into `why` before the context is freed, as the error record
    // xmlCtxtGetLastError returns lives inside the context. The throw waits until both context and
    // document are released.
    std::string why;
    if (!doc || !ctxt->wellFormed) {
        const xmlError *e = xmlCtxtGetLastError(ctxt);
        // libxml2's first line: the rest shows the bytes, a line of its own.
        std::string msg = e && e->message ? e->message : "not well-formed";
        msg = trim(msg.substr(0, msg.find('\n')));
        why = std::string(what) + " is broken at line " + std::to_string(e ? e->line : 0) + ": " +
              msg;
    }
    xmlFreeParserCtxt(ctxt);
    if (!why.empty()) {
        if (doc) xmlFreeDoc(doc);
        throw Bad{why};
    }
    return Doc(doc);
}

// Looks only at the start: a UTF-16 byte-order mark is enough; otherwise a UTF-8 mark and blanks
// are skipped and the next byte must be '<'. Whether the XML is a score is decided later by
// read_score.
bool starts_like_xml(const unsigned char *d, size_t n) {
    if (n >= 2 && ((d[0] == 0xFE && d[1] == 0xFF) || (d[0] == 0xFF && d[1] == 0xFE))) return true;
    size_t i = 0;
    if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) i = 3;
    while (i < n && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) i++;
    return i < n && d[i] == '<';
}

// The signature of a zip's first local file header. An archive without entries starts with other
// bytes and is not taken for one.
bool is_zip(const unsigned char *d, size_t n) {
    return n >= 4 && d[0] == 'P' && d[1] == 'K' && d[2] == 3 && d[3] == 4;
}

// --- .mxl -----------------------------------------------------------------

struct Zip {
    // Closes the archive on each way out of unzip_score, throws included. zip_discard drops it
    // without trying to write anything back.
    zip_t *z = nullptr;
    ~Zip() {
        if (z) zip_discard(z);
    }
};

// An entry's bytes, checked against the limit before and while reading.
std::string zip_entry(zip_t *z, zip_int64_t index, const std::string &name) {
    // zip_stat fills only the fields it knows and marks them in `valid`, so each field is tested
    // together with its flag.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, (zip_uint64_t)index, 0, &st) != 0)
        throw Bad{"the .mxl archive is damaged at " + name};
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw Bad{"the .mxl archive is encrypted"};
    if ((st.valid & ZIP_STAT_SIZE) && st.size > MUSICXML_LIMIT)
        throw Bad{name + " in the .mxl archive is larger than a score's " +
                  std::to_string(MUSICXML_LIMIT / (1024 * 1024)) + " MB"};
    zip_file_t *f = zip_fopen_index(z, (zip_uint64_t)index, 0);
    if (!f) throw Bad{"the .mxl archive cannot open " + name + ": " + zip_strerror(z)};
    std::string out;
    char buf[65536];
    // The size in the archive's directory may be missing or untrue, so the bytes really unpacked
    // are counted too. The test comes before the append, so `out` does not grow past the limit.
    for (;;) {
        zip_int64_t got = zip_fread(f, buf, sizeof buf);
        if (got < 0) {
            // The error text belongs to the open entry and has to be copied before zip_fclose
            // frees it.
            std::string why = zip_file_strerror(f);
            zip_fclose(f);
            throw Bad{"the .mxl archive is damaged in " + name + ": " + why};
        }
        if (got == 0) break;
        if (out.size() + (size_t)got > MUSICXML_LIMIT) {
            zip_fclose(f);
            throw Bad{name + " in the .mxl archive is larger than a score's " +
                      std::to_string(MUSICXML_LIMIT / (1024 * 1024)) + " MB"};
        }
        out.append(buf, (size_t)got);
    }
    // Closing can still report an error in the entry's data, so its result is checked before the
    // bytes are returned.
    if (zip_fclose(f) != 0) throw Bad{"the .mxl archive is damaged in " + name};
    return out;
}

// The score of a compressed MusicXML file: the root file its
// META-INF/container.xml names, or in an archive without one the first
// .xml or .musicxml file outside META-INF.
std::string unzip_score(const unsigned char *data, size_t n) {
    // The archive is read in place: the 0 passed to zip_source_buffer_create leaves `data` owned
    // by the caller, and it must stay valid until `zip` is discarded.
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *src = zip_source_buffer_create(data, n, 0, &ze);
    if (!src) throw Bad{"out of memory reading the .mxl archive"};
    Zip zip;
    zip.z = zip_open_from_source(src, ZIP_RDONLY, &ze);
    if (!zip.z) {
        // zip_open_from_source takes over the source only when it succeeds; on failure it is still
        // ours to free.
        zip_source_free(src);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw Bad{"the .mxl archive is damaged (" + why + ")"};
    }
    zip_error_fini(&ze);
    zip_int64_t entries = zip_get_num_entries(zip.z, 0);
    // Caps the walk over the names below; a negative count means libzip gave none.
    if (entries < 0 || entries > 100000) throw Bad{"the .mxl archive is damaged (entry count)"};
    std::string root;
    zip_int64_t container = zip_name_locate(zip.z, "META-INF/container.xml", 0);
    if (container >= 0) {
        std::string c = zip_entry(zip.z, container, "META-INF/container.xml");
        Doc doc = parse_xml((const unsigned char *)c.data(), c.size(), "META-INF/container.xml");
        xmlNode *files = child(xmlDocGetRootElement(doc.get()), "rootfiles");
        // The first rootfile whose media type fits wins. One without a type is accepted, while a
        // listed PDF or picture is passed over.
        each(files, "rootfile", [&](xmlNode *f) {
            std::string type = attr(f, "media-type");
            if (root.empty() && (type.empty() || type.find("musicxml") != std::string::npos ||
                                 type == "application/xml" || type == "text/xml"))
                root = attr(f, "full-path");
        });
        if (root.empty()) throw Bad{"the .mxl archive's container names no MusicXML score"};
    } else {
        for (zip_int64_t i = 0; i < entries && root.empty(); i++) {
            const char *name = zip_get_name(zip.z, (zip_uint64_t)i, 0);
            std::string s = name ? name : "";
            // The strict size test asks for something before the extension, so an entry named just
            // ".xml" does not count.
            auto ends = [&](const char *e) {
                size_t k = strlen(e);
                return s.size() > k && s.compare(s.size() - k, k, e) == 0;
            };
            if (s.rfind("META-INF/", 0) != 0 && (ends(".xml") || ends(".musicxml"))) root = s;
        }
        if (root.empty()) throw Bad{"a zip archive holding no MusicXML score"};
    }
    // The container may name an entry the archive does not hold, so the lookup is checked although
    // `root` is set.
    zip_int64_t index = zip_name_locate(zip.z, root.c_str(), 0);
    if (index < 0) throw Bad{"the .mxl archive lacks its score " + root};
    return zip_entry(zip.z, index, root);
}

// --- Reading the score ------------------------------------------------------

struct Left {
    // What was read past or changed, by kind. The kind is the message itself: read_musicxml turns
    // {"cue notes", 3} into "3 cue notes", so the same wording must be used wherever the same
    // thing is counted. The map gives the lines in alphabetical order.
    std::map<std::string, int> counts; // kind -> how many
    void add(const std::string &kind, int k = 1) { counts[kind] += k; }
};

// What the part list and the document's layout say of one part, gathered before its notes are
// read. `program` counts from 0 with -1 for not given; `channel` counts from 1 with 0 for not
// given. A null in `measures` is a measure the part is missing from. The pointers belong to the
// parsed document.
struct PartIn {
    std::string id, name;
    int program = -1, channel = 0;
    std::map<std::string, int> unpitched; // instrument id -> MIDI note
    std::vector<xmlNode *> measures;      // each measure's music of this part
};

// Which fields of a shared bar have already been given. Parts are read in turn and often repeat
// the same signature, tempo and section, so the first to give one wins and later ones are ignored.
struct BarIn {
    bool time = false, tempo = false, section = false;
};

// The place of the letter in `steps` is its semitone above C: D is at 2, E at 4, F at 5, B at 11.
// The blanks stand for the black keys and are refused, as is lower case.
int step_semitone(const std::string &s) {
    static const char *const steps = "C D EF G A B";
    if (s.size() != 1) return -1;
    const char *p = strchr(steps, s[0]);
    return p && *p != ' ' ? (int)(p - steps) : -1;
}

// The MIDI note of a step, alter and octave, -1 when they make none.
int midi_pitch(const std::string &step, const std::string &alter, const std::string &octave) {
    int st = step_semitone(step);
    int oct = int_or(octave, 0, 9, -100);
    if (st < 0 || oct == -100) return -1;
    double a = 0;
    if (!alter.empty() && (!to_double(alter, a) || a < -4 || a > 4)) a = 0;
    // Octave 4 holds middle C: C4 is (4 + 1) * 12 + 0 = 60, and F sharp 2 is 36 + 5 + 1 = 42. A
    // decimal alter goes to the nearest semitone, a half away from zero, so 0.5 becomes 1.
    int p = (oct + 1) * 12 + st + (int)std::lround(a);
    return p < 0 || p > 127 ? -1 : p;
}

// The length of a note type at 960 ticks a quarter, without dots; 0 for an unknown name, which
// callers must test for.
Tick type_ticks(const std::string &type) {
    static const std::pair<const char *, Tick> types[] = {
        {"maxima", 30720}, {"long", 15360},  {"breve", 7680}, {"whole", 3840},
        {"half", 1920},    {"quarter", 960}, {"eighth", 480}, {"16th", 240},
        {"32nd", 120},     {"64th", 60},     {"128th", 30},   {"256th", 15}};
    for (auto &t : types)
        if (type == t.first) return t.second;
    return 0;
}

const int STANDARD_BASS[] = {28, 33, 38, 43};

// One part's reading, measure by measure.
class PartReader {
  public:
    // `bars`, `set`, `left`, `notes` and `divisions` are shared by the readers of all parts, which
    // run one after another. The divisions start from what the part before left, 0 for the first
    // part.
    PartReader(const PartIn &in, ScoreTrack &track, std::vector<ScoreBar> &bars,
               std::vector<BarIn> &set, Left &left, int &notes, int64_t &divisions)
        : in_(in), track_(track), bars_(bars), set_(set), left_(left), notes_(notes),
          divisions_(divisions), div_(divisions) {}

    // The order matters: scan() fixes the voices and the staff to read, track_.bars is sized
    // before measure() fills it by index, and the tuning is settled last because staff details may
    // stand in any measure. in_.measures must be no longer than bars_, which read_score ensures.
    void read() {
        scan();
        track_.name = in_.name;
        if (in_.program >= 0) track_.program = in_.program;
        track_.bars.assign(bars_.size(), ScoreTrackBar{});
        for (size_t m = 0; m < in_.measures.size(); m++) measure(m, in_.measures[m]);
        track_.percussion = percussion_;
        finish_tuning();
    }

  private:
    const PartIn &in_;
    ScoreTrack &track_;
    std::vector<ScoreBar> &bars_;
    std::vector<BarIn> &set_;
    Left &left_;
    int &notes_;
    int64_t &divisions_; // the last part's, for a part that gives none

    std::map<std::string, int> voice_index_;
    bool percussion_ = false;
    bool tab_ = false;
    std::vector<int> tuning_; // by staff line from the bottom, -1 unknown
    int lines_ = 0;
    int transpose_ = 0;
    int64_t div_ = 0;
    int beats_ = 4, beat_type_ = 4;
    uint32_t ending_ = 0; // an ending bracket that goes on past its first bar

    // Before reading the notes: the voices, whether the part has tab or is
    // a drum part.
    void scan() {
        // A guitar part often comes as a notation staff over a TAB staff
        // of the same notes: then the TAB staff alone is read.
        int staves = 1;
        for (xmlNode *m : in_.measures)
            each(m, "attributes", [&](xmlNode *a) {
                staves = std::max(staves, int_or(child_text(a, "staves"), 1, 16, 1));
                each(a, "clef", [&](xmlNode *c) {
                    if (child_text(c, "sign") == "TAB" && !tab_staff_)
                        tab_staff_ = int_or(attr(c, "number"), 1, 16, 1);
                });
                each(a, "staff-details", [&](xmlNode *sd) {
                    if (child(sd, "staff-tuning") && !tab_staff_)
                        tab_staff_ = int_or(attr(sd, "number"), 1, 16, 1);
                });
            });
        // With a single staff there is nothing to choose between; 0 makes on_read_staff accept all
        // notes.
        if (staves < 2) tab_staff_ = 0;
        std::vector<std::string> voices;
        for (xmlNode *m : in_.measures)
            each(m, "note", [&](xmlNode *n) {
                // The same test and the same default voice "1" as in note(). They must agree,
                // since note() looks the voice up with at(), which throws for one not gathered
                // here.
                if (!on_read_staff(n)) return;
                std::string v = child_text(n, "voice");
                if (v.empty()) v = "1";
                if (std::find(voices.begin(), voices.end(), v) == voices.end()) {
                    if ((int)voices.size() >= MUSICXML_MAX_VOICES)
                        throw Bad{"part " + in_.id + " has more than " +
                                  std::to_string(MUSICXML_MAX_VOICES) + " voices"};
                    voices.push_back(v);
                }
                if (child(n, "unpitched")) percussion_ = true;
                xmlNode *tech = child(child(n, "notations"), "technical");
                if (child(tech, "fret") && child(tech, "string")) tab_ = true;
            });
        // Voices named by numbers come first in number order, then the others as they appeared.
        // Voices "5", "1" and "2" become indices 2, 0 and 1, so the lowest voice comes first,
        // which measure() relies on when it places chord names.
        std::stable_sort(voices.begin(), voices.end(),
                         [](const std::string &a, const std::string &b) {
                             int64_t x, y;
                             bool nx = to_int(a, x), ny = to_int(b, y);
                             if (nx && ny) return x < y;
                             return nx && !ny;
                         });
        for (size_t i = 0; i < voices.size(); i++) voice_index_[voices[i]] = (int)i;
        // A part without notes still gets one voice.
        if (voices.empty()) voice_index_["1"] = 0;
        // MIDI channel 10 is the drum channel of General MIDI.
        if (in_.channel == 10) percussion_ = true;
    }

    int tab_staff_ = 0; // of a part of notation and TAB staves, the TAB one

    // A note without a staff element is on staff 1, as the format defines.
    bool on_read_staff(const xmlNode *n) const {
        return !tab_staff_ || int_or(child_text(n, "staff"), 1, 16, 1) == tab_staff_;
    }

    void finish_tuning() {
        if (!percussion_ && tab_) {
            int strings = lines_ > 0 ? lines_ : (int)tuning_.size();
            // A tuning counts as known only if each string up to the staff's line count has a
            // pitch; one line left at -1 sends the part to the standard tunings.
            bool known = strings >= 1 && (int)tuning_.size() >= strings &&
                         std::all_of(tuning_.begin(), tuning_.begin() + strings,
                                     [](int t) { return t >= 0; });
            // Without a tuning, the standard one of a bass or guitar of
            // that many strings.
            static const std::vector<int> standard[] = {{23, 28, 33, 38, 43},
                                                        {40, 45, 50, 55, 59, 64},
                                                        {35, 40, 45, 50, 55, 59, 64},
                                                        {30, 35, 40, 45, 50, 55, 59, 64}};
            if (known) {
                track_.tuning.assign(tuning_.begin(), tuning_.begin() + strings);
            } else if (strings == 4) {
                track_.tuning.assign(std::begin(STANDARD_BASS), std::end(STANDARD_BASS));
            } else if (strings >= 5 && strings <= 8) {
                // The table starts at five strings: 5 picks the bass from 23, 6 the guitar from
                // 40, 7 and 8 add lower strings at 35 and 30. All run from the lowest string up,
                // the order of ScoreNote::string.
                track_.tuning = standard[strings - 5];
            } else {
                left_.add("tab parts of unknown tuning read as a guitar's");
                track_.tuning = standard[1];
            }
        }
        // A note on a string the tuning does not have (or of a drum part)
        // keeps its pitch alone.
        for (ScoreTrackBar &tb : track_.bars)
            for (auto &voice : tb.voices)
                for (ScoreBeat &beat : voice)
                    for (size_t i = 0; i < beat.notes.size();) {
                        // Done after all measures because note() checks strings against what was
                        // known at that point, and the final tuning can be shorter.
                        ScoreNote &n = beat.notes[i];
                        if (n.string >= (int)track_.tuning.size()) {
                            n.string = n.fret = -1;
                            left_.add("notes on strings the part does not have, kept as pitches");
                        }
                        // A note that had a string but no pitch has nothing left once the string
                        // is taken away. Only the note goes: its beat stays with its length, so
                        // the rhythm after it does not shift. `i` stays put because erase moves
                        // the next note into its place.
                        if (n.pitch < 0 && n.string < 0) {
                            beat.notes.erase(beat.notes.begin() + (long)i);
                            left_.add("notes with neither pitch nor string and fret");
                            continue;
                        }
                        i++;
                    }
    }

    // The string count as far as the part has told it: staff lines first, then the highest tuned
    // line, else 6. note() uses it to turn string numbers around.
    int strings() const {
        if (lines_ > 0) return lines_;
        if (!tuning_.empty()) return (int)tuning_.size();
        return 6;
    }

    // A position or length in millionths of a division, in ticks.
    Tick ticks(int64_t pos) {
        if (div_ <= 0) {
            left_.add("parts without <divisions>, read as 1 a quarter");
            div_ = 1;
        }
        // 128 bits are needed: a position may reach about 6.9e16, and 960 times that is past
        // int64_t.
        __int128 num = (__int128)pos * 960, den = (__int128)div_ * MICRO;
        if (num % den != 0) left_.add("durations not a whole number of 1/960 quarters, rounded");
        // Adding half the divisor first rounds to the nearest tick. At 7 divisions a quarter, one
        // division is 960 / 7 = 137.14 and gives 137, and the rounding is counted.
        __int128 t = (num + (num < 0 ? -den / 2 : den / 2)) / den;
        if (t > MAX_TICKS || t < -MAX_TICKS) throw Bad{"a measure far longer than any score's"};
        return (Tick)t;
    }

    // A duration in millionths of a division: MusicXML allows decimals.
    int64_t duration_of(const xmlNode *n, const char *what, size_t m) {
        // Throws instead of guessing, as a wrong length would move everything after it in the
        // measure. `what` and the measure, counted from 1, go into the message. Zero is allowed.
        int64_t d;
        if (!to_micro(child_text(n, "duration"), d) || d < 0 ||
            d > (int64_t)MAX_DIVISIONS * 4096 * MICRO)
            throw Bad{std::string("a ") + what + " without a valid duration in measure " +
                      std::to_string(m + 1) + " of part " + in_.id};
        return d;
    }

    // Reads a decimal by its digits, not through a double, so tenths stay exact: "1.25" gives
    // 1000000 + 2 * 100000 + 5 * 10000 = 1250000. Negative numbers are not for this function; a
    // caller that allows them strips the sign first. `v` may be partly filled when it returns
    // false.
    bool to_micro(const std::string &s, int64_t &v) {
        size_t dot = s.find('.');
        int64_t whole = 0;
        // ".5" has no whole part to read, which leaves `whole` at 0.
        if (dot != 0 && !to_int(s.substr(0, dot), whole)) return false;
        if (whole < 0 || whole > (int64_t)MAX_DIVISIONS * 4096) return false;
        v = whole * MICRO;
        if (dot == std::string::npos) return true;
        int64_t scale = MICRO / 10;
        for (size_t i = dot + 1; i < s.size(); i++) {
            if (s[i] < '0' || s[i] > '9') return false;
            // Six decimals are kept. Further digits are still checked, and those other than 0 are
            // reported as rounding.
            if (scale == 0) {
                if (s[i] != '0')
                    left_.add("durations not a whole number of 1/960 quarters, rounded");
                continue;
            }
            v += (s[i] - '0') * scale;
            scale /= 10;
        }
        return true;
    }

    // Applies one attributes element from where it stands. Divisions, lines, tuning and
    // transposition stay in the reader until changed, so later measures need not repeat them.
    void attributes(const xmlNode *a, size_t m) {
        if (xmlNode *d = child(a, "divisions")) {
            int64_t v;
            if (!to_int(text(d), v) || v <= 0 || v > MAX_DIVISIONS)
                throw Bad{"bad <divisions> in measure " + std::to_string(m + 1) + " of part " +
                          in_.id};
            div_ = v;
            // Handed on to the parts after this one, for those that give no divisions of their
            // own.
            divisions_ = v;
        }
        if (xmlNode *t = child(a, "time")) {
            // "3+2" adds up; of several signatures at once the first is kept.
            std::string b = child_text(t, "beats");
            int sum = 0;
            size_t at = 0;
            bool good = !b.empty();
            // For "3+2" the first turn takes "3" up to the plus, the second "2" to the end, and
            // the sum is 5. An empty or non-numeric piece makes the whole signature not
            // understood.
            while (good && at <= b.size()) {
                size_t plus = b.find('+', at);
                int part =
                    int_or(b.substr(at, plus == std::string::npos ? std::string::npos : plus - at),
                           1, 128, -1);
                if (part < 0)
                    good = false;
                else
                    sum += part;
                if (plus == std::string::npos) break;
                at = plus + 1;
            }
            int bt = int_or(child_text(t, "beat-type"), 1, 128, -1);
            if (good && bt > 0 && sum <= 256) {
                beats_ = sum;
                beat_type_ = bt;
                // The bar is shared by all parts, so the first signature given for it stays.
                if (!set_[m].time) {
                    set_[m].time = true;
                    bars_[m].beats = beats_;
                    bars_[m].beat_type = beat_type_;
                }
            } else if (!child(t, "senza-misura")) {
                left_.add("time signatures not understood");
            }
        }
        each(a, "clef", [&](xmlNode *c) {
            std::string sign = child_text(c, "sign");
            if (sign == "percussion") percussion_ = true;
            if (sign == "TAB") tab_ = true;
        });
        each(a, "staff-details", [&](xmlNode *sd) {
            if (tab_staff_ && int_or(attr(sd, "number"), 1, 16, 1) != tab_staff_) return;
            int lines = int_or(child_text(sd, "staff-lines"), 1, 12, 0);
            bool tuned = child(sd, "staff-tuning") != nullptr;
            if (tuned) tab_ = true;
            // A plain staff's line count is taken once, but a tab staff's replaces it, since there
            // the lines are the strings.
            if (lines > 0 && (tuned || tab_ || lines_ == 0)) lines_ = lines;
            each(sd, "staff-tuning", [&](xmlNode *st) {
                int line = int_or(attr(st, "line"), 1, 12, -1);
                int p = midi_pitch(child_text(st, "tuning-step"), child_text(st, "tuning-alter"),
                                   child_text(st, "tuning-octave"));
                if (line < 0 || p < 0) {
                    left_.add("string tunings not understood");
                    return;
                }
                if ((int)tuning_.size() < line) tuning_.resize((size_t)line, -1);
                tuning_[(size_t)line - 1] = p;
            });
            if (xmlNode *capo = child(sd, "capo")) track_.capo = int_or(text(capo), 0, 24, 0);
        });
        if (xmlNode *tr = child(a, "transpose")) {
            int chromatic = int_or(child_text(tr, "chromatic"), -48, 48, 0);
            int octave = int_or(child_text(tr, "octave-change"), -4, 4, 0);
            // An octave change of -1 with no chromatic step gives -12: an E written at 64 sounds
            // at 52. note() adds this to written pitches.
            transpose_ = chromatic + 12 * octave;
        }
    }

    void barline(const xmlNode *b, size_t m) {
        ScoreBar &bar = bars_[m];
        if (xmlNode *r = child(b, "repeat")) {
            std::string dir = attr(r, "direction");
            if (dir == "forward") bar.repeat_open = true;
            // The same barline comes once from each part, so the largest count is kept instead of
            // adding up. A backward repeat without a count plays twice.
            if (dir == "backward")
                bar.repeat_close = std::max(bar.repeat_close, int_or(attr(r, "times"), 1, 100, 2));
        }
        if (xmlNode *e = child(b, "ending")) {
            // Bit k - 1 stands for ending k, so "1, 3" gives 1 + 4 = 5. Commas and full stops
            // become blanks first, and the empty pieces between two blanks fail int_or and are
            // skipped. The range 1..32 keeps the shift inside 32 bits.
            uint32_t bits = 0;
            std::string nums = attr(e, "number");
            for (char &c : nums)
                if (c == ',' || c == '.') c = ' ';
            size_t at = 0;
            while (at < nums.size()) {
                size_t end = nums.find(' ', at);
                std::string one =
                    nums.substr(at, end == std::string::npos ? std::string::npos : end - at);
                int k = int_or(one, 1, 32, -1);
                if (k > 0) bits |= 1u << (k - 1);
                if (end == std::string::npos) break;
                at = end + 1;
            }
            std::string type = attr(e, "type");
            if (type == "start") {
                bar.endings |= bits;
                // Kept so that measure() can mark the bars after this one until a stop arrives.
                ending_ = bits;
            } else if (type == "stop" || type == "discontinue") {
                // The numbers from the start count over those on the stop; the stop's own are used
                // when no bracket is open.
                bar.endings |= ending_ ? ending_ : bits;
                ending_ = 0;
                ended_here_ = true;
            }
        }
    }
    bool ended_here_ = false;

    // A direction's signs and jumps: the segno and coda signs, and what
    // its <sound> or its words say ("D.S. al Coda", "Fine", "To Coda").
    // Whether it held any, so its words are no section name.
    bool signs(const xmlNode *d, const xmlNode *snd, size_t m) {
        // Also called for a sound element standing directly in the measure, with the same node as
        // both arguments; it has no direction-type, so its attributes alone decide.
        ScoreBar &bar = bars_[m];
        bool any = false;
        std::string words;
        each(d, "direction-type", [&](xmlNode *dt) {
            if (child(dt, "segno")) any = bar.segno = true;
            if (child(dt, "coda")) any = bar.coda = true;
            each(dt, "words", [&](xmlNode *w) { words += (words.empty() ? "" : " ") + text(w); });
        });
        std::string w;
        for (char c : words) w += (char)tolower((unsigned char)c);
        // Jumps are matched by how the words begin, so what follows may vary; "fine" and "to coda"
        // must be the whole text.
        auto begins = [&](const char *p) { return w.rfind(p, 0) == 0; };
        bool capo = begins("d.c.") || begins("da capo") || has_attr(snd, "dacapo");
        bool segno = begins("d.s.") || begins("dal segno") || has_attr(snd, "dalsegno");
        // Tested before Fine and To Coda because a jump's words hold theirs: "D.S. al Coda" sets a
        // jump and does not mark the bar as To Coda.
        if (capo || segno) {
            bool fine = w.find("fine") != std::string::npos;
            bool coda = w.find("coda") != std::string::npos;
            bar.jump = segno ? (fine   ? Jump::DAL_SEGNO_AL_FINE
                                : coda ? Jump::DAL_SEGNO_AL_CODA
                                       : Jump::DAL_SEGNO)
                             : (fine   ? Jump::DA_CAPO_AL_FINE
                                : coda ? Jump::DA_CAPO_AL_CODA
                                       : Jump::DA_CAPO);
            any = true;
        } else if (w == "fine" || has_attr(snd, "fine")) {
            any = bar.fine = true;
        } else if (w == "to coda" || has_attr(snd, "tocoda")) {
            any = bar.to_coda = true;
        }
        if (has_attr(snd, "segno")) any = bar.segno = true;
        if (has_attr(snd, "coda")) any = bar.coda = true;
        return any;
    }

    // Reads signs first, since whether the direction held one decides if its words may name a
    // section. A rehearsal mark names it either way.
    void direction(const xmlNode *d, size_t m) {
        const xmlNode *snd = child(d, "sound");
        bool sign = signs(d, snd, m);
        each(d, "direction-type", [&](xmlNode *dt) {
            if (!set_[m].section) {
                std::string s = child_text(dt, "rehearsal");
                if (s.empty() && !sign) s = child_text(dt, "words");
                if (!s.empty()) {
                    set_[m].section = true;
                    bars_[m].section = s;
                }
            }
            // When the direction has a sound element, the tempo is looked for there alone, not in
            // the printed metronome.
            if (xmlNode *mt = child(dt, "metronome"); mt && !snd) metronome(mt, m);
        });
        if (snd) sound(snd, m);
    }

    void set_tempo(double bpm, size_t m) {
        // Written as a negated range so that a NaN is refused as well.
        if (!(bpm >= 1 && bpm <= 1000)) return;
        // The first tempo of a bar wins, across the parts too, as each bar holds one. 92.5 is
        // stored as 93.
        if (set_[m].tempo) return;
        set_[m].tempo = true;
        bars_[m].tempo = (int)std::lround(bpm);
    }

    void sound(const xmlNode *s, size_t m) {
        double t;
        if (to_double(attr(s, "tempo"), t)) set_tempo(t, m);
    }

    // Turns the printed mark into quarters a minute: a half note at 60 is 60 * 1920 / 960 = 120, a
    // dotted quarter at 80 is 80 * 1440 / 960 = 120. A per-minute text that is no plain number
    // sets no tempo.
    void metronome(const xmlNode *mt, size_t m) {
        double per;
        if (!to_double(child_text(mt, "per-minute"), per)) return;
        Tick unit = type_ticks(child_text(mt, "beat-unit"));
        if (!unit) return;
        if (child(mt, "beat-unit-dot")) unit = unit * 3 / 2;
        set_tempo(per * unit / 960.0, m);
    }

    // A chord name waiting for its beat. The harmony element stands before the note it belongs to,
    // so names are placed once the measure's beats are all read and sorted.
    struct Pending {
        Tick at;
        std::string name;
    };

    // A chord name from a <harmony>: its root as written (the root-step's
    // text where it has one: "" for a name that starts with no note, as
    // "N.C."), the kind's text or the usual suffix of the kind, a bass
    // after a slash. "" for a harmony with no root (a Roman numeral).
    std::string chord_name(const xmlNode *h) {
        xmlNode *root = child(h, "root");
        if (!root) {
            left_.add("chord names without a root");
            return "";
        }
        xmlNode *step = child(root, "root-step");
        // Tested by presence, so an empty text is used as it is instead of falling back to the
        // step letter.
        std::string name = has_attr(step, "text") ? attr(step, "text") : text(step);
        int alter = int_or(child_text(root, "root-alter"), -2, 2, 0);
        for (int i = 0; i < alter; i++) name += "#";
        for (int i = 0; i > alter; i--) name += "b";
        xmlNode *k = child(h, "kind");
        std::string kind = text(k), shown = attr(k, "text");
        // The written suffix wins over the table: root F, alter 1 and a kind with the text "m7"
        // give "F#m7". With no text, the kind minor-seventh gives the same.
        if (has_attr(k, "text")) {
            name += shown;
        } else if (kind == "none") {
            name = "N.C.";
        } else {
            static const std::pair<const char *, const char *> kinds[] = {
                {"major", ""},
                {"minor", "m"},
                {"augmented", "aug"},
                {"diminished", "dim"},
                {"dominant", "7"},
                {"major-seventh", "maj7"},
                {"minor-seventh", "m7"},
                {"diminished-seventh", "dim7"},
                {"augmented-seventh", "aug7"},
                {"half-diminished", "m7b5"},
                {"major-minor", "m(maj7)"},
                {"major-sixth", "6"},
                {"minor-sixth", "m6"},
                {"dominant-ninth", "9"},
                {"major-ninth", "maj9"},
                {"minor-ninth", "m9"},
                {"dominant-11th", "11"},
                {"major-11th", "maj11"},
                {"minor-11th", "m11"},
                {"dominant-13th", "13"},
                {"major-13th", "maj13"},
                {"minor-13th", "m13"},
                {"suspended-second", "sus2"},
                {"suspended-fourth", "sus4"},
                {"power", "5"},
            };
            // A kind not in the table adds nothing, which leaves the root alone as the name.
            for (auto &kv : kinds)
                if (kind == kv.first) name += kv.second;
        }
        if (xmlNode *bass = child(h, "bass")) {
            name += "/" + child_text(bass, "bass-step");
            int ba = int_or(child_text(bass, "bass-alter"), -2, 2, 0);
            for (int i = 0; i < ba; i++) name += "#";
            for (int i = 0; i > ba; i--) name += "b";
        }
        return name;
    }

    // A tie's end is a tie only where a note of its pitch (or string) was
    // tied from: a stray end on another note starts that note afresh.
    std::vector<std::pair<int, int>> open_ties_; // (pitch, string) tied on
    // Must run after the note's pitch and string are set, as ties are matched by them.
    void tie(const xmlNode *n, ScoreNote &note) {
        bool start = false, stop = false;
        each(n, "tie", [&](xmlNode *t) {
            std::string type = attr(t, "type");
            if (type == "stop") stop = true;
            if (type == "start") start = true;
        });
        each(n, "notations", [&](xmlNode *nt) {
            each(nt, "tied", [&](xmlNode *t) {
                std::string type = attr(t, "type");
                if (type == "stop") stop = true;
                if (type == "start") start = true;
                if (type == "let-ring") note.let_ring = true;
            });
        });
        auto same = [&](const std::pair<int, int> &o) {
            // By pitch when the note has one, so a tie holds even if the string differs; by string
            // only for a note known by its fret alone.
            return note.pitch >= 0 ? o.first == note.pitch : o.second == note.string;
        };
        auto it = std::find_if(open_ties_.begin(), open_ties_.end(), same);
        // The stop is handled before the start. A note in the middle of a chain has both, and must
        // use up the entry of the note before it, not the one it adds itself.
        if (stop && it != open_ties_.end()) {
            note.tie = true;
            open_ties_.erase(it);
        }
        if (start) {
            // Starts that are never answered would pile up, so past 64 the oldest is forgotten.
            if (open_ties_.size() >= 64) open_ties_.erase(open_ties_.begin());
            open_ties_.push_back({note.pitch, note.string});
        }
    }

    // Turns the note's marks into the score's effects. Slides, hammer-ons and pull-offs come as a
    // start and a stop on two notes; the effect goes on the note with the start.
    void effects(const xmlNode *n, ScoreNote &note, ScoreBeat &beat) {
        if (xmlNode *head = child(n, "notehead")) {
            std::string h = text(head);
            if (h == "x" || h == "cross") note.dead = true;
            if (attr(head, "parentheses") == "yes") note.ghost = true;
        }
        if (xmlNode *play = child(n, "play"))
            if (child_text(play, "mute") == "palm") note.effects.push_back(PALM_MUTE);
        // The same effect can be written twice, as palm mute both in a play element and as the
        // text "P.M."; it is kept once.
        auto add = [&](Effect e) {
            if (std::find(note.effects.begin(), note.effects.end(), e) == note.effects.end())
                note.effects.push_back(e);
        };
        each(n, "notations", [&](xmlNode *nt) {
            each(nt, "tied", [&](xmlNode *t) {
                std::string type = attr(t, "type");
                if (type == "let-ring") left_.add("let-ring marks");
            });
            each(nt, "slide", [&](xmlNode *s) {
                if (attr(s, "type") == "start") add(SLIDE);
            });
            each(nt, "glissando", [&](xmlNode *s) {
                if (attr(s, "type") == "start") add(SLIDE);
            });
            each(nt, "ornaments", [&](xmlNode *o) {
                each_element(o, [&](xmlNode *e) {
                    // A wavy line that starts or continues on a note gives vibrato; the stop adds
                    // none.
                    if (is(e, "wavy-line") && attr(e, "type") != "stop")
                        add(VIBRATO);
                    else if (is(e, "trill-mark"))
                        add(TRILL);
                    else if (is(e, "other-ornament") &&
                             text(e).find("vibrato") != std::string::npos)
                        add(VIBRATO);
                    else if (is(e, "tremolo"))
                        left_.add("tremolo marks");
                });
            });
            each(nt, "technical", [&](xmlNode *t) {
                each_element(t, [&](xmlNode *e) {
                    if (is(e, "hammer-on") && attr(e, "type") == "start")
                        add(HAMMER_ON);
                    else if (is(e, "pull-off") && attr(e, "type") == "start")
                        add(PULL_OFF);
                    else if (is(e, "bend")) {
                        // `alter` is in semitones: 2 is a whole-step bend, 1 a half, and the line
                        // between them is 1.5. Without a readable value it stays 0 and counts as a
                        // half. Pre-bend and release are tested first and ignore the amount.
                        double alter = 0;
                        to_double(child_text(e, "bend-alter"), alter);
                        if (child(e, "pre-bend"))
                            add(PRE_BEND);
                        else if (child(e, "release"))
                            add(RELEASE);
                        else
                            add(std::fabs(alter) >= 1.5 ? BEND_WHOLE : BEND_HALF);
                    } else if (is(e, "harmonic")) {
                        // A harmonic that does not say it is artificial is taken as natural.
                        add(child(e, "artificial") ? ARTIFICIAL_HARMONIC : NATURAL_HARMONIC);
                    } else if (is(e, "other-technical")) {
                        std::string s = text(e);
                        if (s == "P.M." || s == "PM" || s.find("palm") != std::string::npos)
                            add(PALM_MUTE);
                    } else if (is(e, "tap")) {
                        left_.add("tapped notes");
                    }
                });
            });
        });
        (void)beat;
    }

    // Reads one measure in two passes: its elements in document order, moving `pos` and collecting
    // beats by voice, then sorting the beats and placing chord names on them. `music` is null
    // where the part is missing, which leaves its voices empty. Each bar of the track gets the
    // same number of voices.
    void measure(size_t m, const xmlNode *music) {
        int nvoices = std::max(1, (int)voice_index_.size());
        std::vector<std::vector<ScoreBeat>> voices((size_t)nvoices);
        // Indices and not pointers, because adding a beat can move the voice's storage.
        std::vector<int> last((size_t)nvoices, -1); // the voice's beat a <chord/> joins
        std::vector<Pending> chords;
        int64_t pos = 0; // in divisions from the measure's start
        // A bracket opened in an earlier measure covers this one too, until its stop is read.
        if (ending_) bars_[m].endings |= ending_;
        ended_here_ = false;

        each_element(music, [&](xmlNode *e) {
            if (is(e, "attributes")) {
                int64_t old = div_;
                attributes(e, m);
                // `pos` counts millionths of a division, so a change of divisions in mid-measure
                // has to rescale it: 2 divisions at 4 a quarter become 4 at 8, the same half
                // quarter.
                if (old > 0 && div_ != old && pos != 0) {
                    __int128 scaled = (__int128)pos * div_;
                    if (scaled % old)
                        left_.add("durations not a whole number of 1/960 quarters, rounded");
                    pos = (int64_t)(scaled / old);
                }
            } else if (is(e, "backup")) {
                pos -= duration_of(e, "backup", m);
                // Held at the measure's start, as a beat before it has no place in the bar.
                if (pos < 0) {
                    left_.add("backups past the measure's start");
                    pos = 0;
                }
            } else if (is(e, "forward")) {
                pos += duration_of(e, "forward", m);
            } else if (is(e, "barline")) {
                barline(e, m);
            } else if (is(e, "direction")) {
                direction(e, m);
            } else if (is(e, "sound")) {
                signs(e, e, m);
                sound(e, m);
            } else if (is(e, "harmony")) {
                int64_t off = 0;
                if (xmlNode *o = child(e, "offset")) {
                    std::string t = text(o);
                    // The sign is taken off by hand: to_micro refuses negative whole parts, and in
                    // "-0.5" the whole part alone would read as 0 and lose the sign.
                    bool neg = !t.empty() && t[0] == '-';
                    if (!to_micro(neg ? t.substr(1) : t, off) ||
                        off > (int64_t)MAX_DIVISIONS * MICRO)
                        off = 0;
                    if (neg) off = -off;
                }
                std::string name = chord_name(e);
                // An offset reaching back before the measure puts the name at its start.
                if (!name.empty()) chords.push_back({ticks(std::max<int64_t>(0, pos + off)), name});
            } else if (is(e, "note")) {
                note(e, m, pos, voices, last);
            }
            // Checked after each element because a forward moves `pos` without going through
            // ticks(), and a long run of them has to be stopped before the sum grows too large.
            // The maximum with 1 covers a part that has given no divisions yet.
            if ((__int128)pos * 960 / ((__int128)std::max<int64_t>(div_, 1) * MICRO) > MAX_TICKS)
                throw Bad{"measure " + std::to_string(m + 1) + " of part " + in_.id +
                          " is far longer than any score's"};
        });
        if (ended_here_) ending_ = 0;

        // Backups let a voice be written out of time order. The sort must be stable: a grace note
        // has the same start as the note it leads to and has to stay before it. It waits until
        // here because `last` holds indices into the unsorted beats.
        for (auto &v : voices)
            std::stable_sort(v.begin(), v.end(), [](const ScoreBeat &a, const ScoreBeat &b) {
                return a.start < b.start;
            });
        // A chord name goes over the first beat at or after its place,
        // of the lowest voice where two start together.
        for (const Pending &c : chords) {
            // Inside a note held on (a chord change under a long note):
            // kept at its place, as no beat starts there.
            bool inside = false;
            // A name at 1920 under a whole note from 0 to 3840 is inside it. Rests do not count as
            // held notes, and the note's own start and end are not inside.
            for (auto &voice : voices)
                for (ScoreBeat &b : voice)
                    if (!b.grace && b.start < c.at && c.at < b.start + b.length && !b.notes.empty())
                        inside = true;
            if (inside) {
                // Another voice may have a beat exactly there; the name then goes to that beat
                // below instead of being kept by position.
                bool starts = false;
                for (auto &voice : voices)
                    for (ScoreBeat &b : voice) starts = starts || (!b.grace && b.start == c.at);
                if (!starts) {
                    track_.bars[m].chords.push_back({c.at, c.name});
                    continue;
                }
            }
            ScoreBeat *best = nullptr;
            // Each voice is sorted, so its first fitting beat is its earliest. The strict
            // comparison keeps the lower voice on equal starts, and beats that already have a name
            // are skipped, so a second name at the same place moves on to the next free beat.
            for (auto &voice : voices)
                for (ScoreBeat &b : voice)
                    if (!b.grace && b.start >= c.at && b.chord.empty() &&
                        (!best || b.start < best->start)) {
                        best = &b;
                        break;
                    }
            if (best)
                best->chord = c.name;
            else
                left_.add("chord names with no beat under them");
        }
        // Moved last, as `best` above points into `voices`.
        track_.bars[m].voices = std::move(voices);
    }

    // Adds one note element to its voice and moves `pos`. Notes that are left out still take their
    // time, because the backups and later notes are counted from it. A chord note shares the time
    // of the one before and moves nothing.
    void note(const xmlNode *n, size_t m, int64_t &pos, std::vector<std::vector<ScoreBeat>> &voices,
              std::vector<int> &last) {
        bool chord = child(n, "chord"), grace = child(n, "grace"), rest = child(n, "rest");
        if (child(n, "cue")) {
            if (!chord) pos += duration_of(n, "cue note", m);
            left_.add("cue notes");
            return;
        }
        if (!on_read_staff(n)) {
            if (!chord && !grace) pos += duration_of(n, "note", m);
            // Rests of the other staff are dropped without being counted, since no note is lost
            // with them.
            if (!rest) left_.add("notes of a notation staff read from their TAB staff");
            return;
        }
        std::string vname = child_text(n, "voice");
        if (vname.empty()) vname = "1";
        size_t v = (size_t)voice_index_.at(vname);
        // Grace notes have no duration in MusicXML, so asking for one would refuse the score.
        int64_t dur = grace ? 0 : duration_of(n, "note", m);

        ScoreBeat *beat;
        // A chord note joins the last beat of its own voice and takes over that beat's start and
        // length.
        if (chord && last[v] >= 0) {
            beat = &voices[v][(size_t)last[v]];
        } else {
            if (chord) left_.add("chord notes with no note before them");
            ScoreBeat b;
            b.grace = grace;
            b.start = ticks(pos);
            if (grace) {
                // A grace note's length comes from its printed type, a 16th when there is none.
                // `pos` does not move.
                Tick len = type_ticks(child_text(n, "type"));
                if (!len) len = 240;
                Tick add = len;
                // Each dot adds half of what the last one added: an eighth of 480 becomes 720 with
                // one dot and 840 with two.
                for (xmlNode *c = n->children; c; c = c->next)
                    if (is(c, "dot")) add /= 2, len += add;
                if (xmlNode *tm = child(n, "time-modification")) {
                    int act = int_or(child_text(tm, "actual-notes"), 1, 1000, 1);
                    int nor = int_or(child_text(tm, "normal-notes"), 1, 1000, 1);
                    // Three in the time of two turns 480 into 480 * 2 / 3 = 320.
                    len = (Tick)((int64_t)len * nor / act);
                }
                b.length = len;
            } else {
                // The difference of two rounded positions, not a rounded duration, so errors do
                // not add up. At 7 divisions a quarter, beats of one division start at 0, 137,
                // 274, 411 and 549, and the seventh ends exactly at 960.
                b.length = ticks(pos + dur) - b.start;
                pos += dur;
            }
            // Grace notes and zero durations do not move `pos`, so the limit on a measure's length
            // would not stop them; this does.
            if ((int)voices[v].size() >= 65536)
                throw Bad{"measure " + std::to_string(m + 1) + " of part " + in_.id +
                          " has too many notes"};
            voices[v].push_back(std::move(b));
            last[v] = (int)voices[v].size() - 1;
            // Taken after the push_back, which may move the beats, and used only until this note
            // is done.
            beat = &voices[v].back();
            // The first lyric element is the one kept; the others are counted as left out.
            if (xmlNode *ly = child(n, "lyric")) lyric(ly, *beat);
            int lyrics = 0;
            each(n, "lyric", [&](xmlNode *) { lyrics++; });
            if (lyrics > 1) left_.add("lyrics of a second verse or line", lyrics - 1);
        }
        // A rest ends here with its beat already added: a beat without notes is how silence keeps
        // its length.
        if (rest) return;
        // Counted over all parts, as notes_ refers to read_score's counter.
        if (++notes_ > MUSICXML_MAX_NOTES)
            throw Bad{"more than " + std::to_string(MUSICXML_MAX_NOTES) + " notes"};

        ScoreNote note;
        if (xmlNode *p = child(n, "pitch")) {
            note.pitch =
                midi_pitch(child_text(p, "step"), child_text(p, "alter"), child_text(p, "octave"));
            // Transposed before the range check, since it is the sounding pitch that must fit
            // 0..127. Failing it does not yet drop the note, which may still have a string and
            // fret.
            if (note.pitch >= 0) note.pitch += transpose_;
            if (note.pitch < 0 || note.pitch > 127) {
                left_.add("pitches past the MIDI range");
                note.pitch = -1;
            }
        } else if (xmlNode *u = child(n, "unpitched")) {
            xmlNode *inst = child(n, "instrument");
            // A drum is found through its instrument's id in the part list. Without an entry
            // there, the place it is drawn on the staff is read as a pitch: a display of F4 gives
            // 65.
            auto it = inst ? in_.unpitched.find(attr(inst, "id")) : in_.unpitched.end();
            if (it != in_.unpitched.end())
                note.pitch = it->second;
            else
                note.pitch =
                    midi_pitch(child_text(u, "display-step"), "", child_text(u, "display-octave"));
        }
        xmlNode *tech = child(child(n, "notations"), "technical");
        int s = int_or(child_text(tech, "string"), 1, 12, -1);
        int f = int_or(child_text(tech, "fret"), 0, 99, -1);
        if (s > 0 && f >= 0 && !percussion_) {
            if (s > strings()) {
                left_.add("notes on strings the part does not have, kept as pitches");
            } else {
                // MusicXML numbers strings from the highest as 1, the score from the lowest as 0.
                // On six strings, string 1 becomes 5 and string 6 becomes 0, which indexes the
                // tuning directly.
                note.string = strings() - s;
                note.fret = f;
            }
        }
        effects(n, note, *beat);
        tie(n, note);
        if (note.pitch < 0 && note.string < 0) {
            left_.add("notes with neither pitch nor string and fret");
            // Gives back the count taken above, so a note that is not kept does not weigh on the
            // limit.
            notes_--;
            return;
        }
        beat->notes.push_back(std::move(note));
    }

    // Puts one lyric element's text on the beat. Several text elements under one note are joined
    // by a blank, so "la" and "le" become "la le".
    void lyric(const xmlNode *ly, ScoreBeat &beat) {
        std::string words;
        std::string syllabic;
        each_element(ly, [&](xmlNode *e) {
            if (is(e, "text")) {
                if (!words.empty()) words += " ";
                words += text(e);
            } else if (is(e, "syllabic")) {
                syllabic = text(e);
            }
        });
        // A syllable of nothing but wide or no-break spaces is none.
        std::string bare = words;
        // `bare` serves only for this test; the lyric keeps its own spaces. strlen gives the bytes
        // each space takes in UTF-8, which is more than one for the first two.
        for (const char *space : {"\u3000", "\u00A0", " "})
            for (size_t at; (at = bare.find(space)) != std::string::npos;)
                bare.erase(at, strlen(space));
        if (bare.empty()) return;
        // A syllable a word goes on after ends with a hyphen, as Guitar
        // Pro's lyrics write them: "Hal- le- lu- jah".
        if (syllabic == "begin" || syllabic == "middle") words += "-";
        beat.lyric = words;
    }
};

// Collects the parts in the order of the list, which becomes the order of the tracks. Ids must be
// present and unique because the music is matched to its part by them alone.
void read_part_list(const xmlNode *root, std::vector<PartIn> &parts) {
    xmlNode *list = child(root, "part-list");
    if (!list) throw Bad{"the score has no <part-list>"};
    each(list, "score-part", [&](xmlNode *sp) {
        if ((int)parts.size() >= MUSICXML_MAX_PARTS)
            throw Bad{"more than " + std::to_string(MUSICXML_MAX_PARTS) + " parts"};
        PartIn p;
        p.id = attr(sp, "id");
        if (p.id.empty()) throw Bad{"a part without an id in the <part-list>"};
        for (const PartIn &q : parts)
            if (q.id == p.id) throw Bad{"two parts with the id " + p.id};
        p.name = child_text(sp, "part-name");
        each(sp, "midi-instrument", [&](xmlNode *mi) {
            // Programs and unpitched notes count from 1 in the file and from 0 here, so a
            // midi-unpitched of 37 is stored as 36. As valid values start at 1, 0 can mean absent.
            int prog = int_or(child_text(mi, "midi-program"), 1, 128, 0);
            int chan = int_or(child_text(mi, "midi-channel"), 1, 16, 0);
            int unp = int_or(child_text(mi, "midi-unpitched"), 1, 128, 0);
            // A part may list many instruments, one for each drum. The first program and channel
            // stand for the part, while each instrument's unpitched note is kept under its id.
            if (p.program < 0 && prog) p.program = prog - 1;
            if (!p.channel && chan) p.channel = chan;
            if (unp) p.unpitched[attr(mi, "id")] = unp - 1;
        });
        parts.push_back(std::move(p));
    });
    if (parts.empty()) throw Bad{"the score has no parts"};
}

// The pointer goes into the vector, so it holds only while no part is added; the list is complete
// before the first call.
PartIn *find_part(std::vector<PartIn> &parts, const std::string &id) {
    for (PartIn &p : parts)
        if (p.id == id) return &p;
    return nullptr;
}

// Builds the score in steps: the part list, then each part's measures gathered as nodes from
// either layout, then the parts read one by one into shared bars, and last the signatures carried
// forward. `root` must stay alive throughout.
Score read_score(const xmlNode *root, Left &left, std::string &format) {
    bool timewise = is(root, "score-timewise");
    if (!timewise && !is(root, "score-partwise")) {
        if (is(root, "opus")) throw Bad{"a MusicXML opus (a list of scores) holds no music itself"};
        throw Bad{"not a MusicXML score (its root is <" + std::string((const char *)root->name) +
                  ">)"};
    }
    format = timewise ? "MusicXML (timewise)" : "MusicXML";
    Score score;
    std::vector<PartIn> parts;
    read_part_list(root, parts);
    size_t measures = 0;
    if (!timewise) {
        each(root, "part", [&](xmlNode *part) {
            PartIn *p = find_part(parts, attr(part, "id"));
            if (!p)
                throw Bad{"music for a part the <part-list> does not name: " + attr(part, "id")};
            if (!p->measures.empty()) throw Bad{"two <part> elements for part " + p->id};
            each(part, "measure", [&](xmlNode *m) {
                if ((int)p->measures.size() >= MUSICXML_MAX_MEASURES)
                    throw Bad{"more than " + std::to_string(MUSICXML_MAX_MEASURES) + " measures"};
                p->measures.push_back(m);
            });
            measures = std::max(measures, p->measures.size());
        });
    } else {
        each(root, "measure", [&](xmlNode *m) {
            if ((int)measures >= MUSICXML_MAX_MEASURES)
                throw Bad{"more than " + std::to_string(MUSICXML_MAX_MEASURES) + " measures"};
            each(m, "part", [&](xmlNode *part) {
                PartIn *p = find_part(parts, attr(part, "id"));
                if (!p)
                    throw Bad{"music for a part the <part-list> does not name: " +
                              attr(part, "id")};
                // A part missing from a measure rests there.
                if (p->measures.size() > measures)
                    throw Bad{"part " + p->id + " twice in a measure"};
                p->measures.resize(measures, nullptr);
                p->measures.push_back(part);
            });
            measures++;
        });
    }
    if (measures == 0) throw Bad{"the score has no measures"};
    // Each track holds an entry for each bar, so the product bounds what is allocated even when
    // the measures are empty.
    if ((int64_t)measures * (int64_t)parts.size() > 400000)
        throw Bad{"too many measures for its parts (" + std::to_string(measures) + " of " +
                  std::to_string(parts.size()) + ")"};

    xmlNode *work = child(root, "work");
    score.title = child_text(work, "work-title");
    if (score.title.empty()) score.title = child_text(root, "movement-title");
    each(child(root, "identification"), "creator", [&](xmlNode *c) {
        // The first creator with a text wins, be it composer or artist.
        if (score.artist.empty() && (attr(c, "type") == "composer" || attr(c, "type") == "artist"))
            score.artist = text(c);
    });

    score.bars.assign(measures, ScoreBar{});
    std::vector<BarIn> set(measures);
    int notes = 0;
    int64_t divisions = 0;
    for (PartIn &p : parts) {
        // Parts shorter than the longest rest to the end, so all tracks have the same number of
        // bars.
        p.measures.resize(measures, nullptr);
        score.tracks.emplace_back();
        // The reader holds a reference to the track just added, which the next emplace_back could
        // invalidate; it is a temporary and gone by then.
        PartReader(p, score.tracks.back(), score.bars, set, left, notes, divisions).read();
    }
    // A time signature holds until the next.
    for (size_t m = 1; m < measures; m++)
        if (!set[m].time) {
            score.bars[m].beats = score.bars[m - 1].beats;
            score.bars[m].beat_type = score.bars[m - 1].beat_type;
        }
    if (score.bars[0].tempo) score.tempo = score.bars[0].tempo;
    return score;
}

} // namespace

// A quick look at the first bytes: other XML files and other zip archives pass too, and are
// refused when read.
bool looks_like_musicxml(const unsigned char *data, size_t n) {
    return is_zip(data, n) || starts_like_xml(data, n);
}

// The entry point, which reports a refusal in the result instead of throwing it. An .mxl is
// unpacked first and then takes the same path as a plain file.
ScoreRead read_musicxml(const unsigned char *data, size_t n) {
    ScoreRead r;
    try {
        // Declared out here because `data` is pointed into it below, and it has to last until the
        // parse is done.
        std::string unzipped;
        bool zipped = is_zip(data, n);
        if (zipped) {
            unzipped = unzip_score(data, n);
            data = (const unsigned char *)unzipped.data();
            n = unzipped.size();
        }
        // Repeated after unpacking, because an archive's entry can hold anything whatever its name
        // says.
        if (!starts_like_xml(data, n))
            throw Bad{zipped ? "the .mxl archive's score is not XML" : "not a MusicXML file"};
        Doc doc =
            parse_xml(data, n, zipped ? "the score in the .mxl archive" : "the MusicXML file");
        xmlNode *root = xmlDocGetRootElement(doc.get());
        if (!root) throw Bad{"not a MusicXML file (no root element)"};
        Left left;
        r.score = read_score(root, left, r.format);
        // Comes after read_score, which sets the format to one of its two names.
        if (zipped) r.format = "compressed " + r.format;
        for (auto &[kind, count] : left.counts)
            r.left.push_back(std::to_string(count) + " " + kind);
        r.ok = true;
    } catch (const Bad &b) {
        // Starts again from an empty result, so a format or list already filled in does not come
        // back beside an error.
        r = ScoreRead{};
        r.error = b.why;
    } catch (const std::bad_alloc &) {
        r = ScoreRead{};
        r.error = "out of memory reading the score";
    }
    return r;
}
