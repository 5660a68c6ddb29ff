/*
 * Runs one child process for the end-to-end tests and tracks how it ends. The constructor builds
 * argv and the environment, then starts the program with posix_spawn: standard input comes from
 * /dev/null, and standard output and error go to the log file. running() polls with a non-blocking
 * waitpid, and record() stores the outcome once. waitForExit() repeats that poll until a deadline.
 * kill(), which the destructor also calls, sends SIGKILL and reaps the child.
 */
#include "ProgramProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace program_test {

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment,
                               const std::string& logPath, const std::string& workingFolder)
    : m_logPath(logPath) {
    std::vector<std::string> argTexts{program};
    argTexts.insert(argTexts.end(), arguments.begin(), arguments.end());

    // This process's environment, with the extra variables replacing any of the same name.
    std::vector<std::string> envTexts;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The name is the text up to the first '='; an entry of the map drops the inherited entry
        // of that name, so a given PATH replaces the inherited one.
        const std::string name = text.substr(0, text.find('='));
        if (environment.count(name) == 0) envTexts.push_back(text);
    }
    for (const auto& [name, value] : environment) envTexts.push_back(name + "=" + value);

    std::vector<char*> argv;
    // These pointers point into argTexts and envTexts, so neither vector may change before
    // posix_spawn reads them.
    for (std::string& text : argTexts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : envTexts) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in order: stderr is copied from the already opened log, and a relative log
    // path is opened before the chdir below.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = -1;
    // When spawning fails, m_pid stays -1, so started() is false and the other methods return at
    // once.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
    kill();
}

// Setting m_ended stops later calls from waiting on a pid that is already reaped; a child ended by
// a signal keeps m_exited false and exit code -1.
void ProgramProcess::record(int status) {
    m_ended = true;
    if (WIFEXITED(status)) {
        m_exited = true;
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_signal = WTERMSIG(status);
    }
}

bool ProgramProcess::running() {
    if (m_pid <= 0 || m_ended) return false;
    int status = 0;
    const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
    if (result == m_pid) {
        record(status);
        return false;
    }
    // waitpid gives 0 while the child runs; -1 (an error) also counts as not running but records
    // nothing.
    return result == 0;
}

bool ProgramProcess::waitForExit(Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Bounded in count as well as in time.
    for (int round = 0; round < 1000000; ++round) {
        // A child that never started gives false here, not true. The round cap at 10 ms per round
        // is about 10,000 seconds.
        if (!running()) return m_pid > 0;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void ProgramProcess::kill() {
    if (m_pid <= 0 || m_ended) return;
    if (running()) ::kill(m_pid, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this blocking wait ends; it is skipped when running() already
    // reaped the child.
    if (!m_ended && ::waitpid(m_pid, &status, 0) == m_pid) record(status);
}

std::string ProgramProcess::output() const {
    std::ifstream in(m_logPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string describeEnd(ProgramProcess& process) {
    if (!process.started()) return "not started";
    if (process.running()) return "still running";
    if (process.exitedNormally()) return "exit " + std::to_string(process.exitCode());
    return "signal " + std::to_string(process.signal());
}

}  // namespace program_test
