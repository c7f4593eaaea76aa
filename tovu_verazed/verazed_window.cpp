/*
 * Loads the QML window and serves as the object its markup knows as "verazed". Data flows two
 * ways: the setters store a value and emit its change signal, while the operator actions at the
 * end store the choice first and then call the handler the program registered. Close requests are
 * caught in the event filter and turned into staying open, hiding or minimising, so the window
 * object outlives them. The window is held through a pointer that can become null, and the methods
 * that use it after create() check for that.
 */
#include "tovu_verazed/verazed_window.hpp"

#include "tovu_verazed/tray_icon.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <cmath>
#include <utility>

namespace tovu::verazed {

namespace {

const char* const kWindowQml = "qrc:/verazed/qml/VerazedWindow.qml";
const char* const kWindowIcon = ":/verazed/assets/verazed.png";

// Stores and signals only when the value differs. A control that writes back the value it was just
// given therefore ends here instead of starting another round of updates. `changed` must be the
// signal that belongs to `field`; nothing here checks the pairing.
template <class T, class Owner>
void assign(Owner* owner, T& field, T value, void (Owner::*changed)()) {
    if (field == value) return;
    field = std::move(value);
    emit(owner->*changed)();
}

std::vector<std::string> to_utf8_list(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

}  // namespace

// The default probe asks the tray icon class for a host; set_tray_probe can replace it, for
// example with a fixed answer in a test.
VerazedWindow::VerazedWindow() : tray_probe_(&VerazedTrayIcon::host_available) {}

VerazedWindow::~VerazedWindow() {
    // The markup refers to this object: take the window down first.
    delete window_.data();
    // The engine goes last because the window's QML objects were made by it and still need it
    // while they are destroyed.
    engine_.reset();
}

// Builds the window in steps and returns an error at the first that fails; `self` then cleans up
// what exists so far. `component` is declared after `self`, so it is gone before the engine it
// uses.
Result<std::unique_ptr<VerazedWindow>> VerazedWindow::create() {
    // The cast also fails for a plain QCoreApplication, which cannot carry windows.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::unexpected(BaseError::ui("Kein Qt-Anwendungsobjekt für das Fenster vorhanden"));
    }
    std::unique_ptr<VerazedWindow> self(new VerazedWindow());
    self->engine_ = std::make_unique<QQmlEngine>();
    QQmlComponent component(self->engine_.get(), QUrl(QString::fromLatin1(kWindowQml)));
    if (component.isError()) {
        return std::unexpected(
            BaseError::ui("Fenster kann nicht geladen werden: " + component.errorString().toStdString()));
    }
    // The property is set before the markup's bindings are first evaluated, so they find the
    // object right away and not a null one.
    QObject* root = component.createWithInitialProperties(
        {{QStringLiteral("verazed"), QVariant::fromValue(static_cast<QObject*>(self.get()))}});
    if (root == nullptr) {
        return std::unexpected(
            BaseError::ui("Fenster kann nicht erzeugt werden: " + component.errorString().toStdString()));
    }
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (window == nullptr) {
        // The caller owns the created root, and `window_` does not hold it yet, so it has to be
        // deleted by hand.
        delete root;
        return std::unexpected(BaseError::ui("Fenster-Markup liefert kein Fenster"));
    }
    self->window_ = window;
    window->setIcon(QIcon(QString::fromLatin1(kWindowIcon)));
    // From here on the window's events pass through eventFilter, which is what keeps a close
    // request from closing it.
    window->installEventFilter(self.get());
    return self;
}

// ---- the top-level window ------------------------------------------------

VoidResult VerazedWindow::show() {
    if (window_.isNull()) return std::unexpected(BaseError::ui("Fenster existiert nicht mehr"));
    // Forces the platform window into being before it is shown, so that a display that cannot
    // provide one becomes an error for the caller.
    window_->create();
    if (window_->handle() == nullptr) {
        return std::unexpected(BaseError::ui("Fenster kann auf dieser Anzeige nicht angelegt werden"));
    }
    // A window that was minimised when it was hidden would otherwise come back minimised.
    clear_minimized();
    window_->show();
    window_->raise();
    window_->requestActivate();
    return {};
}

void VerazedWindow::hide() {
    if (window_) window_->hide();
}

bool VerazedWindow::is_visible() const {
    return window_ && window_->isVisible();
}

bool VerazedWindow::is_minimized() const {
    return window_ && (window_->windowStates() & Qt::WindowMinimized) != 0;
}

bool VerazedWindow::is_maximized() const {
    return window_ && (window_->windowStates() & Qt::WindowMaximized) != 0;
}

void VerazedWindow::clear_minimized() {
    // Clears this one bit and keeps the others: a window that was maximised and then minimised
    // comes back maximised.
    if (is_minimized()) window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
}

// Falls back to 1.0 without a window, so the conversions below can divide by it.
double VerazedWindow::scale_factor() const {
    return window_ ? window_->devicePixelRatio() : 1.0;
}

// Logical size times scale, rounded to the nearest pixel: 401 logical pixels at scale 1.5 are
// 601.5 and give 602.
QSize VerazedWindow::physical_size() const {
    if (!window_) return {};
    const double f = scale_factor();
    return {static_cast<int>(std::lround(window_->width() * f)), static_cast<int>(std::lround(window_->height() * f))};
}

QPoint VerazedWindow::physical_position() const {
    if (!window_) return {};
    const double f = scale_factor();
    return {static_cast<int>(std::lround(window_->x() * f)), static_cast<int>(std::lround(window_->y() * f))};
}

// Needs no window check of its own, since set_logical_size does nothing without one. The round
// trip is exact only where the scale allows it: at 1.5, 600 becomes 400 and reads back as 600, but
// 601 becomes 401 and reads back as 602.
void VerazedWindow::set_physical_size(int width, int height) {
    const double f = scale_factor();
    set_logical_size(static_cast<int>(std::lround(width / f)), static_cast<int>(std::lround(height / f)));
}

void VerazedWindow::set_logical_size(int width, int height) {
    if (window_) window_->resize(width, height);
}

void VerazedWindow::set_physical_position(int x, int y) {
    if (!window_) return;
    const double f = scale_factor();
    window_->setPosition(static_cast<int>(std::lround(x / f)), static_cast<int>(std::lround(y / f)));
}

void VerazedWindow::on_close_requested(CloseHandler handler) {
    close_requested_ = std::move(handler);
}

void VerazedWindow::set_tray_probe(std::function<bool()> probe) {
    tray_probe_ = std::move(probe);
}

// Hides the window only if a tray can bring it back. The probe is asked on each call because a
// tray host can come and go; an empty probe counts as no tray. On false the window is unchanged
// and the caller must choose something else.
bool VerazedWindow::hide_to_tray() {
    if (!window_) return false;
    if (!tray_probe_ || !tray_probe_()) return false;
    window_->hide();
    return true;
}

bool VerazedWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only the event type is looked at first: while the window is being
    // destroyed it is no longer a QQuickWindow and must not be cast to one.
    if (event->type() == QEvent::Close && watched == static_cast<QObject*>(window_.get())) {
        // The window is never really closed: it would take the program's
        // state with it. The answer decides what the operator gets instead.
        event->ignore();
        handle_close_request();
        // True ends the delivery here, so the window's own close handling does not run and the
        // event stays ignored.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void VerazedWindow::handle_close_request() {
    // Works on a copy, so a handler that registers another one while it runs does not destroy
    // itself in mid-call.
    CloseHandler handler = close_requested_;
    // Without a handler the close request is treated as a wish to hide.
    const CloseAnswer answer = handler ? handler() : CloseAnswer::Hide;
    // Checked after the handler, which may have taken the window down.
    if (!window_) return;
    switch (answer) {
        case CloseAnswer::KeepOpen:
            return;
        case CloseAnswer::Hide:
            // Without a tray a hidden window would be out of reach, so the request falls through
            // to minimising.
            if (hide_to_tray()) return;
            [[fallthrough]];
        case CloseAnswer::Minimize:
            window_->showMinimized();
            return;
    }
}

// ---- properties ------------------------------------------------------------

void VerazedWindow::set_status_line(UiText text) {
    assign(this, status_line_, text.q(), &VerazedWindow::status_line_changed);
}
void VerazedWindow::set_elapsed_text(UiText text) {
    assign(this, elapsed_text_, text.q(), &VerazedWindow::elapsed_text_changed);
}
// The value is stored as given, with no clamping to 0 to 100.
void VerazedWindow::set_input_level(float percent) {
    assign(this, input_level_, percent, &VerazedWindow::input_level_changed);
}
std::vector<std::string> VerazedWindow::backend_names() const {
    return to_utf8_list(backend_names_);
}
// Unlike the setters built on assign, the list setters signal even when the new list equals the
// old one, so whatever is bound to the list is refreshed on each call.
void VerazedWindow::set_backend_names(UiTextList names) {
    backend_names_ = names.q();
    emit backend_names_changed();
}
// The index is not checked against the list of names; the caller keeps the two in step.
void VerazedWindow::set_backend_index(int index) {
    assign(this, backend_index_, index, &VerazedWindow::backend_index_changed);
}
void VerazedWindow::set_backend_name(UiText name) {
    assign(this, backend_name_, name.q(), &VerazedWindow::backend_name_changed);
}
void VerazedWindow::set_backend_is_asio(bool on) {
    assign(this, backend_is_asio_, on, &VerazedWindow::backend_is_asio_changed);
}
void VerazedWindow::set_backend_description(UiText text) {
    assign(this, backend_description_, text.q(), &VerazedWindow::backend_description_changed);
}
std::vector<std::string> VerazedWindow::device_names() const {
    return to_utf8_list(device_names_);
}
void VerazedWindow::set_device_names(UiTextList names) {
    device_names_ = names.q();
    emit device_names_changed();
}
void VerazedWindow::set_device_index(int index) {
    assign(this, device_index_, index, &VerazedWindow::device_index_changed);
}
std::vector<std::string> VerazedWindow::asio_driver_names() const {
    return to_utf8_list(asio_driver_names_);
}
void VerazedWindow::set_asio_driver_names(UiTextList names) {
    asio_driver_names_ = names.q();
    emit asio_driver_names_changed();
}
void VerazedWindow::set_asio_driver_index(int index) {
    assign(this, asio_driver_index_, index, &VerazedWindow::asio_driver_index_changed);
}
void VerazedWindow::set_current_device(UiText name) {
    assign(this, current_device_, name.q(), &VerazedWindow::current_device_changed);
}
void VerazedWindow::set_device_channel_count(int count) {
    assign(this, device_channel_count_, count, &VerazedWindow::device_channel_count_changed);
}
void VerazedWindow::set_waiting_for_device(bool on) {
    assign(this, waiting_for_device_, on, &VerazedWindow::waiting_for_device_changed);
}
void VerazedWindow::set_waiting_device_text(UiText text) {
    assign(this, waiting_device_text_, text.q(), &VerazedWindow::waiting_device_text_changed);
}
void VerazedWindow::set_active_channels_text(UiText text) {
    assign(this, active_channels_text_, text.q(), &VerazedWindow::active_channels_text_changed);
}
void VerazedWindow::set_channel_layout_text(UiText text) {
    assign(this, channel_layout_text_, text.q(), &VerazedWindow::channel_layout_text_changed);
}
void VerazedWindow::set_output_format_text(UiText text) {
    assign(this, output_format_text_, text.q(), &VerazedWindow::output_format_text_changed);
}
void VerazedWindow::set_threshold_db(float db) {
    assign(this, threshold_db_, db, &VerazedWindow::threshold_db_changed);
}
void VerazedWindow::set_free_space_text(UiText text) {
    assign(this, free_space_text_, text.q(), &VerazedWindow::free_space_text_changed);
}
void VerazedWindow::set_low_disk_space(bool low) {
    assign(this, low_disk_space_, low, &VerazedWindow::low_disk_space_changed);
}

// ---- callbacks ---------------------------------------------------------------

void VerazedWindow::on_switch_device(TextHandler handler) {
    // There is one slot per callback: registering again replaces the earlier handler, and the same
    // holds for the ones below.
    switch_device_ = std::move(handler);
}
void VerazedWindow::on_refresh_devices(Handler handler) {
    refresh_devices_ = std::move(handler);
}
void VerazedWindow::on_refresh_asio_list(Handler handler) {
    refresh_asio_list_ = std::move(handler);
}
void VerazedWindow::on_set_backend(TextHandler handler) {
    set_backend_ = std::move(handler);
}
void VerazedWindow::on_toggle_recording(Handler handler) {
    toggle_recording_ = std::move(handler);
}
void VerazedWindow::on_set_channels(TextHandler handler) {
    set_channels_ = std::move(handler);
}
void VerazedWindow::on_set_output_format(TextHandler handler) {
    set_output_format_ = std::move(handler);
}
void VerazedWindow::on_set_threshold(FloatHandler handler) {
    set_threshold_ = std::move(handler);
}
void VerazedWindow::on_arm_threshold(Handler handler) {
    arm_threshold_ = std::move(handler);
}

// ---- operator actions --------------------------------------------------------

void VerazedWindow::choose_device(int index, const QString& name) {
    set_device_index(index);
    call_handler(switch_device_, name.toStdString());
}

// Raises the same callback as choose_device; the two differ only in the index they store.
void VerazedWindow::choose_driver(int index, const QString& name) {
    set_asio_driver_index(index);
    call_handler(switch_device_, name.toStdString());
}

void VerazedWindow::refresh_devices() {
    call_handler(refresh_devices_);
}

void VerazedWindow::refresh_asio_list() {
    call_handler(refresh_asio_list_);
}

// Index and name are both stored before the callback, so a handler that reads either sees the new
// backend.
void VerazedWindow::choose_backend(int index, const QString& name) {
    set_backend_index(index);
    set_backend_name(name);
    call_handler(set_backend_, name.toStdString());
}

// Stores the text without calling the handler, so half-typed input such as "0," is not applied.
// apply_channels is the step that reports it.
void VerazedWindow::edit_channels(const QString& text) {
    set_active_channels_text(text);
}

void VerazedWindow::apply_channels(const QString& text) {
    set_active_channels_text(text);
    call_handler(set_channels_, text.toStdString());
}

void VerazedWindow::choose_output_format(const QString& name) {
    set_output_format_text(name);
    call_handler(set_output_format_, name.toStdString());
}

void VerazedWindow::change_threshold(double db) {
    // Narrowed once, so the stored value and the reported one are the same float. -42.3, for one,
    // differs between double and float.
    const auto value = static_cast<float>(db);
    set_threshold_db(value);
    call_handler(set_threshold_, value);
}

void VerazedWindow::arm_for_signal() {
    call_handler(arm_threshold_);
}

}  // namespace tovu::verazed
