// The editor's composition root: it owns the shared state (editor_state.hpp)
// and one object per area, gives each area the state and the few areas it
// calls, wires their callbacks, and runs the tick that collects each area's
// results and the answers of the message box. One EditorApp, owned by the
// UI thread, drives the window through its ports.
#pragma once

#include <cstdint>
#include <memory>

#include "app/dialog_handlers.hpp"
#include "app/document_session.hpp"
#include "app/editor_state.hpp"
#include "app/processing_actions.hpp"
#include "app/recovery_actions.hpp"
#include "app/save_actions.hpp"
#include "app/toolbar_handlers.hpp"
#include "app/view_tick.hpp"
#include "app/waveform_input.hpp"

namespace tovu::editor {

class EditorApp {
public:
    EditorApp(EditorWindow& window, settings::EditorConfig config, std::shared_ptr<EditorSettingsStore> store,
              ui::WorkerPool& pool);
    EditorApp(const EditorApp&) = delete;
    EditorApp& operator=(const EditorApp&) = delete;

    // Installs every area's handlers of the window's callbacks.
    void wire();

    // One tick: collects finished jobs, runs the auto-save, brings the
    // window's document properties up to date.
    void tick();
    // The ticks so far (the auto-save and the disk check run every 20th).
    std::uint64_t ticks() const { return tick_counter_; }

    void message_box_answered(std::int32_t index);

    // The areas, as the program and tests reach them.
    EditorState& state() { return state_; }
    ProcessingActions& processing() { return processing_; }
    DocumentSession& session() { return session_; }
    SaveActions& saving() { return saving_; }
    RecoveryActions& recovery() { return recovery_; }
    WaveformInput& waveform() { return waveform_; }
    DialogHandlers& dialogs() { return dialogs_; }
    ToolbarHandlers& toolbar() { return toolbar_; }

private:
    void collect_job();
    void publish();

    EditorState state_;
    ProcessingActions processing_{state_};
    DocumentSession session_{state_, processing_};
    SaveActions saving_{state_, session_};
    RecoveryActions recovery_{state_, session_};
    WaveformInput waveform_{state_, processing_, saving_};
    DialogHandlers dialogs_{state_};
    ToolbarHandlers toolbar_{state_, processing_, saving_, dialogs_};
    ViewTick view_tick_;
    std::uint64_t tick_counter_ = 0;
};

}  // namespace tovu::editor
