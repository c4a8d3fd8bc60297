/*
 * Turns SIGTERM, SIGINT and SIGHUP into plain calls from the Qt event loop, where the callback may
 * do work that is forbidden inside a signal handler. The handler only writes the signal's number
 * to a pipe; the notifier wakes on the read end and readSignals passes the number on. The pipe is
 * global because a handler gets no context pointer, hence one instance at a time.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// Read end [0] and write end [1]; -1 while no instance exists.
int signalPipe[2] = {-1, -1};

extern "C" void writeSignalToPipe(int signal)
{
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that will end the player.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

void setHandler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal)
    : m_onSignal(std::move(onSignal))
{
    if (signalPipe[0] >= 0)
        throw std::logic_error("TerminationSignals exists already");
    // Non-blocking on both ends: the handler cannot hang on a full pipe, and the read loop stops
    // once it is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::system_category(), "signal pipe");
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    for (const int signal : kSignals)
        setHandler(signal, writeSignalToPipe);
}

TerminationSignals::~TerminationSignals()
{
    // Handlers go before the pipe closes, or a late signal would write to a closed or reused
    // descriptor.
    for (const int signal : kSignals)
        setHandler(signal, SIG_DFL);
    m_notifier->setEnabled(false);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readSignals()
{
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) == 1) {
        if (m_onSignal)
            m_onSignal(number);
    }
}
