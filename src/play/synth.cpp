// FluidSynth, kept behind a few plain functions. Its log goes nowhere near
// the terminal (the editor owns the screen); the last error is kept for the
// one-line message.
#include "play/synth.h"

#include "formats/notes.h"
#include "play/click.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>

#ifdef HAVE_FLUIDSYNTH
#include <dlfcn.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <mutex>
#include <unistd.h>
#endif

namespace {

bool is_file(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string find_soundfont(const std::string &given) {
    if (!given.empty()) return given;
    if (const char *env = getenv("FRETPAD_SOUNDFONT"); env && *env) return env;
    // Debian's General MIDI soundfonts, the larger and fuller first.
    static const char *const installed[] = {
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/soundfonts/default.sf2",
    };
    for (const char *p : installed)
        if (is_file(p)) return p;
    return "";
}

struct SynthLoad {
    std::thread thread;
    std::atomic<bool> done{false};
    Synth *synth = nullptr;
    std::string error;
};

namespace {

// The audio libraries may take signals over as they start (SDL turns
// SIGINT and SIGTERM into quit events of its own), and the editor's
// handlers save the song: SDL is asked not to, and whatever a library put
// in place is put back as it was.
struct SignalHandlers {
    struct sigaction old[NSIG];
    SignalHandlers() {
        for (int sig = 1; sig < NSIG; sig++) sigaction(sig, nullptr, &old[sig]);
    }
    void restore() const {
        for (int sig = 1; sig < NSIG; sig++)
            if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &old[sig], nullptr);
    }
};

} // namespace

SynthLoad *synth_open_async(const std::string &soundfont, bool samples) {
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0); // before the thread: setenv is not thread-safe
    SynthLoad *load = new SynthLoad;
    // The thread starts with the mask in force: every signal blocked but a
    // thread's own faults.
    sigset_t all, saved;
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, &saved);
    auto handlers = std::make_shared<SignalHandlers>();
    load->thread = std::thread([load, soundfont, handlers, samples] {
        load->synth = synth_open(soundfont, load->error, samples);
        handlers->restore();
        load->done.store(true);
    });
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return load;
}

bool synth_load_done(const SynthLoad *load) {
    return load->done.load();
}

Synth *synth_load_take(SynthLoad *load, std::string &error) {
    load->thread.join();
    Synth *s = load->synth;
    if (!s) error = load->error;
    delete load;
    return s;
}

#ifdef HAVE_FLUIDSYNTH

