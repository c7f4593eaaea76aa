/*
 * Shows the first-start wizard and blocks in a nested event loop until the operator finishes or
 * closes it. The fields live as properties of the QML window: set_values fills them, the handlers
 * react to the signals, and finish() reads them all back in one go. Slow work goes through
 * off_ui_thread, whose results return to the UI thread and are applied to the window there. Both
 * finish() and the hiding of the window end the loop, and the finished_ flag tells the two apart
 * afterwards.
 */
#include "wizard_ui/setup_wizard_window.hpp"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "review_ui/file_chooser.hpp"
#include "review_ui/modal_guard.hpp"
#include "settings_form/setup_wizard.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/ui/qml_window.hpp"
#include "tovu/ui/ui_poster.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::wizard_ui {

namespace fs = std::filesystem;
using settings_form::kWizardLogTarget;
using settings_form::WizardValues;

namespace {

const char* const kWizardQml = "qrc:/qt/qml/TovuRecMain/Wizard/qml/SetupWizard.qml";

QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string text_of(const QObject& w, const char* property) {
    return w.property(property).toString().toStdString();
}

QStringList string_list(const std::vector<std::string>& items) {
    QStringList out;
    for (const auto& s : items) out.push_back(q(s));
    return out;
}

void set_values(QObject& w, const WizardValues& v) {
    w.setProperty("wizardTargetDir", q(v.target_dir));
    w.setProperty("wizardExportDir", q(v.export_dir));
    w.setProperty("wizardActiveChannels", q(v.channels_text));
    w.setProperty("wizardOutputFormat", q(v.output_format));
    w.setProperty("wizardMono", v.mono);
    // An empty device leaves the property as the QML set it; the other fields are overwritten even
    // with empty text.
    if (!v.device.empty()) w.setProperty("wizardSourceDevice", q(v.device));
}

WizardValues values_of(const QObject& w) {
    WizardValues v;
    v.target_dir = text_of(w, "wizardTargetDir");
    v.export_dir = text_of(w, "wizardExportDir");
    v.channels_text = text_of(w, "wizardActiveChannels");
    v.output_format = text_of(w, "wizardOutputFormat");
    v.mono = w.property("wizardMono").toBool();
    v.device = text_of(w, "wizardSourceDevice");
    return v;
}

// Runs `job` on the pool (inline without one) and hands its result to
// `apply` on the UI thread while the window exists.
template <class T>
void off_ui_thread(tovu::ui::WorkerPool* workers, QQuickWindow* window, std::function<T()> job,
                   std::function<void(QQuickWindow&, T)> apply) {
    tovu::ui::UiWeak<QQuickWindow> weak(window);
    auto run = [weak, job = std::move(job), apply = std::move(apply)](std::stop_token) {
        T result = job();
        tovu::ui::post_to_ui(weak, [apply, result = std::move(result)](QQuickWindow& w) { apply(w, result); });
    };
    // If the pool does not take the job, it runs here and blocks the caller until done. Its result
    // still goes through post_to_ui, so `apply` is reached the same way in both cases.
    if (workers == nullptr || !workers->post(run)) run(std::stop_token{});
}

}  // namespace

// The handlers of the window's seven signals.
class WizardHandlers : public QObject {
    Q_OBJECT
public:
    WizardHandlers(QQuickWindow* window, QEventLoop* loop, const WizardSetup& setup)
        : window_(window), loop_(loop), setup_(setup) {}
    bool finished() const { return finished_; }

    // The free space of the recordings folder's file system, measured anew
    // for each folder text; a result for an older text is dropped.
    void measure_free_space() {
        const std::string dir = text_of(*window_, "wizardTargetDir");
        // Each call takes a new number. If folder A gets 1 and folder B gets 2, and A's result
        // comes last, 1 no longer equals 2 and the text is dropped.
        const unsigned generation = ++free_space_generation_;
        off_ui_thread<std::optional<std::string>>(
            setup_.workers, window_, [dir] { return settings_form::wizard_free_space_text(dir); },
            [this, generation](QQuickWindow& w, std::optional<std::string> text) {
                if (generation != free_space_generation_) return;
                // No result clears the text, so the figure of an earlier folder does not stay
                // beside the new one.
                w.setProperty("wizardFreeSpaceText", q(text.value_or(std::string())));
            });
    }

