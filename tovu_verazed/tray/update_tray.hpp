// The tray's side of the update check: one check at start, the update entry
// (check again, or install a release found), and the about entry that opens
// the project's page on the release server. Network and file work runs on
// worker threads; results reach the tray through posted updates.
//
// Log target "tovu_verazed::update_tray".
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "common/workers.hpp"
#include "tovu/update/update.hpp"
#include "tray/tray_icon.hpp"

namespace tovu::verazed {

inline constexpr std::string_view kUpdateProgramName = "tovu_verazed";
// The running program's version: the release version of the suite, set by the build.
inline constexpr std::string_view kRunningVersion = TOVU_VERSION;
inline constexpr std::string_view kUpdateTarget = "x86_64-unknown-linux-gnu";

using UpdateCheckResult = Result<std::optional<update::UpdateInfo>>;

// Installs the handlers of the update and about entries and starts the
// check at start. Returns the flag `update_found` (a newer release is known
// and not yet installed).
std::shared_ptr<std::atomic<bool>> register_update_entries(VerazedTrayIcon& tray, StartThread start);

// Interprets a check's result (on the worker thread): an error is only
// logged; nothing newer is shown only for a check from the tray; a newer
// release sets `update_found` and offers its installation.
void apply_update_result(const UiWeak<VerazedTrayIcon>& tray, std::atomic<bool>& update_found,
                         const UpdateCheckResult& result, bool from_tray);

// Sets update_ready and update_entry_text.
void show_update_entry(VerazedTrayIcon& tray, bool ready, const std::string& text);

// Thread body of one use of the update entry: installs when `install`,
// else checks. A stop requested through `stop` ends its transfer.
void tray_update_worker(std::shared_ptr<std::atomic<bool>> update_found, UiWeak<VerazedTrayIcon> tray, bool install,
                        std::stop_token stop = {});

// The project's page: <server>/<owner>/tovuAudioRecord.
std::string release_page_url();

}  // namespace tovu::verazed
