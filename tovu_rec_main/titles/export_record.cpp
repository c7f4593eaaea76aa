/*
 * Keeps the list of files the session exported, each with a title key, path, size and modification
 * time, and treats a file as a title's own only while it still matches that stamp. The list is
 * read from and turned into JSON by free functions, while ExportRecord holds it in memory under a
 * mutex. note replaces entries and hands a full snapshot to the changed_ callback. Queries look at
 * the disk anew each time, so a file altered or removed since then no longer counts.
 */
#include "titles/export_record.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "tovu/core/files.hpp"
#include "tovu/core/json_io.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/text.hpp"

namespace tovu::rec {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "tovu_rec_main::export";
// Far more than a session's titles ever need.
constexpr std::uint64_t kMaxRecordBytes = std::uint64_t{4} << 20;

// parse_export_record accepts exactly these two words, so both places have to change together.
const char* kind_name(ExportKind kind) {
    return kind == ExportKind::Wav ? "wav" : "mp3";
}

// Size and modification time of a regular file (links followed).
std::optional<std::pair<std::uint64_t, std::int64_t>> file_stamp(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Seconds and nanoseconds are joined into one integer: 2 s and 5 ns give 2000000005.
    const std::int64_t ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return std::pair{static_cast<std::uint64_t>(st.st_size), ns};
}

// Size and time must both match exactly, so a file rewritten by another program stops being the
// title's own.
bool lies_as_recorded(const ExportedFile& f) {
    const auto stamp = file_stamp(f.path);
    return stamp && stamp->first == f.size && stamp->second == f.modified_ns;
}

}  // namespace

// The letter keeps the id ranges apart: start marker 7 gives "s7", end marker 7 gives "e7", and
// samples 0 to 48000 without markers give "r0-48000". Renaming or renumbering a title leaves its
// key alone, but a title without markers gets a new key when its range moves.
std::string export_title_key(const settings::TrackEntry& title) {
    if (title.start_marker_id) return fmt::format("s{}", *title.start_marker_id);
    if (title.end_marker_id) return fmt::format("e{}", *title.end_marker_id);
    return fmt::format("r{}-{}", title.start_sample, title.end_sample);
}

std::string export_record_text(const std::vector<ExportedFile>& files) {
    Json list = Json::array();
    for (const ExportedFile& f : files) {
        Json o = Json::object();
        o["kind"] = kind_name(f.kind);
        o["title"] = f.title;
        o["path"] = f.path.native();
        o["size"] = f.size;
        o["modified_ns"] = f.modified_ns;
        list.push_back(std::move(o));
    }
    Json root = Json::object();
    root["files"] = std::move(list);
    // A path that is no UTF-8 is written with replacement characters: it
    // then names no file, and the file counts as nobody's.
    return root.dump(2, ' ', false, Json::error_handler_t::replace);
}

// All or nothing: one entry with a missing field, a wrong type or an unknown kind fails the whole
// list, and the exception becomes a config error.
Result<std::vector<ExportedFile>> parse_export_record(std::string_view text) {
    try {
        const Json root = parse_json_strict(text);
        const Json& list = root.at("files");
        if (!list.is_array()) throw JsonError("files ist keine Liste");
        std::vector<ExportedFile> out;
        for (const Json& o : list) {
            ExportedFile f;
            const std::string kind = o.at("kind").get<std::string>();
            if (kind == "wav")
                f.kind = ExportKind::Wav;
            else if (kind == "mp3")
                f.kind = ExportKind::Mp3;
            else
                throw JsonError(fmt::format("unbekannte Art {:?}", kind));
            f.title = o.at("title").get<std::string>();
            f.path = fs::path(o.at("path").get<std::string>());
            f.size = o.at("size").get<std::uint64_t>();
            f.modified_ns = o.at("modified_ns").get<std::int64_t>();
            out.push_back(std::move(f));
        }
        return out;
    } catch (const std::exception& e) {
        return std::unexpected(BaseError::config(fmt::format("{}: {}", kExportRecordFile, e.what())));
    }
}

