#include "app/desktop_file_chooser.hpp"

#include <QEventLoop>
#include <QFile>

#include "tovu/ui/file_chooser.hpp"
#include "tovu/ui/file_filters.hpp"

namespace tovu::editor {

QStringList name_filters(const std::vector<FileFilter>& filters) {
    return tovu::ui::file_name_filters(filters);
}

ChosenPath DesktopFileChooser::choose(const FileChooserRequest& request) {
    if (!window_) return {};
    if (open_) return {std::nullopt, "Es ist schon eine Dateiauswahl offen"};
    tovu::ui::ChooserRequest ask;
    ask.mode = request.save ? tovu::ui::ChooserMode::SaveFile : tovu::ui::ChooserMode::OpenFile;
    ask.title = QString::fromStdString(request.title);
    ask.name_filters = name_filters(request.filters);
    if (request.folder) ask.folder = *request.folder;
    ask.proposed_name = QFile::decodeName(QByteArray::fromStdString(request.proposed_name));
    // A save name without an extension takes the chosen filter's; the
    // chooser and its questions wear the editor's dark look.
    ask.add_filter_extension = request.save;
    ask.dark = true;
    // The answer comes within a nested event loop (the tick and other
    // handlers may run meanwhile); the window going away ends it too.
    QEventLoop loop;
    std::optional<tovu::ui::ChooserAnswer> answer;
    QObject* dialog = tovu::ui::choose_path(window_, ask, [&](tovu::ui::ChooserAnswer a) {
        answer = std::move(a);
        loop.quit();
    });
    if (!answer) {
        open_ = dialog;
        QObject::connect(window_.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        open_ = nullptr;
    }
    if (!answer) return {};
    return {answer->path, answer->failure.toStdString(), answer->filter};
}

}  // namespace tovu::editor
