// One run of the real program as a child process, for end-to-end tests.
//
// The child gets the given arguments and extra environment variables on top of this process's
// environment (so it inherits DISPLAY); its standard output and error go to a log file. Every wait
// is bounded: `waitForExit` gives up at its deadline, and the destructor kills a child that is still
// running and reaps it, so no test leaves a process behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace program_test {

using Seconds = std::chrono::duration<double>;

class ProgramProcess {
public:
    /// Starts `program` with `arguments` (without the program's own path), in `workingFolder` when one
    /// is given and in this process's working folder otherwise. started() tells whether it could be
    /// started.
    ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, const std::string& logPath,
                   const std::string& workingFolder = std::string());
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    /// Waits until the child ends or `timeout` passes; true when it ended. Polls, never blocks longer
    /// than the timeout.
    bool waitForExit(Seconds timeout);
    /// True while the child has not ended (reaps it when it has).
    bool running();

    /// After the child ended: whether it exited normally, and its exit code or the signal that ended it.
    bool exitedNormally() const { return m_exited; }
    int exitCode() const { return m_exitCode; }
    int signal() const { return m_signal; }

    /// Ends the child with SIGKILL (when still running) and reaps it.
    void kill();

    /// What the child wrote to its standard output and error so far.
    std::string output() const;

private:
    void record(int status);

    pid_t m_pid = -1;
    bool m_ended = false;
    bool m_exited = false;
    int m_exitCode = -1;
    int m_signal = 0;
    std::string m_logPath;
};

/// A description of how a run ended, for test messages: "exit 0", "signal 9", "still running".
std::string describeEnd(ProgramProcess& process);

}  // namespace program_test