LoadedExportRecord read_export_record(const fs::path& path) {
    LoadedExportRecord loaded;
    auto text = read_regular_file(path, kMaxRecordBytes);
    // A missing record is no fault: the default result goes back without a warning.
    if (!text && text.error().code() == std::errc::no_such_file_or_directory) return loaded;
    // Too large and invalid argument fall through to being set aside; other read errors, such as
    // missing permission, leave the file in place and block saving.
    if (!text && text.error().code() != std::errc::file_too_large &&
        text.error().code() != std::errc::invalid_argument) {
        // There but not readable now: it stays as it is.
        loaded.saveable = false;
        log::warn(kLogTarget, "Exportliste {} nicht lesbar: {}", path.string(), text.error().message());
        loaded.notice = "Exportliste nicht lesbar – sie wird nicht überschrieben";
        return loaded;
    }
    // A read error and a parse error end up in the same result, so the code below reports both
    // through files.error().
    Result<std::vector<ExportedFile>> files =
        text ? parse_export_record(*text) : Result<std::vector<ExportedFile>>(std::unexpected(text.error()));
    if (files) {
        loaded.files = std::move(*files);
        return loaded;
    }
    // Damaged, too large or no regular file: set aside, never overwritten.
    if (auto aside = set_aside_file(path)) {
        log::warn(kLogTarget, "Exportliste {} nicht lesbar ({}) – beiseitegelegt als {}", path.string(),
                  files.error().message(), aside->string());
        loaded.notice = fmt::format("Exportliste nicht lesbar – beiseitegelegt als {}", aside->filename().string());
    } else {
        // The unreadable file still lies under its name, so saving is blocked to keep it from
        // being overwritten.
        loaded.saveable = false;
        log::warn(kLogTarget, "Exportliste {} nicht lesbar ({}); beiseitelegen fehlgeschlagen ({})", path.string(),
                  files.error().message(), aside.error().message());
        loaded.notice = "Exportliste nicht lesbar – sie wird nicht überschrieben";
    }
    return loaded;
}

ExportRecord::ExportRecord(std::vector<ExportedFile> files, Changed changed)
    : files_(std::move(files)), changed_(std::move(changed)) {}

std::optional<fs::path> ExportRecord::own_file(ExportKind kind, const settings::TrackEntry& title) const {
    const std::string key = export_title_key(title);
    std::optional<ExportedFile> entry;
    {
        std::lock_guard lock(mutex_);
        // No early exit: should a loaded list hold several entries for one title and kind, the
        // last one counts.
        for (const ExportedFile& f : files_)
            if (f.kind == kind && f.title == key) entry = f;
    }
    // Checked on the copy after the lock is released, so a slow disk does not hold up other
    // threads.
    if (!entry || !lies_as_recorded(*entry)) return std::nullopt;
    return entry->path;
}

bool ExportRecord::owns(ExportKind kind, const settings::TrackEntry& title, const fs::path& path) const {
    const auto own = own_file(kind, title);
    return own && own->lexically_normal() == path.lexically_normal();
}

// Call it once the file is finished and in its final place, because the stamp taken here is what
// later checks compare. If the file cannot be examined, the earlier entry stays.
void ExportRecord::note(ExportKind kind, const settings::TrackEntry& title, const fs::path& path) {
    const auto stamp = file_stamp(path);
    if (!stamp) {
        log::warn(kLogTarget, "Export nicht vermerkt (Datei nicht prüfbar): {}", path.string());
        return;
    }
    // The path is stored normalised so that the comparison below also matches other spellings of
    // the same path.
    ExportedFile entry{kind, export_title_key(title), path.lexically_normal(), stamp->first, stamp->second};
    std::shared_ptr<const std::vector<ExportedFile>> now;
    {
        std::lock_guard lock(mutex_);
        // One entry per title and kind; a file under this path recorded for
        // another title is that title's no more.
        std::erase_if(files_, [&](const ExportedFile& f) {
            return f.kind == kind && (f.title == entry.title || f.path == entry.path);
        });
        files_.push_back(std::move(entry));
        // An unchanging copy, which its receiver can read without the lock while files_ moves on.
        // The callback runs with mutex_ held and must not call this record's methods, as the mutex
        // is not recursive.
        now = std::make_shared<const std::vector<ExportedFile>>(files_);
        // Handed on under the lock: the states reach the writer in order.
        if (changed_) changed_(now);
    }
}

std::vector<ExportedFile> ExportRecord::files() const {
    std::lock_guard lock(mutex_);
    return files_;
}

}  // namespace tovu::rec
