// The preference writers: here above song/ so that they go through the
// safe whole-file write, which never leaves a half-written file.
#include "files/prefs_save.h"

#include "files/safe_write.h"
#include "song/prefs.h"

#include <string>
#include <vector>

namespace {

// Tries the paths in order and returns at the first successful write, so pref_fatal runs only when
// none took the bytes.
void save_pref(const char *name, const char *message, const std::vector<unsigned char> &bytes,
               const std::string &read_from) {
    PrefFolders folders = pref_folders();
    for (const std::string &path : pref_save_paths(name, read_from, folders)) {
        // The added slash keeps folder /a/conf from matching /a/conf2/top.prf; an empty folder
        // name would leave just "/", which starts every absolute path.
        if (!folders.config.empty() && path.rfind(folders.config + "/", 0) == 0 &&
            !make_folders(folders.config))
            continue;
        if (write_whole_file(path, bytes)) return;
    }
    pref_fatal(message, name);
}

} // namespace

void Set_Pref(short *newones) {
    const char *message = "Fatal error opening file!!!! Terminating program!";
    std::string from;
    // The read comes first: it supplies both the bytes to change and the path that save_pref
    // passes to pref_save_paths.
    std::vector<unsigned char> bytes = read_pref_or_die("search.prf", message, from);
    save_pref("search.prf", message, search_pref_bytes(bytes, newones), from);
}

void Save_Top(LEGEND *newones) {
    const char *message = "Fatal error opening file!!!! Terminating program!";
    std::string from;
    std::vector<unsigned char> bytes = read_pref_or_die("top.prf", message, from);
    save_pref("top.prf", message, top_pref_bytes(bytes, newones), from);
}