namespace {

// The library is opened at the first F5 or render, not at start-up: it
// brings some sixty others (sound servers, GLib) that would slow every
// start and weigh on every run that never plays a note.
struct FluidApi {
    decltype(&::new_fluid_settings) new_fluid_settings = nullptr;
    decltype(&::delete_fluid_settings) delete_fluid_settings = nullptr;
    decltype(&::fluid_settings_setnum) fluid_settings_setnum = nullptr;
    decltype(&::fluid_settings_setint) fluid_settings_setint = nullptr;
    decltype(&::fluid_settings_setstr) fluid_settings_setstr = nullptr;
    decltype(&::new_fluid_synth) new_fluid_synth = nullptr;
    decltype(&::delete_fluid_synth) delete_fluid_synth = nullptr;
    decltype(&::fluid_synth_sfload) fluid_synth_sfload = nullptr;
    decltype(&::fluid_synth_program_change) fluid_synth_program_change = nullptr;
    decltype(&::fluid_synth_bank_select) fluid_synth_bank_select = nullptr;
    decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
    decltype(&::fluid_synth_noteoff) fluid_synth_noteoff = nullptr;
    decltype(&::fluid_synth_all_notes_off) fluid_synth_all_notes_off = nullptr;
    decltype(&::fluid_synth_write_s16) fluid_synth_write_s16 = nullptr;
    decltype(&::fluid_synth_process) fluid_synth_process = nullptr;
    decltype(&::new_fluid_audio_driver2) new_fluid_audio_driver2 = nullptr;
    decltype(&::delete_fluid_audio_driver) delete_fluid_audio_driver = nullptr;
    decltype(&::fluid_set_log_function) fluid_set_log_function = nullptr;
};

// One function of the library, looked up by its name.
template <class Fn> bool bind(void *lib, Fn &fn, const char *name) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

FluidApi fluid_api;
bool fluid_loaded = false;

bool load_fluidsynth(std::string &error) {
    if (fluid_loaded) return true;
    void *lib = nullptr;
    for (const char *soname : {"libfluidsynth.so.3", "libfluidsynth.so", "libfluidsynth.so.2"})
        if ((lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL))) break;
    if (!lib) {
        error = "Sound needs the FluidSynth library (libfluidsynth3)";
        return false;
    }
    FluidApi api;
    bool all = bind(lib, api.new_fluid_settings, "new_fluid_settings") &&
               bind(lib, api.delete_fluid_settings, "delete_fluid_settings") &&
               bind(lib, api.fluid_settings_setnum, "fluid_settings_setnum") &&
               bind(lib, api.fluid_settings_setint, "fluid_settings_setint") &&
               bind(lib, api.fluid_settings_setstr, "fluid_settings_setstr") &&
               bind(lib, api.new_fluid_synth, "new_fluid_synth") &&
               bind(lib, api.delete_fluid_synth, "delete_fluid_synth") &&
               bind(lib, api.fluid_synth_sfload, "fluid_synth_sfload") &&
               bind(lib, api.fluid_synth_program_change, "fluid_synth_program_change") &&
               bind(lib, api.fluid_synth_bank_select, "fluid_synth_bank_select") &&
               bind(lib, api.fluid_synth_noteon, "fluid_synth_noteon") &&
               bind(lib, api.fluid_synth_noteoff, "fluid_synth_noteoff") &&
               bind(lib, api.fluid_synth_all_notes_off, "fluid_synth_all_notes_off") &&
               bind(lib, api.fluid_synth_write_s16, "fluid_synth_write_s16") &&
               bind(lib, api.fluid_synth_process, "fluid_synth_process") &&
               bind(lib, api.new_fluid_audio_driver2, "new_fluid_audio_driver2") &&
               bind(lib, api.delete_fluid_audio_driver, "delete_fluid_audio_driver") &&
               bind(lib, api.fluid_set_log_function, "fluid_set_log_function");
    if (!all) {
        dlclose(lib);
        error = "The FluidSynth library here lacks what sound needs";
        return false;
    }
    fluid_api = api;
    fluid_loaded = true;
    return true;
}

const FluidApi &fl() {
    return fluid_api;
}

} // namespace

namespace {

std::mutex log_mutex;
std::string last_log;

void keep_log(int level, const char *message, void *) {
    if (level > FLUID_WARN || !message) return;
    std::lock_guard<std::mutex> lock(log_mutex);
    last_log = message;
}

// GLib's messages (libinstpatch, FluidSynth's DLS reader, reports through
// it) go the same way.
void keep_glib_log(const char *, int level, const char *message, void *) {
    constexpr int GLIB_LEVEL_WARNING = 1 << 4; // G_LOG_LEVEL_WARNING; higher bits are milder
    if ((level & ~3) > GLIB_LEVEL_WARNING || !message) return;
    std::lock_guard<std::mutex> lock(log_mutex);
    last_log = message;
}

// Every level of FluidSynth's log, and GLib's default handler, into
// last_log: nothing a loader or a driver says is printed on the terminal.
void quiet_log() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fl().fluid_set_log_function(level, keep_log, nullptr);
    // GLib came in with FluidSynth; RTLD_NOLOAD only finds it, never loads it.
    if (void *glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        using Handler = void (*)(const char *, int, const char *, void *);
        using SetDefault = Handler (*)(Handler, void *);
        if (auto set = reinterpret_cast<SetDefault>(dlsym(glib, "g_log_set_default_handler")))
            set(keep_glib_log, nullptr);
        dlclose(glib);
    }
}

