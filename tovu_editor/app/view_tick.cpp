// What the tick shows: playback followed, then every view property of the
// window brought up to date. Pictures are drawn again only when what they
// show changed; every other property is written each tick, and the window
// hears only of values that differ.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "app/editor_app.hpp"
#include "fileio/document_files.hpp"
#include "navigation/navigation.hpp"
#include "proclog/file_log.hpp"
#include "spectral/spectral.hpp"
#include "tovu/dsp/audio_meter.hpp"
#include "tovu/dsp/time_ruler.hpp"

namespace tovu::editor {

namespace {

// A size the window reports, as whole pixels: negatives and NaN give 0.
std::uint32_t pixels(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

struct Hash {
    std::uint64_t value = 1;
    Hash& add(std::uint64_t v) {
        value = (value ^ v) * 0x9E3779B97F4A7C15ull;
        return *this;
    }
};

// Pixel column of a frame in the lanes; −1 outside the view.
float column_of(Frame f, Frame view_start, Frame fpp, std::uint32_t w) {
    if (f < view_start) return -1.0f;
    const Frame c = (f - view_start) / fpp;
    return c < w ? float(c) : -1.0f;
}

std::string notices_of(const Document& doc) {
    std::string text;
    for (const auto* n : {&doc.lock_note, &doc.load_note, &doc.chunk_note}) {
        if (!*n) continue;
        if (!text.empty()) text += " · ";
        text += **n;
    }
    return text;
}

}  // namespace

void EditorApp::apply_initial_zoom(Document& doc) {
    const std::uint32_t w = pixels(window_.waveform_width.get());
    if (w < 50) return;
    const Frame base = std::max<Frame>((doc.view_frames() + w - 1) / w, 1);
    const double target = std::max(double(doc.sample_rate / 120), 1.0);
    const double z = std::round(std::log2(double(base) / target));
    if (std::isnan(z) || z < 0.0) {
        doc.zoom = 0;
        return;
    }
    doc.zoom = std::int32_t(std::min<double>(z, double(std::bit_width(base))));
}

void EditorApp::on_loudness(LoudnessResult result) {
    if (!result.outcome) {
        window_.status_text.set("LUFS-Normalisierung: " + result.outcome.error());
        return;
    }
    Document* doc = find(result.document.recovery_id);
    if (!doc) return;  // closed meanwhile
    const std::size_t ch = doc->ch();
    const auto& processed = result.outcome->samples;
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
    SampleStore removed = doc->samples.slice(result.start * ch, processed.size());
    apply_processing_step(*doc, "Normalisieren (LUFS)",
                          Replace{std::move(removed), SampleStore(std::move(result.outcome->samples)), result.start});
    if (doc->path)
        pool_.post([path = *doc->path, target = result.target_lufs, detail](std::stop_token) {
            append_file_log(path, fmt::format("LUFS-Normalisierung auf {:.1f} LUFS (im Editor)", target), detail);
        });
    redraw = true;
    // A selection says so: the rest of the file keeps its loudness.
    show_message_box(fmt::format("LUFS-Normalisierung {}auf {:.1f} LUFS:\n\n{}",
                                 result.from_selection ? "der Auswahl " : "", result.target_lufs, detail),
                     "Schließen", "", "");
}

void EditorApp::check_disk_change() {
    // The file's metadata is read on a worker; its answer is weighed at the
    // next check, against the document it was asked for.
    if (disk_check_) {
        std::optional<DiskCheck> done;
        {
            std::lock_guard lock(disk_check_->mutex);
            if (!disk_check_->done) return;
            done = disk_check_->check;
        }
        disk_check_.reset();
        Document* doc = find(done->recovery_id);
        // A reading taken while the editor itself changed what it knows of
        // the file (a save, a reload, "Ignorieren") says nothing about others.
        if (!pending_prompt && !job_ && doc && doc == active_doc() && doc->path && *doc->path == done->path &&
            doc->disk_state == done->known) {
            const bool changed = done->state ? doc->disk_state != done->state : doc->disk_state.has_value();
            if (changed) ask_file_changed(doc->recovery_id);
        }
    }
    if (pending_prompt || job_) return;
    Document* doc = active_doc();
    if (!doc || !doc->path) return;
    auto slot = std::make_shared<DiskCheckSlot>();
    slot->check = DiskCheck{doc->recovery_id, *doc->path, doc->disk_state, std::nullopt};
    disk_check_ = slot;
    pool_.post([slot](std::stop_token) {
        auto state = read_disk_state(slot->check.path);
        std::lock_guard lock(slot->mutex);
        slot->check.state = state;
        slot->done = true;
    });
}

std::optional<Frame> EditorApp::follow_playback() {
    if (!play_loop_forced) play_loop = window_.loop_enabled.get();
    player.state->set_volume(monitor_gain);
    std::optional<Frame> position;
    if (playing && playback) {
        if (player.playing->load()) {
            position = playback_frame(player.state->position.load(), *playback);
        } else if (play_loop) {
            // A loop starts again from the segment's start; a failed start is
            // tried again in the next tick, silently.
            if (!playback->buffer.empty() &&
                audio::play_samples(player, playback->buffer, 0, playback->output_rate, playback->channels))
                position = playback->start;
        } else {
            playing = false;
        }
    } else {
        playing = false;
    }
    window_.is_playing.set(position.has_value());
    return position;
}

void EditorApp::publish() {
    const std::uint32_t w = pixels(window_.waveform_width.get());
    const std::uint32_t h = pixels(window_.waveform_height.get());
    const std::uint32_t ow = pixels(window_.overview_width.get());
    std::optional<Frame> position = follow_playback();

    StringList tabs;
    tabs.reserve(documents.size());
    for (const auto& d : documents) tabs.push_back(display_name(d));
    window_.document_tabs.set(std::move(tabs));
    window_.can_paste.set(clipboard.has_value());

    Document* doc = active_doc();
    if (!doc) {
        window_.has_document.set(false);
        window_.channel_count.set(1);
        window_.cursor_x.set(-1.0f);
        window_.playhead_x.set(-1.0f);
        window_.selection_x.set(-1.0f);
        window_.overview_cursor_x.set(-1.0f);
        window_.has_selection.set(false);
        window_.can_save.set(false);
        window_.can_undo.set(false);
        window_.can_redo.set(false);
        window_.marker_positions.set({});
        window_.overview_marker_positions.set({});
        window_.cursor_position_text.set("");
        window_.selection_text.set("");
        window_.file_info_text.set("Keine Datei geöffnet");
        window_.window_title.set("tovu_editor");
        window_.active_document.set(-1);
        redraw = false;
        if (view_hash_ != 0) {
            for (auto* img : {&window_.first_channel_image, &window_.second_channel_image, &window_.time_ruler_image,
                              &window_.overview_image, &window_.spectrum_image})
                img->set(Image{});
            window_.zoom_text.set("");
            window_.overview_view_x.set(0.0f);
            window_.overview_view_width.set(0.0f);
            window_.overview_playhead_x.set(-1.0f);
            window_.playback_level_left.set(0.0f);
            window_.playback_level_right.set(0.0f);
            window_.loudness_readout_text.set("");
            spectrum_hash_ = 0;
        }
        view_hash_ = 0;
        ruler_hash_ = 0;
        overview_hash_ = 0;
        return;
    }

    // Paging so that the play position stays in view, a quarter from the left.
    if (position && config.follow_cursor) {
        const ViewMetrics m = view_metrics(*doc, float(std::max<std::uint32_t>(w, 1)));
        const Frame quarter = m.visible / 4;
        if (*position < doc->view_start || *position >= doc->view_start + m.visible - quarter)
            doc->view_start = std::min(m.last_start(), *position > quarter ? *position - quarter : 0);
    }

    window_.has_document.set(true);
    window_.active_document.set(std::int32_t(active));
    if (redraw) {
        const std::string notices = notices_of(*doc);
        if (!notices.empty()) window_.status_text.set(notices);
        redraw = false;
        // Another document may now stand at the same index with the same
        // cursor and revision: every picture is made anew.
        view_hash_ = 0;
        ruler_hash_ = 0;
        overview_hash_ = 0;
        spectrum_hash_ = 0;
    }
    // The buttons follow the document even before the window is laid out.
    window_.can_save.set(doc->modified());
    window_.has_selection.set(normalised_selection(doc->selection, doc->frames()).has_value());
    window_.can_undo.set(doc->history.depth() > 0);
    window_.can_redo.set(doc->history.redo_depth() > 0);
    if (w == 0 || h == 0) return;
    publish_views(*doc, w, h, ow, position);
    if (position) publish_meters(*doc, *position);
    publish_spectrum(*doc, w);
}

void EditorApp::publish_views(Document& doc, std::uint32_t w, std::uint32_t h, std::uint32_t ow,
                              std::optional<Frame> position) {
    const ViewMetrics m = view_metrics(doc, float(w));
    const Frame frames = m.frames, fpp = m.fpp, span = m.visible;
    doc.view_start = std::min(doc.view_start, m.last_start());
    const bool spectrogram = window_.show_spectrogram.get();
    std::uint32_t vz_bits = 0;
    std::memcpy(&vz_bits, &doc.vertical_zoom, sizeof vz_bits);
    const std::uint32_t rate = doc.sample_rate == 0 ? 1 : doc.sample_rate;
    // Each picture is drawn again only when what it shows changed: a change
    // of the lanes' height leaves the ruler and the overview alone, a scroll
    // leaves the overview alone.
    Hash ruler;
    ruler.add(active).add(documents.size()).add(w).add(rate).add(doc.view_start).add(span);
    if (ruler.value != ruler_hash_) {
        ruler_hash_ = ruler.value;
        window_.time_ruler_image.set(
            waveform::render_time_ruler(w, 24, double(doc.view_start) / rate, double(span) / rate));
    }
    Hash overview;
    overview.add(active).add(documents.size()).add(ow).add(doc.revision).add(doc.ch()).add(frames);
    if (ow != 0 && overview.value != overview_hash_) {
        overview_hash_ = overview.value;
        window_.overview_image.set(
            waveform::render_waveform(overview_pairs(doc.peaks, frames, ow), ow, 56, editor_wave_style()));
    }
    Hash hash;
    hash.add(active).add(documents.size()).add(w).add(h).add(spectrogram ? 1 : 0);
    hash.add(doc.revision).add(doc.view_start).add(std::uint64_t(std::int64_t(doc.zoom))).add(vz_bits);
    hash.add(doc.ch()).add(frames);
    if (hash.value != view_hash_) {
        view_hash_ = hash.value;
        window_.channel_count.set(std::int32_t(doc.ch()));
        auto lane = [&](std::size_t channel) {
            return spectrogram ? render_spectrogram_image(lane_source(doc), rate, w, h, channel)
                               : render_lane_image(lane_source(doc), w, h, editor_wave_style(), channel);
        };
        window_.first_channel_image.set(lane(0));
        if (doc.ch() >= 2) window_.second_channel_image.set(lane(1));
        window_.zoom_text.set(fmt::format("{}:1  ×{:.1f}", fpp, doc.vertical_zoom));
        window_.window_title.set("tovu_editor – " + display_name(doc));
        const auto& f = doc.source_format;
        window_.file_info_text.set(fmt::format(
            "{} Hz · {} Kanäle · {} · {}", doc.sample_rate, doc.ch(),
            f.is_float ? fmt::format("{} bit float", f.bits_per_sample) : fmt::format("{} bit", f.bits_per_sample),
            position_text(frames, doc.sample_rate)));
    }

    // Marks, every tick.
    window_.cursor_x.set(column_of(doc.cursor, doc.view_start, fpp, w));
    window_.playhead_x.set(position ? column_of(*position, doc.view_start, fpp, w) : -1.0f);
    FloatList marks;
    marks.reserve(doc.markers.size());
    for (const Frame mk : doc.markers) marks.push_back(column_of(mk, doc.view_start, fpp, w));
    window_.marker_positions.set(std::move(marks));

    if (const auto range = normalised_selection(doc.selection, frames)) {
        const auto [a, b] = *range;
        const Frame from = std::max(a, doc.view_start), to = std::min(doc.view_start + span, b);
        if (to > from) {
            window_.selection_x.set(float((from - doc.view_start) / fpp));
            window_.selection_width.set(float(std::max<Frame>((to - from) / fpp, 1)));
        } else {
            window_.selection_x.set(-1.0f);
            window_.selection_width.set(0.0f);
        }
        window_.selection_text.set(fmt::format("Auswahl {} – {}  ({}, {} Samples)", position_text(a, doc.sample_rate),
                                               position_text(b, doc.sample_rate), position_text(b - a, doc.sample_rate),
                                               b - a));
    } else {
        window_.selection_x.set(-1.0f);
        window_.selection_width.set(0.0f);
        window_.selection_text.set("");
    }
    window_.cursor_position_text.set(
        fmt::format("Pos {}  ({} Samples)", position_text(doc.cursor, doc.sample_rate), doc.cursor));

    if (ow != 0 && frames > 0) {
        const double scale = double(ow) / double(frames);
        window_.overview_view_x.set(float(double(doc.view_start) * scale));
        window_.overview_view_width.set(float(std::max(double(std::min(frames, span)) * scale, 2.0)));
        window_.overview_cursor_x.set(float(double(std::min(frames, doc.cursor)) * scale));
        window_.overview_playhead_x.set(position ? float(double(std::min(frames, *position)) * scale) : -1.0f);
        FloatList over;
        over.reserve(doc.markers.size());
        for (const Frame mk : doc.markers) over.push_back(float(double(std::min(frames, mk)) * scale));
        window_.overview_marker_positions.set(std::move(over));
    }
}

void EditorApp::publish_meters(const Document& doc, Frame position) {
    const std::size_t ch = doc.ch();
    const std::uint32_t rate = doc.sample_rate == 0 ? 1 : doc.sample_rate;
    // The readouts show the momentary loudness of the newest 400 ms; the
    // tenth of a second before it brings the filters to their running state.
    // Only those frames are copied.
    const Frame p = std::min(position, doc.frames());
    const auto span = static_cast<Frame>(
        std::max<long long>(std::llround((kMomentarySeconds + kMeterWarmUpSeconds) * double(rate)), 1));
    const Frame from = p > span ? p - span : 0;
    const std::vector<float> samples = doc.samples.copy(from * ch, (p - from) * ch);
    AudioMeter meter;
    meter.sample_rate = rate;
    level_meter_update(meter, samples, ch);
    window_.playback_level_left.set(meter.recent_peak[0] / 100.0f);
    if (ch >= 2) {
        window_.playback_level_right.set(meter.recent_peak[1] / 100.0f);
        window_.loudness_readout_text.set(
            fmt::format("L {:.1f} · R {:.1f} LUFS", meter.momentary_lufs[0], meter.momentary_lufs[1]));
    } else {
        window_.playback_level_right.set(meter.recent_peak[0] / 100.0f);
        window_.loudness_readout_text.set(fmt::format("{:.1f} LUFS", meter.momentary_lufs[0]));
    }
}

void EditorApp::publish_spectrum(const Document& doc, std::uint32_t w) {
    if (!window_.show_spectrum.get()) {
        spectrum_hash_ = 0;
        return;
    }
    const auto range = normalised_selection(doc.selection, doc.frames());
    const Frame none = ~Frame{0};
    Hash hash;
    hash.add(doc.cursor).add(range ? range->first : none).add(range ? range->second : none);
    hash.add(doc.revision).add(w).add(active);
    if (hash.value == spectrum_hash_) return;
    if (!spectrum_plan_) {
        spectrum_plan_.emplace(kSpectrumFft);
        spectrum_window_ = hann_window(kSpectrumFft);
    }
    const auto magnitudes = view_spectrum(*spectrum_plan_, doc.samples, doc.ch(), spectrum_window_, range, doc.cursor);
    window_.spectrum_image.set(render_spectrum_image(magnitudes, doc.sample_rate, w));
    spectrum_hash_ = hash.value;
}

}  // namespace tovu::editor
