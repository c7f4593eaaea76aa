/*
 * Holds what the editor's areas share and keeps the message box, the notices and the settings
 * outcome consistent. The box has one pending prompt: a notice that finds it taken waits in a
 * queue, and the tick shows the next one once the box is free. Settings are saved through the
 * store, whose report arrives through a slot under a mutex and is picked up by the tick. Besides
 * the state there are helpers for texts and paths, and the writer that puts samples into a float
 * WAV file.
 */
#include "app/editor_state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "tovu/audio/wav_writer.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

}  // namespace

std::uint32_t own_pid() {
    return static_cast<std::uint32_t>(::getpid());
}

// For display only: the lossy conversion may replace bytes that are not valid UTF-8, so the result
// must not be used to open the file.
std::string file_name_text(const fs::path& path) {
    return to_utf8_lossy(path.filename().string());
}

std::string still_loading_text(const Document& doc) {
    return fmt::format("„{}“ wird noch geladen – Bearbeiten, Speichern und Wiedergabe erst nach dem Laden",
                       doc.path ? file_name_text(*doc.path) : display_name(doc));
}

// "{} MiB" below 1 GiB, "{:.1} GiB" with a decimal comma from there.
std::string format_mem_size(std::uint64_t bytes) {
    // The shift rounds down: one byte less than 1 GiB gives "1023 MiB". From 1 GiB on the value is
    // rounded to one decimal, so 1.5 GiB gives "1,5 GiB".
    if (bytes < (std::uint64_t{1} << 30)) return fmt::format("{} MiB", bytes >> 20);
    std::string text = fmt::format("{:.1f} GiB", double(bytes) / double(std::uint64_t{1} << 30));
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

// A comparison of the path texts alone, without the file system: a symbolic link and its target,
// or "a/../b" and "b", count as different.
bool same_path(const fs::path& a, const fs::path& b) {
    return a == b || a.string() == b.string();
}

ui::SettingsFile<settings::EditorConfig> editor_settings_file() {
    return {"tovu_editor::app",
            std::string(settings::kEditorConfigFile),
            "EditorConfig",
            settings::load_editor_config,
            settings::save_editor_config,
            settings::default_editor_config};
}

std::optional<fs::path> undo_spill_dir(const settings::EditorConfig& config, std::uint64_t recovery_id) {
    // The process id and the recovery id together keep the folders of two running editors, and of
    // two documents in one editor, apart.
    if (!config.undo_disk) return std::nullopt;
    return work_dir() / "editor_undo" / fmt::format("{}_{}", own_pid(), recovery_id);
}

VoidResult write_store_as_wav_f32(const fs::path& path, const SampleStore& samples, std::uint16_t channels,
                                  std::uint32_t sample_rate) {
    // Zero channels count as one, which keeps the division by ch below defined.
    const std::uint16_t ch = channels == 0 ? 1 : channels;
    // A snapshot of unsaved work: the user's alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(io_error_errno(errno));
    // For errors while the descriptor is open: closes it, then returns the error. A failed close()
    // at the end does not come through here, so the descriptor is not closed twice.
    auto fail = [&](BaseError e) -> VoidResult {
        ::close(fd);
        return std::unexpected(std::move(e));
    };
    auto writer = audio::WavStreamWriter::start(
        fd, {audio::WavSampleFormat::Float32, ch, sample_rate, samples.size() / ch, /*allow_rf64=*/false});
    if (!writer) return fail(writer.error());
    std::vector<float> block(1 << 16);
    // Copies in blocks of 65536 samples, so the store is not held in memory a second time. With
    // 150000 samples the blocks are 65536, 65536 and 18928 long.
    for (std::uint64_t pos = 0; pos < samples.size(); pos += block.size()) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(block.size(), samples.size() - pos));
        samples.read(pos, std::span(block.data(), n));
        if (auto w = writer->write(std::span(block.data(), n)); !w) return fail(w.error());
    }
    if (auto f = writer->finish(); !f) return fail(f.error());
    // Success is reported only once the data has been synced to disk; a sync interrupted by a
    // signal is repeated.
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return fail(io_error_errno(errno));
    }
    if (::close(fd) != 0) return std::unexpected(io_error_errno(errno));
    return {};
}

EditorState::EditorState(EditorWindow& window, settings::EditorConfig cfg, std::shared_ptr<EditorSettingsStore> store,
                         ui::WorkerPool& pool)
    : config_(std::move(cfg)), window_(window), store_(std::move(store)), pool_(pool) {
    if (store_) {
        // The store's strand reports each save; the tick shows a failure.
        store_->on_saved([mutex = config_outcome_mutex_, slot = config_outcome_](const VoidResult& saved) {
            // The callback holds shared ownership of the mutex and the slot and does not touch
            // this object. A newer outcome overwrites one the tick has not taken yet.
            std::lock_guard lock(*mutex);
            *slot = saved;
        });
    }
}

