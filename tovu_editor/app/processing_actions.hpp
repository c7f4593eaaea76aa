// The processing area: the edit, undo and normalisation actions, the fade
// and loudness processing, navigation by markers and zoom, and the playback
// they preview through. UI thread; each reports through the status line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "app/editor_state.hpp"
#include "kernels/kernels.hpp"

namespace tovu::editor {

class ProcessingActions {
public:
    explicit ProcessingActions(EditorState& state);

    // What is heard: `playing` while a playback was started and not
    // stopped; the loop follows the window's switch unless `loop_forced`.
    struct Playback {
        audio::AudioPlayer player;
        std::optional<PlayingSegment> segment;
        std::uint64_t document = 0;  // recovery id of the document heard
        bool playing = false;
        bool loop = false;
        bool loop_forced = false;
        // Linear gain of the monitor volume (0 muted, at most 1).
        float monitor_gain = 1.0f;
    };
    Playback& playback() { return playback_; }
    // The monitor volume (from now on) and the output device (from the next start).
    void set_monitor_gain(float gain);
    void set_output_device(std::optional<std::string> device);
    // Processing and playback act on both channels (0), the left (1) or the right (2).
    ChannelTarget channel_target() const { return channel_target_; }
    void set_channel_target(ChannelTarget target) { channel_target_ = target; }
    const std::optional<SampleClipboard>& clipboard() const { return clipboard_; }

    void play_toggle();
    void stop_playback();
    // Plays [s, e) of `doc` from `samples` through the channel target; a
    // failed start is shown in the status line.
    bool start_segment(const Document& doc, std::span<const float> samples, Frame s, Frame e);
    void start_lufs_normalize(std::size_t preset_index);
    void copy_action();
    void cut_action();
    void paste_action();
    void delete_action();
    void silence_action();
    // Undo of the active document; a step in a spill file is read back on
    // a worker and finished by the tick (the UI thread never reads it).
    void undo_action();
    void redo_action();
    void zoom_step(int direction);
    void jump_to_marker(bool next);
    void toggle_marker();
    void cursor_to_signal(bool first);
    // Peak or true-peak normalisation to the window's target; a fade (or
    // its looped preview).
    void normalize_peak() { normalize_to_target(false); }
    void normalize_true_peak() { normalize_to_target(true); }
    void fade_action(FadeCurve curve, bool fade_in);

    // A closed document is no longer heard.
    void stop_if_heard(std::uint64_t recovery_id);
    // The tick's part: a spilled undo or redo step read back, the loudness
    // job's result, the play position of this tick (when a playback is
    // audible).
    void collect_spilled_undo();
    void on_loudness(LoudnessResult result);
    std::optional<Frame> follow_playback();

private:
    // An undo whose step lies in a spill file: read back and reverted on a
    // worker, swapped in by the tick.
    struct SpilledUndoRun {
        std::uint64_t recovery_id = 0;
        std::shared_ptr<std::mutex> mutex;
        std::shared_ptr<std::optional<SpilledUndoResult>> result;
    };
    void normalize_to_target(bool true_peak);
    // Reads the spilled step of an undo or redo back on a worker, which
    // applies it to a snapshot; collect_spilled_undo takes the result in.
    void start_spilled_step(Document& doc, SpilledUndoJob job);

    EditorState& state_;
    EditorWindow& window_;
    ui::WorkerPool& pool_;
    settings::EditorConfig& config_;
    std::optional<EditorState::RunningJob>& job_;
    Playback playback_;
    std::optional<SampleClipboard> clipboard_;
    ChannelTarget channel_target_ = 0;
    std::optional<SpilledUndoRun> spilled_undo_;
};

}  // namespace tovu::editor
