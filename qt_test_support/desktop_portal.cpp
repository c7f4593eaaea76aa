// A desktop's settings portal for screen tests: starts a session bus of its
// own, answers the portal's Read of the appearance "color-scheme" with the
// value given (1 dark, 2 light) and writes the bus address into the file
// given, for the programs the test starts. SIGUSR1 switches to the other
// scheme (dark to light and back) and tells the bus, as a desktop does when
// its appearance setting changes. With "late" the bus is there at once but
// the portal only from SIGUSR2 on, as on a desktop still starting. Ends on
// SIGTERM, with its bus.
//
//   desktop_portal <address file> <color-scheme value> [late]
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class Portal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    unsigned value = 0;

public slots:
    Q_SCRIPTABLE QDBusVariant Read(const QString& name_space, const QString& key) {
        const bool scheme =
            name_space == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme");
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme ? value : 0u))));
    }
};

// The signals SIGTERM and SIGUSR1 reach the event loop through a pipe.
int signal_pipe[2] = {-1, -1};

}  // namespace

int main(int argc, char** argv) {
    const bool late = argc == 4 && std::strcmp(argv[3], "late") == 0;
    if (argc != 3 && !late) {
        std::fputs("usage: desktop_portal <address file> <color-scheme value> [late]\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    if (::pipe(signal_pipe) != 0) return 3;
    const auto forward = [](int sig) {
        const char c = static_cast<char>(sig);
        (void)!::write(signal_pipe[1], &c, 1);
    };
    ::signal(SIGTERM, forward);
    ::signal(SIGUSR1, forward);
    ::signal(SIGUSR2, forward);
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:tmpdir=/tmp")});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(10000)) return 3;
    const QByteArray address = daemon.readLine().trimmed();
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("portal"));
    Portal portal;
    portal.value = static_cast<unsigned>(std::atoi(argv[2]));
    const auto come_up = [&] {
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                  QDBusConnection::ExportScriptableSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    };
    if (!bus.isConnected() || (!late && !come_up())) return 4;
    {
        QFile out(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".part"));
        if (!out.open(QIODevice::WriteOnly) || out.write(address) != address.size()) return 5;
        out.close();
        if (!QFile::rename(out.fileName(), QString::fromLocal8Bit(argv[1]))) return 5;
    }
    QSocketNotifier notifier(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(signal_pipe[0], &c, 1) != 1) return;
        if (c == SIGUSR2) {
            if (!come_up()) QCoreApplication::exit(4);
            return;
        }
        if (c != SIGUSR1) {
            QCoreApplication::quit();
            return;
        }
        portal.value = portal.value == 1 ? 2 : 1;
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                          QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(QVariant(portal.value)));
        bus.send(changed);
    });
    const int code = app.exec();
    daemon.terminate();
    daemon.waitForFinished(5000);
    return code;
}

#include "desktop_portal.moc"
