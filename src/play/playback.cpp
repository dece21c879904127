// The playback loop: the plan on the editor's clock, the cursor on the
// sounding column, the keys polled between columns.
#include "play/playback.h"

#include "console/asm.h"
#include "console/backend.h"
#include "console/message.h"
#include "display/fretboard.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "formats/notes.h"
#include "play/synth.h"
#include "song/global.h"
#include "song/practice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Where the tempo shows while it changes: on the bottom border, between the
// line number and the mode, in the line number's colours.
constexpr int TEMPO_COL = 25;
constexpr int TEMPO_ROW_OF_25 = 23; // on the bottom border
int tempo_row() {
    return bottom_row(TEMPO_ROW_OF_25);
}
constexpr int TEMPO_WIDTH = 11;
constexpr double TEMPO_SHOWN_SECONDS = 1.5;
// The audio is taken for gone when the device has asked for nothing this long.
constexpr double AUDIO_STALL_SECONDS = 1.0;
// The longest wait between two looks at the clock.
constexpr int LONGEST_WAIT_MS = 50;

double play_latency = -1;

// The synthesizer stays loaded for the session: a soundfont takes a while.
Synth *session_synth = nullptr;
std::string session_soundfont;

// The load preload_synth started, and its soundfont.
SynthLoad *preload = nullptr;
std::string preload_soundfont;

const char LOADING_NOTE[] = " Loading sounds... "; // over the tempo's place, up to the mode

// LOADING_NOTE on the bottom border while it lives, the page's own cells
// back after.
class LoadingNote {
  public:
    LoadingNote() {
        memcpy(ch_, &screen.ch[tempo_row()][TEMPO_COL], LEN);
        memcpy(attr_, &screen.attr[tempo_row()][TEMPO_COL], LEN);
        SetCursorPos(TEMPO_COL, tempo_row(), 0);
        WriteStringAtt(LOADING_NOTE, 14, 0);
        SetCursorPos(x_cor, y_cor, 0);
        if (Backend *b = current_backend()) b->present();
    }
    ~LoadingNote() {
        memcpy(&screen.ch[tempo_row()][TEMPO_COL], ch_, LEN);
        memcpy(&screen.attr[tempo_row()][TEMPO_COL], attr_, LEN);
        screen.dirty_rows.set((size_t)tempo_row());
    }
    LoadingNote(const LoadingNote &) = delete;
    LoadingNote &operator=(const LoadingNote &) = delete;

  private:
    static constexpr int LEN = (int)sizeof LOADING_NOTE - 1;
    uint8_t ch_[LEN], attr_[LEN];
};

// The preload's synthesizer, waited for under LOADING_NOTE when it is not
// ready yet.
Synth *take_preload(std::string &error) {
    SynthLoad *load = preload;
    preload = nullptr;
    if (synth_load_done(load)) return synth_load_take(load, error);
    LoadingNote note;
    return synth_load_take(load, error);
}

// A load left running at exit would go on inside the library while it is
// taken down.
void finish_preload() {
    if (!preload) return;
    std::string ignored;
    synth_close(synth_load_take(preload, ignored));
    preload = nullptr;
}

Synth *open_session_synth(std::string &error) {
    std::string sf = find_soundfont("");
    if (session_synth && sf == session_soundfont) return session_synth;
    synth_close(session_synth);
    if (preload && preload_soundfont == sf) {
        session_synth = take_preload(error);
    } else {
        finish_preload();
        session_synth = synth_open(sf, error);
    }
    session_soundfont = session_synth ? sf : "";
    // The guitar's samples, most of what the sounds take in memory, come
    // in at the first playback: an editor that never plays never holds them.
    if (session_synth && !synth_samples_loaded(session_synth)) {
        LoadingNote note;
        synth_load_samples(session_synth);
    }
    return session_synth;
}

class SynthOutput : public PlayOutput {
  public:
    SynthOutput(Synth *s, AudioOut *a, double pressed) : synth_(s), audio_(a), pressed_(pressed) {}
    ~SynthOutput() override {
        synth_all_off(synth_);
        double first = audio_first_sound(audio_);
        play_latency = first >= 0 ? first - pressed_ : -1;
        audio_close(audio_);
    }
    double now() override { return steady_seconds(); }
    void send(const NoteEvent &e) override { synth_send(synth_, e); }
    void programs(const std::vector<ChannelSound> &sounds) override {
        synth_programs(synth_, sounds);
    }
    bool wait(int ms) override { return wait_for_input(ms); }
    std::string trouble() override {
        int64_t frames = audio_frames(audio_);
        double t = steady_seconds();
        if (frames != frames_) {
            frames_ = frames;
            moved_ = t;
        } else if (t - moved_ > AUDIO_STALL_SECONDS) {
            return "Playback stopped: the sound device went away";
        }
        return "";
    }

