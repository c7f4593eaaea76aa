/*
 * Carries out edits, undo and redo, normalisation, fades and playback on the document that the
 * editor state hands out, and puts the outcome in the window's status text. Short steps run at
 * once. Reading back a spilled undo step and the loudness run go to the pool; collect_spilled_undo
 * and on_loudness take their results in later and look the document up again by recovery id, as it
 * may have been closed. Playback has one shared state for all documents: start_segment fills it,
 * stop_playback clears it, and follow_playback, called once per tick, keeps it in step with the
 * player.
 */
#include "app/processing_actions.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "navigation/navigation.hpp"
#include "processing/processing.hpp"
#include "tovu/dsp/loudness.hpp"

namespace tovu::editor {

namespace {

constexpr std::string_view kTarget = "tovu_editor::app";

// An action that returns no text leaves the status line as it stands.
template <class F>
void report(EditorWindow& window, F&& action) {
    if (auto text = action()) window.status_text.set(*text);
}

// Stores a changed normalisation target in the settings; a target that is
// not a finite number is never stored (it would set the whole file aside
// at the next start) and never applied.
bool take_target(float target, float& stored) {
    if (!std::isfinite(target)) return false;
    // An unchanged target returns false, so the caller does not write the settings again.
    if (stored == target) return false;
    stored = target;
    return true;
}

}  // namespace

ProcessingActions::ProcessingActions(EditorState& state)
    : state_(state), window_(state.window()), pool_(state.pool()), config_(state.config()), job_(state.running_job()) {}

// The gain is also kept in playback_, because start_segment and follow_playback set the volume
// from there again.
void ProcessingActions::set_monitor_gain(float gain) {
    playback_.monitor_gain = gain;
    playback_.player.state->set_volume(gain);
}

void ProcessingActions::set_output_device(std::optional<std::string> device) {
    playback_.player.output_device = std::move(device);
}

// The recovery id stays in playback_ after a stop, so it counts only while playing is set.
// Playback of another document goes on.
void ProcessingActions::stop_if_heard(std::uint64_t recovery_id) {
    if (playback_.playing && playback_.document == recovery_id) stop_playback();
}

void ProcessingActions::zoom_step(int direction) {
    if (Document* doc = state_.documents().active()) editor::zoom_step(*doc, window_.waveform_width.get(), direction);
}

void ProcessingActions::jump_to_marker(bool next) {
    if (Document* doc = state_.documents().active())
        window_.status_text.set(editor::jump_to_marker(*doc, window_.waveform_width.get(), next));
}

void ProcessingActions::toggle_marker() {
    if (Document* doc = state_.editable_doc())
        window_.status_text.set(toggle_marker_at_cursor(*doc, window_.waveform_width.get()));
}

void ProcessingActions::cursor_to_signal(bool first) {
    if (Document* doc = state_.documents().active())
        window_.status_text.set(
            editor::cursor_to_signal(*doc, window_.waveform_width.get(), config_.silence_threshold_db, first));
}

// Copying leaves the samples alone, so the active document is enough; the actions that change it
// ask for editable_doc instead.
void ProcessingActions::copy_action() {
    if (Document* doc = state_.documents().active())
        report(window_, [&] { return editor::copy_action(*doc, clipboard_); });
}

void ProcessingActions::cut_action() {
    if (Document* doc = state_.editable_doc())
        report(window_, [&] { return editor::cut_action(*doc, clipboard_, config_.crossfade_ms); });
}

void ProcessingActions::paste_action() {
    Document* doc = state_.editable_doc();
    if (doc && clipboard_) report(window_, [&] { return paste_clipboard(*doc, *clipboard_, config_.crossfade_ms); });
}

void ProcessingActions::delete_action() {
    if (Document* doc = state_.editable_doc())
        report(window_, [&] { return editor::delete_action(*doc, config_.crossfade_ms); });
}

void ProcessingActions::silence_action() {
    if (Document* doc = state_.editable_doc())
        report(window_, [&] { return silence_selection(*doc, config_.crossfade_ms); });
}

void ProcessingActions::undo_action() {
    Document* doc = state_.editable_doc();
    // While a step is read back, undo and redo wait for it.
    if (!doc || spilled_undo_) return;
    // A job comes back only when the next step has to be read back first; otherwise the step is
    // undone right here.
    auto job = prepare_spilled_undo(*doc);
    if (!job) {
        report(window_, [&] { return editor::undo_action(*doc); });
        return;
    }
    start_spilled_step(*doc, std::move(*job));
}

// Hands the read to a pool thread. The mutex and the result slot are held by shared pointers,
// copied into the thread's lambda, so they last until both sides have let go of them.
void ProcessingActions::start_spilled_step(Document& doc, SpilledUndoJob job) {
    // Read before the job moves into the lambda; the fallback below still needs it.
    const bool redo = job.read.redo;
    SpilledUndoRun run{doc.recovery_id, std::make_shared<std::mutex>(),
                       std::make_shared<std::optional<SpilledUndoResult>>()};
    // Set before the thread starts: from here on undo_action and redo_action return early until
    // the result is collected.
    spilled_undo_ = run;
    try {
        pool_.spawn(redo ? "tovu-redo" : "tovu-undo", [run, job = std::move(job)]() mutable {
            // Copied out because the job is moved into the call below, and the catch branch needs
            // them to build its result.
            const std::uint64_t entry_id = job.read.entry_id, revision = job.revision;
            const bool redo = job.read.redo;
            std::optional<SpilledUndoResult> result;
            try {
                result = run_spilled_undo(std::move(job));
            } catch (const std::bad_alloc&) {
                // Running out of memory becomes a failed result. With no result at all,
                // collect_spilled_undo would wait on and undo and redo would stay blocked.
                result = SpilledUndoResult{entry_id, revision, std::unexpected(BaseError::io("zu wenig Speicher")),
                                           {},       {},       redo};
            }
            // The lock covers only the handover, not the read, so the collecting side does not
            // wait for the file.
            std::lock_guard lock(*run.mutex);
            *run.result = std::move(result);
        });
    } catch (const std::system_error&) {
        // The job has already been moved away, so the direct call starts over from the document's
        // history.
        spilled_undo_.reset();  // no thread: the step is read here after all
        report(window_, [&] { return redo ? editor::redo_action(doc) : editor::undo_action(doc); });
    }
}

// Takes the result of a spilled step once it is there; until then it returns at once, so it can be
// called again and again.
void ProcessingActions::collect_spilled_undo() {
    if (!spilled_undo_) return;
    std::optional<SpilledUndoResult> result;
    {
        std::lock_guard lock(*spilled_undo_->mutex);
        result = std::move(*spilled_undo_->result);
    }
    if (!result) return;
    const std::uint64_t id = spilled_undo_->recovery_id;
    // A moved-from optional still counts as filled, so the run is dropped before anything else; a
    // second call would otherwise take an empty shell. This also lets undo and redo work again,
    // even if the document is gone.
    spilled_undo_.reset();
    Document* doc = state_.documents().find(id);
    if (!doc) return;  // closed meanwhile
    std::optional<std::string> failure;
    const bool redo = result->redo;
    // A failed read is reported only when its entry is still on top of the history. This is asked
    // before finish_prepared_undo, which takes the result and can change that history.
    if (!result->edits) {
        const auto top = redo ? doc->history.spilled_redo_top() : doc->history.spilled_top();
        if (top && top->entry_id == result->entry_id) failure = result->edits.error().message();
    }
    const auto label = finish_prepared_undo(*doc, std::move(*result));
    state_.documents().mark_redraw();
    if (label)
        window_.status_text.set(fmt::format("{}: {}", redo ? "Wiederholt" : "Rückgängig", *label));
    else if (failure && redo)
        window_.status_text.set(
            fmt::format("Redo-Auslagerung nicht lesbar ({}) – Wiederholen-Schritte verworfen", *failure));
    else if (failure)
        window_.status_text.set(
            fmt::format("Undo-Auslagerung nicht lesbar ({}) – ältere Historie verworfen", *failure));
    else
        window_.status_text.set("");
}

void ProcessingActions::redo_action() {
    Document* doc = state_.editable_doc();
    // While a step is read back, undo and redo wait for it.
    if (!doc || spilled_undo_) return;
    auto job = prepare_spilled_redo(*doc);
    if (!job) {
        report(window_, [&] { return editor::redo_action(*doc); });
        return;
    }
    start_spilled_step(*doc, std::move(*job));
}

// Clears both playing flags. If playback_.playing stayed set while a loop is on, follow_playback
// would find the player silent and start the segment again.
void ProcessingActions::stop_playback() {
    playback_.player.playing->store(false);
    playback_.player.stream.reset();
    playback_.playing = false;
    playback_.loop = false;
    playback_.loop_forced = false;
}

void ProcessingActions::play_toggle() {
    // Both flags must be set for a stop. When the sound has run out but no tick has noticed yet,
    // the call starts playback anew instead.
    if (playback_.playing && playback_.player.playing->load()) {
        stop_playback();
        return;
    }
    Document* doc = state_.editable_doc();
    if (!doc) return;
    const Frame frames = doc->frames();
    // Without a selection the segment runs from the cursor to the end, and a cursor at the end
    // leaves it empty. A selection replaces both bounds.
    Frame s = std::min(doc->cursor, frames), e = frames;
    if (auto range = edit_range(*doc)) std::tie(s, e) = *range;
    if (s >= e) {
        window_.status_text.set("Nichts abzuspielen (Segment leer)");
        return;
    }
    playback_.loop_forced = false;
    playback_.loop = window_.loop_enabled.get();
    // Frames become positions in interleaved samples: frames 100 to 300 in stereo copy 400 samples
    // from position 200.
    start_segment(*doc, doc->samples.copy(s * doc->ch(), (e - s) * doc->ch()), s, e);
}

// Plays samples that already cover just the frames s to e of the document. Segment, playing flag
// and document id are set only after rendering succeeded; a failure leaves its message in the
// status text.
bool ProcessingActions::start_segment(const Document& doc, std::span<const float> samples, Frame s, Frame e) {
    // Target 1 picks channel 0 and target 2 channel 1; no value means all channels. Mono ignores
    // the target.
    std::optional<std::size_t> channel;
    if (doc.ch() >= 2 && channel_target_ == 1) channel = 0;
    if (doc.ch() >= 2 && channel_target_ == 2) channel = 1;
    // The device chosen last and the monitor volume apply from this start on.
    playback_.player.output_device = config_.output_device;
    playback_.player.state->set_volume(playback_.monitor_gain);
    auto started = render_segment(playback_.player, samples, doc.ch(), doc.sample_rate, std::nullopt, channel, s, e);
    if (!started) {
        window_.status_text.set(started.error());
        return false;
    }
    playback_.segment = std::move(*started);
    playback_.playing = true;
    playback_.document = doc.recovery_id;
    return true;
}

void ProcessingActions::start_lufs_normalize(std::size_t preset_index) {
    if (preset_index >= config_.loudness_presets.size()) return;
    const settings::LoudnessPreset preset = config_.loudness_presets[preset_index];
    Document* doc = state_.editable_doc();
    // Only one job runs at a time; a request during another is dropped without a message.
    if (!doc || job_) return;
    const ProcessingRange range = processing_range(*doc);
    const Frame s = range.start, e = range.end;
    LoudnessJob job;
    job.range = doc->samples.slice(s * doc->ch(), (e - s) * doc->ch());  // shares the blocks
    job.channels = doc->ch();
    job.sample_rate = doc->sample_rate;
    job.params.target_lufs = preset.target_lufs;
    job.params.ceiling_dbtp = preset.true_peak_db;
    job.params.compressor_enabled = preset.comp_enabled;
    job.params.threshold_floor_db = preset.comp_threshold_db;
    // Settings below the usable range are lifted to it: a ratio of 0.5 becomes 1, which does not
    // compress, and negative times or knees become 0.
    job.params.ratio = std::max(preset.comp_ratio, 1.0f);
    job.params.attack_ms = std::max(preset.comp_attack_ms, 0.0f);
    job.params.release_ms = std::max(preset.comp_release_ms, 0.0f);
    job.params.knee_db = std::max(preset.comp_knee_db, 0.0f);
    job.params.from_selection = range.from_selection;
    job.channel_weights = dsp::bs1770_channel_weights(static_cast<unsigned>(doc->ch()), doc->channel_mask());
    // Recovery id and revision as of now; on_loudness compares them to tell whether the result
    // still fits.
    job.document = identity_of(*doc);
    job.start = s;
    job.end = e;
    // The text reads job.params, so it is made before the job is moved into start_loudness.
    state_.show_progress(lufs_progress_text(preset.name, range.from_selection, job.params), true);
    job_ = EditorState::RunningJob::of(EditorState::RunningJob::Kind::Loudness, start_loudness(pool_, std::move(job)),
                                       true);
}

void ProcessingActions::normalize_to_target(bool true_peak) {
    const float target = true_peak ? window_.true_peak_target_db.get() : window_.peak_target_db.get();
    if (!std::isfinite(target)) return;
    // The target is kept in the settings even when no document can be edited.
    if (take_target(target, true_peak ? config_.target_true_peak_db : config_.target_peak_db))
        state_.save_config_reporting();
    Document* doc = state_.editable_doc();
    if (!doc) return;
    NormalizeOutcome outcome = true_peak ? true_peak_normalize(*doc, target) : peak_normalize(*doc, target);
    if (outcome.applied) {
        state_.documents().mark_redraw();
        // Written beside the file by the save that holds the step.
        doc->history.set_newest_log(std::move(outcome.log_message), std::move(outcome.log_detail),
                                    std::chrono::system_clock::now());
    }
    window_.status_text.set(outcome.status);
}

// Either applies the fade to the selection or, with the preview switched on, only plays it.
// Without a selection it does nothing.
void ProcessingActions::fade_action(FadeCurve shape, bool fade_in) {
    Document* doc = state_.editable_doc();
    if (!doc || !edit_range(*doc)) return;
    if (!window_.fade_preview_enabled.get()) {
        if (auto text = fade_selection(*doc, shape, fade_in, channel_target_)) {
            state_.documents().mark_redraw();
            window_.status_text.set(*text);
        }
        return;
    }
    // Preview: the faded copy plays in a loop; the document stays as it is.
    auto faded = faded_selection(*doc, shape, fade_in, channel_target_);
    if (!faded) return;
    const auto [s, e] = *edit_range(*doc);
    // Stopping comes first because it clears both loop flags set below. The forced flag keeps
    // follow_playback from replacing the loop with the window's own loop setting.
    stop_playback();
    playback_.loop = true;
    playback_.loop_forced = true;
    // After the stop nothing is playing, so a failed start only has to take back the loop flags.
    if (!start_segment(*doc, *faded, s, e)) {
        playback_.loop = false;
        playback_.loop_forced = false;
        return;
    }
    window_.status_text.set(
        fmt::format("Vorschau {} ({}) – Stopp beendet", fade_label(fade_in), fade_curve_name(shape)));
}

// Puts the processed samples into the document as one undoable step, provided the document is
// still the one the job was started on.
void ProcessingActions::on_loudness(LoudnessResult result) {
    if (!result.outcome) {
        window_.status_text.set("LUFS-Normalisierung: " + result.outcome.error());
        return;
    }
    Document* doc = state_.documents().find(result.document.recovery_id);
    if (!doc) return;  // closed meanwhile
    const std::size_t ch = doc->ch();
    const auto& processed = result.outcome->samples;
    // The revision catches edits made since the start; the sizes keep the replacement inside the
    // document. Frames 100 to 300 in stereo need exactly 400 processed samples.
    if (doc->revision != result.document.revision || result.end * ch > doc->samples.size() ||
        processed.size() != (result.end - result.start) * ch) {
        window_.status_text.set("LUFS-Normalisierung verworfen (Datei geändert)");
        return;
    }
    std::string detail;
    for (const auto& line : result.outcome->report) {
        if (!detail.empty()) detail += '\n';
        detail += line;
    }
    // The old samples are taken before the step replaces them, so that it can be undone. The size
    // is read here because the next statement moves the processed samples out.
    SampleStore removed = doc->samples.slice(result.start * ch, processed.size());
    apply_processing_step(*doc, "Normalisieren (LUFS)",
                          Replace{std::move(removed), SampleStore(std::move(result.outcome->samples)), result.start});
    // The log goes to the newest history entry, so it must follow the step it describes.
    doc->history.set_newest_log(fmt::format("LUFS-Normalisierung auf {:.1f} LUFS (im Editor)", result.target_lufs),
                                detail, std::chrono::system_clock::now());
    state_.documents().mark_redraw();
    // A selection says so: the rest of the file keeps its loudness.
    state_.show_message_box(fmt::format("LUFS-Normalisierung {}auf {:.1f} LUFS:\n\n{}",
                                        result.from_selection ? "der Auswahl " : "", result.target_lufs, detail),
                            "Schließen", "", "");
}

// Brings the playback state up to date for one tick and returns the frame being heard, or nothing
// when silent. The loop setting is read anew each time, so switching it off lets the current pass
// play out and then end.
std::optional<Frame> ProcessingActions::follow_playback() {
    if (!playback_.loop_forced) playback_.loop = window_.loop_enabled.get();
    playback_.player.state->set_volume(playback_.monitor_gain);
    std::optional<Frame> position;
    if (playback_.playing && playback_.segment) {
        if (playback_.player.playing->load()) {
            // The player counts in its own output; the segment is what turns that position into a
            // frame of the document.
            position = playback_frame(playback_.player.state->position.load(), *playback_.segment);
        } else if (playback_.loop) {
            // A loop starts again from the segment's start; a failed start is
            // tried again in the next tick, silently.
            if (!playback_.segment->buffer.empty() &&
                audio::play_samples(playback_.player, playback_.segment->buffer, 0, playback_.segment->output_rate,
                                    playback_.segment->channels))
                position = playback_.segment->start;
        } else {
            // The player has finished and no loop is wanted, so the playback ends here.
            playback_.playing = false;
        }
    } else {
        playback_.playing = false;
    }
    window_.is_playing.set(position.has_value());
    return position;
}

}  // namespace tovu::editor