std::string take_log() {
    std::lock_guard<std::mutex> lock(log_mutex);
    std::string s = last_log;
    last_log.clear();
    size_t nl = s.find('\n');
    if (nl != std::string::npos) s.resize(nl);
    return s;
}

} // namespace

struct Synth {
    fluid_settings_t *settings = nullptr;
    fluid_synth_t *synth = nullptr;
    ClickMixer clicks;    // mixed where the sound is made: the render, or the audio thread
    bool samples = false; // the guitar's program is set, its samples read
};

struct AudioOut {
    fluid_synth_t *synth = nullptr;
    ClickMixer *clicks = nullptr;
    fluid_audio_driver_t *driver = nullptr;
    std::thread silent; // the "null" device's clock
    std::atomic<bool> stop{false};
    std::atomic<int64_t> frames{0};
    std::atomic<double> first_sound{-1.0};
};

namespace {

// Called on the audio thread for every period the device asks for.
int fill_period(void *data, int len, int nfx, float *fx[], int nout, float *out[]) {
    AudioOut *a = static_cast<AudioOut *>(data);
    int ret;
    if (nfx == 0 && nout >= 2) {
        float *mix[4] = {out[0], out[1], out[0], out[1]}; // effects into the dry pair
        ret = fl().fluid_synth_process(a->synth, len, 4, mix, nout, out);
    } else {
        ret = fl().fluid_synth_process(a->synth, len, nfx, fx, nout, out);
    }
    if (nout >= 2) a->clicks->mix(out[0], out[1], len);
    if (a->first_sound.load(std::memory_order_relaxed) < 0) {
        for (int c = 0; c < nout; c++)
            for (int i = 0; i < len; i++)
                if (out[c][i] != 0.0f) {
                    a->first_sound.store(steady_seconds());
                    c = nout;
                    break;
                }
    }
    a->frames.fetch_add(len);
    return ret;
}

// A device that plays nothing but asks for periods in real time, as a sound
// card does: for machines without one, and for measuring.
constexpr int NULL_PERIOD = 512;

void run_null_device(AudioOut *a) {
    std::vector<float> left(NULL_PERIOD), right(NULL_PERIOD);
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::microseconds(1000000LL * NULL_PERIOD / SYNTH_SAMPLE_RATE);
    while (!a->stop.load()) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        float *out[2] = {left.data(), right.data()};
        fill_period(a, NULL_PERIOD, 0, nullptr, 2, out);
        next += period;
        std::this_thread::sleep_until(next);
    }
}

// Audio libraries print to stderr, which is the editor's terminal: while a
// device opens or closes, stderr goes nowhere.
class QuietStderr {
  public:
    QuietStderr() {
        saved_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, 2);
        close(saved_);
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

  private:
    int saved_;
};

// Whether a file starts as a soundfont does (RIFF, then "sfbk"; "DLS " for
// the downloadable sounds FluidSynth may also read): anything else is
// refused before a loader sees it.
bool soundfont_header(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char head[12];
    ssize_t got = read(fd, head, sizeof head);
    close(fd);
    return got == (ssize_t)sizeof head && memcmp(head, "RIFF", 4) == 0 &&
           (memcmp(head + 8, "sfbk", 4) == 0 || memcmp(head + 8, "DLS ", 4) == 0);
}

// The threads the synthesizer and the audio libraries start take over the
// signal mask of the thread that starts them. Only the main thread may take
// a hang-up or a kill: its handler saves the song, and one taken on an
// audio thread meanwhile would end the program half-way through the save.
class SignalsStayOnMainThread {
  public:
    SignalsStayOnMainThread() {
        sigset_t all;
        sigfillset(&all);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
            sigdelset(&all, sig); // a thread's own faults stay its own
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsStayOnMainThread() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsStayOnMainThread(const SignalsStayOnMainThread &) = delete;
    SignalsStayOnMainThread &operator=(const SignalsStayOnMainThread &) = delete;

  private:
    sigset_t saved_;
};

} // namespace

