#include "common/ui_thread.hpp"

#include <QCoreApplication>

#include <cstdlib>

#include "tovu/core/file_logger.hpp"

namespace tovu::verazed {

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

void route_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const ToolkitMessageLevel level = type == QtDebugMsg      ? ToolkitMessageLevel::Debug
                                      : type == QtInfoMsg     ? ToolkitMessageLevel::Info
                                      : type == QtWarningMsg  ? ToolkitMessageLevel::Warning
                                      : type == QtCriticalMsg ? ToolkitMessageLevel::Critical
                                                              : ToolkitMessageLevel::Fatal;
    log_toolkit_message(level, context.category ? context.category : "", text.toStdString());
}

}  // namespace

void install_qt_message_handler() {
    qInstallMessageHandler(route_qt_message);
}

Result<std::unique_ptr<QApplication>> create_ui_application(int& argc, char** argv) {
    if (QCoreApplication::instance() != nullptr) {
        return std::unexpected(BaseError::ui("Es existiert bereits ein Qt-Anwendungsobjekt"));
    }
    if (!env_set("QT_QPA_PLATFORM") && !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) {
        return std::unexpected(
            BaseError::ui("Keine grafische Anzeige verfügbar (weder DISPLAY noch WAYLAND_DISPLAY gesetzt)"));
    }
    auto app = std::make_unique<QApplication>(argc, argv);
    // Hiding the window to the tray must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return app;
}

UiTextList::UiTextList(const std::vector<std::string>& utf8) {
    list_.reserve(static_cast<qsizetype>(utf8.size()));
    for (const std::string& s : utf8) list_.push_back(QString::fromStdString(s));
}

UiTextList::UiTextList(std::initializer_list<std::string_view> utf8) {
    list_.reserve(static_cast<qsizetype>(utf8.size()));
    for (std::string_view s : utf8) list_.push_back(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
}

}  // namespace tovu::verazed
