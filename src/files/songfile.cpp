// The binary song file (.gtr) and the order in which Load_Input_File tries
// the song file and the imports.
#include "files/files.h"

#include "console/asm.h"
#include "display/graph.h"
#include "console/message.h"
#include "history/history.h"
#include "song/global.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

unsigned char *put_cell(unsigned char *out, short v) {
    // Little-endian whatever the host: files move between machines.
    auto u = (unsigned short)v;
    *out++ = (unsigned char)(u & 0xFF);
    *out++ = (unsigned char)(u >> 8);
    return out;
}

short get_cell(const unsigned char *p) {
    return (short)(unsigned short)(p[0] | (p[1] << 8));
}

// Fills a table from its file image; returns the bytes after it.
template <int W>
const unsigned char *read_table(short (&table)[NUM_COLUMNS][W], const unsigned char *p) {
    for (auto &col : table)
        for (short &v : col) {
            v = get_cell(p);
            p += 2;
        }
    return p;
}

void copy_text_in(const unsigned char *p) {
    memcpy(Lyric, p, SONG_TEXT_CHARS);
    memcpy(_7th, p + SONG_TEXT_CHARS, SONG_TEXT_CHARS);
}

// The temporary file of a save; removed unless it became the target.
struct TempFile {
    std::string path;
    int fd = -1;
    FILE *f = nullptr;
    bool renamed = false;
    ~TempFile() {
        if (f)
            fclose(f);
        else if (fd >= 0)
            close(fd);
        if (!path.empty() && !renamed) unlink(path.c_str());
    }
};

mode_t new_file_mode(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void sync_folder(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd); // best effort: the rename itself already happened
    close(fd);
}

bool is_tab_song(const unsigned char *data, size_t n) {
    return n >= TAB_SONG_BYTES && memcmp(data, "tab", 3) == 0;
}
bool is_stf_song(const unsigned char *data, size_t n) {
    return n >= STF_SONG_BYTES && memcmp(data, "stf", 3) == 0;
}
bool is_song_file(const unsigned char *data, size_t n) {
    return is_tab_song(data, n) || is_stf_song(data, n);
}

} // namespace

size_t song_file_image_into(unsigned char *out) {
    unsigned char *p = out;
    if (display == DISPLAY_STAFF) {
        memcpy(p, "stf", 3);
        p += 3;
        for (auto &col : test_chords)
            for (short v : col) p = put_cell(p, v);
    } else {
        memcpy(p, "tab", 3);
        p += 3;
        for (auto &col : TAB)
            for (short v : col) p = put_cell(p, v);
    }
    memcpy(p, Lyric, SONG_TEXT_CHARS);
    memcpy(p + SONG_TEXT_CHARS, _7th, SONG_TEXT_CHARS);
    return (size_t)(p - out) + 2 * SONG_TEXT_CHARS;
}

std::vector<unsigned char> song_file_image() {
    std::vector<unsigned char> out(TAB_SONG_BYTES);
    out.resize(song_file_image_into(out.data()));
    return out;
}

bool write_whole_file(const std::string &target, const std::vector<unsigned char> &bytes) {
    // Through a link to the file it names, as opening the link would.
    std::string path = target;
    struct stat link;
    char real[PATH_MAX];
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        realpath(target.c_str(), real))
        path = real;
    // A file its owner made read-only stays as it is: opening it for
    // writing would have been refused.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) return false;

    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

    TempFile tmp;
    std::string tmpl = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
    tmp.fd = mkstemp(tmpl.data());
    if (tmp.fd < 0) return false;
    tmp.path = tmpl;
    if (fchmod(tmp.fd, new_file_mode(path)) != 0) return false;
    tmp.f = fdopen(tmp.fd, "wb");
    if (!tmp.f) return false;

    bool ok = fwrite(bytes.data(), 1, bytes.size(), tmp.f) == bytes.size();
    ok = fflush(tmp.f) == 0 && ok;
    ok = fsync(tmp.fd) == 0 && ok;
    ok = fclose(tmp.f) == 0 && ok;
    tmp.f = nullptr;
    tmp.fd = -1;
    if (!ok) return false;
    if (rename(tmp.path.c_str(), path.c_str()) != 0) return false;
    tmp.renamed = true;
    sync_folder(folder);
    return true;
}

bool read_whole_file(const std::string &path, std::vector<unsigned char> &bytes) {
    FilePtr f(fopen(path.c_str(), "rb"));
    if (!f) return false;
    bytes.clear();
    unsigned char buf[8192];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f.get())) > 0)
        bytes.insert(bytes.end(), buf, buf + got);
    // A folder opens but cannot be read: it is no file of ours.
    return !ferror(f.get());
}

bool save_file(const char *name) {
    if (write_whole_file(name, song_file_image())) {
        history_mark_saved();
        return true;
    }
    message_wait(5, 23, "Error saving %s ", name);
    Setup_Page();
    return false;
}

namespace {

// Whether the last Load_Input_File met a file it could not take: refused
// for its tag, or there but unreadable.
bool load_refused = false;

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

bool last_load_refused() {
    return load_refused;
}

short load_song_data(const unsigned char *data, size_t n, const char *file_name) {
    load_refused = false;
    // Checked whole before anything is copied: a short or foreign file
    // leaves the song in memory as it was.
    bool tab = is_tab_song(data, n);
    bool stf = is_stf_song(data, n);
    if (tab) {
        copy_text_in(read_table(TAB, data + 3));
        display = DISPLAY_TAB;
        return 0;
    }
    if (stf) {
        copy_text_in(read_table(test_chords, data + 3));
        display = DISPLAY_STAFF;
        return 0;
    }
    load_refused = true;
    fil_name[0] = 0;
    message_wait(10, 22, "Error opening %s ", file_name);
    Setup_Page();
    return 0;
}

short Load_Input_File(const char *file_name, Loaded *kind) {
    // A copy: callers pass fil_name, which a refused file empties.
    const std::string name = file_name;
    load_refused = false;
    std::vector<unsigned char> bytes;
    auto text = [&] { return reinterpret_cast<const char *>(bytes.data()); };
    Loaded dummy;
    Loaded &found = kind ? *kind : dummy;
    found = Loaded::IMPORT;
    if (read_whole_file(name + ".gtr", bytes)) {
        short r = load_song_data(bytes.data(), bytes.size(), name.c_str());
        found = is_song_file(bytes.data(), bytes.size()) ? Loaded::SONG : Loaded::NOTHING;
        return r;
    }
    if (read_whole_file(name + ".tab", bytes)) return import_tab_list(text(), bytes.size());
    if (read_whole_file(name + ".stf", bytes)) return import_staff_list(text(), bytes.size());
    if (read_whole_file(name + ".asc", bytes)) return import_ascii(text(), bytes.size());
    if (read_whole_file(name + ".txt", bytes)) return import_web_tab(text(), bytes.size());
    // A file of that name that cannot be read is not the typed name's to
    // take over: a save would overwrite it.
    for (const char *ext : {".gtr", ".tab", ".stf", ".asc", ".txt"})
        if (exists(name + ext)) load_refused = true;
    found = Loaded::NOTHING;
    fil_name[0] = 0;
    message_wait(10, 22, "Incompatible file type or file does not exist!!!!!!!!!!!");
    Setup_Page();
    return 0;
}
