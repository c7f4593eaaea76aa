#include "review_ui/file_chooser.hpp"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include "tovu/core/log.hpp"

namespace tovu::rec::review_ui {

namespace {

const char* const kChooserQml = "qrc:/qt/qml/TovuRecMain/qml/FileChooser.qml";

fs::path local_path(const QUrl& url) {
    const QByteArray bytes = QFile::encodeName(url.toLocalFile());
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Hands a picked path to the request that opened the chooser.
class PickReceiver : public QObject {
    Q_OBJECT
public:
    std::function<void(const fs::path&)> next;
public slots:
    void picked(const QUrl& url) {
        auto fn = std::move(next);
        next = nullptr;
        if (fn) fn(local_path(url));
    }
};

class QuickFileChooser final : public FileChooser {
public:
    // Loaded on first use.
    bool ensure() {
        if (item_) return true;
        if (tried_) return false;
        tried_ = true;
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine_, QUrl(QString::fromLatin1(kChooserQml)));
        item_.reset(component.create());
        if (!item_) {
            log::warn("tovu_rec_main::open_session", "Dateiauswahl kann nicht geladen werden: {}",
                      component.errorString().toStdString());
            return false;
        }
        QObject::connect(item_.get(), SIGNAL(picked(QUrl)), &receiver_, SLOT(picked(QUrl)));
        return true;
    }
    void choose_folder(const std::string& title, const fs::path& start,
                       std::function<void(const fs::path&)> picked) override {
        if (!ensure()) return;
        receiver_.next = std::move(picked);
        item_->setProperty("folderTitle", QString::fromStdString(title));
        item_->setProperty("hasStartFolder", !start.empty());
        item_->setProperty("startFolder", start.empty() ? QUrl() : QUrl::fromLocalFile(QFile::decodeName(start.c_str())));
        QMetaObject::invokeMethod(item_.get(), "chooseFolder");
    }
    void choose_file(const std::string& title, const std::string& filter_name,
                     const std::vector<std::string>& extensions,
                     std::function<void(const fs::path&)> picked) override {
        if (!ensure()) return;
        receiver_.next = std::move(picked);
        QString filter = QString::fromStdString(filter_name) + QStringLiteral(" (");
        for (std::size_t i = 0; i < extensions.size(); ++i) {
            if (i > 0) filter += QLatin1Char(' ');
            filter += QStringLiteral("*.") + QString::fromStdString(extensions[i]);
        }
        filter += QLatin1Char(')');
        item_->setProperty("fileTitle", QString::fromStdString(title));
        item_->setProperty("fileFilters", QStringList{filter});
        QMetaObject::invokeMethod(item_.get(), "chooseFile");
    }

private:
    QQmlEngine engine_;
    std::unique_ptr<QObject> item_;
    PickReceiver receiver_;
    bool tried_ = false;
};

}  // namespace

std::shared_ptr<FileChooser> make_quick_file_chooser() { return std::make_shared<QuickFileChooser>(); }

}  // namespace tovu::rec::review_ui

#include "file_chooser.moc"
