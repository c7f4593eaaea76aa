/*
 * Moves the settings from their four stored records into the text form the pages edit, and back on
 * save. The apply_to overloads reverse form_from_records and change only the fields the form or
 * request covers, so the rest of a record survives. save_settings tests the folders first, writes
 * the records one after another through the writers it is given, and then words the result. Those
 * writers either wait for the session model or save directly on the calling thread.
 */
#include "settings_form/settings_form.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <tuple>

#include "lists/managed_lists.hpp"
#include "session_model/session_model.hpp"
#include "startup/audio_backend.hpp"
#include "tovu/core/error.hpp"
#include "tovu/core/log.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/core/text.hpp"
#include "tovu/settings/settings_file.hpp"

namespace tovu::rec::settings_form {

namespace {

template <class T>
T loaded_or(Result<T> loaded, T (*defaults)()) {
    return loaded ? std::move(*loaded) : defaults();
}

// save_settings sends the stored folders through this too before comparing them with the form, so
// an untouched folder compares equal.
std::string path_text(const std::filesystem::path& p) {
    return to_utf8_lossy(p.native());
}

}  // namespace

// The labels have to match those in marker_export_format_from_label letter for letter, or a save
// would turn the stored format into None. Without a default branch a compiler can warn when an
// enumerator is added; None ends at "Aus".
std::string marker_export_format_label(settings::MarkerExportFormat v) {
    switch (v) {
        case settings::MarkerExportFormat::Audacity:
            return "Audacity (.txt)";
        case settings::MarkerExportFormat::Json:
            return "JSON";
        case settings::MarkerExportFormat::Xml:
            return "XML";
        case settings::MarkerExportFormat::WaveLab:
            return "WaveLab (.mrk)";
        case settings::MarkerExportFormat::None:
            break;
    }
    return "Aus";
}

settings::MarkerExportFormat marker_export_format_from_label(std::string_view label) {
    if (label == "Audacity (.txt)") return settings::MarkerExportFormat::Audacity;
    if (label == "JSON") return settings::MarkerExportFormat::Json;
    if (label == "XML") return settings::MarkerExportFormat::Xml;
    if (label == "WaveLab (.mrk)") return settings::MarkerExportFormat::WaveLab;
    return settings::MarkerExportFormat::None;
}

// Maps every stored spelling onto one of two labels, so different stored values can show the same
// label. apply_to relies on this to notice whether another format was picked.
std::string external_export_format_label(std::string_view stored) {
    return settings::external_export_is_json(stored) ? "JSON-Playlist" : "Textdatei";
}

std::string audio_backend_label(settings::AudioBackend v) {
    switch (v) {
        case settings::AudioBackend::Asio:
            return "ASIO";
        case settings::AudioBackend::Verazed:
            return "tovu_verazed";
        case settings::AudioBackend::Default:
            break;
    }
    return "Default";
}

// Each record falls back on its own: when one file cannot be loaded, the other three still show
// their stored values.
SettingsRecords load_settings_records() {
    SettingsRecords r;
    r.main_config = loaded_or(settings::load_main_config(), &settings::default_main_config);
    r.verazed_to_all = loaded_or(settings::load_verazed_to_all(), &settings::default_verazed_to_all);
    r.main_to_all = loaded_or(settings::load_main_to_all(), &settings::default_main_to_all);
    r.verazed_config = loaded_or(settings::load_verazed_config(), &settings::default_verazed_config);
    return r;
}

SettingsForm form_from_records(const SettingsRecords& r) {
    const auto& mc = r.main_config;
    const auto& mta = r.main_to_all;
    const auto& vc = r.verazed_config;
    SettingsForm f;
    f.target_dir = path_text(r.verazed_to_all.target_dir);
    f.export_dir = path_text(r.verazed_to_all.export_dir);
    f.path_template = mta.path_template;
    f.export_path_template = mta.export_path_template;
    f.default_album_template = mta.default_album_template;
    f.external_editor = mc.external_editor.value_or("");
    f.external_export_format = external_export_format_label(mc.external_export_format);
    f.external_export_filename = mc.external_export_filename;
    f.external_export_full_dir = mc.external_export_full_dir;
    f.wav_export_format = settings::wav_export_format_label(mta.wav_export_format);
    f.marker_export_format_recording = marker_export_format_label(mta.marker_export_format_recording);
    f.marker_export_format_export = marker_export_format_label(mta.marker_export_format_export);
    // The record's number is unsigned and the form's an int, so larger values are capped first:
    // 4294967295 becomes 2147483647 instead of a negative number.
    f.mp3_bitrate = static_cast<int>(std::min<std::uint32_t>(mta.mp3_bitrate, 0x7fffffff));
    f.normalize_on_export = mta.normalize_on_export;
    f.normalize_peak_db = mta.normalize_peak_db;
    f.skip_silence_on_export = mta.skip_silence_on_export;
    f.silence_threshold_db = vc.silence_threshold_db;
    f.block_seconds = vc.block_seconds;
    f.block_merge_lu = vc.block_merge_lu;
    f.block_boundary_search_s = vc.block_boundary_search_s;
    f.title_pad_secs = vc.title_pad_secs;
    return f;
}

PlaybackFill playback_fill(const settings::MainConfig& config) {
    PlaybackFill p;
    p.backend_names_model = {"Default", "tovu_verazed"};
    p.playback_backend_name = audio_backend_label(config.audio_backend);
    // The index has to follow the order of backend_names_model. ASIO has no entry there, so its
    // name is passed on as "ASIO" while the index is 0.
    p.playback_backend_index = p.playback_backend_name == "tovu_verazed" ? 1 : 0;
    p.asio_device_name = config.asio_device;
    p.output_device_name = config.output_device;
    return p;
}

std::vector<std::string> list_names_model() {
    // The entry for no list always comes first, so the managed list at position 0 sits in row 1.
    std::vector<std::string> names{"(keine)"};
    for (auto& n : lists::list_managed_lists()) names.push_back(std::move(n));
    return names;
}

// An editor of blanks only counts as unset, but any other text is stored as typed, outer blanks
// included. The export format is compared by label, and only when the label differs is the label
// text itself stored.
void apply_to(const SaveRequest& request, settings::MainConfig& rec) {
    const auto& f = request.form;
    rec.audio_backend = startup::parse_audio_backend(request.playback_backend_name);
    rec.asio_device = request.asio_device_name;
    rec.output_device = request.output_device_name;
    if (trim_unicode_space(f.external_editor).empty())
        rec.external_editor.reset();
    else
        rec.external_editor = f.external_editor;
    // A stored value that writes the same file stays as it is.
    if (external_export_format_label(rec.external_export_format) != f.external_export_format)
        rec.external_export_format = f.external_export_format;
    rec.external_export_filename = f.external_export_filename;
    rec.external_export_full_dir = f.external_export_full_dir;
    rec.title_schema = request.title_schema;
}

void apply_to(const SettingsForm& f, settings::VerazedToAll& rec) {
    rec.target_dir = f.target_dir;
    rec.export_dir = f.export_dir;
}

void apply_to(const SettingsForm& f, settings::MainToAll& rec) {
    rec.path_template = f.path_template;
    rec.export_path_template = f.export_path_template;
    rec.default_album_template = f.default_album_template;
    // Raised to 32 before the cast, so a negative number cannot wrap to a huge unsigned one: -1
    // and 0 both become 32, while 192 stays.
    rec.mp3_bitrate = static_cast<std::uint32_t>(std::max(f.mp3_bitrate, 32));
    rec.wav_export_format = settings::wav_export_format_from_label(f.wav_export_format);
    rec.marker_export_format_recording = marker_export_format_from_label(f.marker_export_format_recording);
    rec.marker_export_format_export = marker_export_format_from_label(f.marker_export_format_export);
    rec.normalize_on_export = f.normalize_on_export;
    rec.skip_silence_on_export = f.skip_silence_on_export;
    rec.normalize_peak_db = static_cast<float>(f.normalize_peak_db);
}

void apply_to(const SettingsForm& f, settings::VerazedConfig& rec) {
    rec.silence_threshold_db = static_cast<float>(f.silence_threshold_db);
    rec.block_seconds = static_cast<float>(f.block_seconds);
    rec.block_merge_lu = static_cast<float>(f.block_merge_lu);
    rec.block_boundary_search_s = static_cast<float>(f.block_boundary_search_s);
    rec.title_pad_secs = static_cast<float>(f.title_pad_secs);
}

// The returned function hands the edit to the model and blocks until the model calls back with the
// result. It must not run on a thread the model needs for that callback, or both would wait on
// each other. It shares ownership of the model, which therefore lives at least as long as the
// function.
MainConfigWriter session_main_config_writer(std::shared_ptr<SessionModel> model) {
    return [model = std::move(model)](std::function<void(settings::MainConfig&)> edit) -> VoidResult {
        // A promise cannot be copied, so it sits behind a shared pointer that the callback can
        // hold. The callback may run once only: a second set_value throws.
        auto reply = std::make_shared<std::promise<VoidResult>>();
        std::future<VoidResult> outcome = reply->get_future();
        model->change_settings(std::move(edit), [reply](const VoidResult& tried) { reply->set_value(tried); });
        try {
            return outcome.get();
        } catch (const std::future_error&) {
            return std::unexpected(BaseError::config("Einstellungen wurden nicht gespeichert"));
        }
    };
}

MainConfigWriter file_main_config_writer() {
    return [](std::function<void(settings::MainConfig&)> edit) { return settings::update_main_config(edit); };
}

// Waits like session_main_config_writer, with the same limit on the calling thread. Here `save`
// does the whole work, and `file` tells the model which file it concerns.
SharedFileWriter session_shared_file_writer(std::shared_ptr<SessionModel> model) {
    return [model = std::move(model)](std::string file, std::function<VoidResult()> save) -> VoidResult {
        auto reply = std::make_shared<std::promise<VoidResult>>();
        std::future<VoidResult> outcome = reply->get_future();
        model->change_shared_file(std::move(file), std::move(save),
                                  [reply](const VoidResult& tried) { reply->set_value(tried); });
        try {
            return outcome.get();
        } catch (const std::future_error&) {
            return std::unexpected(BaseError::config("Einstellungen wurden nicht gespeichert"));
        }
    };
}

SharedFileWriter file_shared_file_writer() {
    return [](const std::string&, const std::function<VoidResult()>& save) { return save(); };
}

// Tests by doing: the folder is created if it is absent, and a small file is written and removed
// again. A folder made here stays, even if the settings are not saved afterwards. The caller has
// to expand "~" first, because a path beginning with it is not absolute and is refused.
std::optional<std::string> folder_problem(const std::filesystem::path& dir) {
    const std::string shown = to_utf8_lossy(dir.native());
    if (dir.empty() || !dir.is_absolute()) return fmt::format("„{}“ ist kein vollständiger Ordnerpfad", shown);
    if (auto made = create_dir_all(dir); !made)
        return fmt::format("{} lässt sich nicht anlegen ({})", shown, made.error().message());
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return fmt::format("{} ist kein Ordner", shown);
    // The process id keeps two running programs from using the same name, and O_EXCL makes open
    // fail rather than touch a file that already exists.
    const std::filesystem::path probe = dir / fmt::format(".tovu-schreibprobe-{}", ::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fmt::format("{} ist nicht beschreibbar ({})", shown, tovu::system_error_text(errno));
    // Creating a file can succeed on a full disk where writing to it fails, so one byte is written
    // as well.
    const bool written = ::write(fd, "x", 1) == 1;
    // Kept at once, because close and unlink may overwrite errno.
    const int write_errno = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written) return fmt::format("{} ist nicht beschreibbar ({})", shown, tovu::system_error_text(write_errno));
    return std::nullopt;
}

namespace {

// The pages whose values the save changes, in the pages' order.
std::vector<std::string> changed_pages(const SettingsRecords& before, const SaveRequest& request,
                                       const SettingsForm& folders) {
    // The same apply_to overloads as in the save run on a copy, so values are compared in their
    // stored form: a bitrate of 10 over a stored 32 ends at 32 and marks no page.
    SettingsRecords after = before;
    apply_to(request, after.main_config);
    // Takes the checked folders, so a refused one is not listed as saved.
    apply_to(folders, after.verazed_to_all);
    apply_to(request.form, after.main_to_all);
    apply_to(request.form, after.verazed_config);
    const auto& [mb, vtb, mtb, vcb] =
        std::tie(before.main_config, before.verazed_to_all, before.main_to_all, before.verazed_config);
    const auto& [ma, vta, mta, vca] =
        std::tie(after.main_config, after.verazed_to_all, after.main_to_all, after.verazed_config);
    std::vector<std::string> pages;
    const auto page = [&](const char* name, bool changed) {
        if (changed) pages.emplace_back(name);
    };
    page("Wiedergabe", std::tie(mb.audio_backend, mb.asio_device, mb.output_device) !=
                           std::tie(ma.audio_backend, ma.asio_device, ma.output_device));
    page("Ordner & Pfade", std::tie(vtb.target_dir, vtb.export_dir) != std::tie(vta.target_dir, vta.export_dir) ||
                               std::tie(mtb.path_template, mtb.export_path_template, mtb.default_album_template) !=
                                   std::tie(mta.path_template, mta.export_path_template, mta.default_album_template));
    page("Export",
         std::tie(mb.external_editor, mb.external_export_format, mb.external_export_filename,
                  mb.external_export_full_dir) != std::tie(ma.external_editor, ma.external_export_format,
                                                           ma.external_export_filename, ma.external_export_full_dir) ||
             std::tie(mtb.mp3_bitrate, mtb.wav_export_format, mtb.marker_export_format_recording,
                      mtb.marker_export_format_export, mtb.normalize_on_export, mtb.skip_silence_on_export,
                      mtb.normalize_peak_db) != std::tie(mta.mp3_bitrate, mta.wav_export_format,
                                                         mta.marker_export_format_recording,
                                                         mta.marker_export_format_export, mta.normalize_on_export,
                                                         mta.skip_silence_on_export, mta.normalize_peak_db));
    page("Marker-Erstellung",
         std::tie(vcb.silence_threshold_db, vcb.block_seconds, vcb.block_merge_lu, vcb.block_boundary_search_s,
                  vcb.title_pad_secs) != std::tie(vca.silence_threshold_db, vca.block_seconds, vca.block_merge_lu,
                                                  vca.block_boundary_search_s, vca.title_pad_secs));
    page("Titel-Schema", mb.title_schema != ma.title_schema);
    // The daytime segments are stored as soon as they are edited, so comparing records would show
    // nothing here and the caller says whether they changed.
    page("Tageszeit", request.daytimes_changed);
    return pages;
}

std::string saved_text(const std::vector<std::string>& pages) {
    if (pages.empty()) return std::string(kSavedUnchangedText);
    std::string text = "Gespeichert: ";
    // Only the first name goes without a comma: "Export" and "Tageszeit" give "Gespeichert:
    // Export, Tageszeit".
    for (std::size_t i = 0; i < pages.size(); ++i) text += (i == 0 ? "" : ", ") + pages[i];
    return text;
}

}  // namespace

SaveOutcome save_settings(const SaveRequest& request, const MainConfigWriter& main_config,
                          const SharedFileWriter& shared_files) {
    // Read before any write, as changed_pages compares against it at the end; read later, it would
    // already hold the new values.
    const SettingsRecords before = load_settings_records();
    // The folders first: one that cannot be used is not taken.
    SettingsForm folders = request.form;
    std::vector<std::string> notes, counts_from;
    std::optional<std::string> new_export_dir;
    {
        const settings::VerazedToAll stored =
            settings::load_verazed_to_all().value_or(settings::default_verazed_to_all());
        // Gives true only for a folder that was changed and can be used. A changed folder that
        // fails goes back to the stored text; an unchanged one that fails is kept and only noted.
        // "~" is expanded for the test alone, so the field is stored as typed.
        const auto check = [&](std::string& field, const std::string& before, std::string_view label,
                               std::string_view from_when) {
            const bool changed = field != before;
            if (auto problem = folder_problem(expand_tilde(field))) {
                log::warn(kLogTarget, "{}: {}", label, *problem);
                notes.push_back(changed ? fmt::format("{} nicht übernommen: {}", label, *problem)
                                        : fmt::format("{}: {}", label, *problem));
                if (changed) field = before;
                return false;
            }
            if (changed) counts_from.push_back(fmt::format("{} {}", label, from_when));
            return changed;
        };
        (void)check(folders.target_dir, path_text(stored.target_dir), "Zielverzeichnis (Aufnahmen)",
                    "gilt ab der nächsten Sitzung – die laufende nimmt weiter in ihrem Ordner auf");
        if (check(folders.export_dir, path_text(stored.export_dir), "Export-Verzeichnis", "gilt ab sofort"))
            new_export_dir = folders.export_dir;
    }
    bool ok = true;
    // A failed save does not stop the others, so some records may be written while the outcome is
    // a failure. A refused folder does not count as a failure: the rest is saved and a note tells
    // about it.
    const auto report = [&](std::string_view record, const VoidResult& saved) {
        if (saved) return;
        ok = false;
        log::error(kLogTarget, "{} konnte nicht gespeichert werden: {}", record, saved.error().to_string());
    };
    report("MainConfig", main_config([request](settings::MainConfig& rec) { apply_to(request, rec); }));
    // Each save owns its copy of the form: it may be tried again later.
    report("VerazedToAll", shared_files("verazed_to_all.json", [form = folders] {
               return settings::update_settings(&settings::load_verazed_to_all, &settings::save_verazed_to_all,
                                                &settings::default_verazed_to_all,
                                                [&](settings::VerazedToAll& rec) { apply_to(form, rec); });
           }));
    report("MainToAll", shared_files("main_to_all.json", [form = request.form] {
               return settings::update_settings(&settings::load_main_to_all, &settings::save_main_to_all,
                                                &settings::default_main_to_all,
                                                [&](settings::MainToAll& rec) { apply_to(form, rec); });
           }));
    report("VerazedConfig", shared_files("verazed_config.json", [form = request.form] {
               return settings::update_verazed_config([&](settings::VerazedConfig& rec) { apply_to(form, rec); });
           }));
    log::info(kLogTarget, "Einstellungen gespeichert: {}", ok ? "true" : "false");
    // From when a changed folder counts, once it is stored.
    if (ok) notes.insert(notes.end(), counts_from.begin(), counts_from.end());
    // On failure the notes about folder problems still go out, but no page names are worked out
    // and the new export folder is withheld.
    return {ok, ok ? saved_text(changed_pages(before, request, folders)) : std::string(kSaveFailedText),
            std::move(notes), ok ? new_export_dir : std::nullopt};
}

}  // namespace tovu::rec::settings_form
