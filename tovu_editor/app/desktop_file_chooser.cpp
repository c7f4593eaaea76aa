#include "app/desktop_file_chooser.hpp"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <memory>

#include "tovu/core/log.hpp"
#include "tovu/ui/file_filters.hpp"

namespace tovu::editor {

namespace {

const char* const kChooserQml = "qrc:/qt/qml/Tovu/Editor/qml/FileChooserDialog.qml";
// FileDialog.fileMode values.
constexpr int kOpenFile = 0;
constexpr int kSaveFile = 2;

}  // namespace

QStringList name_filters(const std::vector<FileFilter>& filters) { return tovu::ui::file_name_filters(filters); }

std::optional<fs::path> DesktopFileChooser::choose(const FileChooserRequest& request) {
    if (!window_ || open_) return std::nullopt;
    QQmlComponent component(&engine_, QUrl(QString::fromLatin1(kChooserQml)));
    QVariantMap initial{{QStringLiteral("parentWindow"), QVariant::fromValue(static_cast<QObject*>(window_.data()))},
                        {QStringLiteral("fileMode"), request.save ? kSaveFile : kOpenFile},
                        {QStringLiteral("nameFilters"), name_filters(request.filters)}};
    if (request.folder) {
        initial.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(QString::fromStdString(request.folder->string())));
        if (!request.proposed_name.empty())
            initial.insert(QStringLiteral("selectedFile"),
                           QUrl::fromLocalFile(QString::fromStdString((*request.folder / request.proposed_name).string())));
    }
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(initial));
    if (!dialog) {
        log::error("tovu_editor", "Dateiauswahl nicht verfügbar: {}", component.errorString().toStdString());
        return std::nullopt;
    }
    // The answer comes within a nested event loop (the tick and other
    // handlers may run meanwhile); the window going away ends it too.
    QEventLoop loop;
    QObject::connect(dialog.get(), SIGNAL(accepted()), &loop, SLOT(quit()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), &loop, SLOT(quit()));
    QObject::connect(window_.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    open_ = dialog.get();
    QMetaObject::invokeMethod(dialog.get(), "open");
    loop.exec();
    open_ = nullptr;
    std::optional<fs::path> chosen;
    const int result = dialog->property("result").toInt();  // Dialog.Accepted is 1
    const QUrl file = dialog->property("selectedFile").toUrl();
    if (result == 1 && file.isLocalFile()) chosen = fs::path(file.toLocalFile().toStdString());
    return chosen;
}

}  // namespace tovu::editor
