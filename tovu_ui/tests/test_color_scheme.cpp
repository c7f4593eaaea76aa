// The colour scheme follows the desktop's appearance setting, read from the
// settings portal on a private session bus of the test's own, and its changes.
#include "tovu/ui/color_scheme.hpp"

#include "qt_test_support/ui_test.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>

#include <cstdlib>

namespace {

// The desktop side: the portal's Read of "color-scheme", as portals answer it
// (a variant inside a variant), and its change signal.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    unsigned value = 1;
    int reads = 0;

public slots:
    Q_SCRIPTABLE QDBusVariant Read(const QString& name_space, const QString& key) {
        ++reads;
        if (name_space != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(0u))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(value))));
    }
};

TEST(ColorSchemeOnTheBus, FollowsThePortalAndItsChanges) {
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:tmpdir=/tmp")});
    if (!daemon.waitForStarted(5000)) GTEST_SKIP() << "dbus-daemon is not there";
    ASSERT_TRUE(daemon.waitForReadyRead(10000));
    const QByteArray address = daemon.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);

    QDBusConnection desktop = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected());
    FakePortal portal;
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    // The test's palette is light; the desktop prefers dark.
    auto& scheme = tovu::ui::ColorScheme::instance();
    EXPECT_TRUE(tovu::test::ui::process_until([&] { return scheme.dark(); }));
    EXPECT_EQ(portal.reads, 1);
    EXPECT_LT(QGuiApplication::palette().color(QPalette::Window).lightnessF(), 0.5);

    auto announce = [&](unsigned v) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant(v)));
        ASSERT_TRUE(desktop.send(signal));
    };
    // Light preferred: light; no preference: the palette (light) decides.
    announce(2);
    EXPECT_TRUE(tovu::test::ui::process_until([&] { return !scheme.dark(); }));
    announce(1);
    EXPECT_TRUE(tovu::test::ui::process_until([&] { return scheme.dark(); }));
    announce(0);
    EXPECT_TRUE(tovu::test::ui::process_until([&] { return !scheme.dark(); }));
    EXPECT_GT(QGuiApplication::palette().color(QPalette::Window).lightnessF(), 0.5);
    // The test hook wins over the desktop, until it is let go.
    scheme.force(true);
    EXPECT_TRUE(scheme.dark());
    announce(2);
    tovu::test::ui::process_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(scheme.dark());
    scheme.force(std::nullopt);
    EXPECT_FALSE(scheme.dark());
    EXPECT_EQ(tovu::ui::ColorScheme::from_portal_value(7), std::nullopt);

    desktop.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    daemon.terminate();
    daemon.waitForFinished(5000);
}

}  // namespace

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = true});
}

#include "test_color_scheme.moc"
