// What the tests of the built program share: the program started as a
// user starts it (its own home and runtime folders, the arguments given,
// the built program or a copy of it installed elsewhere),
// ended by a signal of the test's choice; xdotool run on the virtual
// display; waiting for a condition.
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

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace program_test {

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
// display the test began with comes back with its end.
class private_display {
public:
    // The screen as Xvfb takes it: width x height x depth.
    explicit private_display(const char* screen = "1600x1000x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            end_with_parent(parent);
            close(fds[0]);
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

}  // namespace program_test
