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
#include "tovu/ui/chooser_model.hpp"
#include "tovu/ui/chooser_paths.hpp"
#include "tovu/ui/color_scheme.hpp"

namespace tovu::ui {

namespace {

constexpr const char* kTarget = "tovu_ui::file_chooser";

const char* const kFileDialogQml =
    "import QtQuick\nimport QtQuick.Dialogs\n"
    // The replace question is ours, asked for every way a name was chosen.
    "FileDialog { modality: Qt.WindowModal; options: FileDialog.DontConfirmOverwrite }\n";
const char* const kFolderDialogQml =
    "import QtQuick\nimport QtQuick.Dialogs\nFolderDialog { modality: Qt.WindowModal }\n";
const char* const kChooserQml = "import Tovu.Ui\nPathChooser {}\n";
const char* const kReplaceQml = "import Tovu.Ui\nReplaceQuestion {}\n";

// FileDialog.fileMode values.
constexpr int kOpenFile = 0;
constexpr int kSaveFile = 2;

// Whether Qt has a dialog of the desktop or of its portal here; known once
// Qt was asked for one (see choose_path).
std::optional<bool> g_desktop_dialogs;

QObject* create(QQmlEngine* engine, const char* qml, const char* name, QString& error,
                const QVariantMap& initial = {}) {
    QQmlComponent component(engine);
    component.setData(qml, QUrl(QString::fromLatin1(name)));
    if (!component.isReady()) {
        error = component.errorString();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(initial);
    if (object == nullptr) error = component.errorString();
    return object;
}

// Qt answers the opening of a dialog it cannot get from the desktop with its
// own fallback, whose helper belongs to the dialog object.
bool is_qt_fallback(const QObject* dialog) {
    for (const QObject* child : dialog->children())
        if (child->inherits("QQuickPlatformFileDialog") || child->inherits("QQuickPlatformFolderDialog")) return true;
    return false;
}

// Takes back Qt's fallback dialog in the same pass of the event loop that
// opened it, before a frame shows it: the dialog object, and the popup Qt
// hands on to the window.
void withdraw_qt_fallback(QQuickWindow* window, QObject* dialog) {
    if (dialog->property("visible").toBool()) QMetaObject::invokeMethod(dialog, "close");
    delete dialog;
    for (QObject* child : window->children())
        if (child->inherits("QQuickFileDialogImpl") || child->inherits("QQuickFolderDialogImpl")) {
            child->setProperty("visible", false);
            child->deleteLater();
        }
}

// One open chooser: the dialog (the kit's or the desktop's), then perhaps
// the replace question. It answers once and goes away with its dialogs; with
// the window it goes away unanswered.
class ChooserRun : public QObject {
    Q_OBJECT
public:
    ChooserRun(QQuickWindow* window, const ChooserRequest& request, std::function<void(ChooserAnswer)> done)
        : QObject(window),
          window_(window),
          mode_(request.mode),
          filters_(request.name_filters),
          add_extension_(request.add_filter_extension),
          dark_(request.dark.value_or(ColorScheme::instance().dark())),
          focus_before_(window->activeFocusItem()),
          done_(std::move(done)) {}

    // The kit's chooser: its model answers.
    bool open_own(const ChooserRequest& request, QString& error) {
        auto* model = new ChooserModel(request, [this](std::optional<ChooserModel::Answer> answer) {
            if (dialog_ != nullptr) QMetaObject::invokeMethod(dialog_, "close");
            if (!answer) {
                finish({});
                return;
            }
            if (mode_ == ChooserMode::SaveFile && answer->exists) {
                ask_replace(answer->path, answer->filter);
                return;
            }
            finish({answer->path, {}, answer->filter});
        });
        model->setParent(this);
        QObject* popup = create(qmlEngine(window_), kChooserQml, "path_chooser.qml", error,
                                {{QStringLiteral("chooser"), QVariant::fromValue(model)},
                                 {QStringLiteral("dark"), dark_},
                                 {QStringLiteral("parent"), QVariant::fromValue(window_->contentItem())}});
        if (popup == nullptr) return false;
        popup->setParent(this);
        // The model goes with the popup that shows it, never before it.
        model->setParent(popup);
        dialog_ = popup;
        QMetaObject::invokeMethod(popup, "open");
        return true;
    }

    // Says why no chooser could be opened.
    void fail(const QString& why) { finish({std::nullopt, why}); }

    QObject* dialog() const { return dialog_.data(); }

    // A dialog of the desktop's, opened already.
    void watch_desktop_dialog(QObject* dialog) {
        dialog_ = dialog;
        dialog->setParent(this);
        connect(dialog, SIGNAL(accepted()), this, SLOT(desktop_accepted()));
        connect(dialog, SIGNAL(rejected()), this, SLOT(cancelled()));
    }

public slots:
    void desktop_accepted() {
        const char* property = mode_ == ChooserMode::Folder ? "selectedFolder" : "selectedFile";
        const QUrl url = dialog_->property(property).toUrl();
        const QUrl folder = dialog_->property("currentFolder").toUrl();
        int filter = -1;
        if (const QObject* chosen = dialog_->property("selectedNameFilter").value<QObject*>())
            filter = chosen->property("index").toInt();
        auto path = local_path_of(url, folder);
        log::info(kTarget, "Dateiauswahl: „{}“ in „{}“", url.toString().toStdString(), folder.toString().toStdString());
        if (!path) {
            finish({std::nullopt, QStringLiteral("„%1“ ist keine lokale Datei").arg(url.toString()), filter});
            return;
        }
        if (mode_ == ChooserMode::SaveFile && add_extension_) path = with_filter_extension(*path, filters_, filter);
        std::error_code ec;
        if (mode_ == ChooserMode::SaveFile && (std::filesystem::exists(*path, ec) || ec)) {
            ask_replace(*path, filter);
            return;
        }
        finish({path, {}, filter});
    }
    void replace_accepted() { finish({pending_, {}, pending_filter_}); }
    void cancelled() { finish({}); }

private:
    void ask_replace(const std::filesystem::path& path, int filter) {
        QString error;
        QObject* ask = create(
            qmlEngine(window_), kReplaceQml, "replace_question.qml", error,
            {{QStringLiteral("dark"), dark_}, {QStringLiteral("parent"), QVariant::fromValue(window_->contentItem())}});
        if (ask == nullptr) {
            finish({std::nullopt, QStringLiteral("Rückfrage nicht verfügbar: ") + error});
            return;
        }
        ask->setParent(this);
        ask->setProperty("question", path_text(path) + QStringLiteral(" gibt es schon. Ersetzen?"));
        pending_ = path;
        pending_filter_ = filter;
        connect(ask, SIGNAL(accepted()), this, SLOT(replace_accepted()));
        connect(ask, SIGNAL(rejected()), this, SLOT(cancelled()));
        QMetaObject::invokeMethod(ask, "open");
    }

    // The control that opened the chooser has the keys again, its focus
    // frame shown as after a Tab (a closing popup leaves them to the
    // window's content, where nothing takes them); then the answer, which
    // may move them on.
    void finish(ChooserAnswer answer) {
        if (focus_before_ && focus_before_->isVisible() && focus_before_->window() == window_)
            focus_before_->forceActiveFocus(Qt::TabFocusReason);
        if (auto fn = std::exchange(done_, nullptr)) fn(std::move(answer));
        setParent(nullptr);  // no longer open for chooser_open
        deleteLater();
    }

    QPointer<QQuickWindow> window_;
    QPointer<QObject> dialog_;
    ChooserMode mode_;
    QStringList filters_;
    bool add_extension_;
    bool dark_;
    QPointer<QQuickItem> focus_before_;
    std::function<void(ChooserAnswer)> done_;
    std::filesystem::path pending_;
    int pending_filter_ = -1;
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
    if (QDir::isAbsolutePath(typed)) return text_path(QDir::cleanPath(typed));
    if (!folder.isLocalFile()) return std::nullopt;
    return text_path(QDir::cleanPath(QDir(folder.toLocalFile()).filePath(typed)));
}

std::filesystem::path first_folder(const std::filesystem::path& wanted) {
    std::error_code error;
    if (wanted.is_absolute())
        for (std::filesystem::path at = wanted.lexically_normal();; at = at.parent_path()) {
            if (std::filesystem::is_directory(at, error)) return at;
            if (at == at.parent_path()) break;
        }
    return text_path(QDir::homePath());
}

QObject* choose_path(QQuickWindow* window, const ChooserRequest& request, std::function<void(ChooserAnswer)> done) {
    QQmlEngine* engine = window != nullptr ? qmlEngine(window) : nullptr;
    if (engine == nullptr) {
        done({std::nullopt, QStringLiteral("Dateiauswahl ohne Fenster nicht möglich")});
        return nullptr;
    }
    install_german_qt_translations();
    auto* run = new ChooserRun(window, request, std::move(done));
    QString error;
    // The desktop's dialog where Qt has one. Qt says so only by opening one:
    // where it can offer no more than its own fallback, that one is taken
    // back before it is drawn, and from then on the kit's chooser opens at
    // once.
    if (g_desktop_dialogs.value_or(true)) {
        const bool folder = request.mode == ChooserMode::Folder;
        QObject* dialog = create(engine, folder ? kFolderDialogQml : kFileDialogQml,
                                 folder ? "folder_chooser.qml" : "file_chooser.qml", error);
        if (dialog != nullptr) {
            dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(window)));
            dialog->setProperty("title", request.title);
            const std::filesystem::path start =
                request.folder.empty() ? std::filesystem::path() : first_folder(request.folder);
            if (!folder) {
                dialog->setProperty("fileMode", request.mode == ChooserMode::SaveFile ? kSaveFile : kOpenFile);
                if (!request.name_filters.isEmpty()) dialog->setProperty("nameFilters", request.name_filters);
                if (request.mode == ChooserMode::SaveFile)
                    dialog->setProperty("acceptLabel", QStringLiteral("Speichern"));
            }
            if (!start.empty()) dialog->setProperty("currentFolder", QUrl::fromLocalFile(path_text(start)));
            if (!folder && !start.empty() && !request.proposed_name.isEmpty())
                dialog->setProperty("selectedFile",
                                    QUrl::fromLocalFile(path_text(start / text_path(request.proposed_name))));
            QMetaObject::invokeMethod(dialog, "open");
            if (dialog->property("visible").toBool() && !is_qt_fallback(dialog)) {
                g_desktop_dialogs = true;
                run->watch_desktop_dialog(dialog);
                return dialog;
            }
            if (!g_desktop_dialogs) log::info(kTarget, "Keine Dateiauswahl des Desktops – die eigene wird gezeigt");
            g_desktop_dialogs = false;
            withdraw_qt_fallback(window, dialog);
        }
    }
    if (!run->open_own(request, error)) {
        log::error(kTarget, "Dateiauswahl nicht verfügbar: {}", error.toStdString());
        run->fail(QStringLiteral("Dateiauswahl nicht verfügbar: ") + error);
        return nullptr;
    }
    return run->dialog();
}

bool chooser_open(const QQuickWindow* window) {
    return window != nullptr && !window->findChildren<ChooserRun*>(Qt::FindDirectChildrenOnly).isEmpty();
}

}  // namespace tovu::ui

#include "file_chooser.moc"