Synth *synth_open(const std::string &soundfont, std::string &error, bool samples) {
    if (!load_fluidsynth(error)) return nullptr;
    quiet_log();
    if (soundfont.empty()) {
        error = "No soundfont: install timgm6mb-soundfont or set FRETPAD_SOUNDFONT";
        return nullptr;
    }
    if (!is_file(soundfont)) {
        error = "No soundfont at " + soundfont;
        return nullptr;
    }
    SignalsStayOnMainThread main_only;
    Synth *s = new Synth;
    s->settings = fl().new_fluid_settings();
    if (s->settings) {
        fl().fluid_settings_setnum(s->settings, "synth.sample-rate", SYNTH_SAMPLE_RATE);
        fl().fluid_settings_setnum(s->settings, "synth.gain", 0.5);
        fl().fluid_settings_setint(s->settings, "synth.chorus.active", 0);
        // Only the samples of the presets in use come into memory (the
        // guitar's few MB of FluidR3's 140), read as the program change
        // asks for them; the loader then starts no thread pool either.
        // Older libraries lack the setting and load them all.
        fl().fluid_settings_setint(s->settings, "synth.dynamic-sample-loading", 1);
        s->synth = fl().new_fluid_synth(s->settings);
    }
    if (!s->synth) {
        error = "The synthesizer does not start: " + take_log();
        synth_close(s);
        return nullptr;
    }
    if (!soundfont_header(soundfont)) {
        error = "Cannot load soundfont " + soundfont + ": not a SoundFont or DLS file";
        synth_close(s);
        return nullptr;
    }
    // Any loader's complaint reaches the log functions above, never stderr,
    // which stays as it is: the load may run beside the main thread, whose
    // terminal it is and whose signal handlers may write to it meanwhile.
    // No presets set on load (that would read a piano's and the drums'
    // samples for channels never played): channel 0's guitar comes with
    // synth_load_samples.
    int loaded = fl().fluid_synth_sfload(s->synth, soundfont.c_str(), 0);
    if (loaded == FLUID_FAILED) {
        std::string why = take_log();
        error = "Cannot load soundfont " + soundfont + (why.empty() ? "" : ": " + why);
        synth_close(s);
        return nullptr;
    }
    if (samples) synth_load_samples(s);
    return s;
}

// With dynamic sample loading the program change is what reads them.
void synth_load_samples(Synth *s) {
    if (!s || s->samples) return;
    fl().fluid_synth_program_change(s->synth, 0, MIDI_STEEL_GUITAR);
    s->samples = true;
}

bool synth_samples_loaded(const Synth *s) {
    return s && s->samples;
}

void synth_close(Synth *s) {
    if (!s) return;
    if (s->synth) fl().delete_fluid_synth(s->synth);
    if (s->settings) fl().delete_fluid_settings(s->settings);
    delete s;
}

void synth_send(Synth *s, const NoteEvent &e) {
    if (e.sound != Sound::NOTE) {
        if (e.on) s->clicks.post(e.sound == Sound::ACCENT);
        return;
    }
    if (e.on)
        fl().fluid_synth_noteon(s->synth, e.channel, e.note, 100);
    else
        fl().fluid_synth_noteoff(s->synth, e.channel, e.note);
}

void synth_programs(Synth *s, const std::vector<ChannelSound> &sounds) {
    for (const ChannelSound &c : sounds) {
        // The drum kits are bank 128 of a General MIDI soundfont.
        fl().fluid_synth_bank_select(s->synth, c.channel, c.percussion ? 128 : 0);
        fl().fluid_synth_program_change(s->synth, c.channel,
                                        c.percussion ? 0 : std::clamp(c.program, 0, 127));
    }
}

