// The format record a review work folder keeps beside its converted
// session.raw (import.json): what a media decoder reported, or what the
// operator chose for a foreign raw file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tovu/core/error.hpp"

namespace tovu::rec::review {

inline constexpr const char* kImportInfoFile = "import.json";

enum class RawImportFormat { F32 = 0, I16 = 1, I24 = 2, I32 = 3 };

// "F32", "I16", "I24" or "I32".
const char* raw_import_format_name(RawImportFormat f);
// Bytes of one source sample.
std::size_t raw_import_sample_bytes(RawImportFormat f);

struct MediaImportInfo {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    bool operator==(const MediaImportInfo&) const = default;
};

struct RawImportParams {
    std::uint32_t sample_rate = 48000;
    std::uint16_t channels = 2;
    RawImportFormat format = RawImportFormat::F32;
    bool operator==(const RawImportParams&) const = default;
};

// Pretty JSON, keys in record order, no final line break.
std::string import_info_text(const MediaImportInfo& info);
std::string import_info_text(const RawImportParams& params);

// Strict readers: keys in any order, other keys ignored; a missing key, a
// key given twice, a wrong type, a value out of range or an unknown format
// name (case-sensitive) make the text unusable (nothing).
std::optional<MediaImportInfo> parse_media_import_info(std::string_view text);
std::optional<RawImportParams> parse_raw_import_params(std::string_view text);

// The same from a file, read as a regular file of bounded size.
std::optional<MediaImportInfo> read_media_import_info(const std::filesystem::path& path);
std::optional<RawImportParams> read_raw_import_params(const std::filesystem::path& path);

// Written through the atomic writer.
VoidResult write_import_info(const std::filesystem::path& path, const std::string& text);

// What the raw-import dialog's three texts mean: each is trimmed; a rate
// that is not an unsigned 32-bit decimal (optional leading '+') gives 48000,
// 0 gives 1; channels likewise as unsigned 16-bit with 2 as the fallback;
// the format compared in ASCII lower case with f32/i16/i24/i32, anything
// else F32.
RawImportParams raw_import_params_from_texts(std::string_view rate, std::string_view channels, std::string_view format);

}  // namespace tovu::rec::review
