/*
 * Opens a file or folder for review while the main window stays usable, and wires up the ways to
 * another session. open_review_in_window() runs the opening on a worker and a nested event loop on
 * the UI thread; the worker reaches the window through posted tasks, and a stop source carries the
 * closing of the window back to it. The result goes to the caller, the reason for a failure into
 * ReviewStart. install_session_opening() turns the start-up's values into the setup of the
 * open-session dialogs.
 */
#include "review_ui/install.hpp"

#include <atomic>
#include <future>
#include <stop_token>
#include <thread>
#include <utility>

#include "close/confirm.hpp"
#include "review/past_sessions.hpp"
#include "review/session_switch.hpp"
#include "review_ui/import_dialog.hpp"
#include "tovu/audio/audio_shm.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QQuickWindow>

namespace tovu::rec::review_ui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main";

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The name the window gives a reviewed file or folder; the program's own
// recordings are all called session.raw, so theirs names the session folder.
std::string reviewed_name(const fs::path& path) {
    // Works on the path's text alone, without touching the disk. Normalising keeps a trailing
    // slash, which leaves the filename empty, so the parent is taken: "/rec/vorher/" gives
    // "vorher", and "/rec/vorher/session.raw" gives "vorher/session.raw".
    fs::path p = path.lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    std::string name = to_utf8_lossy(p.filename().native());
    if (p.filename() == "session.raw" && p.has_parent_path() && p.parent_path().has_filename())
        name = to_utf8_lossy(p.parent_path().filename().native()) + "/" + name;
    return name;
}

// The status line of an opened review: what it shows and the length of its
// recording ("Review: „vorher“ – Aufnahme 1:23"), which a review does not
// change (its titles it may: they are not named here). The raw file lies in
// the review's base folder.
std::string review_status_text(std::string_view name, const review::ReviewTarget& target) {
    std::error_code ec;
    // With the error_code overload a missing file does not throw; its size counts as 0 and reads
    // as an empty recording. With 2 channels the limit is 8 bytes: 7 are "leere Aufnahme", 8 get a
    // duration. A channel count of 0 is taken as 1.
    const std::uintmax_t bytes = fs::file_size(target.base / (target.id + ".raw"), ec);
    const std::uint64_t raw_bytes = ec ? 0 : bytes;
    std::string holds =
        raw_bytes < std::uint64_t{std::max<std::uint16_t>(target.channels, 1)} * 4
            ? std::string("leere Aufnahme")
            : "Aufnahme " + review::session_duration_text(raw_bytes, target.channels, target.sample_rate);
    return fmt::format("Review: „{}“ – {}", name, holds);
}

}  // namespace

void show_window(QQuickWindow* window, const std::function<void()>& show) {
    // Connected before show(), or the first frame could be missed. With `window` as context the
    // call runs in the window's thread even when a render thread emits the signal. Without a
    // window, show() still runs.
    if (window != nullptr)
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [] { review::announce_window_up(); },
            Qt::SingleShotConnection);
    show();
}

