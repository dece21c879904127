// The Preferences dialogs' writes: the bytes kept, and where they go.
#include "files/prefs_save.h"
#include "song/prefs.h"
#include "support/harness.h"

#include <string>
#include <sys/stat.h>

namespace {

// Writes preference values and legend slots through Set_Pref and Save_Top, then compares the raw
// bytes on disk. A file in the current folder is rewritten there. With installed defaults alone,
// the change goes to a configuration folder, or to the current folder when that one cannot be
// made.
class PrefsSaveTest : public EditorTest {};

TEST_F(PrefsSaveTest, SetPrefRewritesOnlyTheValueBytes) {
    // One leading byte, five two-byte values with the low byte first, and two trailing bytes. The
    // explicit length 13 keeps the string from ending at its first zero byte. In the result, 300
    // becomes 2C 01.
    std::string before("\x5A\x08\x00\x00\x00\x04\x00\x02\x00\x04\x00\xAA\xBB", 13);
    write_file("search.prf", before);
    short values[5] = {12, 1, 3, 300, 5};
    Set_Pref(values);
    std::string after = read_file("search.prf");
    ASSERT_EQ(after.size(), 13u);
    EXPECT_EQ(after, std::string("\x5A\x0C\x00\x01\x00\x03\x00\x2C\x01\x05\x00\xAA\xBB", 13));
    EXPECT_EQ(SEARCH[0], 0) << "Set_Pref leaves SEARCH to the reload";
    EXPECT_FALSE(file_exists(dir.file("config"))) << "a file here is written here";
}

TEST_F(PrefsSaveTest, TopSymbolsRoundTripKeepingHeaderAndSlot15) {
    std::string original = read_file("top.prf");
    ASSERT_EQ(original.size(), 85u);
    LEGEND slots[16] = {};
    Get_Top(slots);
    // The 85 bytes are a 5-byte header and 16 slots of 5 bytes, so slot 5 starts at 5 + 25 = 30.
    EXPECT_EQ(std::string(slots[5].aid, 4), original.substr(5 + 25, 4));
    snprintf(slots[0].aid, sizeof slots[0].aid, "%s", "bend");
    Save_Top(slots);
    std::string after = read_file("top.prf");
    EXPECT_EQ(after.substr(0, 5), original.substr(0, 5));
    EXPECT_EQ(after.substr(5, 5), std::string("bend\0", 5));
    EXPECT_EQ(after.substr(10), original.substr(10));
}

// Only the installed defaults: the change goes to a new configuration
// folder, the defaults stay as installed, and the next read finds it.
TEST_F(PrefsSaveTest, DefaultsFromTheInstalledFolderAreChangedInTheConfigurationFolder) {
    Workdir here(false);
    ASSERT_EQ(system(("mkdir -p share && cp " + data_dir() + "/search.prf " + data_dir() +
                      "/top.prf share/")
                         .c_str()),
              0);
    std::string share = here.file("share");
    pref_installed_override = share.c_str();
    std::string config = here.file("config/fretpad");

    Get_Pref();
    short values[5] = {9, 1, 2, 3, 4};
    Set_Pref(values);
    LEGEND slots[16] = {};
    Get_Top(slots);
    snprintf(slots[2].aid, sizeof slots[2].aid, "%s", "pb");
    Save_Top(slots);
    pref_installed_override = "";

    for (const char *f : {"search.prf", "top.prf"}) {
        EXPECT_EQ(read_file(share + "/" + f), read_file(data_dir() + "/" + f)) << f;
        EXPECT_FALSE(file_exists(f)) << f;
    }
    // The new folder must be open to its owner alone; the mask strips the file-type bits from
    // st_mode.
    struct stat st;
    ASSERT_EQ(stat(config.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Get_Pref(); // the installed folder is no longer looked in
    EXPECT_EQ(SEARCH[0], 9);
    EXPECT_EQ(SEARCH[4], 4);
    LEGEND again[16] = {};
    Get_Top(again);
    EXPECT_STREQ(again[2].aid, "pb");
}

// A configuration folder that cannot be made leaves the current folder.
TEST_F(PrefsSaveTest, AConfigurationFolderThatCannotBeMadeFallsBackToTheCurrentFolder) {
    Workdir here(false);
    write_file("blocker", "a file, not a folder");
    // A folder cannot be created beneath a regular file, so this fails even for root, which a
    // permission bit would not stop.
    setenv("XDG_CONFIG_HOME", here.file("blocker").c_str(), 1);
    ASSERT_EQ(system(("mkdir -p share && cp " + data_dir() + "/search.prf share/").c_str()), 0);
    std::string share = here.file("share");
    pref_installed_override = share.c_str();
    short values[5] = {7, 0, 0, 0, 0};
    Set_Pref(values);
    pref_installed_override = "";
    EXPECT_EQ(read_file("search.prf").substr(0, 3), std::string("\0\x07\0", 3));
    EXPECT_EQ(read_file(share + "/search.prf"), read_file(data_dir() + "/search.prf"));
}

} // namespace
