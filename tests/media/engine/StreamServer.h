#pragma once

#include <string>

#include <sys/types.h>

namespace tarnview::media::test {

// The stream tests' web server (tests/e2e/stream-server.py) on 127.0.0.1,
// serving the test media folder (TestMedia.h) with range requests and the
// faults its paths ask for; it ends with the object.
class StreamServer {
public:
    StreamServer(); // fails the test when the server does not start
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // "http://127.0.0.1:PORT/" followed by |path|, which has no leading "/".
    std::string address(const std::string& path) const;
    bool running() const { return m_port > 0; }

    // A loopback port nobody listens on: a connection there is refused.
    static int closedPort();

private:
    pid_t m_child = -1;
    int m_port = 0;
};

} // namespace tarnview::media::test
