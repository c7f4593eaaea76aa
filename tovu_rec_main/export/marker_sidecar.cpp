/*
 * Turns a title's raw frame range and the recording's markers into a sidecar file. kinded_ranges
 * finds the silences and pauses inside the range; collect_export_markers makes entries of them,
 * adds the custom markers and converts raw positions to positions in the title file; sidecar_text
 * renders the entries and export_markers writes the result. Raw and title positions differ by the
 * title's start and, with `skip`, by what was cut before the point, so `skip` has to match how the
 * title file was made.
 */
#include "export/marker_sidecar.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "markers/marker_text.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"

namespace tovu::rec::title_export {

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::export";
// Entry i of a WaveLab list gets this number plus i, so the ids within one file differ.
constexpr std::uint64_t kWaveLabIdBase = 83519489909400000ull;

struct Range {
    FrameRange frames;
    const char* kind;
};

std::vector<Range> kinded_ranges(std::uint64_t a, std::uint64_t b, std::span<const settings::Marker> markers) {
    std::vector<Range> out;
    if (b <= a) return out;
    std::vector<std::uint64_t> starts, ends;
    for (const settings::Marker& m : markers) {
        if (m.marker_type == settings::MarkerType::Silence && m.end_position_samples && m.position_samples >= a &&
            *m.end_position_samples <= b && m.position_samples < *m.end_position_samples)
            out.push_back({{m.position_samples, *m.end_position_samples}, "silent"});
        if (m.marker_type == settings::MarkerType::PauseStart) starts.push_back(m.position_samples);
        if (m.marker_type == settings::MarkerType::PauseEnd) ends.push_back(m.position_samples);
    }
    // Pairing runs over all the pauses given, before the range is tested. Starts 100 and 500 with
    // ends 450 and 600 give 100–450 and 500–600; for the range 400–700 only the second stays.
    // Filtering first would pair 500 with 450.
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    // A surplus start or end, such as that of a pause still open, has no partner and is left out.
    for (std::size_t k = 0; k < std::min(starts.size(), ends.size()); ++k)
        if (starts[k] >= a && ends[k] <= b && starts[k] < ends[k]) out.push_back({{starts[k], ends[k]}, "pause"});
    // Silences were added first, so the stable sort keeps them ahead of pauses with the same
    // start.
    std::stable_sort(out.begin(), out.end(),
                     [](const Range& x, const Range& y) { return x.frames.start < y.frames.start; });
    return out;
}

// Overlapping or touching ranges (sorted by start) merged into one.
std::vector<FrameRange> merged(std::span<const Range> ranges) {
    std::vector<FrameRange> out;
    for (const Range& r : ranges) {
        // Without merging, frames in both a silence and a pause would be subtracted twice: 10–30
        // and 20–40 become 10–40, which is 30 frames and not 40. The max keeps the longer end when
        // one range lies inside another.
        if (!out.empty() && r.frames.start <= out.back().end)
            out.back().end = std::max(out.back().end, r.frames.end);
        else
            out.push_back(r.frames);
    }
    return out;
}

// Frames cut before `p`; the ranges must not overlap. With 100–200 cut, p = 300 gives 100, p = 150
// gives 50 and p = 100 gives 0.
std::uint64_t left_out_before(std::uint64_t p, std::span<const FrameRange> merged_ranges) {
    std::uint64_t cut = 0;
    for (const FrameRange& r : merged_ranges) {
        if (r.end <= p)
            cut += r.end - r.start;
        else if (r.start < p)
            cut += p - r.start;
    }
    return cut;
}

// Each of `from` replaced by one blank.
std::string blanked(std::string_view text, std::string_view from) {
    std::string out(text);
    for (char& c : out)
        if (from.find(c) != std::string_view::npos) c = ' ';
    return out;
}

std::string xml_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // Written raw inside an attribute, a parser hands these back as
            // blanks; as character references they are kept.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                // Other control characters cannot stand in XML 1.0 at all: a
                // blank instead.
                if (static_cast<unsigned char>(c) < 0x20)
                    out += ' ';
                else
                    out += c;
        }
    }
    return out;
}

}  // namespace

std::vector<FrameRange> ranges_inside(std::uint64_t start, std::uint64_t end,
                                      std::span<const settings::Marker> markers) {
    // The ranges come back unmerged, so a pause inside a silence is listed as well as the silence.
    std::vector<FrameRange> out;
    for (const Range& r : kinded_ranges(start, end, markers)) out.push_back(r.frames);
    return out;
}