Result<review::ReviewTarget> open_review_in_window(const fs::path& path, const startup::StartPort& window,
                                                   const std::function<void()>& show, ReviewStart& review) {
    // From here on the window records nothing.
    window.capture_model().set_review_mode(true);
    const std::string name = reviewed_name(path);
    window.capture_model().set_verazed_status_text(q(fmt::format("Öffne „{}“ …", name)));
    show_window(window.window(), show);

    std::stop_source stop;
    QQuickWindow* shown = window.window();
    // The copied stop source shares its state with `stop`, so hiding the window reaches the tokens
    // given to the worker and to the question.
    const QMetaObject::Connection closed =
        QObject::connect(shown, &QWindow::visibleChanged, shown, [stop](bool visible) mutable {
            if (!visible) stop.request_stop();
        });
    const startup::StartPort poster = window.poster();
    review::ReviewOpening how;
    how.stop = stop.get_token();
    // Progress that arrives after the opening ended is not shown.
    auto opening = std::make_shared<std::atomic<bool>>(true);
    how.progress = [poster, name, opening](std::uint64_t frames, std::uint32_t rate) {
        // A rate of 0 is divided as 1. 6,000,000 frames at 48,000 Hz are 125 s and read as "2:05".
        const std::uint64_t secs = frames / std::max<std::uint32_t>(rate, 1);
        poster.post([opening, text = q(fmt::format("Öffne „{}“ … {}:{:02} gelesen", name, secs / 60, secs % 60))](
                        startup::StartPort& w) {
            if (opening->load()) w.capture_model().set_verazed_status_text(text);
        });
    };
    // The question for a foreign raw file's format is asked on the UI thread.
    how.ask = [poster, token = stop.get_token()](const fs::path& p) -> std::optional<review::RawImportParams> {
        auto answer = std::make_shared<std::promise<std::optional<review::RawImportParams>>>();
        auto future = answer->get_future();
        // The promise is moved into the task so that the worker keeps no share of it: a task
        // destroyed unrun breaks the promise, and get() throws instead of waiting forever. The
        // token is read when the task runs, so a window closed meanwhile brings up no dialog.
        const bool posted = poster.post([answer = std::move(answer), p, token](startup::StartPort&) {
            answer->set_value(token.stop_requested() ? std::nullopt : import_dialog_asker()(p));
        });
        if (!posted) return std::nullopt;
        try {
            return future.get();
        } catch (const std::future_error&) {
            return std::nullopt;  // the question was dropped unasked
        }
    };

    Result<review::ReviewTarget> opened = std::unexpected(BaseError::io("Öffnen abgebrochen"));
    std::atomic<bool> done{false};
    {
        // `opened` is written before `done`, and the jthread joins at the end of the block, so it
        // can be read below without a lock. The loop sleeps until an event comes; if the empty
        // task were posted before `done` is set, the loop could wake, find false and sleep on.
        std::jthread worker([&] {
            opened = review::open_for_review(path, how);
            done.store(true);
            poster.post([](startup::StartPort&) {});  // wakes the loop below
        });
        while (!done.load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The loop can end while progress tasks are still queued; run later, they would overwrite the
    // final status text.
    opening->store(false);
    QObject::disconnect(closed);
    // A stop wins over the result: if the window closed just as the opening succeeded, it still
    // counts as cancelled.
    if (stop.stop_requested()) {
        log::info(kTarget, "Öffnen von {} abgebrochen", to_utf8_lossy(path.native()));
        review.cancelled = true;
        review.failure = "Öffnen abgebrochen";
        return std::unexpected(BaseError::io("Öffnen abgebrochen"));
    }
    if (opened) {
        // The status line names what the window shows (a notice of the
        // opening, which names the file too, takes its place).
        window.capture_model().set_verazed_status_text(q(review_status_text(name, *opened)));
    } else {
        review.failure = opened.error().message();
    }
    return opened;
}

run_state::SessionInfo no_session_info() {
    log::info(kTarget, "Kein Review geöffnet – das Fenster nennt den Grund");
    run_state::SessionInfo info;
    info.mode = run_state::StartMode::Review;
    info.live = false;
    info.shm_name = audio::audio_shm_name();
    return info;
}

void show_no_session(live_view::CaptureModel& capture) {
    capture.set_review_mode(true);
    capture.set_verazed_connected(false);
    capture.set_recording(false);
    capture.set_verazed_status_text(QStringLiteral("Keine Datei geöffnet"));
}

void offer_other_session(close::ConfirmDialog& confirm, OpenSessionDialogs& open_session, const std::string& reason,
                         std::function<void()> close) {
    // The dialogs are captured by address and must still exist when the operator answers.
    confirm.open_with_cancel(
        "Datei kann nicht geöffnet werden", reason, "Session öffnen…", "Schließen",
        [dialogs = &open_session] { dialogs->open(); }, std::move(close));
}

std::unique_ptr<OpenSessionDialogs> install_session_opening(const SessionOpeningInstall& in,
                                                            close::ConfirmDialog& confirm) {
    OpenSessionSetup setup;
    setup.switching.raw_path = in.info.paths.raw;
    setup.switching.session_dir = in.info.paths.session_dir;
    setup.switching.reviewed = in.reviewed;
    setup.switching.may_offer_deletion = in.may_be_deleted;
    // Asks again when the new instance has reported success: if the session may no longer be
    // deleted by then, it is kept.
    setup.switching.delete_session_on_exit = [may_be_deleted = in.may_be_deleted, state = in.state] {
        if (may_be_deleted()) state->discard_session.store(true);
    };
    setup.switching.quit = in.quit;
    setup.switching.program = in.program;
    setup.switching.report_failure = [window = in.window](const std::string& text) {
        window.capture_model().set_verazed_status_text(q(text));
    };
    setup.chooser = in.chooser;
    setup.workers = in.workers;
    return install_open_session_dialog(in.window.capture_model(), in.window.window(), confirm, std::move(setup));
}

}  // namespace tovu::rec::review_ui
