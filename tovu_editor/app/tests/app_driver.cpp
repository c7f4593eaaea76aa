// Test driver: the editor's application without a window, in a process of
// its own, so a test can kill it outright.
//   edit <wav> <expected.f32>   opens the file, edits it twice, writes the
//                               edited samples to <expected.f32>, prints
//                               "autosaved" once the snapshot is on disk
//                               and waits to be killed
//   restore <out.f32>           prints "question <text>", answers
//                               "Wiederherstellen", writes the restored
//                               samples to <out.f32> and prints
//                               "restored <documents> <modified> <path>"
//                               and "status <text>"
//   restore-save <out.f32>      as restore, then saves the document as
//                               Ctrl+S does: prints "question <text>" when
//                               it asks (and answers "Abbrechen"), else
//                               "no question", and "saving <0|1>"
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "app/editor_app.hpp"
#include "ops/sample_ops.hpp"

using namespace tovu;
using namespace tovu::editor;

namespace {

template <class Pred>
bool tick_until(EditorApp& app, Pred done) {
    for (int i = 0; i < 60000 && !done(); ++i) {
        app.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

void write_samples(const Document& doc, const char* path) {
    const auto samples = doc.samples.to_vector();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    const std::string mode = argv[1];
    RecordingEditorWindow window;
    ui::WorkerPool pool("tovu-driver");
    settings::EditorConfig cfg = settings::default_editor_config();
    cfg.autosave_secs = mode == "edit" ? 1 : 0;
    EditorApp app(window, cfg, nullptr, pool);
    app.wire();

    if (mode == "edit" && argc == 4) {
        app.session().open_path(argv[2]);
        if (!tick_until(app,
                        [&] { return !app.state().documents().empty() && !app.state().documents().at(0).loading; }))
            return 3;
        Document& doc = app.state().documents().at(0);
        apply_processing_step(doc, "Verstärkung", gain_range(doc.samples, doc.ch(), 0, doc.frames(), 0.5f, 0));
        apply_processing_step(doc, "Löschen", delete_range(doc.samples, doc.ch(), 10, 20, 0));
        write_samples(doc, argv[3]);
        if (!tick_until(app, [&] {
                return app.state().documents().at(0).autosaved_revision == app.state().documents().at(0).revision;
            }))
            return 4;
        std::printf("autosaved\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    if (mode == "restore" || mode == "restore-save") {
        app.recovery().offer_recovery(scan_recovery_folder());
        if (!tick_until(app, [&] { return window.dialogs().message_box_visible.get(); })) return 6;
        std::printf("question %s\n", window.dialogs().message_box_text.get().c_str());
        std::fflush(stdout);
        window.dialogs().message_box_answered.raise(0);
        if (!tick_until(app, [&] { return !app.state().documents().empty(); })) return 5;
        app.tick();
        const Document& doc = app.state().documents().at(0);
        write_samples(doc, argv[2]);
        std::printf("restored %zu %d %s\n", app.state().documents().size(), int(doc.modified()),
                    doc.path ? doc.path->c_str() : "-");
        std::printf("status %s\n", window.status_text.get().c_str());
        if (mode == "restore-save") {
            app.saving().save_action();
            if (window.dialogs().message_box_visible.get()) {
                std::printf("question %s\n", window.dialogs().message_box_text.get().c_str());
                window.dialogs().message_box_answered.raise(1);
            } else {
                std::printf("no question\n");
            }
            std::printf("saving %d\n", int(app.state().job_running()));
            tick_until(app, [&] { return !app.state().job_running(); });
        }
        return 0;
    }
    return 2;
}
