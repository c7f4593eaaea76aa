#include "export/title_mp3.hpp"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "export/own_files.hpp"
#include "markers/marker_store.hpp"
#include "tovu/audio/audio_file.hpp"
#include "tovu/audio/ffmpeg_setup.hpp"
#include "tovu/audio/wav_writer.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace tovu::rec::title_export {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tovu_rec_main::export";

std::string joined_values(const std::vector<std::string>& values, const std::vector<settings::TitlePart>& parts,
                          settings::Id3Field field) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].id3_field != field) continue;
        const std::string_view v = trim_unicode_space(values[i]);
        if (v.empty()) continue;
        if (!out.empty()) out += ' ';
        out += v;
    }
    return out;
}

void add_metadata(std::vector<std::string>& args, const Id3Tags& tags, std::uint32_t track) {
    for (const auto& [key, value] : tags) {
        args.push_back("-metadata");
        args.push_back(fmt::format("{}={}", key, value));
    }
    args.push_back("-metadata");
    args.push_back(fmt::format("track={}", track));
}

settings::TitleSchema load_schema() {
    auto loaded = settings::load_main_config();
    return loaded ? loaded->title_schema : settings::default_title_schema();
}

void remove_quietly(const fs::path& p) {
    std::error_code ignored;
    fs::remove(p, ignored);
}

// Runs ffmpeg and waits: how it ended (none when it could not be waited
// for), or the spawn error text.
std::expected<std::optional<int>, std::string> run_ffmpeg_waiting(const std::vector<std::string>& args) {
    auto pid = spawn_program(audio::find_ffmpeg(), args);
    if (!pid) return std::unexpected(pid.error().message());
    return wait_for_status(*pid);
}

bool succeeded(std::optional<int> status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// "Code 1", "Signal 9", or that the end could not be seen.
std::string end_text(std::optional<int> status) {
    return status ? exit_status_text(*status) : std::string("Ende nicht feststellbar");
}

// The 16-bit intermediate of a WAV, written block by block into a file of
// our own (created exclusively, readable only by us, held from its creation
// on) in the temporary folder.
struct Intermediate {
    fs::path path;
    std::unique_ptr<UniqueFd> held;  // open and locked while the file is in use
};

JobResult<Intermediate> write_intermediate(const fs::path& wav) {
    auto made = make_held_temp_file(kMp3IntermediatePrefix, "wav");
    if (!made) return std::unexpected(fmt::format("16-bit-Zwischendatei schreiben: {}", made.error().message()));
    const fs::path& tmp = made->path;
    const int fd = made->fd;
    auto held = std::make_unique<UniqueFd>(fd);
    std::optional<audio::WavStreamWriter> writer;
    std::optional<std::string> write_error;  // the intermediate's own failure, not the reader's
    auto fail = [&](const BaseError& e) -> VoidResult {
        write_error = e.message();
        return std::unexpected(e);
    };
    const audio::SampleSink sink{
        [&](const audio::WavFormat& f, std::optional<std::uint64_t> frames) -> VoidResult {
            if (!frames) return fail(BaseError::io(std::errc::invalid_argument, "Länge der WAV-Datei unbekannt"));
            auto w = audio::WavStreamWriter::start(
                fd, audio::WavStreamFormat{audio::WavSampleFormat::Pcm16, f.channels, f.sample_rate, *frames, false});
            if (!w) return fail(w.error());
            writer.emplace(std::move(*w));
            return {};
        },
        [&](std::span<const float> block) -> VoidResult {
            if (auto r = writer->write(block); !r) return fail(r.error());
            return {};
        }};
    auto summary = audio::stream_wav_file(wav, sink);
    if (summary && writer) {
        if (auto r = writer->finish(); !r) (void)fail(r.error());
    }
    if (!summary || write_error) {
        remove_quietly(tmp);
        if (write_error) return std::unexpected(fmt::format("16-bit-Zwischendatei schreiben: {}", *write_error));
        return std::unexpected(summary.error().to_string());
    }
    if (summary->unreadable_samples > 0)
        log::warn(kTarget, "{}: {} fehlerhafte Samples als Stille übernommen", wav.string(),
                  summary->unreadable_samples);
    return Intermediate{tmp, std::move(held)};
}

// Files of encodes and re-tags a killed program left behind: the
// intermediates in the temporary folder and the MP3s being written beside
// the target (also under the fixed names of earlier versions). Those of a
// running job are held and stay.
void remove_stale_work_files(const fs::path& export_folder) {
    remove_unheld_files(temp_dir(), is_mp3_intermediate);
    if (!export_folder.empty()) remove_unheld_files(export_folder, is_mp3_work_file);
}

// The file ffmpeg writes the new MP3 into: a temporary file of this job
// alone beside the target ("<name>.mp3.<random>.tmp", created exclusively
// and held while it is written), so two jobs on one title never share one
// and a clean-up leaves it alone. Renamed over the target by its commit;
// removed when the job ends without one.
JobResult<AtomicFile> mp3_work_file(const fs::path& target) {
    auto file = AtomicFile::create_held(target);
    if (!file) return std::unexpected(fmt::format("MP3 schreiben: {}", file.error().message()));
    return std::move(*file);
}

}  // namespace

