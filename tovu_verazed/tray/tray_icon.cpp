/*
 * Builds the tray menu and icon from QMenu and QSystemTrayIcon and turns a chosen entry into a
 * call of the handler stored for it. create() makes the menu before the icon that refers to it,
 * and the destructor releases them in the opposite order. Entries look up their handler only when
 * chosen, so handlers can be registered or replaced at any time after create().
 */
#include "tray/tray_icon.hpp"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "common/program_icon.hpp"

namespace tovu::verazed {

namespace {

// Menu titles treat "&" as a mnemonic marker; a title from data is shown as
// it stands.
QString plain_menu_title(const QString& text) {
    QString out = text;
    // "Update 1.2 & mehr" becomes "Update 1.2 && mehr", which the menu draws with a single "&".
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

}  // namespace

VerazedTrayIcon::VerazedTrayIcon() : update_entry_text_(QStringLiteral("Nach Updates suchen")) {}

VerazedTrayIcon::~VerazedTrayIcon() {
    // The icon refers to the menu: remove it from the tray first.
    icon_.reset();
    menu_.reset();
}

Result<std::unique_ptr<VerazedTrayIcon>> VerazedTrayIcon::create() {
    // QMenu is a widget and needs a full QApplication; the cast also rejects a plain
    // QCoreApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::unexpected(BaseError::ui("Kein Qt-Anwendungsobjekt für das Tray-Icon vorhanden"));
    }
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<VerazedTrayIcon> self(new VerazedTrayIcon());
    VerazedTrayIcon* raw = self.get();

    self->menu_ = std::make_unique<QMenu>();
    QMenu* menu = self->menu_.get();
    // An entry raising the callback stored in `handler`.
    auto add_entry = [raw, menu](const QString& title, Handler VerazedTrayIcon::*handler) {
        QAction* action = menu->addAction(title);
        // With raw as context object, Qt drops the connection when the tray icon is destroyed. The
        // member pointer is read at each trigger, not copied here.
        QObject::connect(action, &QAction::triggered, raw, [raw, handler] { call_handler(raw->*handler); });
        return action;
    };
    add_entry(QStringLiteral("Fenster anzeigen"), &VerazedTrayIcon::show_window_);
    menu->addSeparator();
    self->update_action_ = add_entry(plain_menu_title(self->update_entry_text_), &VerazedTrayIcon::update_entry_);
    add_entry(QStringLiteral("Über / Lizenz (GPL-3.0)"), &VerazedTrayIcon::open_release_page_);
    menu->addSeparator();
    add_entry(QStringLiteral("Beenden"), &VerazedTrayIcon::quit_);

    self->icon_ = std::make_unique<QSystemTrayIcon>(QIcon(QString::fromLatin1(kProgramIcon)));
    self->icon_->setToolTip(QStringLiteral("tovuRecorder – Verazed läuft"));
    self->icon_->setContextMenu(menu);
    self->icon_->setVisible(true);
    return self;
}

bool VerazedTrayIcon::host_available() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void VerazedTrayIcon::set_update_entry_text(UiText text) {
    // Compares the unescaped title, since the action's own text has "&" doubled.
    if (text.q() == update_entry_text_) return;
    update_entry_text_ = text.q();
    update_action_->setText(plain_menu_title(update_entry_text_));
}

bool VerazedTrayIcon::tray_visible() const {
    return icon_->isVisible();
}

void VerazedTrayIcon::set_tray_visible(bool visible) {
    icon_->setVisible(visible);
}

}  // namespace tovu::verazed
