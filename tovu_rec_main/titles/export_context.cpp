/*
 * Turns a title and its list position into file names and paths, and finds or moves files exported
 * earlier. The context gathers folders, path template, schema and export record as one value for
 * the other functions. WAV and MP3 paths use the same stem, so both files of a title carry the
 * same name. The find functions compare the recorded file with the path the title would have now
 * and report it only when the two differ.
 */
#include "titles/export_context.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "tovu/core/error.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/shared.hpp"

namespace tovu::rec {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "tovu_rec_main::export";

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

ExportContext build_export_context(const ExportSession& session) {
    auto loaded = settings::load_main_to_all();
    const settings::MainToAll to_all = loaded ? std::move(*loaded) : settings::default_main_to_all();
    ExportContext context;
    // With a given naming time the daytime segments come from the settings just loaded; otherwise
    // the session supplies the whole naming context.
    context.naming = session.naming_time
                         ? settings::naming_context_for_time(*session.naming_time, to_all.daytime_segments)
                         : settings::naming_context_for_session();
    context.wav_dir = session.session_dir;
    context.export_dir = session.export_dir;
    context.export_path_template = to_all.export_path_template;
    auto main_config = settings::load_main_config();
    context.title_schema = main_config ? main_config->title_schema : settings::default_title_schema();
    // Shared, not copied: exports noted later in the session are seen through this context too.
    // When it is null, the find functions give nothing and owns_export gives false.
    context.exports = session.exports;
    return context;
}

settings::NamingContext naming_context_with_title(settings::NamingContext context, std::string_view title,
                                                  std::string_view artist, std::string_view album,
                                                  std::uint32_t track) {
    context.title = title;
    context.artist = artist;
    context.album = album;
    context.track = track;
    return context;
}

namespace {

// The stem and whether its name parts had to be cut to kMaxTitleStemBytes.
std::pair<std::string, bool> cut_title_file_stem(const ExportContext& context, const settings::TrackEntry& title,
                                                 std::uint32_t position) {
    // An entry without name parts uses its title text as the only part.
    const std::vector<std::string> parts = title.parts.empty() ? std::vector<std::string>{title.title} : title.parts;
    const std::string base = tovu::settings::title_file_stem(context.title_schema.parts, parts, position);
    // Track 5 gives "05 ", track 123 gives "123 ", and 0 gives no prefix at all.
    const std::string number = title.track_number == 0 ? std::string() : fmt::format("{:02} ", title.track_number);
    // The number's bytes come out of the same budget: "05 " leaves three bytes fewer for the name.
    // Trimming comes after the cut because the cut can leave a space at the end.
    const std::string_view kept = trim_unicode_space(utf8_prefix(base, kMaxTitleStemBytes - number.size()));
    return {number + std::string(kept), kept.size() != base.size()};
}

}  // namespace

std::string title_file_stem(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position) {
    return cut_title_file_stem(context, title, position).first;
}

bool title_file_stem_cut(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position) {
    return cut_title_file_stem(context, title, position).second;
}

fs::path title_wav_path(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position) {
    return context.wav_dir / fmt::format("{}.wav", title_file_stem(context, title, position));
}

fs::path title_export_path(const ExportContext& context, const settings::TrackEntry& title, std::uint32_t position) {
    // The folders below export_dir are expanded from title, artist, album and track number, while
    // the file name comes from the name parts.
    const settings::NamingContext naming =
        naming_context_with_title(context.naming, title.title, title.artist, title.album, title.track_number);
    return context.export_dir / settings::expand_path_template(context.export_path_template, naming) /
           fmt::format("{}.mp3", title_file_stem(context, title, position));
}

bool is_export_work_file(std::string_view name) {
    return name.ends_with(".export.tmp.mp3") || name.ends_with(".retag.tmp.mp3");
}

void note_title_names(ExportContext& context, const settings::TrackList& titles) {
    // Emptied first, so a repeated call replaces the names. The list does not follow later title
    // changes by itself.
    context.names_taken.clear();
    for (std::size_t i = 0; i < titles.tracks.size(); ++i)
        context.names_taken.push_back(
            name_after_number(title_file_stem(context, titles.tracks[i], static_cast<std::uint32_t>(i + 1))));
}

// Drops one leading digit run and the spaces after it, whether or not the digits were a track
// number: "05 2024 Chor" gives "2024 Chor", but an unnumbered "2024 Chor" gives "Chor". A stem of
// digits alone gives an empty name.
std::string name_after_number(std::string_view stem) {
    std::size_t at = 0;
    while (at < stem.size() && is_ascii_digit(stem[at])) ++at;
    while (at < stem.size() && stem[at] == ' ') ++at;
    return std::string(stem.substr(at));
}

std::optional<fs::path> find_track_file(const fs::path& folder, std::uint32_t number, const fs::path& expected,
                                        std::string_view extension, std::span<const std::string> taken) {
    if (number == 0) return std::nullopt;
    const std::string padded = fmt::format("{:02}", number);
    const std::string plain = fmt::format("{}", number);
    const std::string expected_name = expected.filename().string();
    const std::string wanted = ascii_lower(extension);

    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An error while stepping through the folder ends the search with no result, just as an
    // unreadable folder does.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name == expected_name || is_export_work_file(name)) continue;
        const std::string ext = path.extension().string();  // ".mp3", empty for ".mp3" alone
        // The extension includes its dot, hence four characters for a three-letter one; the dot is
        // skipped before comparing.
        if (ext.size() != 4 || ascii_lower(std::string_view(ext).substr(1)) != wanted) continue;
        const std::string stem = path.stem().string();
        std::size_t digits = 0;
        while (digits < stem.size() && is_ascii_digit(stem[digits])) ++digits;
        const std::string_view run = std::string_view(stem).substr(0, digits);
        // The whole digit run must match, not just its beginning: number 5 accepts "05 A" and "5
        // A", but not "005 A", "15 A" or "50 A".
        if (run != padded && run != plain) continue;
        // "05 Alt" is passed over when a title in the list is now called "Alt", whatever that
        // title's number is.
        if (std::find(taken.begin(), taken.end(), name_after_number(stem)) != taken.end()) continue;
        return path;
    }
    return std::nullopt;
}

