/*
 * Keeps unsaved documents on disk so that a later start can offer them again. A snapshot is a pair
 * named by process and document number: a WAV with the samples and a JSON record with their
 * origin, length and checksum. Writing puts the WAV in place first and the record second; scanning
 * pairs them up again, skips those of running editors and clears leftovers. An entry found that
 * way can be checked, then adopted under this process's number or discarded. The folder itself is
 * the shared state, and the process number in the name decides who owns a file.
 */
#include "recovery/recovery_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <expected>
#include <utility>

#include <fmt/format.h>

#include "tovu/audio/audio_file.hpp"
#include "tovu/core/digest.hpp"
#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/process.hpp"
#include "tovu/core/text.hpp"

namespace fs = std::filesystem;

namespace tovu::editor {

namespace {

// One MiB. A larger record is not read, and the scan leaves it where it is.
constexpr std::uint64_t kMaxMetaBytes = 1 << 20;

std::uint32_t own_pid() {
    return static_cast<std::uint32_t>(::getpid());
}

// "<pid>_<id>" of a recovery file name's stem.
struct BaseName {
    std::uint32_t pid;
    std::uint64_t id;
};
// Splits at the first underscore: "412_7" gives pid 412 and id 7. A name that does not fit yields
// nothing, which keeps the scan's hands off foreign files.
std::optional<BaseName> parse_base(std::string_view stem) {
    const auto us = stem.find('_');
    if (us == std::string_view::npos) return std::nullopt;
    const auto pid = parse_decimal<std::uint32_t>(stem.substr(0, us));
    const auto id = parse_decimal<std::uint64_t>(stem.substr(us + 1));
    if (!pid || !id) return std::nullopt;
    return BaseName{*pid, *id};
}

// The length and SHA-256 of the sample data of the WAV file at `path`, as
// its header declares the data; the German reason when they cannot be read.
std::expected<std::pair<std::uint64_t, std::string>, std::string> data_checksum(const fs::path& path) {
    // O_NOFOLLOW refuses a symbolic link in place of the file, and UniqueFd closes the descriptor
    // on every return.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) return std::unexpected(io_error_errno(errno).to_string());
    const auto chunk = audio::wav_data_chunk(fd.get());
    if (!chunk) return std::unexpected(std::string("keine WAV-Daten"));
    auto sum = sha256_of_range(fd.get(), chunk->offset, chunk->bytes);
    if (!sum) return std::unexpected(std::string("Daten nicht lesbar"));
    return std::pair{chunk->bytes, std::move(*sum)};
}

// Seconds with one decimal and a decimal comma.
std::string seconds_text(std::uint64_t frames, std::uint32_t rate) {
    // A rate of 0 counts as 1 to avoid dividing by zero. 66150 frames at 44100 Hz give "1,5".
    std::string text = fmt::format("{:.1f}", double(frames) / double(rate == 0 ? 1 : rate));
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

bool is_running_editor(std::uint32_t pid) {
    // Larger values would turn negative in the cast below, where a negative pid no longer means a
    // single process.
    if (pid > 0x7fffffffU) return false;
    return is_suite_program_alive(static_cast<std::int32_t>(pid));
}

}  // namespace

std::optional<std::string> write_recovery_meta(const RecoveryMeta& meta) {
    // JSON text must be valid UTF-8, so such a path cannot be recorded and the caller gets nothing
    // back.
    if (meta.orig_path && !is_valid_utf8(*meta.orig_path)) return std::nullopt;
    Json o = Json::object();
    // A document without a file is written as an explicit null, whereas the two checksum fields
    // further down are left out when unset.
    o["orig_path"] = meta.orig_path ? Json(*meta.orig_path) : Json(nullptr);
    o["bits_per_sample"] = meta.bits_per_sample;
    o["is_float"] = meta.is_float;
    o["src_compressed"] = meta.src_compressed;
    if (meta.data_bytes) o["data_bytes"] = *meta.data_bytes;
    if (meta.data_sha256) o["data_sha256"] = *meta.data_sha256;
    return dump_json_pretty(o);
}

// Accepts an object or an array of exactly four values in the fixed order below. The array form
// carries no length or checksum, so check_recovery_entry has nothing to compare for it. Parse and
// type errors arrive as exceptions and end as an empty result, with the reason in `error` if the
// caller passed one.
std::optional<RecoveryMeta> read_recovery_meta(std::string_view text, std::string* error) {
    try {
        const Json doc = parse_json_strict(text);
        RecoveryMeta meta;
        if (doc.is_array()) {
            if (doc.size() != 4) throw JsonError(fmt::format("invalid length {}, expected 4 elements", doc.size()));
            read_json(doc[0], meta.orig_path);
            read_json(doc[1], meta.bits_per_sample);
            read_json(doc[2], meta.is_float);
            read_json(doc[3], meta.src_compressed);
            return meta;
        }
        const ObjectReader r(doc, "Meta");
        if (const Json* p = r.find("orig_path")) read_json(*p, meta.orig_path);
        meta.bits_per_sample = r.required<std::uint16_t>("bits_per_sample");
        meta.is_float = r.required<bool>("is_float");
        meta.src_compressed = r.optional("src_compressed", false);
        if (const Json* p = r.find("data_bytes")) read_json(*p, meta.data_bytes);
        if (const Json* p = r.find("data_sha256")) read_json(*p, meta.data_sha256);
        return meta;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

fs::path recovery_dir() {
    return work_dir() / "editor_recovery";
}

// parse_base reads this name back, so the two must change together: 412 and 7 give "412_7.wav".
fs::path recovery_wav_path(const fs::path& folder, std::uint32_t pid, std::uint64_t id) {
    return folder / fmt::format("{}_{}.wav", pid, id);
}

fs::path recovery_meta_path(const fs::path& folder, std::uint32_t pid, std::uint64_t id) {
    return folder / fmt::format("{}_{}.json", pid, id);
}

// Returns nothing on success and a message on failure. `samples_to` writes the samples to the path
// it is given, which is the temporary file and not yet the snapshot.
std::optional<std::string> write_recovery_snapshot(std::uint32_t pid, std::uint64_t id,
                                                   const std::function<VoidResult(const fs::path&)>& samples_to,
                                                   const RecoveryMeta& meta) {
    const fs::path folder = recovery_dir();
    // Unsaved documents are the user's alone.
    if (auto made = create_private_dir_all(folder); !made)
        return fmt::format("Sicherungsordner {} anlegen: {}", folder.string(), made.error().to_string());
    const fs::path wav = recovery_wav_path(folder, pid, id);
    // The samples go to a temporary file of their own beside the snapshot;
    // it is removed unless it was renamed over the snapshot.
    auto wav_file = AtomicFile::create(wav, 0600);
    if (!wav_file) return fmt::format("Schnappschuss schreiben: {}", wav_file.error().to_string());
    if (auto written = samples_to(wav_file->temp_path()); !written)
        return fmt::format("Schnappschuss schreiben: {}", written.error().to_string());
    // What the file holds, as the record will say: a later start tells a
    // damaged snapshot from a whole one by it.
    RecoveryMeta recorded = meta;
    // The sum is read back from the written file, not computed from memory, so the record
    // describes what is really on disk.
    if (auto sum = data_checksum(wav_file->temp_path()); !sum) {
        return fmt::format("Schnappschuss schreiben: {}", sum.error());
    } else {
        recorded.data_bytes = sum->first;
        recorded.data_sha256 = std::move(sum->second);
    }
    // Renamed before the record is written. If the process dies in between on a first snapshot, a
    // WAV without a record remains, and a later scan removes it.
    if (auto renamed = wav_file->commit(); !renamed)
        return fmt::format("Schnappschuss umbenennen: {}", renamed.error().to_string());

    const auto text = write_recovery_meta(recorded);
    if (!text) return std::string("path contains invalid UTF-8 characters");
    // If the record cannot be stored the WAV goes too, since the scan would not offer it without
    // one.
    if (auto stored = write_file_atomic(recovery_meta_path(folder, pid, id), *text, 0600); !stored) {
        ::unlink(wav.c_str());
        return fmt::format("Begleitdaten schreiben: {}", stored.error().to_string());
    }
    return std::nullopt;
}

// Returns the complete pairs of editors that no longer run and deletes what such editors left half
// done. It does not verify the samples; `damage` stays empty here.
std::vector<RecoveryEntry> scan_recovery_folder() {
    std::vector<RecoveryEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(recovery_dir(), ec);
    // A folder that does not exist yet simply means there is nothing to recover.
    if (ec) return entries;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path path = it->path();
        const std::string ext = path.extension().string();
        std::string stem = path.stem().string();
        if (!is_valid_utf8(stem)) continue;
        if (ext == ".tmp") {
            // An atomic write's temporary file, "<base>.wav.<hex>.tmp" or
            // "<base>.json.<hex>.tmp"; one of an earlier version,
            // "<base>.tmp" or "<base>.json.tmp".
            const std::string name = path.filename().string();
            if (is_atomic_write_temp(name))
                stem = fs::path(name.substr(0, name.size() - 21)).stem().string();
            else if (stem.ends_with(".json"))
                stem.resize(stem.size() - 5);
        }
        const auto base = parse_base(stem);
        // Files of this process or of another running editor are still in use, and removing a
        // temporary file there would break a write in progress.
        if (!base || base->pid == own_pid() || is_running_editor(base->pid)) continue;
        const fs::path folder = path.parent_path();
        if (ext == ".tmp") {
            ::unlink(path.c_str());
        } else if (ext == ".wav") {
            // Without its record a WAV cannot be offered.
            if (!fs::exists(recovery_meta_path(folder, base->pid, base->id), ec)) ::unlink(path.c_str());
        } else if (ext == ".json") {
            auto text = read_regular_file(path, kMaxMetaBytes);
            // A record that cannot be read or parsed is passed over but not deleted, and because
            // it still exists its WAV is kept as well.
            if (!text) continue;
            auto meta = read_recovery_meta(*text);
            if (!meta) continue;
            const fs::path wav = recovery_wav_path(folder, base->pid, base->id);
            // The opposite leftover: a record whose samples are gone has nothing to restore.
            if (!fs::exists(wav, ec)) {
                ::unlink(path.c_str());
                continue;
            }
            entries.push_back({wav, path, std::move(*meta), std::nullopt});
        }
    }
    // Directory order is unspecified, so sorting gives a stable list. It compares text, hence
    // "10_1.wav" comes before "9_1.wav".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.wav < b.wav; });
    return entries;
}

// Returns the reason for damage, or nothing when no damage is found. Records without length and
// checksum also return nothing, because there is nothing to compare with.
std::optional<std::string> check_recovery_entry(const RecoveryEntry& entry) {
    const auto& meta = entry.meta;
    if (!meta.data_bytes || !meta.data_sha256) return std::nullopt;
    const auto format = audio::read_wav_format(entry.wav);
    if (!format) return fmt::format("nicht lesbar: {}", format.error().message());
    const UniqueFd fd(::open(entry.wav.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return fmt::format("nicht lesbar: {}", io_error_errno(errno).message());
    const auto chunk = audio::wav_data_chunk(fd.get());
    if (!chunk) return std::string("nicht lesbar: keine WAV-Daten");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The header may declare more than a truncated file holds: with the data at 44, a size of 1044
    // and 4000 bytes declared, 1000 are present. The test on the offset comes first because the
    // unsigned subtraction would otherwise wrap to a huge number.
    const std::uint64_t present = chunk->offset > size ? 0 : std::min(chunk->bytes, size - chunk->offset);
    // Four bytes a sample; a channel count of 0 is raised to 1 so that the divisions below are
    // defined.
    const std::uint64_t frame_bytes = std::uint64_t{4} * std::max<std::uint16_t>(format->channels, 1);
    // Example for stereo at 48 kHz: 960000 of 3840000 bytes are 120000 of 480000 frames, reported
    // as "nur 2,5 von 10,0 s lesbar".
    if (present < *meta.data_bytes)
        return fmt::format("nur {} von {} s lesbar", seconds_text(present / frame_bytes, format->sample_rate),
                           seconds_text(*meta.data_bytes / frame_bytes, format->sample_rate));
    // Hashes as many bytes as were recorded, not as many as the header declares now. A range that
    // cannot be read counts as a mismatch too.
    if (sha256_of_range(fd.get(), chunk->offset, *meta.data_bytes) != meta.data_sha256)
        return std::string("Inhalt beschädigt (Prüfsumme stimmt nicht)");
    return std::nullopt;
}

// Gives the pair this process's number, so that a scan by another editor leaves it alone while
// this one runs. The WAV moves first, and if that fails the record keeps its old name.
std::optional<fs::path> adopt_recovery_entry(const RecoveryEntry& entry, std::uint64_t new_id, std::string* error) {
    fs::path folder = entry.wav.parent_path();
    // A bare file name has no parent; "." keeps the new name in the same folder.
    if (folder.empty()) folder = ".";
    const fs::path wav = recovery_wav_path(folder, own_pid(), new_id);
    if (::rename(entry.wav.c_str(), wav.c_str()) != 0) {
        if (error) *error = fmt::format("Schnappschuss übernehmen: {}", io_error_errno(errno).to_string());
        return std::nullopt;
    }
    ::rename(entry.meta_path.c_str(), recovery_meta_path(folder, own_pid(), new_id).c_str());
    return wav;
}

// Failures are ignored, so it does no harm if one of the two files is already gone.
void discard_recovery_entry(const RecoveryEntry& entry) {
    ::unlink(entry.wav.c_str());
    ::unlink(entry.meta_path.c_str());
}

void remove_recovery_files(std::uint32_t pid, std::uint64_t id) {
    const fs::path folder = recovery_dir();
    ::unlink(recovery_wav_path(folder, pid, id).c_str());
    ::unlink(recovery_meta_path(folder, pid, id).c_str());
}

void remove_own_recovery_files() {
    // The underscore belongs to the prefix: without it pid 41 would also match "412_7.wav".
    // Temporary files start with the same prefix and are removed along with the rest.
    const std::string prefix = std::to_string(own_pid()) + "_";
    std::error_code ec;
    for (fs::directory_iterator it(recovery_dir(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (is_valid_utf8(name) && name.starts_with(prefix)) ::unlink(it->path().c_str());
    }
}

std::string path_display_name(const std::optional<std::string>& path) {
    if (!path) return "Unbenannt";
    const std::string name = fs::path(*path).filename().string();
    // A path that ends in a slash has an empty file name and is shown like an unsaved document.
    // Bytes that are not UTF-8 are replaced, so the name can be displayed.
    return name.empty() ? std::string("Unbenannt") : to_utf8_lossy(name);
}

// Lists the names separated by commas, and adds the reason in brackets for entries whose `damage`
// the caller has filled in.
std::string recovery_question(const std::vector<RecoveryEntry>& entries) {
    std::string names;
    for (const auto& e : entries) {
        if (!names.empty()) names += ", ";
        names += path_display_name(e.meta.orig_path);
        if (e.damage) names += fmt::format(" (beschädigt: {})", *e.damage);
    }
    return fmt::format(
        "Nicht gespeicherte Änderungen aus einer früheren Sitzung gefunden (Absturz?): {}. Wiederherstellen?", names);
}

// Removes undo folders whose editor no longer runs. Entries of this process, of running editors
// and with names that do not start with a number stay.
void sweep_stale_undo_folders() {
    std::error_code ec;
    for (fs::directory_iterator it(work_dir() / "editor_undo", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_valid_utf8(name)) continue;
        // Without an underscore find returns npos and the whole name is parsed as the number.
        const auto pid = parse_decimal<std::uint32_t>(std::string_view(name).substr(0, name.find('_')));
        if (!pid || *pid == own_pid() || is_running_editor(*pid)) continue;
        std::error_code dir_ec;
        // is_directory follows symbolic links, so the second test is needed to keep the removal
        // from reaching a folder elsewhere through a link.
        if (it->is_directory(dir_ec) && !it->is_symlink(dir_ec)) (void)remove_dir_all_guarded(it->path());
    }
}

}  // namespace tovu::editor
