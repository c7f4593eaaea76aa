/*
 * Shows the open-session dialog and turns what the operator picks there into a switch. open()
 * builds a window, hooks its signals to a SessionDialog and starts the search, whose rows come
 * back to the UI thread through fill(). A click fills the preview; opening a row, browsing or
 * choosing an audio file leads to switch_to_session(). SessionDialog and the callbacks hold the
 * shared State weakly, so a late answer switches nothing once OpenSessionDialogs is gone.
 */
#include "review_ui/open_session_dialog.hpp"

#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>

#include <vector>

#include "close/confirm.hpp"
#include "live_view/capture_model.hpp"
#include "review/past_sessions.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"
#include "tovu/ui/qml_window.hpp"
#include "tovu/ui/ui_poster.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::open_session";
const char* const kDialogQml = "qrc:/qt/qml/TovuRecMain/Review/qml/OpenSessionDialog.qml";
const char* const kWindowIcon = ":/qt/qml/TovuRecMain/Controls/qml/icons/app_icon.svg";

QString text_of(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// encodeName gives the bytes the file system expects. Bytes already replaced in the shown text do
// not come back this way.
fs::path path_of(const QString& text) {
    const QByteArray bytes = QFile::encodeName(text);
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QVariantList row_values(const std::vector<review::SessionListItem>& rows) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& r : rows) {
        QVariantMap m;
        m.insert(QStringLiteral("summary"), text_of(r.summary));
        m.insert(QStringLiteral("path"), text_of(r.path));
        m.insert(QStringLiteral("title"), text_of(r.title));
        m.insert(QStringLiteral("isHeader"), r.is_header);
        out.push_back(m);
    }
    return out;
}

const char* const kBrowseTitle = "Session-Ordner wählen";
const char* const kAudioTitle = "Audio-Datei als Session öffnen";

const std::vector<std::string> kAudioExtensions = {"wav",  "wave", "mp3", "flac", "ogg",  "oga",
                                                   "opus", "m4a",  "aac", "wma",  "aiff", "aif"};

}  // namespace

// One shown dialog: its window, its row table and the answers to its callbacks.
class SessionDialog : public QObject {
    Q_OBJECT
public:
    SessionDialog(std::weak_ptr<OpenSessionDialogs::State> owner, std::unique_ptr<QQuickWindow> window, fs::path root)
        : owner_(std::move(owner)), window_(std::move(window)), root_(std::move(root)) {}
    ~SessionDialog() override = default;

    QQuickWindow* window() const { return window_.get(); }
    const fs::path& root() const { return root_; }
    // True after an empty search too: it says that the search is done, not that it found
    // something.
    bool ready = false;
    // Null until the search is done; selected() and open() have to allow for that.
    std::shared_ptr<const review::SessionRows> rows;

    void fill(std::shared_ptr<const review::SessionRows> r) {
        rows = std::move(r);
        // A chooser's failure said meanwhile stays: the empty list speaks for itself.
        if (rows->rows.empty() && window_->property("openSessionStatusText").toString().isEmpty())
            window_->setProperty("openSessionStatusText", text_of(review::no_sessions_text(root_)));
        window_->setProperty("sessionListModel", row_values(rows->rows));
        ready = true;
    }

public slots:
    void selected(int index);
    void open(const QString& path);
    void browse();
    void audio();
    // Hiding is enough: visibleChanged calls visibility(), which drops the dialog.
    void cancel() { window_->hide(); }
    void visibility(bool visible);

private:
    void switch_to(const fs::path& path);
    Picked answer(const char* action);
    std::weak_ptr<OpenSessionDialogs::State> owner_;
    std::unique_ptr<QQuickWindow> window_;
    fs::path root_;
    bool notice_shown_ = false;  // the status line names recordings set aside
};

struct OpenSessionDialogs::State {
    OpenSessionSetup setup;
    std::unique_ptr<QQmlEngine> engine;
    SessionDialog* dialog = nullptr;  // owned; deleted later once hidden

    // Disconnects first, as hide() would otherwise come back here through visibility(). The object
    // is deleted later because the call can come from one of its own slots or from a signal of its
    // window, and both must still exist when that returns.
    void drop_dialog() {
        if (dialog == nullptr) return;
        QObject::disconnect(dialog->window(), nullptr, dialog, nullptr);
        dialog->window()->hide();
        dialog->deleteLater();
        dialog = nullptr;
    }
};