namespace {

std::optional<fs::path> own_elsewhere(const ExportContext& context, ExportKind kind, const settings::TrackEntry& title,
                                      const fs::path& expected) {
    if (!context.exports) return std::nullopt;
    auto own = context.exports->own_file(kind, title);
    // Both paths are compared as normalised text, without asking the disk: "a/./b" equals "a/b",
    // but a link to the same file counts as another place.
    if (!own || own->lexically_normal() == expected.lexically_normal()) return std::nullopt;
    return own;
}

}  // namespace

std::optional<fs::path> find_title_wav(const ExportContext& context, const settings::TrackEntry& title,
                                       std::uint32_t position) {
    return own_elsewhere(context, ExportKind::Wav, title, title_wav_path(context, title, position));
}

std::optional<fs::path> find_exported_file(const ExportContext& context, const settings::TrackEntry& title,
                                           std::uint32_t position) {
    return own_elsewhere(context, ExportKind::Mp3, title, title_export_path(context, title, position));
}

bool owns_export(const ExportContext& context, ExportKind kind, const settings::TrackEntry& title,
                 const fs::path& path) {
    return context.exports && context.exports->owns(kind, title, path);
}

// Does not touch the export record. Its entry still names old_path afterwards, so the title has no
// own file until ExportRecord::note is called with the new path.
Result<fs::path> rename_exported_file(const fs::path& old_path, const fs::path& new_path) {
    if (new_path.has_parent_path()) {
        if (auto made = create_dir_all(new_path.parent_path()); !made)
            return std::unexpected(
                BaseError::io(made.error().code(), fmt::format("Zielordner anlegen: {}", made.error().message())));
    }
    std::error_code ec;
    // An existing file at new_path is replaced by the rename. A move to another file system fails
    // and comes back as the Io error.
    fs::rename(old_path, new_path, ec);
    if (ec)
        return std::unexpected(BaseError::io(ec, fmt::format("Umbenennen {} → {}: {}", old_path.string(),
                                                             new_path.string(), tovu::error_code_text(ec))));
    log::info(kLogTarget, "Export umbenannt: {} → {}", old_path.string(), new_path.string());
    return new_path;
}

}  // namespace tovu::rec
