/*
 * Asks the operator for the format of a raw audio file in a modal QML dialog and returns the
 * confirmed values, or nothing. run_import_dialog builds the window, fills in its fields and waits
 * in a nested event loop. A DialogAnswer receives the dialog's signals, stores the result and ends
 * that loop.
 */
#include "review_ui/import_dialog.hpp"

#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <memory>
#include <string>

#include "review/open_review.hpp"
#include "review_ui/modal_guard.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/ui/qml_window.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::import";
const char* const kDialogQml = "qrc:/qt/qml/TovuRecMain/Review/qml/RawImportDialog.qml";
const char* const kWindowIcon = ":/qt/qml/TovuRecMain/Controls/qml/icons/app_icon.svg";

QString path_text(const fs::path& p) {
    const std::string& s = p.native();
    // Bytes that are not valid UTF-8 are shown as U+FFFD.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A property the dialog does not have reads as an empty text, so a name changed in the QML goes
// unnoticed by the compiler.
std::string text_of(QObject* dialog, const char* property) {
    return dialog->property(property).toString().toStdString();
}

// The answer of one dialog run: the confirmed format (read from the
// dialog's own fields when "Importieren" is pressed) or nothing.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    DialogAnswer(QObject* dialog, QEventLoop* loop) : dialog_(dialog), loop_(loop) {}
    bool done() const { return done_; }
    const std::optional<review::RawImportParams>& result() const { return result_; }

public slots:
    // Reads the fields while the window still exists. If the dialog is already gone, the result
    // stays empty and the run ends like a cancel.
    void confirm() {
        if (dialog_) {
            result_ = review::raw_import_params_from_texts(text_of(dialog_, "sampleRateText"),
                                                           text_of(dialog_, "channelsText"),
                                                           text_of(dialog_, "sampleFormatText"));
        }
        finish();
    }
    void cancel() { finish(); }

private:
    // The flag is needed besides quit(), because quitting a loop that is not yet running has no
    // effect; the caller checks done() before it starts the loop.
    void finish() {
        done_ = true;
        loop_->quit();
    }
    // Becomes null by itself when the dialog is destroyed. The loop below is a plain pointer and
    // has to outlive this object.
    QPointer<QObject> dialog_;
    QEventLoop* loop_;
    bool done_ = false;
    std::optional<review::RawImportParams> result_;
};

}  // namespace

// Blocks its caller until the dialog is answered, but other events of the program are still
// handled meanwhile, so code elsewhere can run before this returns.
std::optional<review::RawImportParams> run_import_dialog(const fs::path& source, const DialogShown& shown) {
    // Without a GUI application no window can be shown; the caller gets the same empty result as
    // for a cancel.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    // Declared before the window's owner, so the window is destroyed first and its engine after
    // it.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Made as every window of the program, so it is kept on the screen's free area.
    auto created = tovu::ui::create_qml_window(engine, QUrl(QString::fromLatin1(kDialogQml)), {}, "RawImportDialog");
    if (!created) {
        log::warn(kTarget, "{}", created.error().message());
        return std::nullopt;
    }
    std::unique_ptr<QQuickWindow> root(*created);
    QQuickWindow* window = root.get();
    window->setIcon(QIcon(QString::fromLatin1(kWindowIcon)));
    window->setProperty("importInfoText", path_text(source));
    if (const auto recorded = review::set_aside_format(source)) {
        window->setProperty("channelsText", QString::number(recorded->channels));
        window->setProperty("sampleRateText", QString::number(recorded->sample_rate));
        window->setProperty(
            "noteText",
            QStringLiteral("Beiseitegelegte Aufnahme von tovuRecorder: Das Format, in dem sie aufgenommen wurde, ist "
                           "unten eingetragen. Bei falschen Werten wird die Wellenform verzerrt dargestellt."));
    } else {
        // Only the channel count has a default here; the sample rate field keeps what the dialog
        // itself starts with.
        window->setProperty("channelsText", QString::number(review::raw_import_default_channels()));
        window->setProperty(
            "noteText",
            QStringLiteral("Kein bekanntes Audioformat: Die Datei ist weder eine Aufnahme von tovuRecorder noch WAV "
                           "oder ein anderes Audioformat, das ffmpeg liest. Falls sie rohe Audiodaten enthält, hier "
                           "ihr Format angeben – bei falschen Werten wird die Wellenform verzerrt dargestellt; sonst "
                           "„Abbrechen“."));
    }

    QEventLoop loop;
    DialogAnswer answer(window, &loop);
    // These signals are declared in QML and unknown to the compiler, so they are connected by
    // name, which in turn needs the slots of a Q_OBJECT class.
    QObject::connect(window, SIGNAL(importConfirm()), &answer, SLOT(confirm()));
    QObject::connect(window, SIGNAL(importCancel()), &answer, SLOT(cancel()));
    // Closing the window by its frame counts as cancel.
    QObject::connect(window, &QWindow::visibleChanged, &answer, [&answer](bool visible) {
        if (!visible) answer.cancel();
    });
    log::info(kTarget, "Import-Dialog für {}", path_text(source).toStdString());

    {
        // The block keeps the guard alive until the window is hidden again.
        QuitOnLastWindowGuard guard;
        window->show();
        window->raise();
        window->requestActivate();
        if (shown) shown(*window);
        // The `shown` callback may already have answered the dialog. Starting the loop then would
        // wait for a quit that has already passed.
        if (!answer.done()) loop.exec();
        // Disconnected before hide(), which would otherwise arrive as a cancel through
        // visibleChanged.
        QObject::disconnect(window, nullptr, &answer, nullptr);
        window->hide();
    }
    if (answer.result()) return answer.result();
    log::info(kTarget, "Import-Dialog abgebrochen");
    return std::nullopt;
}

// Wraps the dialog for callers that know only the asker type; no `shown` callback is passed.
review::RawImportAsker import_dialog_asker() {
    return [](const fs::path& source) { return run_import_dialog(source); };
}

}  // namespace tovu::rec::review_ui

#include "import_dialog.moc"
