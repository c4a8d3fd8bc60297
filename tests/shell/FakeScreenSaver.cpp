// Stands in for the desktop's screen saver on a private session bus: owns
// org.freedesktop.ScreenSaver, hands out cookies for Inhibit and writes every
// call to the log file named on its command line, one line each:
// "Inhibit <cookie> <application>" and "UnInhibit <cookie>". It ends with the
// test that started it, even when that test is killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeScreenSaver(QFile& log) : m_log(log) {}

public slots:
    uint Inhibit(const QString& application, const QString&)
    {
        write(QStringLiteral("Inhibit %1 %2").arg(++m_lastCookie).arg(application));
        return m_lastCookie;
    }

    void UnInhibit(uint cookie) { write(QStringLiteral("UnInhibit %1").arg(cookie)); }

private:
    void write(const QString& line)
    {
        m_log.write((line + QLatin1Char('\n')).toUtf8());
        m_log.flush();
    }

    QFile& m_log;
    uint m_lastCookie = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_screen_saver LOG_FILE\n");
        return 2;
    }
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "fake_screen_saver: cannot write %s\n", argv[1]);
        return 1;
    }
    FakeScreenSaver screenSaver(log);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
        std::fprintf(stderr, "fake_screen_saver: no session bus, or the name is taken\n");
        return 1;
    }
    const pid_t parent = ::getppid();
    QTimer orphaned;
    QObject::connect(&orphaned, &QTimer::timeout, [parent] {
        if (::getppid() != parent)
            QCoreApplication::exit(0);
    });
    orphaned.start(200);
    return QCoreApplication::exec();
}

#include "FakeScreenSaver.moc"
