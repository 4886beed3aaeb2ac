/*
 * Runs a write in a forked child under a file size limit, so that it dies partway, and reports the
 * signal that ended it. A second helper lists the dot files left in a directory.
 */
#include "Tests/Support/KilledWriter.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

namespace testsupport {

namespace {

// The kernel raises SIGXFSZ at the write that passes the file size limit;
// the child turns it into the kill a writer gets from outside.
void killSelf(int) { ::kill(::getpid(), SIGKILL); }

[[noreturn]] void runChild(const std::function<void()>& write, std::size_t byteLimit) {
    struct sigaction onLimit {};
    onLimit.sa_handler = killSelf;
    ::sigaction(SIGXFSZ, &onLimit, nullptr);
    // A blocked signal mask survives fork, and would keep the handler from running.
    sigset_t signals;
    ::sigemptyset(&signals);
    ::sigaddset(&signals, SIGXFSZ);
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes; a value above the hard one makes setrlimit fail.
    limit.rlim_cur = static_cast<rlim_t>(byteLimit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    try {
        write();
    } catch (...) {
        ::_exit(1);
    }
    ::_exit(0);
}

} // namespace

int killWhileWriting(const std::function<void()>& write, std::size_t byteLimit) {
    pid_t child = ::fork();
    if (child == 0) runChild(write, byteLimit);
    if (child < 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // An ordinary exit gives 0, whatever its code.
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::vector<std::string> hiddenFilesIn(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // A directory that can't be opened gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        std::string name = entry.path().filename().string();
        if (name.front() == '.') names.push_back(std::move(name));
    }
    // Directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
