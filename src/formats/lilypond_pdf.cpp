// Running lilypond on a score.
#include "formats/lilypond_pdf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Finds the lilypond executable and runs it once on a score held in memory, bringing the PDF back
// as bytes. lilypond_pdf makes a fresh folder, writes the score there, spawns the program with its
// messages going to a log, waits for it to end, and only then reads the log and the PDF. The
// folder has to outlive both reads, so it is removed last, and each return after it was made goes
// through remove_folder.
extern char **environ;

namespace {

// The result of fclose counts too: buffered bytes may reach the disk only there, so a full disk
// can show up that late.
bool write_all(const std::string &path, const std::vector<unsigned char> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// A read error midway returns false with the part read so far still in `bytes`.
bool read_all(const std::string &path, std::vector<unsigned char> &bytes) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The folder's files (the score, the log, what lilypond made: no
// subfolders), then the folder.
void remove_folder(const std::string &dir) {
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                unlink((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(dir.c_str());
}

} // namespace

std::string lilypond_program() {
    const char *path = getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    // The `<=` lets an empty last entry count: "/usr/bin:" gives "/usr/bin" and then "", which
    // means the current folder.
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        std::string candidate = (dir.empty() ? "." : dir) + "/lilypond";
        struct stat st;
        // A folder can pass the X_OK test as well, so the candidate must also be a regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return "";
}

std::string lilypond_missing_message() {
    return "LilyPond is not installed (apt-get install lilypond)";
}

bool lilypond_pdf(const std::vector<unsigned char> &ly, std::vector<unsigned char> &pdf,
                  std::string &error, std::vector<std::string> *warnings) {
    std::string program = lilypond_program();
    if (program.empty()) {
        error = lilypond_missing_message();
        return false;
    }
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fretpad-ly-XXXXXX";
    // mkdtemp writes the folder's real name over the X's, so it needs a writable, null-terminated
    // copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = "cannot make a folder for LilyPond: " + std::string(strerror(errno));
        return false;
    }
    std::string dir = name.data();
    std::string input = dir + "/score.ly", log = dir + "/log";
    if (!write_all(input, ly)) {
        error = "cannot write the score for LilyPond: " + std::string(strerror(errno));
        remove_folder(dir);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This must follow the opening of 1: the actions run in order, and descriptor 2 copies
    // whatever 1 is at that moment.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string out = "--output=" + dir + "/score";
    const char *argv[] = {
        program.c_str(), "--pdf", "-dno-point-and-click", "--loglevel=WARN", out.c_str(),
        input.c_str(),   nullptr};
    pid_t pid;
    // posix_spawn returns its error number instead of setting errno, so it is kept for the message
    // below.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                              const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0) {
        // A signal can interrupt the wait; without the retry the log and the PDF could be read
        // while lilypond is still writing them.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    std::vector<unsigned char> text;
    // The result is not needed: an unread log only leaves the error message without its detail.
    read_all(log, text);
    std::string first_error;
    size_t at = 0;
    std::string all(text.begin(), text.end());
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        // The folder is gone after: the lines name the score alone.
        for (size_t p; (p = line.find(dir + "/")) != std::string::npos;)
            line.erase(p, dir.size() + 1);
        if (line.find("error:") != std::string::npos && first_error.empty()) first_error = line;
        if (warnings && line.find("warning:") != std::string::npos) warnings->push_back(line);
        at = end + 1;
    }
    // The order matters: `status` means something only after a spawn, and the PDF is read only
    // after an exit with 0.
    bool ok = spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              read_all(dir + "/score.pdf", pdf) && !pdf.empty();
    if (!ok) {
        if (spawned != 0)
            error = "cannot run " + program + ": " + strerror(spawned);
        else
            error = "LilyPond failed" + (first_error.empty() ? std::string() : ": " + first_error);
        pdf.clear();
    }
    remove_folder(dir);
    return ok;
}
