/*
 * Converts the sample rate, channel count and raw sample format of an import to JSON and back, and
 * also reads them from typed text. The two readers differ in strictness: JSON with a missing,
 * mistyped or out-of-range field gives nothing at all, while typed text falls back to a default
 * field by field. The files pass through the same text functions, so the format of both kinds is
 * decided here alone.
 */
#include "review/import_info.hpp"

#include <charconv>
#include <limits>

#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::review {

namespace {

// Used for writing, for reading and for typed names. A format without an entry would be written as
// "F32" and could not be read back; its size also needs a case in raw_import_sample_bytes().
constexpr std::pair<RawImportFormat, const char*> kFormatNames[] = {{RawImportFormat::F32, "F32"},
                                                                    {RawImportFormat::I16, "I16"},
                                                                    {RawImportFormat::I24, "I24"},
                                                                    {RawImportFormat::I32, "I32"}};

// Malformed text and valid JSON that is not an object, such as [1], both give nothing; the
// parser's exceptions end here.
std::optional<Json> parse_object(std::string_view text) {
    try {
        Json j = parse_json_strict(text);
        if (!j.is_object()) return std::nullopt;
        return j;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The range is checked before the narrowing, so 65536 channels are rejected for a 16-bit field
// instead of wrapping to 0. Fractions and strings are rejected as well, but 0 passes.
template <class T>
std::optional<T> unsigned_field(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > std::numeric_limits<T>::max()) return std::nullopt;
        return static_cast<T>(v);
    }
    // The sign is tested first, since a negative value cast to unsigned would become a huge
    // number.
    const auto v = it->get<std::int64_t>();
    if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(v);
}

template <class T>
std::optional<T> parse_decimal_text(std::string_view s) {
    // std::from_chars takes no leading plus, so one is removed here; a second one fails the digit
    // check.
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    T v{};
    // All characters are digits by now, so what can still fail is the range: "70000" does not fit
    // 16 bits.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string_view trim_blank(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

const char* raw_import_format_name(RawImportFormat f) {
    for (const auto& [value, name] : kFormatNames)
        if (value == f) return name;
    return "F32";
}

// I24 is packed into 3 bytes, so a stereo frame takes 6 bytes, not 8.
std::size_t raw_import_sample_bytes(RawImportFormat f) {
    switch (f) {
        case RawImportFormat::I16:
            return 2;
        case RawImportFormat::I24:
            return 3;
        case RawImportFormat::F32:
        case RawImportFormat::I32:
            return 4;
    }
    return 4;
}

std::string import_info_text(const MediaImportInfo& info) {
    Json j = Json::object();
    j["sample_rate"] = info.sample_rate;
    j["channels"] = info.channels;
    return dump_json_pretty(j);
}

std::string import_info_text(const RawImportParams& params) {
    Json j = Json::object();
    j["sample_rate"] = params.sample_rate;
    j["channels"] = params.channels;
    j["format"] = raw_import_format_name(params.format);
    return dump_json_pretty(j);
}

std::optional<MediaImportInfo> parse_media_import_info(std::string_view text) {
    const auto j = parse_object(text);
    if (!j) return std::nullopt;
    const auto rate = unsigned_field<std::uint32_t>(*j, "sample_rate");
    const auto channels = unsigned_field<std::uint16_t>(*j, "channels");
    if (!rate || !channels) return std::nullopt;
    return MediaImportInfo{*rate, *channels};
}

// The format name must match exactly, including case. An unknown name fails the whole parse
// instead of falling back to F32, which would read the samples with the wrong layout.
std::optional<RawImportParams> parse_raw_import_params(std::string_view text) {
    const auto j = parse_object(text);
    if (!j) return std::nullopt;
    const auto rate = unsigned_field<std::uint32_t>(*j, "sample_rate");
    const auto channels = unsigned_field<std::uint16_t>(*j, "channels");
    const auto fmt = j->find("format");
    if (!rate || !channels || fmt == j->end() || !fmt->is_string()) return std::nullopt;
    const auto& name = fmt->get_ref<const std::string&>();
    for (const auto& [value, text_name] : kFormatNames)
        if (name == text_name) return RawImportParams{*rate, *channels, value};
    return std::nullopt;
}

// An unreadable file and unusable content give the same empty result, so the caller cannot tell
// them apart.
std::optional<MediaImportInfo> read_media_import_info(const fs::path& path) {
    auto text = read_regular_file(path);
    if (!text) return std::nullopt;
    return parse_media_import_info(*text);
}

std::optional<RawImportParams> read_raw_import_params(const fs::path& path) {
    auto text = read_regular_file(path);
    if (!text) return std::nullopt;
    return parse_raw_import_params(*text);
}

VoidResult write_import_info(const fs::path& path, const std::string& text) {
    return write_file_atomic(path, text);
}

// Always gives usable parameters. " +44100 ", "0" and "i24" become 44100 Hz, 1 channel and I24;
// "abc", "70000" and an unknown format become 48000 Hz, 2 channels and F32.
RawImportParams raw_import_params_from_texts(std::string_view rate, std::string_view channels,
                                             std::string_view format) {
    RawImportParams p;
    const auto r = parse_decimal_text<std::uint32_t>(trim_blank(rate));
    p.sample_rate = r ? std::max<std::uint32_t>(*r, 1) : 48000;
    const auto c = parse_decimal_text<std::uint16_t>(trim_blank(channels));
    p.channels = c ? std::max<std::uint16_t>(*c, 1) : 2;
    const std::string f = ascii_lower(std::string(trim_blank(format)));
    // Set before the loop, so it stays when no name matches. Both sides are lowercased, which
    // makes typed names independent of case, unlike those in JSON.
    p.format = RawImportFormat::F32;
    for (const auto& [value, name] : kFormatNames)
        if (f == ascii_lower(name)) p.format = value;
    return p;
}

}  // namespace tovu::rec::review