  private:
    Synth *synth_;
    AudioOut *audio_;
    double pressed_;
    int64_t frames_ = -1;
    double moved_ = steady_seconds();
};

std::unique_ptr<PlayOutput> make_synth_output(std::string &error) {
    double pressed = steady_seconds();
    Synth *s = open_session_synth(error);
    if (!s) return nullptr;
    AudioOut *a = audio_open(s, error);
    if (!a) return nullptr;
    return std::make_unique<SynthOutput>(s, a, pressed);
}

PlayOutputMaker output_maker = nullptr;

// A message in the program's way: on the page until a key, then the page
// drawn again as it was.
void show_message(const std::string &text) {
    message_wait(6, bottom_row(22), "%s", text.c_str());
    Setup_Page();
}

void show_tempo(int tempo) {
    char text[TEMPO_WIDTH + 1];
    snprintf(text, sizeof text, "Tempo: %-3d ", tempo);
    SetCursorPos(TEMPO_COL, tempo_row(), 0);
    WriteStringAtt(text, 14, 0);
}

void hide_tempo() {
    SetCursorPos(TEMPO_COL, tempo_row(), 0);
    WriteCharAtt(205, 15, TEMPO_WIDTH, 0);
}

// The speed trainer's pass and tempo, on the border while it plays, in the
// tempo's place and its colours.
constexpr int TRAINER_WIDTH = 22;

void show_trainer(int pass, int tempo) {
    char text[TRAINER_WIDTH + 1];
    snprintf(text, sizeof text, "Pass: %-3d Tempo: %-3d ", pass, tempo);
    SetCursorPos(TEMPO_COL, tempo_row(), 0);
    WriteStringAtt(text, 14, 0);
}

void hide_trainer() {
    SetCursorPos(TEMPO_COL, tempo_row(), 0);
    WriteCharAtt(205, 15, TRAINER_WIDTH, 0);
}

// The column whose notes sound (-1 for none) and the next to sound, as the
// fretboard shows them.
struct Board {
    int sounding = -1, next = -1;
    bool operator==(const Board &) const = default;
};

Board board_of(const PlayPlan &p) {
    Board b;
    if (!p.sounding.empty()) b.sounding = p.sounding.back().column;
    const std::vector<PlannedNotes> &events = p.plan.events;
    if (p.next_event < events.size())
        b.next = events[p.next_event].column;
    else if (p.loop && !events.empty())
        b.next = events.front().column;
    return b;
}

// Playback's fretboard: on while it plays (when the settings show it
// then), the page's lines fitted to the rows it leaves.
class PlayingBoard {
  public:
    PlayingBoard() {
        set_fretboard_playing(true);
        relayout(!was_shown_ && fretboard_shown());
    }
    ~PlayingBoard() {
        bool shown = fretboard_shown();
        set_fretboard_playing(false);
        relayout(shown && !fretboard_shown());
    }
    void follow(const PlayPlan &p) {
        if (!fretboard_shown()) return;
        Board b = board_of(p);
        if (b == shown_) return;
        shown_ = b;
        draw_fretboard(b.sounding, b.next);
    }
    PlayingBoard(const PlayingBoard &) = delete;
    PlayingBoard &operator=(const PlayingBoard &) = delete;

  private:
    void relayout(bool changed) {
        if (!changed) return;
        fit_cursor_to_page();
        Setup_Page();
    }
    bool was_shown_ = fretboard_shown();
    Board shown_{-2, -2};
};

void follow_tab_column(int line, int k) {
    int off = row_in_tab_line(y_cor);
    short top = tab_top_line_showing(line);
    if (top != cur_Tab_line) {
        cur_Tab_line = top;
        Print_Tab();
    }
    y_cor = (short)(tab_7th_row(line - cur_Tab_line) + off);
    x_cor = (short)cell_cursor_col(k);
}

} // namespace

bool preload_sounds = false;

