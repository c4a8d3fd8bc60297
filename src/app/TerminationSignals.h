#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread, so that a
// desktop logout, a Ctrl+C or a `kill` ends the player as a close of its
// window does. The signal handler only writes the signal's number into a pipe
// (the one thing it may safely do); the event loop reads it and calls
// onSignal. One instance per process; the signals keep their default action
// before it exists and after it is gone.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void readSignals();

    std::function<void(int signal)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr; // a child of this object
};