void SessionDialog::selected(int index) {
    // A row without a table entry, an index outside the table or a click before the list is there
    // leaves the preview as it was.
    if (!rows || index < 0 || static_cast<std::size_t>(index) >= rows->table.size()) return;
    const auto& entry = rows->table[static_cast<std::size_t>(index)];
    if (!entry) return;
    window_->setProperty("selectedSessionPath", text_of(to_utf8_lossy(entry->folder.native())));
    window_->setProperty("selectedSessionLabel", text_of(entry->label));
    QStringList titles;
    for (const auto& t : entry->titles) titles.push_back(text_of(t));
    window_->setProperty("titlePreviewModel", titles);
    // Where the recordings set aside lie: opening the session does not show
    // them. Another status said meanwhile stays until one is shown.
    const std::string notice = review::set_aside_notice(*entry);
    // Example: a row with a notice shows it and sets the flag; the next row without one clears the
    // line and the flag; a further one leaves the line alone, so a chooser's failure reported by
    // then stays readable.
    if (!notice.empty() || notice_shown_) window_->setProperty("openSessionStatusText", text_of(notice));
    notice_shown_ = !notice.empty();
}

void SessionDialog::open(const QString& path) {
    if (path.isEmpty()) return;
    // A listed session opens by the folder's own bytes (its shown text may
    // have lost some); anything else by the text.
    if (rows) {
        const int selected = window_->property("selectedIndex").toInt();
        auto matches = [&](std::size_t i) {
            const auto& e = rows->table[i];
            return e && text_of(to_utf8_lossy(e->folder.native())) == path;
        };
        // The selected row is tried first: folders whose names differ in undecodable bytes can
        // read the same, and the loop below would take the first of them.
        if (selected >= 0 && static_cast<std::size_t>(selected) < rows->table.size() &&
            matches(static_cast<std::size_t>(selected))) {
            switch_to(rows->table[static_cast<std::size_t>(selected)]->folder);
            return;
        }
        for (std::size_t i = 0; i < rows->table.size(); ++i) {
            if (matches(i)) {
                switch_to(rows->table[i]->folder);
                return;
            }
        }
    }
    // Also the way taken while the search is still running, when there are no rows to compare
    // with.
    switch_to(path_of(path));
}

void SessionDialog::browse() {
    auto owner = owner_.lock();
    if (!owner || !owner->setup.chooser) return;
    owner->setup.chooser->choose_folder(window(), kBrowseTitle, root_, answer(kBrowseTitle));
}

void SessionDialog::audio() {
    auto owner = owner_.lock();
    if (!owner || !owner->setup.chooser) return;
    owner->setup.chooser->choose_file(window(), kAudioTitle, "Audio-Dateien", kAudioExtensions, answer(kAudioTitle));
}

// A picked path switches to it; a chooser that fails says so in the
// dialog's status line, as long as this dialog is shown.
Picked SessionDialog::answer(const char* action) {
    // Dialog and state are watched separately: a path picked after the dialog went away still
    // switches, while a failure then has no place to appear. `action` is kept as a bare pointer,
    // so its text must outlive the chooser's answer, as the constants do.
    return [weak = owner_, shown = QPointer<SessionDialog>(this), action](Result<fs::path> picked) {
        if (!picked) {
            if (shown)
                shown->window()->setProperty(
                    "openSessionStatusText",
                    text_of(fmt::format("{} nicht möglich: {}", action, picked.error().message())));
            return;
        }
        if (auto o = weak.lock()) switch_to_session(o->setup.switching, *picked);
    };
}

// The comparison with `this` keeps a dialog that was already replaced from dropping its successor.
void SessionDialog::visibility(bool visible) {
    if (visible) return;
    // Hidden or closed: the dialog goes away.
    if (auto owner = owner_.lock(); owner && owner->dialog == this) owner->drop_dialog();
}

void SessionDialog::switch_to(const fs::path& path) {
    auto owner = owner_.lock();
    if (!owner) return;
    // `path` can refer into this dialog's rows. It outlasts before_asking, which drops the dialog,
    // because the deletion waits for the event loop.
    switch_to_session(owner->setup.switching, path);
}

OpenSessionDialogs::OpenSessionDialogs(OpenSessionSetup setup) : state_(std::make_shared<State>()) {
    state_->setup = std::move(setup);
    // Weak, because the callback is stored inside the state: a shared pointer would keep the state
    // alive through itself.
    std::weak_ptr<State> weak = state_;
    // Asking hides the dialog (and so ends it).
    auto previous = std::move(state_->setup.switching.before_asking);
    state_->setup.switching.before_asking = [weak, previous] {
        if (previous) previous();
        if (auto s = weak.lock()) s->drop_dialog();
    };
}

OpenSessionDialogs::~OpenSessionDialogs() {
    // Deleted at once, unlike in drop_dialog(), so that this window goes before the engine, which
    // dies with the state. Disconnected first so that no slot runs while the dialog's members are
    // being destroyed.
    if (state_->dialog != nullptr) {
        QObject::disconnect(state_->dialog->window(), nullptr, state_->dialog, nullptr);
        delete state_->dialog;
        state_->dialog = nullptr;
    }
}

