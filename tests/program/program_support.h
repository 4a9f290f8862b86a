// What the tests of the built program share: the program started as a
// user starts it (its own home and runtime folders, the arguments given,
// the built program or a copy of it installed elsewhere),
// ended by a signal of the test's choice; xdotool run on the virtual
// display; waiting for a condition, for the program and its X server to
// come to rest, or for a condition while they work towards it.
//
// Every process a test starts (its X server, the program, helper windows)
// ends with the test's process, however that ends: one that outlived an
// aborted test kept the test's output open, and CTest waited for it until
// its time limit.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace program_test {

using namespace std::chrono_literals;

// In a child just forked: it is killed when the process that forked it
// ends (already gone: the child ends at once).
inline void end_with_parent(pid_t parent) {
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
}

// Sends the signal to the child and waits for its end; a child still there
// after the grace time is killed. False when it had to be killed.
inline bool end_child(pid_t pid, int signal, std::chrono::milliseconds grace = std::chrono::seconds(10)) {
    if (pid <= 0) return true;
    kill(pid, signal);
    const auto end = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// An X server of the test's own, on the first free display; it keeps
// running while no client is connected (between two starts of a program).
// use() makes it the display of the programs started from then on; the
// display the test began with comes back with its end. The server finds
// its display by trying each number in turn: the ones in use answer with a
// line of its log each, so its log goes to a file, shown only when it
// failed to start.
class private_display {
public:
    // The screen as Xvfb takes it: width x height x depth.
    explicit private_display(const char* screen = "1600x1000x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string log_name = (std::filesystem::temp_directory_path() / "ostrel-xvfb-XXXXXX").string();
        const int log = mkstemp(log_name.data());
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            end_with_parent(parent);
            close(fds[0]);
            if (log >= 0) {
                (void)dup2(log, STDOUT_FILENO);
                (void)dup2(log, STDERR_FILENO);
                close(log);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number and a new line once it
        // listens. A signal may cut the wait short (a handler for ended
        // children is installed once the toolkit has started): closing the
        // pipe then would leave the server unable to write its number.
        std::string number;
        char buffer[32];
        for (;;) {
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            number.append(buffer, static_cast<std::size_t>(got));
            if (number.find('\n') != std::string::npos) break;
        }
        close(fds[0]);
        if (!number.empty()) name_ = ":" + std::to_string(std::atoi(number.c_str()));
        if (log >= 0) {
            close(log);
            if (name_.empty()) {
                std::ifstream in(log_name);
                std::fprintf(stderr, "the virtual X server did not start:\n%s\n",
                             std::string(std::istreambuf_iterator<char>(in), {}).c_str());
            }
            std::error_code ignored;
            std::filesystem::remove(log_name, ignored);
        }
    }
    ~private_display() {
        if (used_) {
            if (!shared_.empty())
                setenv("DISPLAY", shared_.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
        (void)end_child(pid_, SIGTERM);
    }
    private_display(const private_display&) = delete;
    private_display& operator=(const private_display&) = delete;
    const std::string& name() const { return name_; }
    void use() {
        if (name_.empty()) return;
        if (const char* now = std::getenv("DISPLAY")) shared_ = now;
        used_ = true;
        setenv("DISPLAY", name_.c_str(), 1);
    }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string shared_;
    bool used_ = false;
};

class started_program {
public:
    // Started in `folder` when one is given (else in the test's own).
    explicit started_program(const scratch_folder& home, std::vector<std::string> arguments = {},
                             std::string program = OSTREL_PROGRAM, std::string folder = {}) {
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ != 0) return;
        end_with_parent(parent);
        const std::string runtime = home / "run";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The toolkit's own settings (the file chooser's, kept when it
        // closes) stay in memory: the settings service would need a
        // session bus, which the test's display has not, and the toolkit
        // would try to start one at each change, in vain.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        std::vector<char*> argv{program.data()};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ~started_program() { end(SIGTERM); }
    started_program(const started_program&) = delete;
    started_program& operator=(const started_program&) = delete;

    // Sends the signal and waits for the end (kill -9 with SIGKILL); a
    // program still there after ten seconds is killed.
    void end(int signal) {
        if (pid_ <= 0 || ended_) return;
        (void)end_child(pid_, signal);
        ended_ = true;
    }

    // Whether the program ended within the time.
    bool ended_within(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int exit_status() const { return exit_status_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int exit_status_ = -1;
};

// xdotool with the arguments on the test's display; its output.
inline std::string xdotool(const std::string& arguments) {
    std::string output;
    if (FILE* pipe = popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

// The window ids xdotool's search prints.
inline std::vector<std::string> found_windows(const std::string& search) {
    std::vector<std::string> ids;
    const std::string out = xdotool("search --onlyvisible " + search);
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        if (end > start) ids.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

// The visible windows whose name matches the pattern.
inline std::vector<std::string> windows_named(const std::string& pattern) {
    return found_windows("--name '" + pattern + "'");
}

// The visible windows of a process.
inline std::vector<std::string> windows_of(pid_t pid) { return found_windows("--pid " + std::to_string(pid)); }

// Whether a visible window's name matches the pattern.
inline bool has_window(const std::string& pattern) { return !windows_named(pattern).empty(); }

inline void pause_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

// Whether the condition came true within the time (checked every 100 ms,
// with the step run between checks when given).
inline bool came_true(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                      const std::function<void()>& step = {}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// The processes this test started and theirs (the X server, the program,
// helper windows), found through the kernel's lists of children.
inline void add_descendants(pid_t pid, std::vector<pid_t>& found) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            found.push_back(child);
            add_descendants(child, found);
        }
    }
}

// Processor time (in clock ticks) the processes used, and whether a
// thread of theirs was running, ready to run or waiting for the disk.
struct activity {
    long long ticks = 0;
    bool busy = false;
};
inline activity activity_now() {
    std::vector<pid_t> processes;
    add_descendants(getpid(), processes);
    activity now;
    for (const pid_t pid : processes) {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            std::ifstream in(task.path() / "stat");
            std::string line;
            if (!std::getline(in, line)) continue;
            const std::size_t name_end = line.rfind(')');
            if (name_end == std::string::npos || name_end + 2 >= line.size()) continue;
            // After the name: state, then ten fields, then user and
            // system time.
            std::istringstream fields(line.substr(name_end + 2));
            char state = 0;
            std::string skipped;
            fields >> state;
            for (int i = 0; i < 10; ++i) fields >> skipped;
            long long user = 0, system = 0;
            fields >> user >> system;
            now.ticks += user + system;
            now.busy = now.busy || state == 'R' || state == 'D';
        }
    }
    return now;
}

// Watches the program and its X server for rest: at rest for `quiet`, using
// at most 6 % of a processor (at least one clock tick) with at most one look
// in ten finding a thread ready to run (at least one look). A blinking icon
// or caret wakes them a moment every second (a selected icon of the diagram
// does: 3 to 6 ticks and up to 4 of 47 looks over a second, in the debug
// build), which leaves them at rest; over the short windows (300 ms) that
// is still one tick and one look. A program at work uses a whole processor,
// and one starved of the processor on a loaded machine is ready to run at
// nearly every look, so neither is taken for one at rest.
class rest_watch {
public:
    explicit rest_watch(std::chrono::milliseconds quiet) : quiet_(quiet) {}
    // Looks once more (every 20 ms or so); whether they have been at rest
    // for `quiet` up to now.
    bool at_rest() {
        const auto now = std::chrono::steady_clock::now();
        activity seen = activity_now();
        seen.ticks -= own_ticks_;
        looks_.push_back({now, seen});
        while (looks_.size() > 1 && now - looks_[1].at >= quiet_) looks_.pop_front();
        if (now - looks_.front().at < quiet_) return false;
        used_ = looks_.back().seen.ticks - looks_.front().seen.ticks;
        busy_ = std::count_if(looks_.begin(), looks_.end(), [](const look& l) { return l.seen.busy; });
        const double seconds = std::chrono::duration<double>(now - looks_.front().at).count();
        const auto ticks_allowed = std::max(1LL, static_cast<long long>(seconds * ticks_per_second() * 0.06));
        const auto busy_allowed = std::max(1LL, static_cast<long long>(looks_.size()) / 10);
        return used_ <= ticks_allowed && busy_ <= busy_allowed;
    }
    // What the last look over a whole window found: clock ticks used, looks
    // finding a thread ready to run, looks in all.
    [[nodiscard]] long long last_used() const { return used_; }
    [[nodiscard]] long long last_busy() const { return busy_; }
    [[nodiscard]] std::size_t looks() const { return looks_.size(); }

    // The test's own look at the program (a window search with xdotool,
    // which the X server answers) runs; its processor time is not the
    // program's.
    template <class Look>
    auto own_look(Look&& look) {
        const long long before = activity_now().ticks;
        auto result = look();
        own_ticks_ += std::max(0LL, activity_now().ticks - before);
        return result;
    }

private:
    struct look {
        std::chrono::steady_clock::time_point at;
        activity seen;
    };
    static double ticks_per_second() {
        static const double ticks = [] {
            const long n = sysconf(_SC_CLK_TCK);
            return n > 0 ? double(n) : 100.0;
        }();
        return ticks;
    }
    std::chrono::milliseconds quiet_;
    std::deque<look> looks_;
    long long own_ticks_ = 0;
    long long used_ = 0;
    long long busy_ = 0;
};

// Waits until the program and its X server have been at rest for `quiet`,
// at most `limit`. Whether they came to rest.
inline bool settled(std::chrono::milliseconds limit, std::chrono::milliseconds quiet = 300ms) {
    const auto start = std::chrono::steady_clock::now();
    rest_watch watch(quiet);
    for (;;) {
        if (watch.at_rest()) return true;
        if (std::chrono::steady_clock::now() - start >= limit) {
            if (std::getenv("OSTREL_ROAD_TRACE"))
                std::fprintf(
                    stderr, "not at rest after %lld ms (last window: %lld ticks, %lld of %zu looks busy)\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()),
                    watch.last_used(), watch.last_busy(), watch.looks());
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// Waits for what the program is doing rather than for a time: true as
// soon as the condition holds; false once the program and its X server
// have been at rest for `quiet` without it (what was to bring it about
// was lost, or it does not come), or when they are still busy without it
// after `limit` (a program that never comes to rest is a fault too).
inline bool came_before_rest(const std::function<bool()>& condition, std::chrono::milliseconds quiet = 3s,
                             std::chrono::milliseconds limit = 240s) {
    const auto start = std::chrono::steady_clock::now();
    rest_watch watch(quiet);
    for (;;) {
        if (watch.own_look(condition)) return true;
        // The look at the program comes a moment after the test's own.
        std::this_thread::sleep_for(100ms);
        if (watch.at_rest() || std::chrono::steady_clock::now() - start >= limit) return condition();
    }
}

// Does the action and waits for its effect while the program works
// towards it (came_before_rest); when the program comes to rest without
// it, the action was lost (a click taken by a popup still closing, keys
// typed before a field took them) and is done again, `attempts` times in
// all. Whether the effect came.
inline bool done_until(const std::function<void()>& action, const std::function<bool()>& effect, int attempts = 3,
                       std::chrono::milliseconds quiet = 3s) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        action();
        if (came_before_rest(effect, quiet)) return true;
    }
    return effect();
}

}  // namespace program_test