namespace {

// The title's name parts by schema part: its parts (or its title), cut or
// padded to the schema's part count.
std::vector<std::string> part_values(const settings::TrackEntry& title,
                                     const std::vector<settings::TitlePart>& schema_parts) {
    std::vector<std::string> values = title.parts.empty() ? std::vector<std::string>{title.title} : title.parts;
    values.resize(schema_parts.size());
    return values;
}

}  // namespace

std::string id3_artist(const settings::TrackEntry& title, const std::vector<settings::TitlePart>& schema_parts) {
    return joined_values(part_values(title, schema_parts), schema_parts, settings::Id3Field::Artist);
}

Id3Tags id3_tags(const settings::TrackEntry& title, const std::vector<settings::TitlePart>& schema_parts) {
    const std::vector<std::string> values = part_values(title, schema_parts);
    Id3Tags tags;
    std::string t = joined_values(values, schema_parts, settings::Id3Field::Title);
    if (t.empty()) t = std::string(trim_unicode_space(title.title));
    tags.emplace_back("title", t);
    if (std::string a = id3_artist(title, schema_parts); !a.empty()) tags.emplace_back("artist", a);
    std::string album(trim_unicode_space(title.album));
    if (std::string more = joined_values(values, schema_parts, settings::Id3Field::Album); !more.empty())
        album = album.empty() ? more : album + " " + more;
    if (!album.empty()) tags.emplace_back("album", album);
    if (std::string g = joined_values(values, schema_parts, settings::Id3Field::Genre); !g.empty())
        tags.emplace_back("genre", g);
    if (std::string c = joined_values(values, schema_parts, settings::Id3Field::Comment); !c.empty())
        tags.emplace_back("comment", c);
    return tags;
}

std::vector<std::string> mp3_encode_args(const fs::path& input, std::uint32_t bitrate, const Id3Tags& tags,
                                         std::uint32_t track, const fs::path& output) {
    // ID3v2.3, as the re-tag writes it: the version every player reads
    // (ffmpeg writes 2.4 unless told).
    std::vector<std::string> args{
        "-y", "-i", input.native(), "-codec:a", "libmp3lame", "-b:a", fmt::format("{}k", bitrate), "-id3v2_version",
        "3"};
    add_metadata(args, tags, track);
    // The work file's name says nothing of its format.
    args.insert(args.end(), {"-f", "mp3", output.native()});
    return args;
}

std::vector<std::string> retag_args(const fs::path& input, const Id3Tags& tags, std::uint32_t track,
                                    const fs::path& output) {
    std::vector<std::string> args{"-y", "-i", input.native(), "-c", "copy", "-map_metadata", "-1", "-id3v2_version",
                                  "3"};
    add_metadata(args, tags, track);
    args.insert(args.end(), {"-f", "mp3", output.native()});
    return args;
}

