/*
 * Runs a Python web server as a child process for as long as the object lives. The constructor
 * sends the child's standard output into a pipe and blocks until the port has been read from it,
 * or for 20 seconds at most. A failed start is recorded as a test failure and leaves the port at
 * 0, so running() has to be asked before address() is of use. The destructor ends the child and
 * collects its exit status.
 */
#include "StreamServer.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnview::media::test {

namespace {

// The line "port N" the server prints once it listens; 0 when none comes
// within |limit|.
int readPort(int fd, std::chrono::milliseconds limit)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The line may arrive in pieces, so reading goes on to the newline. The deadline covers them
    // all together, not each piece.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wanted{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
            return 0;
        std::array<char, 64> chunk{};
        const ssize_t read = ::read(fd, chunk.data(), chunk.size());
        if (read <= 0)
            return 0;
        line.append(chunk.data(), static_cast<std::size_t>(read));
    }
    int port = 0;
    return std::sscanf(line.c_str(), "port %d", &port) == 1 ? port : 0;
}

} // namespace

StreamServer::StreamServer()
{
    int output[2] = {-1, -1};
    if (pipe(output) != 0) {
        ADD_FAILURE() << "no pipe for the stream server";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string folder = mediaFolder().string();
    std::vector<std::string> argv = {"python3", TARNVIEW_STREAM_SERVER, folder};
    // These point into the strings of |argv|, which must stay unchanged until the spawn; the list
    // has to end with a null pointer.
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const int spawned =
        posix_spawnp(&m_child, "python3", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this writing end, a child that exits early would not bring end of
    // file, and readPort() would sit out its whole limit.
    close(output[1]);
    if (spawned != 0) {
        m_child = -1;
        close(output[0]);
        ADD_FAILURE() << "the stream server could not start";
        return;
    }
    m_port = readPort(output[0], std::chrono::seconds(20));
    close(output[0]);
    if (m_port == 0)
        ADD_FAILURE() << "the stream server never said its port";
}

StreamServer::~StreamServer()
{
    // kill() with 0 or -1 addresses groups of processes rather than one child, so a server that
    // did not start must stop here.
    if (m_child <= 0)
        return;
    kill(m_child, SIGTERM);
    int status = 0;
    // A signal can interrupt the wait; trying again keeps the ended child from staying behind as a
    // zombie.
    while (waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string StreamServer::address(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

int StreamServer::closedPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, which makes bind() pick a free one; getsockname() then reads it back.
    // If either fails, the result is 0.
    socklen_t length = sizeof(where);
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&where), &length) == 0)
        port = ntohs(where.sin_port);
    close(probe); // bound but never listening: closed again, nobody there
    return port;
}

} // namespace tarnview::media::test