void synth_all_off(Synth *s) {
    for (int ch = 0; ch < 16; ch++) fl().fluid_synth_all_notes_off(s->synth, ch);
    s->clicks.clear();
}

void synth_render(Synth *s, int frames, std::vector<int16_t> &pcm) {
    size_t at = pcm.size();
    pcm.resize(at + 2 * (size_t)frames);
    fl().fluid_synth_write_s16(s->synth, frames, pcm.data() + at, 0, 2, pcm.data() + at, 1, 2);
    s->clicks.mix(pcm.data() + at, frames);
}

AudioOut *audio_open(Synth *s, std::string &error) {
    SignalsStayOnMainThread main_only;
    AudioOut *a = new AudioOut;
    a->synth = s->synth;
    a->clicks = &s->clicks;
    std::vector<std::string> drivers;
    const char *env = getenv("FRETPAD_AUDIO_DRIVER");
    const bool named = env && *env;
    if (named)
        drivers.push_back(env);
    else
        drivers = {"pipewire", "pulseaudio", "alsa", "sdl2"}; // never jack: it may start a server
    take_log();
    if (named && drivers[0] == "null") {
        a->silent = std::thread(run_null_device, a);
        return a;
    }
    if (named && drivers[0] == "file") {
        // FluidSynth's file driver writes a file of its own name and takes
        // no part in playback; the WAV export is how sound reaches a file.
        error = "No sound device: the file driver only writes files: use --export";
        delete a;
        return nullptr;
    }
    QuietStderr quiet;
    for (const std::string &d : drivers) {
        if (fl().fluid_settings_setstr(s->settings, "audio.driver", d.c_str()) != FLUID_OK)
            continue;
        if (const char *dev = getenv("FRETPAD_ALSA_DEVICE"); dev && d == "alsa")
            fl().fluid_settings_setstr(s->settings, "audio.alsa.device", dev);
        a->driver = fl().new_fluid_audio_driver2(s->settings, fill_period, a);
        if (a->driver) return a;
    }
    std::string why = take_log();
    // A name FluidSynth does not know is named back, in fewer words than
    // its log has.
    if (named && why.find("find the requested audio driver") != std::string::npos)
        why = "FluidSynth has no driver " + drivers[0];
    error = "No sound device" + (why.empty() ? std::string() : ": " + why);
    if (error.size() > 66) error.resize(66);
    delete a;
    return nullptr;
}

void audio_close(AudioOut *a) {
    if (!a) return;
    if (a->silent.joinable()) {
        a->stop.store(true);
        a->silent.join();
    }
    if (a->driver) {
        QuietStderr quiet;
        fl().delete_fluid_audio_driver(a->driver);
    }
    delete a;
}

int64_t audio_frames(const AudioOut *a) {
    return a->frames.load();
}

double audio_first_sound(const AudioOut *a) {
    return a->first_sound.load();
}

#else // built without FluidSynth

struct Synth {};
struct AudioOut {};

Synth *synth_open(const std::string &, std::string &error, bool) {
    error = "Sound is not built in: it needs FluidSynth";
    return nullptr;
}
void synth_close(Synth *) {}
void synth_load_samples(Synth *) {}
bool synth_samples_loaded(const Synth *) {
    return false;
}
void synth_send(Synth *, const NoteEvent &) {}
void synth_programs(Synth *, const std::vector<ChannelSound> &) {}
void synth_all_off(Synth *) {}
void synth_render(Synth *, int, std::vector<int16_t> &) {}
AudioOut *audio_open(Synth *, std::string &error) {
    error = "Sound is not built in: it needs FluidSynth";
    return nullptr;
}
void audio_close(AudioOut *) {}
int64_t audio_frames(const AudioOut *) {
    return 0;
}
double audio_first_sound(const AudioOut *) {
    return -1;
}

#endif
