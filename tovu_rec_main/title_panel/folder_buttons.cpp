/*
 * A click runs through three stages: the installed port takes the session as it is now, a worker
 * works out and makes the folder, and a job posted back to the UI thread opens it and sets the
 * status line. Only the first stage asks for the session, so a later change does not affect a
 * click already under way.
 */
#include "title_panel/folder_buttons.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <fmt/format.h>

#include "title_panel/title_panel_port.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/settings/naming.hpp"
#include "tovu/ui/worker_pool.hpp"

namespace tovu::rec::title_panel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogTarget = "tovu_rec_main::title_panel";

// Makes the folder `which` names (a failure only shows when the desktop
// cannot open it then) and opens it on the UI thread.
void open_folder(const TitlePanelPort& window, tovu::ui::WorkerPool& workers, std::function<fs::path()> which) {
    workers.post([which = std::move(which), poster = window.poster()](std::stop_token) {
        const fs::path folder = which();
        // Goes on after a failure: the attempt to open the folder then decides what the status
        // line says.
        if (auto made = create_dir_all(folder); !made)
            log::warn(kLogTarget, "Ordner anlegen fehlgeschlagen ({}): {}", folder.string(), made.error().message());
        poster.post([folder](const TitlePanelPort& w) {
            const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
            const std::string text =
                opened ? fmt::format("Ordner geöffnet: {}", folder.string())
                       : fmt::format("Ordner öffnen fehlgeschlagen – kein Programm zum Öffnen gefunden: {}",
                                     folder.string());
            w.title_model().set_title_status_text(QString::fromStdString(text));
            w.title_model().set_title_status_ok(opened);
        });
    });
}

}  // namespace

fs::path title_export_folder(const ExportContext& context) {
    const fs::path below = settings::expand_path_template(context.export_path_template, context.naming);
    // Joining with an empty path would add a trailing separator to the export folder.
    return below.empty() ? context.export_dir : context.export_dir / below;
}

void wire_folder_buttons(const TitlePanelPort& window, tovu::ui::WorkerPool& workers,
                         std::function<ExportSession()> session) {
    // The buttons hold the port (its models live as long as the window).
    struct Folders final : TitleFolderPort {
        Folders(const TitlePanelPort& w, tovu::ui::WorkerPool& pool, std::function<ExportSession()> session)
            : w(w), pool(pool), session(std::move(session)) {}
        TitlePanelPort w;
        // Held by reference, so the pool has to outlive this port.
        tovu::ui::WorkerPool& pool;
        std::function<ExportSession()> session;
        void open_folder() override {
            // The name is qualified because the member open_folder hides the free function. Only
            // the raw path is taken along; "/rec/a.wav" gives "/rec".
            title_panel::open_folder(
                w, pool, [raw = session().raw_path] { return raw.has_parent_path() ? raw.parent_path() : raw; });
        }
        void open_title_folder() override {
            // Expanding the path template is left to the worker; the copy of the session is taken
            // here.
            title_panel::open_folder(w, pool,
                                     [now = session()] { return title_export_folder(build_export_context(now)); });
        }
    };
    window.title_model().set_port(std::make_shared<Folders>(window, workers, std::move(session)));
}

}  // namespace tovu::rec::title_panel