std::vector<ExportMarker> collect_export_markers(std::uint64_t a, std::uint64_t b,
                                                 std::span<const settings::Marker> markers, std::uint32_t sample_rate,
                                                 bool skip) {
    std::vector<ExportMarker> out;
    if (b <= a) return out;
    const std::vector<Range> ranges = kinded_ranges(a, b, markers);
    // Empty without `skip`, which makes left_out_before return 0 and leaves only the shift by `a`.
    const std::vector<FrameRange> cut = skip ? merged(ranges) : std::vector<FrameRange>{};
    // A rate of 0 would mean dividing by zero; with 1.0 the seconds equal the frame count.
    const double divisor = sample_rate == 0 ? 1.0 : static_cast<double>(sample_rate);
    auto position = [&](std::uint64_t p) {
        // With a = 1000 and 1200–1500 cut, frame 1600 gives 600 - 300 = 300. Frame 1300 lies
        // inside the cut and gives 300 - 100 = 200, the point where the audio was joined.
        const std::uint64_t rel = p < a ? 0 : p - a;
        const std::uint64_t gone = left_out_before(p, cut);
        return rel > gone ? rel - gone : 0;
    };
    for (const Range& r : ranges) {
        const std::uint64_t pos = position(r.frames.start);
        out.push_back({r.kind == std::string_view("silent") ? "Silent" : "Pause", r.kind, pos,
                       static_cast<double>(pos) / divisor});
    }
    for (const settings::Marker& m : markers) {
        // A marker exactly on `b` still belongs to the title and lands on its end.
        if (m.marker_type != settings::MarkerType::Custom || m.position_samples < a || m.position_samples > b) continue;
        const std::uint64_t pos = position(m.position_samples);
        // A stored label is used even when it is empty; the display label steps in only when there
        // is none.
        out.push_back(
            {m.label ? *m.label : marker_display_label(m), "custom", pos, static_cast<double>(pos) / divisor});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ExportMarker& x, const ExportMarker& y) { return x.position < y.position; });
    return out;
}

std::string sidecar_extension(settings::MarkerExportFormat format) {
    switch (format) {
        case settings::MarkerExportFormat::None:
            return {};
        case settings::MarkerExportFormat::Audacity:
            return "txt";
        case settings::MarkerExportFormat::Json:
            return "json";
        case settings::MarkerExportFormat::Xml:
            return "xml";
        case settings::MarkerExportFormat::WaveLab:
            return "mrk";
    }
    return {};
}

std::filesystem::path sidecar_path(const std::filesystem::path& title_file, settings::MarkerExportFormat format) {
    std::filesystem::path p = title_file;
    // Only the extension changes, so Song.wav and Song.mp3 share one sidecar name. For None the
    // extension is dropped.
    p.replace_extension(sidecar_extension(format));
    return p;
}

std::string sidecar_text(std::span<const ExportMarker> entries, std::uint32_t sample_rate,
                         settings::MarkerExportFormat format) {
    std::string out;
    switch (format) {
        case settings::MarkerExportFormat::None:
            break;
        case settings::MarkerExportFormat::Audacity:
            // Equal start and end times make a point label. Tabs divide the columns and line
            // breaks the rows, so neither may come from a label.
            for (const ExportMarker& e : entries)
                out += fmt::format("{:.6f}\t{:.6f}\t{}\n", e.seconds, e.seconds, blanked(e.label, "\t\n\r"));
            break;
        case settings::MarkerExportFormat::Json: {
            Json markers = Json::array();
            for (const ExportMarker& e : entries) {
                Json m = Json::object();
                m["label"] = e.label;
                m["position_samples"] = e.position;
                m["position_seconds"] = e.seconds;
                m["type"] = e.type;
                markers.push_back(std::move(m));
            }
            Json doc = Json::object();
            doc["markers"] = std::move(markers);
            doc["sample_rate"] = sample_rate;
            out = doc.dump(2, ' ', false, Json::error_handler_t::replace);
            break;
        }
        case settings::MarkerExportFormat::Xml:
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            out += fmt::format("<markers sampleRate=\"{}\">\n", sample_rate);
            // The type is one of three fixed words when the entries come from
            // collect_export_markers, so only the label is escaped.
            for (const ExportMarker& e : entries)
                out += fmt::format("  <marker positionSamples=\"{}\" seconds=\"{:.6f}\" type=\"{}\" label=\"{}\"/>\n",
                                   e.position, e.seconds, e.type, xml_escaped(e.label));
            out += "</markers>\n";
            break;
        case settings::MarkerExportFormat::WaveLab:
            out += "Markers\r\n{\r\n";
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const ExportMarker& e = entries[i];
                out += i == 0 ? std::string("\tMarker\r\n") : fmt::format("\tMarker{}\r\n", i);
                out += "\t{\r\n";
                out += fmt::format("\t\tName8={}\r\n", blanked(e.label, "\r\n"));
                out += fmt::format("\t\tPos={}\r\n", e.position);
                out += "\t\tType=0\r\n";
                out += fmt::format("\t\tId={}\r\n", kWaveLabIdBase + i);
                out += "\t}\r\n";
            }
            out += "}\r\n";
            break;
    }
    return out;
}

VoidResult export_markers(const std::filesystem::path& title_file, const settings::TrackEntry& title,
                          std::span<const settings::Marker> markers, std::uint32_t sample_rate,
                          settings::MarkerExportFormat format, bool skip) {
    // Leaves before sidecar_path, whose result for None would be the title file's name without its
    // extension.
    if (format == settings::MarkerExportFormat::None) return {};
    const auto entries = collect_export_markers(title.start_sample, title.end_sample, markers, sample_rate, skip);
    const std::filesystem::path path = sidecar_path(title_file, format);
    // A title without markers still gets its file: an empty one for Audacity, one with an empty
    // array for JSON. A failed write is handed to the caller and not logged here.
    if (auto r = write_file_atomic(path, sidecar_text(entries, sample_rate, format)); !r) return r;
    log::info(kTarget, "Marker-Sidecar geschrieben: {} ({} Marker)", path.string(), entries.size());
    return {};
}

}  // namespace tovu::rec::title_export
