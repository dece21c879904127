// The preference writers: here above song/ so that they go through the
// safe whole-file write, which never leaves a half-written file.
#include "files/prefs_save.h"

#include "files/safe_write.h"
#include "song/practice.h"
#include "song/prefs.h"

#include <string>
#include <vector>

namespace {

// Walks the candidate paths in the order pref_save_paths gives them and stops at the first
// successful write, so at most one place gets the new bytes.
bool try_save_pref(const char *name, const std::vector<unsigned char> &bytes,
                   const std::string &read_from) {
    PrefFolders folders = pref_folders();
    for (const std::string &path : pref_save_paths(name, read_from, folders)) {
        // An empty config folder must be ruled out first, or the prefix would be "/" and match
        // every absolute path. The added slash keeps a sibling such as /a/bc from passing for
        // /a/b. The folder is made only when its turn comes, so an earlier success creates
        // nothing.
        if (!folders.config.empty() && path.rfind(folders.config + "/", 0) == 0 &&
            !make_folders(folders.config))
            continue;
        if (write_whole_file(path, bytes)) return true;
    }
    return false;
}

void save_pref(const char *name, const char *message, const std::vector<unsigned char> &bytes,
               const std::string &read_from) {
    if (!try_save_pref(name, bytes, read_from)) pref_fatal(message, name);
}

} // namespace

void Set_Pref(short *newones) {
    const char *message = "Fatal error opening file!!!! Terminating program!";
    std::string from;
    // Read before writing: the new bytes are built from the old ones, and from steers where they
    // go.
    std::vector<unsigned char> bytes = read_pref_or_die("search.prf", message, from);
    save_pref("search.prf", message, search_pref_bytes(bytes, newones), from);
}

void Save_Top(LEGEND *newones) {
    const char *message = "Fatal error opening file!!!! Terminating program!";
    std::string from;
    std::vector<unsigned char> bytes = read_pref_or_die("top.prf", message, from);
    save_pref("top.prf", message, top_pref_bytes(bytes, newones), from);
}

bool save_practice(const PracticeSettings &p) {
    FileCheck why;
    // The reason in why is not looked at, so a failed lookup does not stop the save.
    std::string from = find_pref_file("practice.prf", pref_folders(), why);
    std::string text = practice_text(p);
    return try_save_pref("practice.prf", std::vector<unsigned char>(text.begin(), text.end()),
                         from);
}
