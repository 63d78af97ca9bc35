/*
 * Starts test programs with fork and execvpe, their standard streams sent to files, and tracks
 * them until they exit. running() reaps the child with a non-blocking waitpid and keeps its exit
 * code, which waitForExit, signal and the destructor rely on.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/waiting.h"

extern char** environ;

namespace {

// This process's environment with the launch's variables set over it.
std::vector<std::string> environmentFor(const Launch& launch)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool overridden = false;
        for (const auto& [name, value] : launch.environment) {
            // An inherited entry is dropped when it begins with a launch name followed by '=': for
            // LC_ALL, "LC_ALL=POSIX" matches but "LC_ALLX=1" does not.
            overridden = overridden || text.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!overridden) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : launch.environment) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers point into the strings' buffers, so texts must outlive the returned vector and must
// not change; the trailing nullptr ends the array as exec expects.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int exitCodeOf(int status)
{
    // A death by signal maps to 128 plus the signal: SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ChildProcess::ChildProcess(const Launch& launch)
{
    std::vector<std::string> arguments = launch.arguments;
    std::vector<std::string> environment = environmentFor(launch);
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    const std::string output = launch.outputFile.empty() ? "/dev/null" : launch.outputFile;
    const std::string error = launch.errorFile.empty() ? "/dev/null" : launch.errorFile;
    const pid_t parent = getpid();

    pid_ = fork();
    // In the parent pid_ now holds the child's pid, or -1 when fork failed, which started()
    // reports.
    if (pid_ != 0) {
        return;
    }
    // The child goes with the test process, however that ends, so that no
    // server holds the port and no X server lingers after a killed test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the death signal will never come, so the child
    // quits at once.
    if (getppid() != parent) {
        _exit(127);
    }
    const int input = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || out < 0 || err < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        (!launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) != 0)) {
        // Any failure here ends the child with 127, the same code as a failed exec below.
        _exit(127);
    }
    for (const int opened : {input, out, err}) {
        if (opened > 2) {
            close(opened);
        }
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

ChildProcess::~ChildProcess()
{
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::running()
{
    // Once an exit code is kept the child has been reaped, so its pid is not polled again.
    if (pid_ <= 0 || exitCode_) {
        return false;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = exitCodeOf(status);
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::waitForExit(double seconds)
{
    eventually([this] { return !running(); }, seconds, 0.02);
    return exitCode_;
}

void ChildProcess::signal(int number)
{
    if (running()) {
        kill(pid_, number);
    }
}

int runToEnd(const Launch& launch, double seconds)
{
    ChildProcess process(launch);
    return process.waitForExit(seconds).value_or(-1);
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}