QQuickWindow* OpenSessionDialogs::window() const {
    return state_->dialog != nullptr ? state_->dialog->window() : nullptr;
}

bool OpenSessionDialogs::list_ready() const {
    return state_->dialog != nullptr && state_->dialog->ready;
}

// A failure to create the window is logged and leaves no dialog at all, as the shown one has been
// dropped by then.
void OpenSessionDialogs::open() {
    State& s = *state_;
    s.drop_dialog();
    if (!s.engine) {
        s.engine = std::make_unique<QQmlEngine>();
        s.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    auto created =
        tovu::ui::create_qml_window(*s.engine, QUrl(QString::fromLatin1(kDialogQml)), {}, "OpenSessionDialog");
    if (!created) {
        log::error(kTarget, "OpenSessionDialog konnte nicht erstellt werden: {}", created.error().to_string());
        return;
    }
    QQuickWindow* window = *created;
    window->setIcon(QIcon(QString::fromLatin1(kWindowIcon)));
    const fs::path search_root = s.setup.root.value_or(review::past_session_root());
    auto* dialog = new SessionDialog(state_, std::unique_ptr<QQuickWindow>(window), search_root);
    s.dialog = dialog;
    // These signals are declared in QML and have no C++ member to point to, so they are matched by
    // name at run time: after a renaming on one side the code would still compile, but the slot
    // would no longer be called.
    QObject::connect(window, SIGNAL(sessionSelected(int)), dialog, SLOT(selected(int)));
    QObject::connect(window, SIGNAL(openSession(QString)), dialog, SLOT(open(QString)));
    QObject::connect(window, SIGNAL(browseFolder()), dialog, SLOT(browse()));
    QObject::connect(window, SIGNAL(openAudioFile()), dialog, SLOT(audio()));
    QObject::connect(window, SIGNAL(cancel()), dialog, SLOT(cancel()));
    QObject::connect(window, &QWindow::visibleChanged, dialog, &SessionDialog::visibility);
    tovu::ui::show_as_dialog_of(*window, s.setup.parent);

    // The search runs on a worker; the list fills in on the UI thread.
    QPointer<SessionDialog> target(dialog);
    // Captures copies and the guarded pointer, nothing of the state. `target` is tested in the
    // posted task, on the thread that deletes dialogs, so rows for a dialog already deleted are
    // discarded.
    auto search = [search_root, target](std::stop_token) {
        std::vector<review::PastSessionInfo> found;
        review::scan_past_sessions(search_root, 0, found);
        review::sort_past_sessions(found);
        auto rows = std::make_shared<const review::SessionRows>(review::build_session_rows(std::move(found)));
        tovu::ui::post_to_ui([target, rows] {
            if (target) target->fill(rows);
        });
    };
    // Without a pool, or when it refuses the task, the search runs right here and holds up the UI
    // thread until it is done; the rows still arrive through post_to_ui().
    if (s.setup.workers == nullptr || !s.setup.workers->post(search)) search(std::stop_token());
}

std::unique_ptr<OpenSessionDialogs> install_open_session_dialog(live_view::CaptureModel& capture, QQuickWindow* owner,
                                                                close::ConfirmDialog& confirm, OpenSessionSetup setup) {
    SwitchContext& sw = setup.switching;
    sw.recording = [&capture] { return capture.recording(); };
    if (sw.owner == nullptr) sw.owner = owner;
    if (setup.parent == nullptr) setup.parent = owner;
    // When accepting destroys something the default answer is cancel, which in the deletion
    // question means keeping the session.
    sw.ask = [&confirm](const std::string& title, const std::string& text, const std::string& accept_label,
                        const std::string& cancel_label, std::function<void()> accept, std::function<void()> cancel,
                        bool destroys) {
        confirm.open_with_cancel(title, text, accept_label, cancel_label, std::move(accept), std::move(cancel),
                                 destroys ? close::DefaultAnswer::cancel : close::DefaultAnswer::accept);
    };
    auto dialogs = std::make_unique<OpenSessionDialogs>(std::move(setup));
    // The dialogs live as long as the window (the caller keeps them).
    struct Opener final : live_view::PastSessionPort {
        explicit Opener(OpenSessionDialogs* d) : d(d) {}
        OpenSessionDialogs* d;
        void open_past_session() override { d->open(); }
    };
    // The pointer stays valid when the caller moves the returned unique_ptr, since the object
    // itself does not move.
    capture.set_port(std::make_shared<Opener>(dialogs.get()));
    return dialogs;
}

}  // namespace tovu::rec::review_ui

#include "open_session_dialog.moc"