    void list_devices() {
        off_ui_thread<std::optional<std::vector<std::string>>>(
            setup_.workers, window_, [] { return settings_form::wizard_device_labels(); },
            [](QQuickWindow& w, std::optional<std::vector<std::string>> labels) {
                // A failed listing leaves the present list in place, while an empty one replaces
                // it.
                if (labels) w.setProperty("wizardDevicesModel", string_list(*labels));
            });
    }

public slots:
    void next() { step_by(+1); }
    void back() { step_by(-1); }
    void finish() {
        const WizardValues values = values_of(*window_);
        (void)settings_form::finish_setup_wizard(values, setup_.main_config);
        // Set before the loop is told to quit, because run_setup_wizard reads it both to decide
        // whether to enter the loop and to choose its result.
        finished_ = true;
        loop_->quit();
    }
    void browse_target_dir() { choose("Zielverzeichnis für Aufnahmen auswählen", "wizardTargetDir"); }
    void browse_export_dir() { choose("Export-Verzeichnis auswählen", "wizardExportDir"); }
    void refresh_devices() {
        log::info(kWizardLogTarget, "Assistent: Geräteliste wird aktualisiert");
        list_devices();
    }
    void device_selected(const QString& name) {
        // The choice is only logged here; finish() takes the device from wizardSourceDevice.
        log::info(kWizardLogTarget, "Assistent: Gerät ausgewählt: {}", name.toStdString());
    }
    void target_dir_changed() { measure_free_space(); }
    void closed(bool visible) {
        // Showing the window raises the same signal with true, which must not end the loop.
        if (!visible) loop_->quit();
    }

private:
    // The step changes after the current event, read afresh then: two quick
    // clicks move two steps at most to the last.
    void step_by(int delta) {
        tovu::ui::post_to_ui(tovu::ui::UiWeak<QQuickWindow>(window_), [delta](QQuickWindow& w) {
            const int step = w.property("wizardStep").toInt();
            w.setProperty("wizardStep",
                          delta > 0 ? settings_form::wizard_next_step(step) : settings_form::wizard_back_step(step));
        });
    }
    void choose(const char* title, const char* property) {
        if (!setup_.chooser) return;
        tovu::ui::UiWeak<QQuickWindow> weak(window_);
        const fs::path shown = expand_tilde(window_->property(property).toString().toStdString());
        // `title` and `property` are kept as raw pointers until the chooser answers, so callers
        // must pass string literals, as the two browse slots do.
        setup_.chooser->choose_folder(window_, title, shown, [weak, property, title](Result<fs::path> picked) {
            if (!picked) {  // the field keeps its folder
                tovu::ui::post_to_ui(weak,
                                     [problem = std::string(title) + " nicht möglich: " + picked.error().message()](
                                         QQuickWindow& w) { w.setProperty("wizardChooserProblem", q(problem)); });
                return;
            }
            tovu::ui::post_to_ui(weak, [property, text = to_utf8_lossy(picked->native())](QQuickWindow& w) {
                w.setProperty("wizardChooserProblem", QString());
                // For wizardTargetDir a changed text also raises wizardTargetDirChanged, which
                // starts a new free-space measurement.
                w.setProperty(property, q(text));
            });
        });
    }

    QQuickWindow* window_;
    QEventLoop* loop_;
    // Held by reference, so the setup must outlive the handlers; run_setup_wizard keeps them as a
    // local for that reason to hold.
    const WizardSetup& setup_;
    bool finished_ = false;
    // Raised and compared on the UI thread only, so it needs no lock.
    unsigned free_space_generation_ = 0;
};

WizardEnd run_setup_wizard(const WizardSetup& setup) {
    log::info(kWizardLogTarget, "Erststart-Assistent wird gestartet");
    // A Qt window needs a QGuiApplication; with a plain QCoreApplication or none, the wizard ends
    // here.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return WizardEnd::NoWindow;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    auto created = tovu::ui::create_qml_window(engine, QUrl(QString::fromLatin1(kWizardQml)), {}, "SetupWizard");
    if (!created) {
        log::error(kWizardLogTarget, "SetupWizard konnte nicht erstellt werden: {}", created.error().message());
        return WizardEnd::NoWindow;
    }
    // Takes ownership of the window. Locals go in reverse order: handlers, loop, window, then
    // engine, so the engine outlives the QML objects it made.
    std::unique_ptr<QQuickWindow> root(*created);
    QQuickWindow* window = root.get();

    // The pages raise the signals on the wizard's state object.
    QObject* signals_from = window->property("wizardState").value<QObject*>();
    // Without the state object no button could be connected.
    if (signals_from == nullptr) return WizardEnd::NoWindow;
    QEventLoop loop;
    WizardHandlers handlers(window, &loop, setup);
    handlers.list_devices();
    set_values(*window, settings_form::load_wizard_values());
    // Called directly because wizardTargetDirChanged is connected only further down; filling the
    // fields above therefore starts no measurement of its own.
    handlers.measure_free_space();
    // The signals are declared in QML, so they are connected by name: a misspelt one shows up as a
    // Qt warning at run time, not as a compile error.
    QObject::connect(signals_from, SIGNAL(wizardNext()), &handlers, SLOT(next()));
    QObject::connect(signals_from, SIGNAL(wizardBack()), &handlers, SLOT(back()));
    QObject::connect(signals_from, SIGNAL(wizardFinish()), &handlers, SLOT(finish()));
    QObject::connect(signals_from, SIGNAL(wizardBrowseTargetDir()), &handlers, SLOT(browse_target_dir()));
    QObject::connect(signals_from, SIGNAL(wizardBrowseExportDir()), &handlers, SLOT(browse_export_dir()));
    QObject::connect(signals_from, SIGNAL(wizardRefreshDevices()), &handlers, SLOT(refresh_devices()));
    QObject::connect(signals_from, SIGNAL(wizardDeviceSelected(QString)), &handlers, SLOT(device_selected(QString)));
    QObject::connect(window, SIGNAL(wizardTargetDirChanged()), &handlers, SLOT(target_dir_changed()));
    QObject::connect(window, &QWindow::visibleChanged, &handlers, &WizardHandlers::closed);

    log::info(kWizardLogTarget, "Assistent-Fenster wird geöffnet");
    {
        review_ui::QuitOnLastWindowGuard guard;
        window->show();
        window->raise();
        window->requestActivate();
        if (setup.shown) setup.shown(*window);
        // The `shown` callback may already have finished or closed the wizard. A quit() before
        // exec() has no effect on it, so entering the loop then would wait for an end that has
        // already passed.
        if (!handlers.finished() && window->isVisible()) loop.exec();
        // Cut before hide(), which would otherwise raise visibleChanged and call closed() once
        // more.
        QObject::disconnect(window, nullptr, &handlers, nullptr);
        QObject::disconnect(signals_from, nullptr, &handlers, nullptr);
        window->hide();
    }
    log::info(kWizardLogTarget, "Assistent beendet");
    return handlers.finished() ? WizardEnd::Finished : WizardEnd::Closed;
}

}  // namespace tovu::rec::wizard_ui

#include "setup_wizard_window.moc"