void preload_synth() {
    static bool started = false;
    if (started) return;
    started = true;
    preload_soundfont = find_soundfont("");
    // The library and the soundfont's headers: the samples wait for F5.
    preload = synth_open_async(preload_soundfont, false);
    atexit(finish_preload);
}

void set_play_output_maker(PlayOutputMaker maker) {
    output_maker = maker;
}

double last_play_latency() {
    return play_latency;
}

void follow_column(int col) {
    if (col < 0 || col >= page_columns()) return;
    int line = col / line_columns(), k = col % line_columns();
    if (display == DISPLAY_STAFF) {
        int off = row_in_staff_line(y_cor);
        short top = staff_top_line_showing(line);
        if (top != cur_Sta_line) scroll_staff_to(top);
        y_cor = (short)(staff_top_row(line - cur_Sta_line) + off);
        x_cor = (short)cell_cursor_col(k);
    } else {
        follow_tab_column(line, k);
    }
    SetCursorPos(x_cor, y_cor, 0);
}

void play_columns(int first, int last, bool loop, const Trainer *trainer) {
    std::string error;
    std::unique_ptr<PlayOutput> out = output_maker ? output_maker(error) : make_synth_output(error);
    if (!out) {
        show_message(error);
        return;
    }
    PlayPlan plan;
    std::vector<NoteEvent> events;
    double tempo_shown_until = -1;
    Song &song = edited_song();
    // The view shown is what sounds; the 7th line's harmonics as top.prf
    // names them.
    LEGEND legend[16] = {};
    read_top_symbols(legend);
    plan.staff = display == DISPLAY_STAFF;
    plan.legend = legend;
    plan.click = practice.click;
    plan.count_in = practice.count_in;
    const bool training = trainer && loop;
    if (training) plan.trainer = *trainer;
    PlayingBoard board;
    plan_start(plan, song, first, last, loop, 0, out->now(), events);
    out->programs(plan.sounds);
    int shown = -1, shown_pass = -1, shown_tempo = -1;
    std::string trouble;
    while (true) {
        for (const NoteEvent &e : events) out->send(e);
        events.clear();
        if (plan.finished) break;
        if (plan.column != shown) {
            shown = plan.column;
            follow_column(shown);
        }
        board.follow(plan);
        if (training && (plan.pass != shown_pass || plan.tempo != shown_tempo)) {
            shown_pass = plan.pass;
            shown_tempo = plan.tempo;
            show_trainer(plan.pass, plan.tempo);
        }
        double now = out->now();
        if (tempo_shown_until >= 0 && now >= tempo_shown_until) {
            hide_tempo();
            tempo_shown_until = -1;
        }
        trouble = out->trouble();
        if (!trouble.empty()) break;
        double next = plan_next_time(plan);
        if (tempo_shown_until >= 0) next = std::min(next, tempo_shown_until);
        int ms = (int)std::ceil((next - now) * 1000);
        ms = std::max(0, std::min(ms, LONGEST_WAIT_MS));
        SetCursorPos(x_cor, y_cor, 0);
        cursor(1);
        if (out->wait(ms)) {
            ushort k = CheckKey();
            if (k == '[' || k == ']') {
                // The song's own tempo: the key loop makes the change one
                // undo step when playback ends.
                int t = plan.base_tempo + (k == ']' ? TEMPO_STEP : -TEMPO_STEP);
                plan.base_tempo = std::max(TEMPO_MIN, std::min(TEMPO_MAX, t));
                song.settings.tempo = plan.base_tempo;
                if (training) {
                    // The trainer's share of the song's new tempo, shown
                    // with the pass.
                    plan.tempo = trainer_tempo(plan.trainer, plan.base_tempo, plan.pass);
                } else {
                    plan.tempo = plan.base_tempo;
                    show_tempo(plan.tempo);
                    tempo_shown_until = out->now() + TEMPO_SHOWN_SECONDS;
                }
            } else {
                ushort row, col;
                if (k == 0) MousePos(0, &row, &col); // a press stops it too
                break;
            }
        }
        plan_advance(plan, out->now(), events);
    }
    plan_stop(plan, out->now(), events);
    for (const NoteEvent &e : events) out->send(e);
    if (tempo_shown_until >= 0) hide_tempo();
    if (training) hide_trainer();
    out.reset();
    if (!trouble.empty()) show_message(trouble);
    SetCursorPos(x_cor, y_cor, 0);
}