EditorState::~EditorState() {
    if (store_) store_->on_saved({});
    if (job_ && job_->channel) job_->channel->cancel();
}

bool EditorState::show_message_box(const std::string& text, const std::string& b1, const std::string& b2,
                                   const std::string& b3) {
    // Works out which answer Escape gives. "Ja", "Nein", "Abbrechen" give index 2; a lone "OK"
    // gives 0; two buttons without "Abbrechen" leave -1. The caller registers the prompt with
    // ask() separately.
    if (b1.empty() && b2.empty() && b3.empty()) {
        log::error(kTarget, "Frage ohne Antwortknopf nicht gezeigt: {}", text);
        return false;
    }
    auto& d = window_.dialogs();
    d.message_box_text.set(text);
    d.message_box_button_1_text.set(b1);
    d.message_box_button_2_text.set(b2);
    d.message_box_button_3_text.set(b3);
    // Escape says "no": the answer "Abbrechen", or the only answer there is.
    const std::array<const std::string*, 3> answers{&b1, &b2, &b3};
    std::int32_t escape = -1;
    int shown = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i]->empty()) continue;
        ++shown;
        if (*answers[i] == "Abbrechen") escape = static_cast<std::int32_t>(i);
    }
    if (escape < 0 && shown == 1)
        for (std::size_t i = 0; i < answers.size(); ++i)
            if (!answers[i]->empty()) escape = static_cast<std::int32_t>(i);
    d.message_box_escape_answer.set(escape);
    d.message_box_visible.set(true);
    return true;
}

void EditorState::show_progress(const std::string& text, bool cancellable) {
    auto& d = window_.dialogs();
    d.progress_text.set(text);
    d.progress_log_text.set("");
    d.progress_cancellable.set(cancellable);
    d.progress_over_document.set(false);
    d.progress_visible.set(true);
}

void EditorState::save_config_reporting() {
    if (!store_) return;
    // The whole working copy replaces the stored record. The result is not known here; a failure
    // shows up later through report_config_outcome().
    store_->update([snapshot = config_](settings::EditorConfig& rec) { rec = snapshot; });
}

void EditorState::show_waiting_notice() {
    if (pending_prompt_ || notices_.empty()) return;
    std::string text = std::move(notices_.front());
    notices_.pop_front();
    show_notice(std::move(text));
}

void EditorState::report_config_outcome() {
    std::optional<VoidResult> saved;
    {
        std::lock_guard lock(*config_outcome_mutex_);
        saved = std::move(*config_outcome_);
        // Moving from an optional leaves it engaged, so without the reset the next tick would find
        // an outcome again. The lock ends before the window is touched.
        config_outcome_->reset();
    }
    if (saved && !*saved) {
        const std::string text = "Konfiguration speichern fehlgeschlagen: " + saved->error().to_string();
        log::warn(kTarget, "{}", text);
        window_.status_text.set(text);
    }
}

void EditorState::forget_config_outcome() {
    std::lock_guard lock(*config_outcome_mutex_);
    config_outcome_->reset();
}

void EditorState::show_notice(std::string text) {
    if (pending_prompt_) {
        notices_.push_back(std::move(text));
        return;
    }
    ask(PendingPrompt{PendingPrompt::Kind::Notice, 0, {}, {}});
    show_message_box(text, "OK", "", "");
}

void EditorState::notice_makes_way() {
    if (!pending_prompt_ || pending_prompt_->kind != PendingPrompt::Kind::Notice) return;
    // The prompt does not hold the notice's text, so it is read back from the box. It goes to the
    // front of the queue to be shown again before the notices that were already waiting.
    notices_.push_front(window_.dialogs().message_box_text.get());
    pending_prompt_.reset();
    window_.dialogs().message_box_visible.set(false);
}

Document* EditorState::editable_doc() {
    Document* doc = documents_.active();
    // Null has two causes: no active document, which passes silently, and one still loading, which
    // is explained in the status line.
    if (doc && doc->loading) {
        window_.status_text.set(still_loading_text(*doc));
        return nullptr;
    }
    return doc;
}

bool EditorState::handler_may_run() const {
    return !window_gone_ && !quit_requested_ && std::this_thread::get_id() == ui_thread_;
}

void EditorState::publish_progress_lines() {
    if (!job_ || !job_->channel) return;
    std::string lines;
    for (const auto& line : job_->channel->progress_lines()) {
        if (!lines.empty()) lines += '\n';
        lines += line;
    }
    // The text is rebuilt in full on each call, with the note last: lines "A" and "B" with note
    // "N" give three lines, and a note alone gets no empty line before it.
    if (!job_->note.empty()) lines += (lines.empty() ? "" : "\n") + job_->note;
    window_.dialogs().progress_log_text.set(std::move(lines));
}

}  // namespace tovu::editor
