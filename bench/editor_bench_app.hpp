// The editor application of the tick benchmarks: ten minutes of stereo
// 48 kHz as its one document, with evenly spread markers and a selection.
#pragma once

#include <cmath>
#include <memory>

#include "app/editor_app.hpp"
#include "editor_bench_hour.hpp"

namespace tovu::editor::bench {

inline const Document& ten_minutes() {
    static const Document doc = [] {
        const Frame frames = Frame{kRate} * 600;
        std::vector<float> v(frames * 2);
        for (Frame i = 0; i < frames; ++i) {
            const float t = float(i % 480000) / kRate;
            v[2 * i] = 0.5f * std::sin(2.0f * 3.14159265f * 220.0f * t);
            v[2 * i + 1] = 0.3f * std::sin(2.0f * 3.14159265f * 331.0f * t);
        }
        return make_document(SampleStore(std::move(v)), 2, kRate, {kRate, 2, 32, true});
    }();
    return doc;
}

// An application on `window` (auto-save off) holding a copy of
// ten_minutes() with `markers` markers, after two ticks.
inline std::unique_ptr<EditorApp> make_bench_app(EditorWindow& window, ui::WorkerPool& pool, std::size_t markers) {
    settings::EditorConfig cfg = settings::default_editor_config();
    cfg.autosave_secs = 0;
    auto app = std::make_unique<EditorApp>(window, cfg, nullptr, pool);
    app->wire();
    const Document& source = ten_minutes();
    Document doc = make_document(source.samples, 2, kRate, source.source_format);
    doc.recovery_id = 1;
    doc.zoom = 3;
    for (std::size_t i = 0; i < markers; ++i) doc.markers.push_back(Frame(i) * (doc.frames() / (markers + 1)));
    doc.selection = FrameRange{kRate * 10, kRate * 20};
    app->state().documents().add(std::move(doc));
    app->tick();
    app->tick();
    return app;
}

}  // namespace tovu::editor::bench
