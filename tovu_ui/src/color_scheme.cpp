/*
 * Settles whether the program shows dark or light and keeps the application palette in step. A
 * forced choice outranks the desktop portal's answer, which outranks the lightness of the palette
 * found at start. Portal answers arrive through the event loop, from a read or a change signal,
 * and meet in portal_value(); that and force() both end in update(), which acts only when the
 * outcome differs.
 */
#include "tovu/ui/color_scheme.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QWindow>

#include <cstdlib>

namespace tovu::ui {

namespace {

const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kPortalInterface = "org.freedesktop.portal.Settings";
const char* const kAppearance = "org.freedesktop.appearance";
const char* const kColorScheme = "color-scheme";

// The portal wraps its value in one or more variants.
std::optional<unsigned> unwrap_uint(QVariant v) {
    // The depth limit ends the unwrapping after four layers; a value still wrapped then fails the
    // conversion below and counts as no answer.
    for (int depth = 0;
         depth < 4 && v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    const unsigned value = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// A session bus is there to ask (never start one: without an address or the
// user's bus socket the desktop offers no portal).
bool session_bus_offered() {
    // A non-empty address is enough here; whether the bus really answers shows later in
    // isConnected().
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime != '\0' && QFileInfo(QString::fromLocal8Bit(runtime) + "/bus").exists();
}

QPalette dark_palette() {
    QPalette p;
    const QColor window("#1e1e1e"), base("#141414"), button("#333333"), text("#ffffff");
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor("#ff5252"));
    p.setColor(QPalette::Highlight, QColor("#2a82da"));
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, QColor("#505050"));
    p.setColor(QPalette::Midlight, QColor("#444444"));
    p.setColor(QPalette::Mid, QColor("#303030"));
    p.setColor(QPalette::Dark, QColor("#202020"));
    p.setColor(QPalette::Shadow, QColor("#000000"));
    p.setColor(QPalette::Link, QColor("#6ab0f3"));
    // Must follow the calls above: setColor() without a group writes every group, so an earlier
    // disabled grey would be overwritten with white.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor("#8a8a8a"));
    return p;
}

QPalette light_palette() {
    // This constructor derives the remaining roles from the button and window colours; the calls
    // below then fix the ones that must be exact.
    QPalette p(QColor("#efefef"), QColor("#efefef"));
    p.setColor(QPalette::Base, QColor("#ffffff"));
    p.setColor(QPalette::Text, QColor("#000000"));
    p.setColor(QPalette::WindowText, QColor("#000000"));
    p.setColor(QPalette::ButtonText, QColor("#000000"));
    return p;
}

bool palette_is_dark(const QPalette& p) {
    // For example #1e1e1e has lightness 30/255, about 0.12, and is dark; #efefef has about 0.94
    // and is light.
    return p.color(QPalette::Window).lightnessF() < 0.5;
}

// Receives the portal's change signal (the bus calls a slot by its signature).
class PortalListener : public QObject {
    Q_OBJECT
public:
    // As a child of the scheme the listener is deleted with it, so the plain pointer stays valid.
    explicit PortalListener(ColorScheme* scheme) : QObject(scheme), scheme_(scheme) {}

public slots:
    // The name and parameter type must match the SLOT() text in ask_portal(), which is looked up
    // only at run time.
    void setting_changed(const QDBusMessage& message) {
        const QList<QVariant> args = message.arguments();
        // The size test comes first because it guards the indexing after it; signals for other
        // settings are dropped here.
        if (args.size() < 3 || args[0].toString() != QLatin1String(kAppearance) ||
            args[1].toString() != QLatin1String(kColorScheme))
            return;
        if (const auto v = unwrap_uint(args[2])) scheme_->portal_value(*v);
    }

private:
    ColorScheme* scheme_;
};

}  // namespace

ColorScheme& ColorScheme::instance() {
    // Built on first use, so a QGuiApplication must exist by then. It is held by pointer, so no
    // static destructor runs for it at exit. Nothing the constructor runs may call instance()
    // again.
    static ColorScheme* const scheme = new ColorScheme();
    return *scheme;
}

ColorScheme* ColorScheme::create(QQmlEngine*, QJSEngine*) {
    ColorScheme* scheme = &instance();
    // Without this the QML engine could claim the object and delete it while C++ still holds
    // references to it.
    QJSEngine::setObjectOwnership(scheme, QJSEngine::CppOwnership);
    return scheme;
}

ColorScheme::ColorScheme() {
    // Read before apply_palette() replaces the application's palette; later this copy is the only
    // record of the original.
    start_palette_ = QGuiApplication::palette();
    palette_dark_ = palette_is_dark(start_palette_);
    dark_ = palette_dark_;
    ask_portal();
    apply_palette();
}

// 1 means dark and 2 light; any other number, such as 0, is no preference and lets the start
// palette decide.
std::optional<bool> ColorScheme::from_portal_value(unsigned value) {
    if (value == 1) return true;
    if (value == 2) return false;
    return std::nullopt;
}

void ColorScheme::ask_portal() {
    if (!session_bus_offered()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before the first read, so a change made while that read is under way is not
    // missed.
    bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                QString::fromLatin1(kPortalInterface), QStringLiteral("SettingChanged"), new PortalListener(this),
                SLOT(setting_changed(QDBusMessage)));
    // A portal that comes up after the program (a desktop still starting,
    // a portal restarted) is asked once it is there.
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(kPortalService), bus,
                                            QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { read_portal(); });
    read_portal();
}

void ColorScheme::read_portal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                                       QString::fromLatin1(kPortalInterface), QStringLiteral("Read"));
    call << QString::fromLatin1(kAppearance) << QString::fromLatin1(kColorScheme);
    // Asked without waiting: until the answer comes the palette decides.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher is the sender of this signal, so it is deleted later, not inside its own
        // handler.
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error reply or an empty one leaves portal_ as it was, so an earlier answer stays in
        // force.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        if (const auto value = unwrap_uint(reply.arguments().first())) portal_value(*value);
    });
}

void ColorScheme::portal_value(unsigned value) {
    portal_ = from_portal_value(value);
    update();
}

void ColorScheme::adopt(QWindow& window) {
    (void)instance();
    // Sent after instance() has set the palette; sendEvent() delivers before it returns, so the
    // event can live on the stack.
    QEvent change(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(&window, &change);
}

// An empty value lifts the override and goes back to the portal's last answer or the start
// palette.
void ColorScheme::force(std::optional<bool> dark) {
    forced_ = dark;
    update();
}

void ColorScheme::update() {
    // With a dark start palette and portal value 2 the result is light; force(true) makes it dark,
    // and force({}) brings light back, as portal_ was kept meanwhile.
    const bool next = forced_.value_or(portal_.value_or(palette_dark_));
    if (next == dark_) return;
    // apply_palette() reads dark_, so it is set first; the signal comes last so that its receivers
    // find the new palette in place.
    dark_ = next;
    apply_palette();
    emit darkChanged();
}

void ColorScheme::apply_palette() {
    // The palette the program started with where it matches, with readable
    // placeholder texts; a standard one otherwise.
    QPalette p = dark_ == palette_dark_ ? start_palette_ : dark_ ? dark_palette() : light_palette();
    // Changes the local copy only, so start_palette_ stays as it was found.
    p.setColor(QPalette::PlaceholderText, QColor(dark_ ? "#9a9a9a" : "#6e6e6e"));
    QGuiApplication::setPalette(p);
}

}  // namespace tovu::ui

#include "color_scheme.moc"
