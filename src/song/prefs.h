// Where the preference files (search.prf, top.prf) and the title picture
// are found: the folder the editor is started in, then the user's
// configuration folder, then the installed defaults.
#pragma once

#include "console/regular_file.h"
#include "song/global.h"

#include <string>
#include <vector>

struct PrefFolders {
    std::string config;                 // $XDG_CONFIG_HOME/fretpad; empty when there is none
    std::vector<std::string> installed; // read only: never written into
    // The source tree's data folder when no installed folder is there (a
    // program run from its build tree): its search.prf and top.prf are the
    // defaults; the title picture is not taken from it, so a program not
    // installed starts on its page. Read only, as installed.
    std::string source;
};

// The user's configuration folder for fretpad: $XDG_CONFIG_HOME/fretpad
// when that is set to an absolute path, else `home`/.config/fretpad; empty
// when neither gives an absolute path. Either argument may be null.
std::string config_folder(const char *xdg_config_home, const char *home);

// The folders of this process: the configuration folder from the
// environment, and the installed data folders (see prefs.cpp).
PrefFolders pref_folders();

// The first of `name` (in the current folder), config/name, each
// installed/name and, for a .prf file, source/name that exists. Returns its path and OK or REFUSED
// (a special or oversized file ends the look: it is the user's, and is not passed over), or "" and
// MISSING when it is nowhere.
std::string find_pref_file(const std::string &name, const PrefFolders &folders, FileCheck &why);

// Where a changed preference file is written, in the order to try: the
// file it was read from when that is in the current folder or the
// configuration folder, then the configuration folder, then the current
// folder. Never an installed folder.
std::vector<std::string> pref_save_paths(const std::string &name, const std::string &read_from,
                                         const PrefFolders &folders);

// Makes `folder` and any missing parents, new ones with mode 0700; true
// when it is a folder afterwards.
bool make_folders(const std::string &folder);

// Reads preference file `name` whole from where find_pref_file finds it;
// the fatal message `message` (plus where it looked) when it cannot.
// `read_from` gets the path it was read from.
std::vector<unsigned char> read_pref_or_die(const char *name, const char *message,
                                            std::string &read_from);

// Ends the program with `message`; when `name` was nowhere to be found, a
// second line says where it was looked for.
[[noreturn]] void pref_fatal(const char *message, const char *name);

// A preference file's bytes with new values put in (the rest kept; a short
// file grows to its whole size): search.prf's five weights after its sync
// byte, top.prf's 16 five-byte symbols after its five-byte head.
std::vector<unsigned char> search_pref_bytes(std::vector<unsigned char> bytes, const short *values);
std::vector<unsigned char> top_pref_bytes(std::vector<unsigned char> bytes, const LEGEND *slots);

// For the tests: when set, the one installed folder looked in ("" for none)
// instead of the program's own.
extern const char *pref_installed_override;
