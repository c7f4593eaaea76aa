/*
 * Turns the texts and values of controls into settings numbers, and works out zoom, cursor and
 * view start of a document from view_metrics. The text readers fall back to a default instead of
 * failing, and the view steps change the document they are given directly.
 */
#include "app/option_handlers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "edits/edit_actions.hpp"
#include "kernels/kernels.hpp"
#include "navigation/navigation.hpp"
#include "processing/processing.hpp"
#include "proclog/file_log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::editor {

namespace {

constexpr settings::SaveFormat kSaveFormats[] = {settings::SaveFormat::Original, settings::SaveFormat::Pcm16,
                                                 settings::SaveFormat::Pcm24, settings::SaveFormat::Float32};

}  // namespace

std::uint32_t save_rate_from_text(std::string_view text) {
    while (text.ends_with(" Hz")) text.remove_suffix(3);
    return parse_decimal<std::uint32_t>(text).value_or(0);
}

std::vector<std::string> save_format_labels() {
    std::vector<std::string> labels;
    for (settings::SaveFormat f : kSaveFormats) labels.emplace_back(settings::save_format_label(f));
    return labels;
}

settings::SaveFormat save_format_from_text(std::string_view text) {
    for (settings::SaveFormat f : kSaveFormats)
        if (text == settings::save_format_label(f)) return f;
    return settings::SaveFormat::Original;
}

std::uint8_t channel_target_from_text(std::string_view text) {
    if (text == "Links") return 1;
    if (text == "Rechts") return 2;
    return 0;
}

float monitor_gain_from_db(float db) {
    if (!(db > -39.5f)) return 0.0f;  // NaN mutes too
    // −6 dB gives about 0.501; the cap at 0 dB keeps the monitor from amplifying.
    return static_cast<float>(std::pow(10.0, static_cast<double>(std::min(db, 0.0f)) / 20.0));
}

namespace {
constexpr float kSqrt2 = 1.4142135f;
}

// Two steps in double the zoom: 1, 1.414, about 2.
float vertical_zoom_in(float zoom) {
    return std::min(zoom * kSqrt2, 64.0f);
}
float vertical_zoom_out(float zoom) {
    return std::max(zoom / kSqrt2, 1.0f);
}

void zoom_one_to_one(Document& doc, float waveform_width) {
    const ViewMetrics m = view_metrics(doc, waveform_width);
    const Frame h = std::max<Frame>(m.h, 1);
    // An h of 1024 gives zoom 11; the floor of 1 above keeps the zoom at 1 or more.
    doc.zoom = static_cast<std::int32_t>(std::bit_width(h));
    // Both differences are taken only when they are above zero. With 10000 frames and a width of
    // 800, a cursor at 9900 would centre at 9500 and is held at 9200; a cursor at 300 gives 0.
    const Frame last = m.frames > m.width ? m.frames - m.width : 0;
    const Frame cursor = std::min(doc.cursor, m.frames);
    const Frame centred = cursor > m.width / 2 ? cursor - m.width / 2 : 0;
    doc.view_start = std::min(last, centred);
}

void cursor_to_end(Document& doc, float waveform_width) {
    const ViewMetrics m = view_metrics(doc, waveform_width);
    doc.cursor = m.frames;
    doc.view_start = m.last_start();
}

}  // namespace tovu::editor
