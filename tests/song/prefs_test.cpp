// Where the preference files are looked for and where a change goes.
#include "song/prefs.h"
#include "support/harness.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Both folders are passed in as arguments, so no case has to touch the environment. When neither
// path is absolute the answer is an empty string.
TEST(PrefFolders, ConfigFolderFollowsXdgConfigHomeWhenItIsAbsolute) {
    struct Case {
        const char *xdg, *home, *want;
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf/fretpad"},
        {nullptr, "/home/u", "/home/u/.config/fretpad"},
        {"", "/home/u", "/home/u/.config/fretpad"},
        {"rel/conf", "/home/u", "/home/u/.config/fretpad"}, // relative: ignored
        {nullptr, nullptr, ""},
        {"rel", "also/rel", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(config_folder(c.xdg, c.home), c.want)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(PrefFolders, TheFirstPlaceHoldingTheFileIsReadAndSavesNeverGoToTheInstalledFolder) {
    Workdir dir(false);
    PrefFolders f{dir.file("config/fretpad"), {dir.file("share/fretpad")}, ""};
    std::string here = "search.prf", config = f.config + "/search.prf",
                shared = f.installed[0] + "/search.prf";
    // A file found in the current or the configuration folder is saved back there first, with the
    // other as second choice. One found in the shared folder, or nowhere, goes to the
    // configuration folder first.
    struct Case {
        bool in_here, in_config, in_shared;
        std::string found;
        std::vector<std::string> saves;
    } cases[] = {
        {true, true, true, here, {here, config}},
        {false, true, true, config, {config, here}},
        {false, false, true, shared, {config, here}},
        {false, false, false, "", {config, here}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.found.empty() ? "nowhere" : c.found);
        // Clears what the case before left behind; otherwise an old search.prf here would be found
        // first in every later case.
        ASSERT_EQ(system("rm -rf search.prf config share && mkdir -p config/fretpad share/fretpad"),
                  0);
        if (c.in_here) write_file(here, "h");
        if (c.in_config) write_file(config, "c");
        if (c.in_shared) write_file(shared, "s");
        FileCheck why;
        std::string found = find_pref_file("search.prf", f, why);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(why, c.found.empty() ? FileCheck::MISSING : FileCheck::OK);
        EXPECT_EQ(pref_save_paths("search.prf", found, f), c.saves);
    }
    // Without a configuration folder (no HOME) only the current folder takes a save.
    PrefFolders bare{"", f.installed, ""};
    // The file was found in the shared folder, yet that folder is still not offered for the save.
    EXPECT_EQ(pref_save_paths("search.prf", shared, bare), std::vector<std::string>{here});
    // A FIFO where the file would be is the user's: the look stops there.
    ASSERT_EQ(system("rm -f search.prf && mkfifo search.prf"), 0);
    FileCheck why;
    // The last case left no other copy, so a look that passed over the FIFO would return an empty
    // path. A plain blocking open for reading would wait here for a writer.
    EXPECT_EQ(find_pref_file("search.prf", f, why), here);
    EXPECT_EQ(why, FileCheck::REFUSED);
}

TEST(PrefFolders, MissingFoldersAreMadeWithMode0700) {
    Workdir dir(false);
    ASSERT_TRUE(make_folders(dir.file("a/b/fretpad")));
    for (const char *d : {"a", "a/b", "a/b/fretpad"}) {
        struct stat st;
        ASSERT_EQ(stat(dir.file(d).c_str(), &st), 0) << d;
        // The mask drops the file type bits that st_mode also carries. The parents made on the way
        // are held to the same mode as the last folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }
    EXPECT_TRUE(make_folders(dir.file("a/b"))) << "already there";
    write_file("plain", "x");
    // A plain file stands where a parent folder is needed, so the call must report failure.
    EXPECT_FALSE(make_folders(dir.file("plain/sub")));
}

} // namespace
