// tovu_editor: one editor per user. A start while another editor runs hands
// its paths over and ends without a window. Everything logged goes to the
// console and to tovu_editor.log in the work folder's logs. The running editor
// starts reading its first path before Qt starts, takes its settings, builds
// its window, offers what a crashed run left and opens its paths; then it
// runs on the Qt event loop. SIGTERM and SIGINT end the program
// without asking (unsaved work stays as recovery snapshots for the next
// start); closing the window asks about unsaved work first.
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor_program.hpp"
#include "instance/open_requests.hpp"
#include "proclog/program_log.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/ui/termination_signals.hpp"

int main(int argc, char** argv) {
    using namespace tovu;
    using namespace tovu::editor;
    log::set_max_level(log::Level::Info);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The work folder is the user's alone when the editor makes it; the log
    // in it keeps what the start and every refusal said.
    (void)create_private_dir_all(work_dir(), /*narrow=*/false);
    if (auto logged = install_editor_log(); !logged)
        log::warn("tovu_editor", "Protokolldatei nicht nutzbar ({}) – Meldungen nur auf der Konsole",
                  logged.error().message());

    InstanceClaim claim = claim_instance_or_hand_over(args, std::filesystem::current_path());
    if (claim.kind == InstanceClaim::Kind::HandedOver) return 0;

    // A signal ends the program without asking; one that arrives during
    // the start-up (the first file is read from here on) waits in the pipe
    // for the event loop.
    auto stop_signals = ui::TerminationSignals::install();
    if (!stop_signals)
        log::error("tovu_editor", "Signalbehandlung (SIGTERM/SIGINT) nicht eingerichtet: {}",
                   stop_signals.error().message());

    // The first file is read while Qt starts and the window is built.
    EditorHead head = start_editor_head(args);
    QGuiApplication qt(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    auto program = EditorProgram::start(args, leave_event_loop, std::move(head));
    if (!program) {
        std::fprintf(stderr, "Fenster konnte nicht erstellt werden: %s\n", program.error().to_string().c_str());
        return 1;
    }
    if (stop_signals) (*stop_signals)->watch([p = program->get()] { p->terminate(); });
    (*program)->show();
    const int loop = QGuiApplication::exec();
    // The watch ends before the application object goes.
    if (stop_signals) (*stop_signals)->unwatch();
    if (loop != 0) {
        std::fprintf(stderr, "Event-Loop fehlgeschlagen: Rückgabewert %d\n", loop);
        return 1;
    }
    return 0;
}