JobResult<fs::path> export_title_mp3(const ExportSession& session, const settings::TrackEntry& original,
                                     std::uint32_t position) {
    if (auto refused = raw_refused(session)) return std::unexpected(*refused);
    settings::TrackEntry title = numbered_copy(original, position);
    follow_moved_markers(title, current_markers(session));
    const ExportContext context = build_export_context(session);
    fs::path wav = title_wav_path(context, title, position);
    // Only the title's own WAV is encoded; another file under its name is
    // replaced by a new one (the caller asked before).
    if (!owns_export(context, ExportKind::Wav, title, wav)) {
        auto written = write_title_wav(session, title, position);
        if (!written) return std::unexpected(written.error());
        wav = *written;
    } else {
        log::info(kTarget, "MP3-Export nutzt vorhandene WAV: {}", wav.string());
    }

    const fs::path target = title_export_path(context, title, position);
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return std::unexpected(fmt::format("Export-Ordner anlegen: {}", io_error(ec).message()));
    }
    const settings::MainToAll settings = load_export_settings();
    const std::uint32_t bitrate = std::max<std::uint32_t>(settings.mp3_bitrate, 32);
    const settings::TitleSchema schema = load_schema();

    remove_stale_work_files(target.parent_path());
    auto intermediate = write_intermediate(wav);
    if (!intermediate) return std::unexpected(intermediate.error());
    // ffmpeg writes beside the target; the MP3 there is replaced only once
    // the new one is complete.
    auto partial = mp3_work_file(target);
    if (!partial) {
        remove_quietly(intermediate->path);
        return std::unexpected(partial.error());
    }
    auto ran = run_ffmpeg_waiting(mp3_encode_args(intermediate->path, bitrate, id3_tags(title, schema.parts),
                                                  title.track_number, partial->temp_path()));
    remove_quietly(intermediate->path);
    if (!ran) {
        return std::unexpected(fmt::format(
            "ffmpeg nicht auffindbar: {}. ffmpeg installieren und auf den PATH legen, neben das Programm kopieren "
            "oder die Umgebungsvariable TOVU_FFMPEG auf die ffmpeg-Datei setzen.",
            ran.error()));
    }
    if (!succeeded(*ran)) return std::unexpected(fmt::format("ffmpeg fehlgeschlagen ({})", end_text(*ran)));
    if (auto committed = partial->commit(); !committed)
        return std::unexpected(fmt::format("MP3 ersetzen: {}", committed.error().message()));
    note_own_export(session, ExportKind::Mp3, title, target);

    write_sidecar(target, title, session, settings.marker_export_format_export, settings.skip_silence_on_export,
                  "Exportordner");
    return target;
}

JobResult<std::string> retag_title(const ExportSession& session, const settings::TrackEntry& original,
                                   std::uint32_t position, const settings::TrackList& titles) {
    if (auto refused = raw_refused(session)) return std::unexpected(*refused);
    const settings::TrackEntry title = numbered_copy(original, position);
    ExportContext context = build_export_context(session);
    note_title_names(context, titles);
    std::vector<std::string> done;

    // Only the title's own files are renamed and retagged; a file of
    // another session under its name is never taken for its own.
    const fs::path wav = title_wav_path(context, title, position);
    if (!owns_export(context, ExportKind::Wav, title, wav)) {
        if (auto earlier = find_title_wav(context, title, position)) {
            auto moved = rename_own_export(session, ExportKind::Wav, title, *earlier, wav);
            if (!moved) return std::unexpected(moved.error().message());
            done.emplace_back("WAV umbenannt");
        }
    }

    const fs::path target = title_export_path(context, title, position);
    std::optional<fs::path> source;
    if (owns_export(context, ExportKind::Mp3, title, target))
        source = target;
    else
        source = find_exported_file(context, title, position);
    if (source) {
        if (target.has_parent_path()) {
            std::error_code ec;
            fs::create_directories(target.parent_path(), ec);
            if (ec) return std::unexpected(fmt::format("Export-Ordner anlegen: {}", io_error(ec).message()));
        }
        remove_stale_work_files(target.parent_path());
        auto tmp = mp3_work_file(target);
        if (!tmp) return std::unexpected(tmp.error());
        const settings::TitleSchema schema = load_schema();
        auto ran = run_ffmpeg_waiting(
            retag_args(*source, id3_tags(title, schema.parts), title.track_number, tmp->temp_path()));
        if (!ran)
            return std::unexpected(fmt::format("ffmpeg nicht auffindbar: {} (siehe MP3-Export-Hinweis).", ran.error()));
        if (!succeeded(*ran))
            return std::unexpected(fmt::format("ffmpeg (ID3 neu schreiben) fehlgeschlagen ({})", end_text(*ran)));
        // The new file takes its place first; only then does the old name go.
        if (auto committed = tmp->commit(); !committed)
            return std::unexpected(fmt::format("MP3 ersetzen: {}", committed.error().message()));
        note_own_export(session, ExportKind::Mp3, title, target);
        if (source->lexically_normal() != target.lexically_normal()) {
            remove_quietly(*source);
            move_sidecars(*source, target);
        }
        log::info(kTarget, "MP3 neu benannt + getaggt: {}", target.string());
        done.emplace_back("MP3 neu getaggt");
    }
    if (done.empty()) return std::unexpected("Keine exportierte Datei gefunden");
    std::string summary;
    for (const std::string& d : done) summary += (summary.empty() ? "" : " + ") + d;
    return summary;
}

}  // namespace tovu::rec::title_export
