/*
 * Starts a second instance for the chosen session and ends this one once the second reports
 * success. switch_to_session() decides whether a question comes first;
 * open_session_in_new_instance() spawns the program and returns, leaving a socket notifier to
 * collect the answer. That answer is a run of bytes: 'W' for window up, 'R' for opened, 'F' with a
 * reason for failed. Without an 'R' this session goes on.
 */
#include "review_ui/session_switcher.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include <QSocketNotifier>
#include <QTimer>

#include "review/session_switch.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review_ui {

namespace {
constexpr std::string_view kTarget = "tovu_rec_main::open_session";

std::string display(const fs::path& p) {
    return to_utf8_lossy(p.native());
}
}  // namespace

// True means that the new instance was started and is being watched, not that it has opened
// `path`; that is learnt later, in the event loop.
bool open_session_in_new_instance(const SwitchContext& ctx, const fs::path& path, bool delete_current) {
    fs::path program;
    if (ctx.program) {
        program = *ctx.program;
    } else {
        auto own = review::own_executable();
        if (!own) {
            log::error(kTarget, "Eigenen Programmpfad nicht ermittelbar: {}", own.error().to_string());
            return false;
        }
        program = *own;
    }
    auto started = review::spawn_instance(program, path);
    if (!started) {
        log::error(kTarget, "Neustart fehlgeschlagen: {}", started.error().to_string());
        if (ctx.report_failure) ctx.report_failure("Neustart fehlgeschlagen: " + started.error().to_string());
        return false;
    }
    log::info(kTarget, "Öffne Session in neuer Instanz: {}", display(path));
    // This instance ends only once the new one has opened what was chosen,
    // with its window up: the operator is never left without a window, and a
    // failed opening leaves this session running.
    const int fd = started->ready_fd;
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Closing the descriptor hangs on the notifier's destruction, which covers success, failure
    // and the owner window going away. The descriptor is non-blocking so that the read loop below
    // ends instead of stalling the UI thread.
    auto* watch = new QSocketNotifier(fd, QSocketNotifier::Read, ctx.owner);
    QObject::connect(watch, &QObject::destroyed, [fd] { ::close(fd); });
    struct Answer {
        std::string bytes;
        bool window_up = false;
    };
    auto answer = std::make_shared<Answer>();
    auto fail = [watch, ctx](const std::string& text) {
        // Disabled at once, since the notifier lives on until the event loop deletes it and could
        // fire again; the timer is its child and goes with it.
        watch->setEnabled(false);
        watch->deleteLater();
        log::error(kTarget, "{}", text);
        if (ctx.report_failure) ctx.report_failure(text);
    };
    // Until its window is up the new instance shows nothing; after that its
    // window shows the opening, and closing it ends the opening.
    auto* window_wait = new QTimer(watch);
    window_wait->setSingleShot(true);
    QObject::connect(window_wait, &QTimer::timeout, watch, [fail, path, wait = ctx.window_wait] {
        fail(fmt::format("Neustart fehlgeschlagen: die neue Instanz für {} hat nach {} s kein Fenster geöffnet",
                         display(path), std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
    });
    window_wait->start(ctx.window_wait);
    QObject::connect(
        watch, &QSocketNotifier::activated, watch, [watch, window_wait, answer, fail, ctx, path, delete_current, fd] {
            bool ended = false;
            char buf[512];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;  // nothing more now
                if (n == 0) {
                    ended = true;
                    break;
                }
                answer->bytes.append(buf, static_cast<std::size_t>(n));
                if (answer->bytes.size() > review::kMaxReasonBytes + 16) {
                    ended = true;  // more than an answer: taken as its end
                    break;
                }
            }
            // The bytes gathered so far are parsed anew on each activation, as an answer can
            // arrive in pieces: "W" stops the timer, and a later "R" makes it "WR", read as 'R'
            // behind the stripped 'W'.
            std::string_view got = answer->bytes;
            while (got.starts_with('W')) got.remove_prefix(1);
            if (got.size() != answer->bytes.size() && !answer->window_up) {
                answer->window_up = true;
                window_wait->stop();
                log::info(kTarget, "Fenster der neuen Instanz ist offen: {}", display(path));
            }
            if (got.starts_with('R')) {
                watch->setEnabled(false);
                watch->deleteLater();
                log::info(kTarget, "Neue Instanz hat {} geöffnet", display(path));
                // Only now: a failed start must never discard the running session.
                if (delete_current && ctx.delete_session_on_exit) ctx.delete_session_on_exit();
                // Comes after the deletion request, so that the request is in place before the
                // program starts to end.
                if (ctx.quit) ctx.quit();
                return;
            }
            // 'R' is complete as one byte, but a reason is whole only at the end: "WFkap" waits,
            // and after "utt" and the end of the stream "kaputt" is reported.
            if (!ended) return;
            if (got.starts_with('F') && got.size() > 1) {
                fail(to_utf8_lossy(got.substr(1)));
                return;
            }
            fail(fmt::format("Neustart fehlgeschlagen: die neue Instanz für {} endete, bevor {}", display(path),
                             answer->window_up ? "sie es geöffnet hatte" : "ihr Fenster offen war"));
        });
    return true;
}

void switch_to_session(const SwitchContext& ctx, const fs::path& path) {
    if (path.empty()) return;
    if (ctx.reviewed && ctx.ask) {
        if (ctx.before_asking) ctx.before_asking();
        // Declining runs nothing. The context is copied into the callback because the answer may
        // come after this call has returned.
        ctx.ask(
            "Review schließen?",
            fmt::format("{} wird geschlossen und\n{} geöffnet.", display(*ctx.reviewed), display(path)),
            "Schließen und öffnen", "Abbrechen", [ctx, path] { (void)open_session_in_new_instance(ctx, path, false); },
            {}, false);
        return;
    }
    const bool recording = ctx.recording && ctx.recording();
    const bool may_delete = ctx.may_offer_deletion && ctx.may_offer_deletion();
    // Without a way to ask, without permission to delete, or when decide_switch() says so, the
    // switch happens unasked and the session is kept.
    if (!ctx.ask || !may_delete || review::decide_switch(ctx.raw_path, recording) == review::SwitchDecision::OpenNow) {
        (void)open_session_in_new_instance(ctx, path, false);
        return;
    }
    if (ctx.before_asking) ctx.before_asking();
    const std::string text =
        "In der aktuellen Session wurde nichts aufgenommen.\nSoll ihr Verzeichnis mit allen Logs, Markern und "
        "Titeln gelöscht werden?\n\n" +
        display(ctx.session_dir);
    // Both answers switch; they differ in whether deletion of this session is requested. The last
    // argument marks accepting as destructive.
    ctx.ask(
        "Nichts aufgenommen", text, "Löschen und wechseln", "Behalten und wechseln",
        [ctx, path] { (void)open_session_in_new_instance(ctx, path, true); },
        [ctx, path] { (void)open_session_in_new_instance(ctx, path, false); }, true);
}

}  // namespace tovu::rec::review_ui
