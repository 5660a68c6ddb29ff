#pragma once

// Runs part of a test in a forked child process that can do less than the test itself: as an unprivileged
// user, so that a file of mode 000 really cannot be opened also when the tests run as root, or with every
// file descriptor in use, so that any open fails with EMFILE. Header-only, POSIX only.
//
// The child is a copy of the test process: fork only while no other thread of the test is at work, and let
// the body report through its exit code (0 for success) and its output, never through test assertions.
// The child ends with _exit, so no destructor (a TempFolder's, for instance) and no exit handler runs there.
//
// As the user nobody, the child reaches only what nobody may reach: a temporary folder is made 0700, so a
// test gives it (and what the child must change inside it) wider modes first.
//
// It also starts helper programs with an environment of the test's choosing (spawnChild), and awaits
// every child, forked or started, within a deadline (awaitChild).

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

enum class Restriction {
    Unprivileged,       // as the user nobody with its own group and no others when the test runs as root;
                        // otherwise as the test's own user, for whom a mode of 000 already binds
    NoFreeDescriptors,  // an open-file limit of kChildDescriptorLimit, every descriptor below it in use
};

/// The open-file limit of a NoFreeDescriptors child.
constexpr int kChildDescriptorLimit = 32;

/// The exit code of a child that could not put its restriction in place (its output says why).
constexpr int kRestrictionFailed = 125;

/// How a child ended.
struct ChildOutcome {
    bool exited = false;  // it ended by itself before the deadline
    int code = -1;        // its exit code when it exited
    std::string output;   // what it wrote to its standard output and error

    /// A line for a failing assertion: how it ended and what it wrote.
    std::string describe() const {
        return (exited ? "exit code " + std::to_string(code) : std::string("no normal end")) + ", output:\n" +
               output;
    }
};

namespace restricted_child_detail {

inline void say(const char* text) {
    const std::string line = std::string(text) + " (errno " + std::to_string(errno) + ")\n";
    (void)!::write(2, line.data(), line.size());
}

// In the child: puts the restriction in place; false (after saying why) when it cannot.
inline bool restrict(Restriction restriction, uid_t uid, gid_t gid) {
    if (restriction == Restriction::Unprivileged) {
        if (::geteuid() != 0) return true;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            say("cannot become the user nobody");
            return false;
        }
        if (::setuid(0) == 0) {
            say("still able to become root");
            return false;
        }
        // A change of user makes the process undumpable, which hides its own /proc entries from it;
        // the sanitizers read them.
        ::prctl(PR_SET_DUMPABLE, 1);
        return true;
    }
    const rlimit limit{kChildDescriptorLimit, kChildDescriptorLimit};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        say("cannot lower the open-file limit");
        return false;
    }
    for (int i = 0; i <= kChildDescriptorLimit; ++i) {
        if (::dup(2) < 0) {
            if (errno == EMFILE) return true;
            say("cannot fill the descriptor table");
            return false;
        }
    }
    say("the descriptor table never filled up");
    return false;
}

}  // namespace restricted_child_detail

/// Collects what the child `pid` writes into the pipe end `readFd` (closed afterwards) until the child
/// closes its end, then reaps it, both within `seconds` of the call: a child still running then is
/// killed. True, with its wait status in `status`, when it ended by itself in time.
inline bool awaitChild(pid_t pid, int readFd, double seconds, std::string* output, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto millisecondsLeft = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    };
    bool open = true;
    for (int round = 0; open && round < 1000000 && millisecondsLeft() > 0; ++round) {
        pollfd ready{readFd, POLLIN, 0};
        if (::poll(&ready, 1, millisecondsLeft()) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(readFd, chunk, sizeof chunk);
        if (n > 0) {
            output->append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            open = false;
        }
    }
    ::close(readFd);
    pid_t reaped = 0;
    for (int round = 0; round < 1000000 && millisecondsLeft() > 0; ++round) {
        reaped = ::waitpid(pid, status, WNOHANG);
        if (reaped != 0 && !(reaped < 0 && errno == EINTR)) break;
        ::usleep(1000);
    }
    if (reaped == pid) return true;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, status, 0);
    return false;
}

/// A program started by spawnChild: its process id and the read end of the pipe that carries its
/// standard output and error (for awaitChild).
struct SpawnedChild {
    pid_t pid = -1;
    int output = -1;
};

/// This process's environment with `entries` ("NAME=value") put in. A sanitizer's option list (a
/// name ending in _OPTIONS) that is set already is extended with the new options; any other name
/// is replaced or added.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& entries) {
    std::vector<std::string> texts;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) texts.emplace_back(*entry);
    for (const std::string& entry : entries) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool optionList = name.size() > 9 && name.compare(name.size() - 9, 9, "_OPTIONS=") == 0;
        bool found = false;
        for (std::string& text : texts) {
            if (text.compare(0, name.size(), name) != 0) continue;
            if (optionList && text.size() > name.size()) {
                text += ":" + entry.substr(name.size());
            } else {
                text = entry;
            }
            found = true;
        }
        if (!found) texts.push_back(entry);
    }
    return texts;
}

/// Starts the program argv[0] with `argv` and the environment `env`, its standard input from
/// /dev/null and its standard output and error into a pipe. False, with `error` set, when it cannot.
inline bool spawnChild(std::vector<std::string> argv, std::vector<std::string> env, SpawnedChild* child,
                       std::string* error) {
    std::vector<char*> args, envp;
    for (std::string& text : argv) args.push_back(text.data());
    args.push_back(nullptr);
    for (std::string& text : env) envp.push_back(text.data());
    envp.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = "cannot make a pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        *error = "cannot start " + argv[0];
        return false;
    }
    child->pid = pid;
    child->output = fds[0];
    return true;
}

/// Runs `body` in a forked child under `restriction`; the child's exit code is body's answer (0 to 255).
/// `prepare`, when given, runs in the child before the restriction is put in place: the sanitizers check
/// memory through a pipe the first time they meet a type (a new kind of thread, for instance), which a
/// child without a free descriptor cannot make, so such a first meeting belongs there.
/// A child that has not ended after `seconds` is killed and reported as not exited.
inline ChildOutcome runRestricted(Restriction restriction, const std::function<int()>& body,
                                  const std::function<void()>& prepare = nullptr, double seconds = 10) {
    ChildOutcome outcome;
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        outcome.output = "cannot make a pipe";
        return outcome;
    }
    std::fflush(nullptr);  // nothing buffered in the parent is written twice
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        outcome.output = "cannot fork";
        return outcome;
    }
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (prepare) prepare();
        int code = kRestrictionFailed;
        if (restricted_child_detail::restrict(restriction, uid, gid)) code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(fds[1]);

    int status = 0;
    if (!awaitChild(pid, fds[0], seconds, &outcome.output, &status)) return outcome;
    outcome.exited = WIFEXITED(status);
    if (outcome.exited) outcome.code = WEXITSTATUS(status);
    return outcome;
}

}  // namespace test_support
