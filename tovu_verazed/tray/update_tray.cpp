/*
 * Ties the tray's update entry and its release-page entry to the update service. A worker started
 * at registration checks once, and each later use of the entry starts another that either checks
 * again or installs. The shared flag decides which: a check that finds a release sets it, an
 * install that returns without error clears it, and the entry's handler reads it at the moment of
 * use. Workers don't touch the tray themselves; they post a closure through a weak handle.
 */
#include "tray/update_tray.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <fmt/format.h>

#include <utility>

#include "tovu/core/log.hpp"

namespace tovu::verazed {

namespace {

constexpr std::string_view kTarget = "tovu_verazed::update_tray";

// State and text travel in one closure, so the entry changes both in the same UI update. The
// closure owns the text because it runs after the worker's call may have returned.
void post_update_entry(const UiWeak<VerazedTrayIcon>& tray, bool ready, std::string text) {
    post_to_ui(tray, [ready, text = std::move(text)](VerazedTrayIcon& t) { show_update_entry(t, ready, text); });
}

UpdateCheckResult check(std::stop_token stop) {
    return update::check_for_update(kUpdateProgramName, kRunningVersion, kUpdateTarget, std::move(stop));
}

}  // namespace

void show_update_entry(VerazedTrayIcon& tray, bool ready, const std::string& text) {
    tray.set_update_ready(ready);
    tray.set_update_entry_text(text);
}

void apply_update_result(const UiWeak<VerazedTrayIcon>& tray, std::atomic<bool>& update_found,
                         const UpdateCheckResult& result, bool from_tray) {
    if (!result) {
        log::info(kTarget, "Update-Prüfung fehlgeschlagen: {}", result.error().to_string());
        return;
    }
    // Two layers: the outer result says whether the check worked, the inner optional whether it
    // found something newer.
    if (!*result) {
        if (from_tray) post_update_entry(tray, false, "Aktuell – erneut suchen");
        return;
    }
    // Set before posting, so a click on the new text already reads true and installs.
    update_found.store(true);
    post_update_entry(tray, true, fmt::format("Update installieren ({})", (*result)->latest_version));
}

void tray_update_worker(std::shared_ptr<std::atomic<bool>> update_found, UiWeak<VerazedTrayIcon> tray, bool install,
                        std::stop_token stop) {
    if (!install) {
        apply_update_result(tray, *update_found, check(std::move(stop)), true);
        return;
    }
    // Only the capture program's own file; the service installs nothing it
    // could not verify against the release's published checksum.
    auto installed = update::install_update(kUpdateProgramName, kRunningVersion, kUpdateTarget, std::move(stop));
    // The flag stays set here, so the next use tries the install again instead of a check.
    if (!installed) {
        log::warn(kTarget, "Update fehlgeschlagen: {}", installed.error().to_string());
        post_update_entry(tray, true, "Update fehlgeschlagen – erneut");
        return;
    }
    update_found->store(false);
    if (installed->status == update::UpdateStatus::UpToDate) {
        post_update_entry(tray, false, "Kein neueres Update vorhanden – erneut suchen");
        return;
    }
    post_update_entry(tray, false, fmt::format("Update {} installiert – neu starten", installed->version));
}

std::string release_page_url() {
    const settings::UpdateServer s = update::release_server();
    return fmt::format("{}/{}/{}", s.server, s.owner, update::kRepoName);
}

std::shared_ptr<std::atomic<bool>> register_update_entries(VerazedTrayIcon& tray, StartThread start) {
    auto update_found = std::make_shared<std::atomic<bool>>(false);
    const UiWeak<VerazedTrayIcon> weak = tray.as_weak();

    tray.on_update_entry([update_found, weak, start] {
        // Read when the entry is used, not when the worker runs, so the worker does what was
        // chosen at that moment.
        const bool install = update_found->load();
        start([update_found, weak, install](std::stop_token stop) {
            tray_update_worker(update_found, weak, install, std::move(stop));
        });
    });

    start([update_found, weak](std::stop_token stop) {
        apply_update_result(weak, *update_found, check(std::move(stop)), false);
    });

    tray.on_open_release_page(
        [] { (void)QDesktopServices::openUrl(QUrl(QString::fromStdString(release_page_url()))); });
    return update_found;
}

}  // namespace tovu::verazed
