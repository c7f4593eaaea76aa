#include "review_ui/session_switcher.hpp"

#include <unistd.h>

#include <QSocketNotifier>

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
    // This instance ends only once the new one's window is up: the operator
    // is never left without a window.
    const int fd = started->ready_fd;
    auto* watch = new QSocketNotifier(fd, QSocketNotifier::Read, ctx.owner);
    QObject::connect(watch, &QObject::destroyed, [fd] { ::close(fd); });
    QObject::connect(watch, &QSocketNotifier::activated, watch, [watch, ctx, path, delete_current, fd] {
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        watch->setEnabled(false);
        watch->deleteLater();
        if (n != 1) {
            const std::string text = fmt::format(
                "Neustart fehlgeschlagen: die neue Instanz für {} endete, bevor ihr Fenster offen war", display(path));
            log::error(kTarget, "{}", text);
            if (ctx.report_failure) ctx.report_failure(text);
            return;
        }
        log::info(kTarget, "Fenster der neuen Instanz ist offen: {}", display(path));
        // Only now: a failed start must never discard the running session.
        if (delete_current && ctx.delete_session_on_exit) ctx.delete_session_on_exit();
        if (ctx.quit) ctx.quit();
    });
    return true;
}

void switch_to_session(const SwitchContext& ctx, const fs::path& path) {
    if (path.empty()) return;
    if (ctx.reviewed && ctx.ask) {
        if (ctx.before_asking) ctx.before_asking();
        ctx.ask("Review schließen?",
                fmt::format("{} wird geschlossen und\n{} geöffnet.", display(*ctx.reviewed), display(path)),
                "Schließen und öffnen", "Abbrechen",
                [ctx, path] { (void)open_session_in_new_instance(ctx, path, false); }, {});
        return;
    }
    const bool recording = ctx.recording && ctx.recording();
    const bool may_delete = ctx.may_offer_deletion && ctx.may_offer_deletion();
    if (!ctx.ask || !may_delete || review::decide_switch(ctx.raw_path, recording) == review::SwitchDecision::OpenNow) {
        (void)open_session_in_new_instance(ctx, path, false);
        return;
    }
    if (ctx.before_asking) ctx.before_asking();
    const std::string text =
        "In der aktuellen Session wurde nichts aufgenommen.\nSoll ihr Verzeichnis mit allen Logs, Markern und "
        "Titeln gelöscht werden?\n\n" +
        display(ctx.session_dir);
    ctx.ask(
        "Nichts aufgenommen", text, "Löschen und wechseln", "Behalten und wechseln",
        [ctx, path] { (void)open_session_in_new_instance(ctx, path, true); },
        [ctx, path] { (void)open_session_in_new_instance(ctx, path, false); });
}

}  // namespace tovu::rec::review_ui
