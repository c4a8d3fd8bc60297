/*
 * Forks, runs the body in the child and carries its text back through a pipe, so that changes to
 * the process stay in the child.
 */
#include "rtl/ChildProcess.h"

#include <exception>
#include <sys/wait.h>
#include <unistd.h>

std::string runInChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(channel[0]);
        std::string failure;
        try {
            failure = body();
        } catch (const std::exception& error) {
            failure = std::string("exception: ") + error.what();
        } catch (...) {
            failure = "unknown exception";
        }
        // A short write counts as failure. _exit leaves without the exit handlers and stdio
        // buffers inherited from the parent.
        const bool written =
            ::write(channel[1], failure.data(), failure.size()) == ssize_t(failure.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string failure;
    char buffer[512];
    ssize_t count;
    // Reading ends once no write end is open, so the parent closes its own first. Waiting before
    // reading could block both on a full pipe.
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0)
        failure.append(buffer, static_cast<std::size_t>(count));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failure += " (child ended abnormally, status " + std::to_string(status) + ")";
    return failure;
}
