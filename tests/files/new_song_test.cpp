// File/new from a song with everything in it: what is left is a new song,
// whatever the old one held, and Ctrl+Z gives the old one back.
#include "display/geometry.h"
#include "support/harness.h"

#include "formats/structure_song.h"
#include "session/session.h"
#include "song/tuning.h"

#include <cstring>
#include <string>

namespace {

Script new_song_named(const char *name) {
    Script s;
    s.key(KEY_ALT_F).key(13).key(13).keys(name).key(13);
    return s;
}

// A song of three tracks with what each can hold: the Bar dialog's marks
// and chord names, durations, a tie and a held bass, a name, a tuning and
// a capo of its own, the song's own settings; a fret far down the bass
// track, and the text rows and the staff filled in.
Song rich_song() {
    Song song = structured_song();
    Track &lead = song.track(0);
    lead.name = "Lead";
    lead.tuning[0] = 38; // drop D
    lead.capo = 2;
    lead.program = 30;
    Column *c = song.edit(1);
    c->duration = Duration{4, 1, 1, 1};
    c->tie = 1;
    c->held = 2;
    c->hold = Duration{2, 0, 1, 1};
    c->pitch[0] = 12;
    c->lyric[0] = 'x';
    c->seventh[0] = '~';
    Track bass;
    bass.name = "Bass";
    bass.tuning = standard_tuning(4);
    bass.edit(0)->set_fret(0, 3);
    ColumnMarks named;
    named.chord = "E5";
    bass.edit(0)->set_marks(named);
    bass.edit(3000)->set_fret(2, 5);
    Track seven;
    seven.tuning = standard_tuning(7);
    seven.edit(2)->set_fret(6, 9);
    song.add_track(bass);
    song.add_track(seven);
    song.set_active(1);
    song.settings.tempo = 90;
    song.settings.grid = 16;
    song.settings.beats = 3;
    song.settings.title = "Old title";
    song.settings.artist = "Someone";
    song.take_touched();
    return song;
}

struct Case {
    const char *what;
    bool staff;
    Script before; // keys before File/new
};

class NewSongTest : public EditorTest {};

TEST_F(NewSongTest, FileNewLeavesNothingOfTheSongBefore) {
    const Case cases[] = {
        {"tab view, first line", false, Script()},
        {"staff view", true, Script()},
        {"a line far past a new song's page", false, Script().key(KEY_CTRL_END)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The page File/new makes from an empty editor: the one expected.
        fresh_state();
        start_editor();
        display = c.staff ? DISPLAY_STAFF : DISPLAY_TAB;
        ASSERT_TRUE(run_loop(new_song_named("NEW")).script_ran_out);
        const Song fresh = edited_song();
        const std::string fresh_page = screen_dump();

        // The rich song on the page, then the keys; each run starts its
        // own history.
        auto from_rich_song = [&](const Script &after) {
            fresh_state();
            start_editor();
            display = c.staff ? DISPLAY_STAFF : DISPLAY_TAB;
            edited_song() = rich_song();
            session().cursor.track = 1;
            strcpy(session().fil_name, "OLD.fret");
            return run_loop(join(join(c.before, new_song_named("NEW")), after)).script_ran_out;
        };
        const Song old = rich_song();
        ASSERT_TRUE(from_rich_song(Script()));
        const Song &now = edited_song();
        EXPECT_TRUE(now == fresh) << "the song of File/new from an empty editor";
        EXPECT_EQ(now.track_count(), 1);
        EXPECT_EQ(now.active(), 0);
        EXPECT_EQ(session().cursor.track, 0);
        EXPECT_TRUE(now.track().tuning == Tuning{});
        EXPECT_EQ(now.track().capo, 0);
        EXPECT_EQ(now.track().name, "");
        EXPECT_TRUE(now.settings == SongSettings{});
        EXPECT_FALSE(song_has_marks(now));
        EXPECT_EQ(now.size(), NUM_COLUMNS);
        for (int col = 0; col < now.size(); col++)
            ASSERT_FALSE(now.at(col).has_rhythm()) << "column " << col;
        EXPECT_EQ(screen_dump(), fresh_page);
        EXPECT_STREQ(session().fil_name, "NEW.gtr");
        EXPECT_FALSE(song_modified());

        // Ctrl+Z: the old song, every track of it, under its old name,
        // marked as changed (what counts as saved is the new song).
        ASSERT_TRUE(from_rich_song(Script().key(KEY_CTRL_Z)));
        EXPECT_TRUE(edited_song() == old);
        EXPECT_EQ(edited_song().track_count(), 3);
        EXPECT_EQ(edited_song().settings.title, "Old title");
        EXPECT_STREQ(session().fil_name, "OLD.fret");
        EXPECT_TRUE(song_modified());
        EXPECT_EQ(screen_text(49, 22, 1), "*");
        // Ctrl+Y: the new song again, unmodified.
        ASSERT_TRUE(from_rich_song(Script().key(KEY_CTRL_Z).key(KEY_CTRL_Y)));
        EXPECT_TRUE(edited_song() == fresh);
        EXPECT_FALSE(song_modified());
        EXPECT_EQ(screen_text(49, 22, 1), " ");
    }
}

} // namespace
