#include "tovu/ui/file_chooser.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTranslator>

#include <memory>
#include <mutex>

#include "tovu/core/log.hpp"

namespace tovu::ui {

namespace {

constexpr const char* kTarget = "tovu_ui::file_chooser";

const char* const kFileDialogQml =
    "import QtQuick\nimport QtQuick.Dialogs\n"
    // The replace question is ours, asked for every way a name was chosen.
    "FileDialog { modality: Qt.WindowModal; options: FileDialog.DontConfirmOverwrite }\n";
const char* const kFolderDialogQml =
    "import QtQuick\nimport QtQuick.Dialogs\nFolderDialog { modality: Qt.WindowModal }\n";
const char* const kReplaceQml = R"(import QtQuick
import QtQuick.Controls
Dialog {
    id: ask
    property alias question: label.text
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 480, 480)
    Label {
        id: label
        objectName: "replace_question"
        width: ask.availableWidth
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    footer: DialogButtonBox {
        Button {
            objectName: "replace_confirm"
            text: "Ersetzen"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            objectName: "replace_cancel"
            text: "Abbrechen"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
)";

// FileDialog.fileMode values.
constexpr int kOpenFile = 0;
constexpr int kSaveFile = 2;

QUrl folder_url(const std::filesystem::path& folder) {
    const QByteArray bytes(folder.c_str(), static_cast<qsizetype>(folder.native().size()));
    return QUrl::fromLocalFile(QFile::decodeName(bytes));
}

std::filesystem::path to_path(const QString& local) {
    const QByteArray bytes = QFile::encodeName(local);
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QObject* create(QQmlEngine* engine, const char* qml, const char* name, QString& error) {
    QQmlComponent component(engine);
    component.setData(qml, QUrl(QString::fromLatin1(name)));
    QObject* object = component.create();
    if (object == nullptr) error = component.errorString();
    return object;
}

// The visible item named `name` below `item`, depth first.
QQuickItem* find_shown(QQuickItem* item, const QString& name) {
    if (item == nullptr || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_shown(child, name)) return found;
    return nullptr;
}

// Qt's fallback dialog opens inside the window without taking the keyboard:
// what is typed would go on to the window's own elements. Its file-name
// field takes it (a save chooser's), else its list. A dialog of the desktop
// is a window of its own and has it already.
bool give_keys_to_dialog(QQuickWindow* window) {
    for (const char* name : {"fileNameTextField", "fileDialogListView", "folderDialogListView"}) {
        if (QQuickItem* item = find_shown(window->contentItem(), QString::fromLatin1(name))) {
            item->forceActiveFocus(Qt::PopupFocusReason);
            return true;
        }
    }
    return false;
}

// One open chooser: the dialog, then perhaps the replace question. It
// answers once and goes away with its dialogs; with the window it goes away
// unanswered.
class ChooserRun : public QObject {
    Q_OBJECT
public:
    ChooserRun(QQuickWindow* window, QObject* dialog, ChooserMode mode, std::function<void(ChooserAnswer)> done)
        : QObject(window), window_(window), dialog_(dialog), mode_(mode), done_(std::move(done)) {
        dialog_->setParent(this);
        connect(dialog_, SIGNAL(accepted()), this, SLOT(dialog_accepted()));
        connect(dialog_, SIGNAL(rejected()), this, SLOT(cancelled()));
    }

    // Gives the keyboard to the fallback dialog once it shows (in a frame
    // after it was opened; nothing for a desktop's dialog). Until the
    // operator first presses a key or a button, the file-name field keeps
    // it even when the dialog moves it to the first entry of its list.
    void take_keys() {
        filtered_ = window_.data();
        window_->installEventFilter(this);
        connect(window_, &QQuickWindow::activeFocusItemChanged, this, [this] {
            if (operated_ || !keys_given_) return;
            QQuickItem* field = find_shown(window_->contentItem(), QStringLiteral("fileNameTextField"));
            if (field != nullptr && window_->activeFocusItem() != field) field->forceActiveFocus(Qt::PopupFocusReason);
        });
        if ((keys_given_ = give_keys_to_dialog(window_))) {
            save_on_enter();
            return;
        }
        frames_ = connect(window_, &QQuickWindow::afterAnimating, this, [this] {
            if ((keys_given_ = give_keys_to_dialog(window_))) save_on_enter();
            if (keys_given_ || ++waited_frames_ > 60) disconnect(frames_);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared by address: the window may be on its way out, and a cast
        // to its type would then be undefined.
        if (watched == filtered_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress))
            operated_ = true;
        return false;
    }

public slots:
    void dialog_accepted() {
        const char* property = mode_ == ChooserMode::Folder ? "selectedFolder" : "selectedFile";
        const QUrl url = dialog_->property(property).toUrl();
        const QUrl folder = dialog_->property("currentFolder").toUrl();
        const auto path = local_path_of(url, folder);
        log::info(kTarget, "Dateiauswahl: „{}“ in „{}“", url.toString().toStdString(), folder.toString().toStdString());
        if (!path) {
            finish({std::nullopt, QStringLiteral("„%1“ ist keine lokale Datei").arg(url.toString())});
            return;
        }
        std::error_code ec;
        if (mode_ == ChooserMode::SaveFile && (std::filesystem::exists(*path, ec) || ec)) {
            ask_replace(*path);
            return;
        }
        finish({path, {}});
    }
    void replace_accepted() { finish({pending_, {}}); }
    void cancelled() { finish({}); }

private:
    // Enter in the fallback dialog's file-name field answers as its accept
    // button does (Qt's own dialog leaves the key unused).
    void save_on_enter() {
        QQuickItem* field = find_shown(window_->contentItem(), QStringLiteral("fileNameTextField"));
        QQuickItem* popup = field;
        while (popup != nullptr && !popup->inherits("QQuickPopupItem")) popup = popup->parentItem();
        if (field == nullptr || popup == nullptr || popup->parent() == nullptr) return;
        QObject* fallback = popup->parent();
        connect(field, SIGNAL(accepted()), fallback, SLOT(accept()));
    }

    void ask_replace(const std::filesystem::path& path) {
        QString error;
        QObject* ask = create(qmlEngine(window_), kReplaceQml, "replace_question.qml", error);
        if (ask == nullptr) {
            finish({std::nullopt, QStringLiteral("Rückfrage nicht verfügbar: ") + error});
            return;
        }
        ask->setParent(this);
        ask->setProperty("parent", QVariant::fromValue(window_->contentItem()));
        ask->setProperty("question",
                         QString::fromStdString(path.string()) + QStringLiteral(" gibt es schon. Ersetzen?"));
        pending_ = path;
        connect(ask, SIGNAL(accepted()), this, SLOT(replace_accepted()));
        connect(ask, SIGNAL(rejected()), this, SLOT(cancelled()));
        QMetaObject::invokeMethod(ask, "open");
    }

    void finish(ChooserAnswer answer) {
        if (auto fn = std::exchange(done_, nullptr)) fn(std::move(answer));
        setParent(nullptr);  // no longer open for chooser_open
        deleteLater();
    }

    QPointer<QQuickWindow> window_;
    const QObject* filtered_ = nullptr;  // the window whose events are watched
    QObject* dialog_;
    ChooserMode mode_;
    std::function<void(ChooserAnswer)> done_;
    std::filesystem::path pending_;
    QMetaObject::Connection frames_;
    int waited_frames_ = 0;
    bool keys_given_ = false;
    bool operated_ = false;
};

// Qt's German catalogue lacks the one label of its fallback file dialog.
class DialogLabels : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char*, const char* source, const char*, int) const override {
        return qstrcmp(source, "File name") == 0 ? QStringLiteral("Dateiname") : QString();
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

void install_german_qt_translations() {
    static std::once_flag once;
    std::call_once(once, [] {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        auto* translator = new QTranslator(app);
        if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        else
            log::info(kTarget, "Qt-Übersetzungen (de) nicht installiert – Dialoge bleiben englisch");
        QCoreApplication::installTranslator(new DialogLabels(app));
    });
}

std::optional<std::filesystem::path> local_path_of(const QUrl& answer, const QUrl& folder) {
    if (answer.isEmpty()) return std::nullopt;
    if (!answer.scheme().isEmpty() && !answer.isLocalFile()) return std::nullopt;
    QString typed = answer.isLocalFile() ? answer.toLocalFile() : answer.path();
    if (typed.isEmpty()) return std::nullopt;
    // Qt's fallback dialog puts its folder before whatever was typed, a whole
    // path too ("/folder//typed/path"): the typed path counts.
    if (const qsizetype restart = typed.lastIndexOf(QLatin1String("//")); restart >= 0) typed = typed.mid(restart + 1);
    if (QDir::isAbsolutePath(typed)) return to_path(QDir::cleanPath(typed));
    if (!folder.isLocalFile()) return std::nullopt;
    return to_path(QDir::cleanPath(QDir(folder.toLocalFile()).filePath(typed)));
}

std::filesystem::path first_folder(const std::filesystem::path& wanted) {
    std::error_code error;
    if (wanted.is_absolute())
        for (std::filesystem::path at = wanted.lexically_normal();; at = at.parent_path()) {
            if (std::filesystem::is_directory(at, error)) return at;
            if (at == at.parent_path()) break;
        }
    return to_path(QDir::homePath());
}

QObject* choose_path(QQuickWindow* window, const ChooserRequest& request, std::function<void(ChooserAnswer)> done) {
    QQmlEngine* engine = window != nullptr ? qmlEngine(window) : nullptr;
    if (engine == nullptr) {
        done({std::nullopt, QStringLiteral("Dateiauswahl ohne Fenster nicht möglich")});
        return nullptr;
    }
    install_german_qt_translations();
    const bool folder = request.mode == ChooserMode::Folder;
    QString error;
    QObject* dialog = create(engine, folder ? kFolderDialogQml : kFileDialogQml,
                             folder ? "folder_chooser.qml" : "file_chooser.qml", error);
    if (dialog == nullptr) {
        log::error(kTarget, "Dateiauswahl nicht verfügbar: {}", error.toStdString());
        done({std::nullopt, QStringLiteral("Dateiauswahl nicht verfügbar: ") + error});
        return nullptr;
    }
    dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(window)));
    dialog->setProperty("title", request.title);
    if (!folder) {
        dialog->setProperty("fileMode", request.mode == ChooserMode::SaveFile ? kSaveFile : kOpenFile);
        if (!request.name_filters.isEmpty()) dialog->setProperty("nameFilters", request.name_filters);
        if (request.mode == ChooserMode::SaveFile) dialog->setProperty("acceptLabel", QStringLiteral("Speichern"));
    }
    const std::filesystem::path first = first_folder(request.folder);
    dialog->setProperty("currentFolder", folder_url(first));
    if (!folder && !request.proposed_name.isEmpty())
        dialog->setProperty("selectedFile", folder_url(first / to_path(request.proposed_name)));
    auto* run = new ChooserRun(window, dialog, request.mode, std::move(done));
    QMetaObject::invokeMethod(dialog, "open");
    run->take_keys();
    return dialog;
}

bool chooser_open(const QQuickWindow* window) {
    return window != nullptr && !window->findChildren<ChooserRun*>(Qt::FindDirectChildrenOnly).isEmpty();
}

}  // namespace tovu::ui

#include "file_chooser.moc"
