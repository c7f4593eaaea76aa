#include "app/option_handlers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "app/editor_app.hpp"
#include "navigation/navigation.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

std::uint32_t save_rate_from_text(std::string_view text) {
    while (text.ends_with(" Hz")) text.remove_suffix(3);
    return parse_decimal<std::uint32_t>(text).value_or(0);
}

config::SaveFormat save_format_from_text(std::string_view text) {
    if (text == "16-bit PCM") return config::SaveFormat::Pcm16;
    if (text == "24-bit PCM") return config::SaveFormat::Pcm24;
    if (text == "32-bit Float") return config::SaveFormat::Float32;
    return config::SaveFormat::Original;
}

std::uint8_t channel_target_from_text(std::string_view text) {
    if (text == "Links") return 1;
    if (text == "Rechts") return 2;
    return 0;
}

float monitor_gain_from_db(float db) {
    if (!(db > -39.5f)) return 0.0f;  // NaN mutes too
    return static_cast<float>(std::pow(10.0, static_cast<double>(std::min(db, 0.0f)) / 20.0));
}

int fade_curve_number(std::string_view curve) {
    if (curve == "linear") return 0;
    if (curve == "log") return 1;
    if (curve == "exp") return 2;
    if (curve == "equalpower") return 4;
    return 3;
}

namespace {
constexpr float kSqrt2 = 1.4142135f;
}

float vertical_zoom_in(float zoom) { return std::min(zoom * kSqrt2, 64.0f); }
float vertical_zoom_out(float zoom) { return std::max(zoom / kSqrt2, 1.0f); }

void zoom_one_to_one(Document& doc, float waveform_width) {
    const ViewMetrics m = view_metrics(doc, waveform_width);
    const Frame h = std::max<Frame>(m.h, 1);
    doc.zoom = static_cast<std::int32_t>(std::bit_width(h));
    const Frame last = m.frames > m.width ? m.frames - m.width : 0;
    const Frame cursor = std::min(doc.cursor, m.frames);
    const Frame centred = cursor > m.width / 2 ? cursor - m.width / 2 : 0;
    doc.view_start = std::min(last, centred);
}

void cursor_to_end(Document& doc, float waveform_width) {
    const ViewMetrics m = view_metrics(doc, waveform_width);
    doc.cursor = m.frames;
    doc.view_start = m.frames > m.visible ? m.frames - m.visible : 0;
}

void EditorApp::wire_options() {
    EditorWindow& w = window_;
    // Each changed setting is saved whole at once.
    w.save_rate_selected.install([this](std::string text) {
        config.save_rate = save_rate_from_text(text);
        save_config_reporting();
    });
    w.save_format_selected.install([this](std::string text) {
        config.save_format = save_format_from_text(text);
        save_config_reporting();
    });
    w.dither_toggled.install([this](bool on) {
        config.dither_16bit = on;
        save_config_reporting();
    });
    w.follow_cursor_toggled.install([this](bool on) {
        config.follow_cursor = on;
        save_config_reporting();
    });
    w.output_device_selected.install([this](std::string name) {
        if (name == "Standard")
            config.output_device.reset();
        else
            config.output_device = std::move(name);
        save_config_reporting();
    });
    w.monitor_volume_moved.install([this](float db) { monitor_gain = monitor_gain_from_db(db); });
    w.monitor_volume_changed.install([this](float db) {
        monitor_gain = monitor_gain_from_db(db);
        config.monitor_volume_db = db;
        save_config_reporting();
    });

    // View and cursor buttons act on the active document; without one they do nothing.
    auto on_doc = [this](auto f) {
        return [this, f] {
            if (documents.empty()) return;
            f(documents[active]);
            redraw = true;
        };
    };
    w.zoom_whole_file_clicked.install(on_doc([](Document& d) {
        d.zoom = 0;
        d.view_start = 0;
    }));
    w.zoom_one_to_one_clicked.install(on_doc([this](Document& d) { zoom_one_to_one(d, window_.waveform_width.get()); }));
    w.vertical_zoom_in_clicked.install(on_doc([](Document& d) { d.vertical_zoom = vertical_zoom_in(d.vertical_zoom); }));
    w.vertical_zoom_out_clicked.install(
        on_doc([](Document& d) { d.vertical_zoom = vertical_zoom_out(d.vertical_zoom); }));
    w.cursor_to_start_clicked.install(on_doc([](Document& d) {
        d.cursor = 0;
        d.view_start = 0;
    }));
    w.cursor_to_end_clicked.install(on_doc([this](Document& d) { cursor_to_end(d, window_.waveform_width.get()); }));

    // The question names the document by identity; only that one loses its
    // markers when the answer comes.
    w.delete_all_markers_clicked.install([this] {
        if (documents.empty()) return;
        const Document& doc = documents[active];
        if (doc.markers.empty()) {
            window_.status_text.set("Keine Marker vorhanden");
            return;
        }
        pending_prompt = PendingPrompt{PendingPrompt::Kind::DeleteAllMarkers, doc.recovery_id, {}, {}};
        show_message_box(fmt::format("Alle {} Marker löschen?", doc.markers.size()), "Löschen", "Abbrechen", "");
    });
}

}  // namespace tovu::editor
