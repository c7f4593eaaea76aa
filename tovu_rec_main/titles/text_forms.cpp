/*
 * Turns titles and markers into log text and JSON, and cleans list names for reuse. The functions
 * hold no state and work only on their arguments. Two file-local helpers carry the shared detail:
 * one prints an optional id, the other reads a name one UTF-8 character at a time for the cleaning
 * loop.
 */
#include "titles/text_forms.hpp"

#include <fmt/format.h>
#include <QChar>

#include <cctype>
#include <cmath>
#include <optional>

namespace tovu::rec {

namespace {

std::string optional_id(const std::optional<std::uint64_t>& id) {
    return id ? fmt::format("Some({})", *id) : std::string("None");
}

// Decodes one UTF-8 character at `i`; gives its code point and length, or
// nothing for an invalid sequence (then one byte is consumed).
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t i, std::size_t& len) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    len = 1;
    if (c0 < 0x80) return c0;
    std::size_t n = 0;
    // Collects the payload bits: "ü" is the bytes C3 BC, so the lead byte gives 3, and (3 << 6) |
    // 0x3C makes 0xFC.
    char32_t cp = 0;
    if ((c0 & 0xE0) == 0xC0)
        n = 2, cp = c0 & 0x1F;
    else if ((c0 & 0xF0) == 0xE0)
        n = 3, cp = c0 & 0x0F;
    else if ((c0 & 0xF8) == 0xF0)
        n = 4, cp = c0 & 0x07;
    else
        return std::nullopt;
    // A sequence cut off by the end of the string fails here with `len` still 1, so the caller
    // steps over the lead byte alone.
    if (i + n > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    len = n;
    return cp;
}

}  // namespace

std::string describe_title(const settings::TrackEntry& t) {
    // Only the range decides on "geplant": a title with marker ids but an empty range, such as
    // 100..100, is marked too.
    return fmt::format("'{}'(start_id={} end_id={} {}..{}{})", t.title, optional_id(t.start_marker_id),
                       optional_id(t.end_marker_id), t.start_sample, t.end_sample,
                       t.start_sample >= t.end_sample ? " geplant" : "");
}

std::string describe_title_list(const std::vector<settings::TrackEntry>& titles) {
    if (titles.empty()) return "(keine Titel)";
    std::string out;
    for (const settings::TrackEntry& t : titles) {
        if (!out.empty()) out += ", ";
        out += describe_title(t);
    }
    return out;
}

nlohmann::json export_marker_json(const std::vector<ExportMarker>& markers) {
    nlohmann::json out = nlohmann::json::array();
    for (const ExportMarker& m : markers) {
        nlohmann::json o = nlohmann::json::object();
        o["label"] = m.label;
        o["position_samples"] = m.position_samples;
        // JSON has no notation for NaN or infinity.
        o["position_seconds"] = std::isfinite(m.position_seconds) ? nlohmann::json(m.position_seconds) : nullptr;
        o["type"] = m.type_text;
        out.push_back(std::move(o));
    }
    return out;
}

nlohmann::json playlist_entry_json(const std::vector<settings::TrackEntry>& titles) {
    nlohmann::json out = nlohmann::json::array();
    for (const settings::TrackEntry& t : titles) {
        nlohmann::json o = nlohmann::json::object();
        o["album"] = t.album;
        o["artist"] = t.parts.empty() ? std::string() : t.parts.front();
        o["title"] = t.title;
        // A title that has no number yet is written with track 0.
        o["track"] = t.track_number;
        out.push_back(std::move(o));
    }
    return out;
}

std::string sanitize_list_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        std::size_t len = 1;
        const auto cp = decode_utf8(name, i, len);
        bool keep = false;
        if (cp) {
            if (*cp < 0x80)
                keep = std::isalnum(static_cast<unsigned char>(*cp)) || *cp == ' ' || *cp == '-' || *cp == '_';
            else
                keep = QChar::isLetterOrNumber(*cp);
        }
        if (keep)
            out.append(name.substr(i, len));
        else
            out += '_';
        // Advancing by `len` gives one "_" for a whole rejected character: the three bytes of "€"
        // become one "_", while three invalid bytes become three.
        i += len;
    }
    return out;
}

}  // namespace tovu::rec
