/*
 * Brings the window's ports in line with the open documents, once per call of publish(). That call
 * writes the tabs and button states, pages the view after the play position, and then hands the
 * active document on for its pictures and marks, its meters and its spectrum. Each picture has a
 * hash of its inputs kept between calls, and a hash set to 0 makes that picture due again. The
 * document is not only read: its view start is moved when paging and held within the file.
 */
#include "app/view_tick.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "navigation/navigation.hpp"
#include "ops/sample_ops.hpp"
#include "spectral/spectral.hpp"
#include "tovu/dsp/audio_meter.hpp"
#include "tovu/dsp/time_ruler.hpp"
#include "views/lane_image.hpp"

namespace tovu::editor {

namespace {

// Folds the inputs of a picture into one number, in order. Exclusive-or and multiplication by an
// odd constant are both one-to-one in 64 bits, so two sequences that differ in a single value
// cannot give the same result; only several differences at once could cancel out.
struct Hash {
    std::uint64_t value = 1;
    Hash& add(std::uint64_t v) {
        value = (value ^ v) * 0x9E3779B97F4A7C15ull;
        return *this;
    }
};

// Pixel column of a frame in the lanes; −1 outside the view.
float column_of(Frame f, Frame view_start, Frame fpp, std::uint32_t w) {
    // Frame is unsigned, so this test must come before the subtraction, which would wrap. With a
    // view start of 1000 and 100 frames per pixel, frame 1250 falls in column 2.
    if (f < view_start) return -1.0f;
    const Frame c = (f - view_start) / fpp;
    return c < w ? float(c) : -1.0f;
}

// Joins the notes that are present, in this order, with the separator only between two of them;
// the result is empty when there are none.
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

std::uint32_t view_pixels(float v) {
    // The negated comparison also catches NaN, for which every ordered comparison is false.
    if (!(v > 0.0f)) return 0;
    // The literal rounds to 2^32 as a float, so each value that passes this test fits the cast
    // below, which would otherwise be undefined.
    if (v >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

ViewTick::ViewTick(DocumentPort& document, StatusPort& status, WaveViewPort& wave, ToolbarPort& toolbar,
                   Property<std::string>& window_title)
    : document_(document), status_(status), wave_(wave), toolbar_(toolbar), window_title_(window_title) {}

void ViewTick::publish(OpenDocuments& documents, bool can_paste, std::optional<Frame> position, bool follow_cursor,
                       Sizes sizes) {
    const std::uint32_t w = sizes.width, h = sizes.height, ow = sizes.overview_width;

    StringList tabs;
    tabs.reserve(documents.size());
    for (const auto& d : documents) tabs.push_back(display_name(d));
    document_.document_tabs.set(std::move(tabs));
    document_.can_paste.set(can_paste);

    Document* doc = documents.active();
    const std::size_t active = documents.active_index();
    // Without a document each property falls back to its empty state, and −1 takes the marks out
    // of view.
    if (!doc) {
        document_.has_document.set(false);
        document_.channel_count.set(1);
        wave_.cursor_x.set(-1.0f);
        wave_.playhead_x.set(-1.0f);
        wave_.selection_x.set(-1.0f);
        wave_.overview_cursor_x.set(-1.0f);
        document_.has_selection.set(false);
        document_.can_save.set(false);
        document_.can_undo.set(false);
        document_.can_redo.set(false);
        wave_.marker_positions.set({});
        wave_.overview_marker_positions.set({});
        status_.cursor_position_text.set("");
        status_.selection_text.set("");
        status_.file_info_text.set("Keine Datei geöffnet");
        status_.notice_text.set("");
        window_title_.set("tovu_editor");
        document_.active_document.set(-1);
        documents.take_redraw();
        // A hash other than 0 tells that the lanes were drawn since the last clearing, so the
        // pictures are emptied once and not at every tick.
        if (view_hash_ != 0) {
            for (auto* img : {&wave_.first_channel_image, &wave_.second_channel_image, &wave_.time_ruler_image,
                              &wave_.overview_image, &wave_.spectrum_image})
                img->set(Image{});
            toolbar_.zoom_text.set("");
            wave_.overview_view_x.set(0.0f);
            wave_.overview_view_width.set(0.0f);
            wave_.overview_playhead_x.set(-1.0f);
            status_.playback_level_left.set(0.0f);
            status_.playback_level_right.set(0.0f);
            status_.loudness_readout_text.set("");
            spectrum_hash_ = 0;
        }
        view_hash_ = 0;
        ruler_hash_ = 0;
        overview_hash_ = 0;
        return;
    }

    // Paging so that the play position stays in view, a quarter from the left.
    if (position && follow_cursor) {
        // Paging runs before the check for a laid-out window, so the width may still be 0 here.
        const ViewMetrics m = view_metrics(*doc, float(std::max<std::uint32_t>(w, 1)));
        const Frame quarter = m.visible / 4;
        // With 1000 visible frames from 0, the quarter is 250 and the view turns when the position
        // reaches 750; it then starts at 500. Near the end of the file last_start() holds it back.
        if (*position < doc->view_start || *position >= doc->view_start + m.visible - quarter)
            doc->view_start = std::min(m.last_start(), *position > quarter ? *position - quarter : 0);
    }

    document_.has_document.set(true);
    document_.active_document.set(std::int32_t(active));
    const std::string notices = notices_of(*doc);
    // The mark is taken even when the window has no size yet; the zeroed hashes keep the pictures
    // due until a tick that has one. Notices go to the status line only here, so a later message
    // is not overwritten at every tick.
    if (documents.take_redraw()) {
        if (!notices.empty()) status_.status_text.set(notices);
        // Another document may now stand at the same index with the same
        // cursor and revision: every picture is made anew.
        view_hash_ = 0;
        ruler_hash_ = 0;
        overview_hash_ = 0;
        spectrum_hash_ = 0;
    }
    // The notices stay in sight beside whatever the status line says later,
    // and are not shown twice while the status line shows them.
    status_.notice_text.set(notices == status_.status_text.get() ? std::string() : notices);
    // The buttons follow the document even before the window is laid out.
    document_.can_save.set(doc->modified());
    document_.has_selection.set(normalised_selection(doc->selection, doc->frames()).has_value());
    document_.can_undo.set(doc->history.depth() > 0);
    document_.can_redo.set(doc->history.redo_depth() > 0);
    if (w == 0 || h == 0) return;
    publish_views(*doc, active, documents.size(), w, h, ow, position);
    // Without a play position the meter properties are left as they are.
    if (position) publish_meters(*doc, *position);
    publish_spectrum(*doc, active, w);
}

void ViewTick::publish_views(Document& doc, std::size_t active, std::size_t count, std::uint32_t w, std::uint32_t h,
                             std::uint32_t ow, std::optional<Frame> position) {
    const ViewMetrics m = view_metrics(doc, float(w));
    const Frame frames = m.frames, fpp = m.fpp, span = m.visible;
    // An edit may have shortened the file, or a new width changed the view, since the start was
    // set. The hashes and columns below rely on the corrected value.
    doc.view_start = std::min(doc.view_start, m.last_start());
    const bool spectrogram = toolbar_.show_spectrogram.get();
    std::uint32_t vz_bits = 0;
    // The exact bits go into the hash; a cast to an integer would make 1.2 and 1.4 the same zoom.
    std::memcpy(&vz_bits, &doc.vertical_zoom, sizeof vz_bits);
    // A rate of 0 counts as 1, since the ruler divides by it.
    const std::uint32_t rate = doc.sample_rate == 0 ? 1 : doc.sample_rate;
    // Each picture is drawn again only when what it shows changed: a change
    // of the lanes' height leaves the ruler and the overview alone, a scroll
    // leaves the overview alone.
    Hash ruler;
    // The number of documents is part of the hash because closing a tab can put another document
    // at the same index.
    ruler.add(active).add(count).add(w).add(rate).add(doc.view_start).add(span);
    if (ruler.value != ruler_hash_) {
        ruler_hash_ = ruler.value;
        // The ruler works in seconds: at 48000 Hz, a view start of 96000 and a span of 48000 give
        // 2.0 and 1.0.
        wave_.time_ruler_image.set(dsp::render_time_ruler(w, 24, double(doc.view_start) / rate, double(span) / rate));
    }
    Hash overview;
    overview.add(active).add(count).add(ow).add(doc.revision).add(doc.ch()).add(frames);
    // With no width the hash is not stored, so the overview is drawn as soon as a width arrives.
    if (ow != 0 && overview.value != overview_hash_) {
        overview_hash_ = overview.value;
        wave_.overview_image.set(
            dsp::render_waveform(overview_pairs(doc.peaks, frames, ow), ow, 56, editor_wave_style()));
    }
    Hash hash;
    hash.add(active).add(count).add(w).add(h).add(spectrogram ? 1 : 0);
    // Changed samples show up here only through the revision. The name, sample rate and source
    // format used below are not hashed at all, so a change to one of them alone needs the redraw
    // mark.
    hash.add(doc.revision).add(doc.view_start).add(std::uint64_t(std::int64_t(doc.zoom))).add(vz_bits);
    hash.add(doc.ch()).add(frames);
    if (hash.value != view_hash_) {
        view_hash_ = hash.value;
        document_.channel_count.set(std::int32_t(doc.ch()));
        auto lane = [&](std::size_t channel) {
            return spectrogram ? render_spectrogram_image(lane_source(doc), rate, w, h, channel)
                               : render_lane_image(lane_source(doc), w, h, editor_wave_style(), channel);
        };
        wave_.first_channel_image.set(lane(0));
        // With one channel the second image keeps its old content; the channel count set above
        // tells the window how many there are.
        if (doc.ch() >= 2) wave_.second_channel_image.set(lane(1));
        toolbar_.zoom_text.set(fmt::format("{}:1  ×{:.1f}", fpp, doc.vertical_zoom));
        window_title_.set("tovu_editor – " + display_name(doc));
        const auto& f = doc.source_format;
        status_.file_info_text.set(fmt::format(
            "{} Hz · {} {} · {} · {}", doc.sample_rate, doc.ch(), doc.ch() == 1 ? "Kanal" : "Kanäle",
            f.is_float ? fmt::format("{} bit float", f.bits_per_sample) : fmt::format("{} bit", f.bits_per_sample),
            position_text(frames, doc.sample_rate)));
    }

    // Marks, every tick.
    wave_.cursor_x.set(column_of(doc.cursor, doc.view_start, fpp, w));
    wave_.playhead_x.set(position ? column_of(*position, doc.view_start, fpp, w) : -1.0f);
    FloatList marks;
    marks.reserve(doc.markers.size());
    // Markers outside the view stay in the list as −1, so each index still matches the document's
    // marker list.
    for (const Frame mk : doc.markers) marks.push_back(column_of(mk, doc.view_start, fpp, w));
    wave_.marker_positions.set(std::move(marks));

    if (const auto range = normalised_selection(doc.selection, frames)) {
        const auto [a, b] = *range;
        // Only the part inside the view is drawn. With a view of 1000 to 2000 at 10 frames per
        // pixel, a selection of 500 to 1200 gives x 0 and width 20.
        const Frame from = std::max(a, doc.view_start), to = std::min(doc.view_start + span, b);
        if (to > from) {
            wave_.selection_x.set(float((from - doc.view_start) / fpp));
            // A selection narrower than a column still gets one pixel, so it stays visible.
            wave_.selection_width.set(float(std::max<Frame>((to - from) / fpp, 1)));
        } else {
            wave_.selection_x.set(-1.0f);
            wave_.selection_width.set(0.0f);
        }
        // The text gives the whole selection, even where it reaches beyond the view.
        status_.selection_text.set(fmt::format("Auswahl {} – {}  ({}, {} Samples)", position_text(a, doc.sample_rate),
                                               position_text(b, doc.sample_rate), position_text(b - a, doc.sample_rate),
                                               b - a));
    } else {
        wave_.selection_x.set(-1.0f);
        wave_.selection_width.set(0.0f);
        status_.selection_text.set("");
    }
    status_.cursor_position_text.set(
        fmt::format("Pos {}  ({} Samples)", position_text(doc.cursor, doc.sample_rate), doc.cursor));

    // An empty file would make the scale divide by zero.
    if (ow != 0 && frames > 0) {
        const double scale = double(ow) / double(frames);
        wave_.overview_view_x.set(float(double(doc.view_start) * scale));
        // The span can exceed a short file, so it is cut to the file's length, and the frame keeps
        // at least 2 pixels in a long one.
        wave_.overview_view_width.set(float(std::max(double(std::min(frames, span)) * scale, 2.0)));
        wave_.overview_cursor_x.set(float(double(std::min(frames, doc.cursor)) * scale));
        wave_.overview_playhead_x.set(position ? float(double(std::min(frames, *position)) * scale) : -1.0f);
        FloatList over;
        over.reserve(doc.markers.size());
        for (const Frame mk : doc.markers) over.push_back(float(double(std::min(frames, mk)) * scale));
        wave_.overview_marker_positions.set(std::move(over));
    }
}

// Measures the stretch that ends at the play position with a new meter at each call, so a jump in
// playback needs no reset.
void ViewTick::publish_meters(const Document& doc, Frame position) {
    const std::size_t ch = doc.ch();
    const std::uint32_t rate = doc.sample_rate == 0 ? 1 : doc.sample_rate;
    // The readouts show the momentary loudness of the newest 400 ms; the
    // tenth of a second before it brings the filters to their running state.
    // Only those frames are copied.
    const Frame p = std::min(position, doc.frames());
    const auto span = static_cast<Frame>(
        std::max<long long>(std::llround((dsp::kMomentarySeconds + dsp::kMeterWarmUpSeconds) * double(rate)), 1));
    // Near the start of the file there are fewer frames than the span asks for, and at position 0
    // there are none.
    const Frame from = p > span ? p - span : 0;
    // Samples are interleaved, so offset and length are frames times channels: frame 1000 of a
    // stereo file begins at sample 2000.
    const std::vector<float> samples = doc.samples.copy(from * ch, (p - from) * ch);
    dsp::AudioMeter meter;
    meter.sample_rate = rate;
    dsp::level_meter_update(meter, samples, ch);
    status_.playback_level_left.set(meter.recent_peak[0] / 100.0f);
    if (ch >= 2) {
        status_.playback_level_right.set(meter.recent_peak[1] / 100.0f);
        status_.loudness_readout_text.set(
            fmt::format("L {:.1f} · R {:.1f} LUFS", meter.momentary_lufs[0], meter.momentary_lufs[1]));
    } else {
        // A mono file drives both level bars with its one channel.
        status_.playback_level_right.set(meter.recent_peak[0] / 100.0f);
        status_.loudness_readout_text.set(fmt::format("{:.1f} LUFS", meter.momentary_lufs[0]));
    }
}

void ViewTick::publish_spectrum(const Document& doc, std::size_t active, std::uint32_t w) {
    if (!toolbar_.show_spectrum.get()) {
        // Forgetting the hash makes the picture due when the spectrum is shown again.
        spectrum_hash_ = 0;
        return;
    }
    const auto range = normalised_selection(doc.selection, doc.frames());
    // The largest frame stands for no selection, which keeps that case apart from a selection
    // starting at 0.
    const Frame none = ~Frame{0};
    Hash hash;
    hash.add(doc.cursor).add(range ? range->first : none).add(range ? range->second : none);
    hash.add(doc.revision).add(w).add(active);
    if (hash.value == spectrum_hash_) return;
    // The plan and window depend only on the transform size, so they are made at first use and
    // kept.
    if (!spectrum_plan_) {
        spectrum_plan_.emplace(kSpectrumFft);
        spectrum_window_ = hann_window(kSpectrumFft);
    }
    const auto magnitudes = view_spectrum(*spectrum_plan_, doc.samples, doc.ch(), spectrum_window_, range, doc.cursor);
    wave_.spectrum_image.set(render_spectrum_image(magnitudes, doc.sample_rate, w));
    // Stored last, so that a drawing that throws is tried again at the next tick.
    spectrum_hash_ = hash.value;
}

}  // namespace tovu::editor
