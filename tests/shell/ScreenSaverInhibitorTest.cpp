/*
 * Checks that the inhibitor takes one inhibition while asked and gives it back when no longer
 * asked, whatever the timing of the answers. A fake screen saver on its own thread and bus
 * connection records its calls as text, and most tests compare that record with the expected
 * sequence. Calls and answers cross the bus asynchronously, so the tests wait for a state with a
 * time limit before they go on. The record is written on the screen saver's thread and read on the
 * test's thread, which is why a mutex guards it.
 */
#include "shell/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using tarnview::shell::ScreenSaverInhibitor;

// A screen saver on its own thread and connection: it notes every call and
// can hold back its answers to Inhibit until told to give them.
class RecordingScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void holdAnswers()
    {
        const std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    // Runs on the screen saver's thread.
    Q_INVOKABLE void giveHeldAnswers()
    {
        const std::lock_guard lock(m_mutex);
        // The cookie is drawn when the answer goes out, not when the call came in, so a first call
        // held back still gets cookie 1.
        for (const QDBusMessage& call : m_held)
            m_connection.send(call.createReply(++m_lastCookie));
        m_held.clear();
        m_holding = false;
    }
    void setConnection(const QDBusConnection& connection) { m_connection = connection; }

public slots:
    uint Inhibit(const QString&, const QString&)
    {
        const std::lock_guard lock(m_mutex);
        m_calls << QStringLiteral("Inhibit");
        if (m_holding) {
            // With a delayed reply QtDBus sends nothing for this call and drops the returned 0.
            // The kept message is what the later reply is built from.
            setDelayedReply(true);
            m_held << message();
            return 0;
        }
        return ++m_lastCookie;
    }
    void UnInhibit(uint cookie)
    {
        const std::lock_guard lock(m_mutex);
        m_calls << QStringLiteral("UnInhibit %1").arg(cookie);
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_calls;        // guarded by m_mutex
    QList<QDBusMessage> m_held; // guarded by m_mutex
    bool m_holding = false;     // guarded by m_mutex
    uint m_lastCookie = 0;      // guarded by m_mutex
    // QDBusConnection has no default constructor, so a placeholder stands here until setConnection
    // supplies the one that held answers are sent through.
    QDBusConnection m_connection{QString()};
};

class ScreenSaverInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override { m_thread.start(); }

    void TearDown() override
    {
        if (m_screenSaver) {
            m_connection.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
            m_connection.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        }
        // The thread must have ended before the delete below, because the object lives on it and a
        // slot could still be running there.
        m_thread.quit();
        m_thread.wait();
        delete m_screenSaver;
        QDBusConnection::disconnectFromBus(QStringLiteral("screen saver"));
    }

    RecordingScreenSaver& startScreenSaver()
    {
        m_screenSaver = new RecordingScreenSaver;
        m_screenSaver->setConnection(m_connection);
        // The move comes before the registration, so that from the first call on the slots run on
        // m_thread and can answer while the test's thread is blocked.
        m_screenSaver->moveToThread(&m_thread);
        EXPECT_TRUE(m_connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                m_screenSaver, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(m_connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        return *m_screenSaver;
    }

    static bool callsBecome(const RecordingScreenSaver& screenSaver, const QStringList& expected)
    {
        // Waiting keeps the test thread's events running, so the inhibitor can receive its answers
        // meanwhile. The whole list must match, but a call that arrives after the match goes
        // unnoticed here.
        return QTest::qWaitFor([&] { return screenSaver.calls() == expected; }, 10000);
    }

    QThread m_thread;
    QDBusConnection m_connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screen saver"));
    // Owned by the fixture, though its slots run on m_thread; null in a test that starts no screen
    // saver.
    RecordingScreenSaver* m_screenSaver = nullptr;
};

TEST_F(ScreenSaverInhibitorTest, HeldWhileAskedAndReleasedAfter)
{
    RecordingScreenSaver& screenSaver = startScreenSaver();
    ScreenSaverInhibitor inhibitor;
    inhibitor.setInhibited(true);
    inhibitor.setInhibited(true); // asking again while held takes nothing more
    ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitor.held(); }, 10000));
    inhibitor.setInhibited(true);
    inhibitor.setInhibited(false);
    EXPECT_FALSE(inhibitor.held());
    EXPECT_TRUE(callsBecome(screenSaver, {"Inhibit", "UnInhibit 1"}))
        << screenSaver.calls().join(", ").toStdString();
}

TEST_F(ScreenSaverInhibitorTest, ReleasedWhenPlayingStopsBeforeTheAnswer)
{
    RecordingScreenSaver& screenSaver = startScreenSaver();
    screenSaver.holdAnswers();
    ScreenSaverInhibitor inhibitor;
    inhibitor.setInhibited(true);
    // The request must have arrived before the release below; otherwise the test would not show a
    // release made while the answer is outstanding.
    ASSERT_TRUE(callsBecome(screenSaver, {"Inhibit"}));
    inhibitor.setInhibited(false);
    // Queued to the screen saver's thread. The late answer brings cookie 1, which nobody wants any
    // more, so the inhibitor has to give it straight back.
    QMetaObject::invokeMethod(&screenSaver, &RecordingScreenSaver::giveHeldAnswers);
    EXPECT_TRUE(callsBecome(screenSaver, {"Inhibit", "UnInhibit 1"}))
        << screenSaver.calls().join(", ").toStdString();
    EXPECT_FALSE(inhibitor.held());
}

TEST_F(ScreenSaverInhibitorTest, ReleasedWhenThePlayerGoes)
{
    RecordingScreenSaver& screenSaver = startScreenSaver();
    {
        ScreenSaverInhibitor inhibitor;
        inhibitor.setInhibited(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitor.held(); }, 10000));
    }
    // The release was answered before the destructor returned.
    EXPECT_EQ(screenSaver.calls(), (QStringList{"Inhibit", "UnInhibit 1"}));
}

TEST_F(ScreenSaverInhibitorTest, WithoutScreenSaverAsksOncePerPlaying)
{
    ScreenSaverInhibitor inhibitor;
    inhibitor.setInhibited(true);
    QTest::qWait(300); // the bus answers that nobody owns the name
    EXPECT_FALSE(inhibitor.held());

    // Still playing: no new attempt, even once a screen saver has come.
    RecordingScreenSaver& screenSaver = startScreenSaver();
    inhibitor.setInhibited(true);
    // That no call comes cannot be waited for as a condition, so a fixed time is allowed for one
    // to show up.
    QTest::qWait(300);
    EXPECT_TRUE(screenSaver.calls().isEmpty());

    // The next playing asks again.
    inhibitor.setInhibited(false);
    inhibitor.setInhibited(true);
    EXPECT_TRUE(callsBecome(screenSaver, {"Inhibit"}));
}

TEST(ScreenSaverInhibitorWithoutBus, DoesNothing)
{
    // No connection has this name, so the object is a disconnected one. A plain TEST suffices, as
    // neither the thread nor the fake is needed.
    ScreenSaverInhibitor inhibitor(QDBusConnection(QStringLiteral("no such connection")));
    inhibitor.setInhibited(true);
    EXPECT_FALSE(inhibitor.held());
    inhibitor.setInhibited(false);
}

} // namespace

#include "ScreenSaverInhibitorTest.moc"
