// Filling the settings pages from the four records and saving them back.
#include "settings_form/settings_form.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "session_model/session_model.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/json_io.hpp"

namespace tovu::rec::settings_form {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// A stand-in for the owner of main_config.json that writes at once and
// returns the outcome, so the form's report of each save can be checked.
MainConfigWriter direct_writer() {
    return [](const std::function<void(settings::MainConfig&)>& edit) { return settings::update_main_config(edit); };
}

class SettingsFormTest : public ::testing::Test {
protected:
    fs::path file(const char* name) const { return home.work_dir() / name; }
    // The records with a value away from the default in every field the
    // pages do not own.
    static SettingsRecords stored_records() {
        SettingsRecords r;
        r.main_config.username = "Küster";
        r.main_config.window_state = settings::RecWindowState{10, 20, 800, 600, 0.3f, true};
        r.main_config.playback_volume_db = -3.0f;
        r.main_config.block_live_scan = true;
        r.main_config.setup_done = true;
        r.main_config.audio_backend = settings::AudioBackend::Asio;
        r.main_config.asio_device = "ASIO X";
        r.main_to_all.window_positions["editor"] = {1, 2, 3, 4};
        r.main_to_all.daytime_segments.push_back({"9", "Spät", "23:00"});
        r.main_to_all.mp3_bitrate = 256;
        r.verazed_to_all.shm_audio_size = 1234;
        r.verazed_to_all.target_dir = "~/Aufnahmen";
        r.verazed_config.block_live_scan = true;
        r.verazed_config.shm_audio_size = 999;
        r.verazed_config.active_channels = {4, 5};
        r.verazed_config.source_device_id = "hw:1";
        r.verazed_config.start_threshold_db = -40.0f;
        return r;
    }
    static void save_all(const SettingsRecords& r) {
        ASSERT_TRUE(settings::save_main_config(r.main_config));
        ASSERT_TRUE(settings::save_main_to_all(r.main_to_all));
        ASSERT_TRUE(settings::save_verazed_config(r.verazed_config));
        ASSERT_TRUE(settings::save_verazed_to_all(r.verazed_to_all));
    }
    static SaveRequest request_from(const SettingsRecords& r) {
        auto pb = playback_fill(r.main_config);
        return {form_from_records(r), pb.playback_backend_name, pb.asio_device_name, pb.output_device_name,
                r.main_config.title_schema};
    }
    TempHome home;
};

TEST_F(SettingsFormTest, NoFilesFillTheDefaults) {
    const auto records = load_settings_records();
    const auto f = form_from_records(records);
    EXPECT_EQ(f.target_dir, "~/Aufnahmen");
    EXPECT_EQ(f.export_dir, "~/Export");
    EXPECT_EQ(f.path_template, settings::default_main_to_all().path_template);
    EXPECT_EQ(f.export_path_template, "");
    EXPECT_EQ(f.mp3_bitrate, 192);
    EXPECT_EQ(f.wav_export_format, "32-bit Float");
    EXPECT_EQ(f.marker_export_format_recording, "XML");
    EXPECT_EQ(f.marker_export_format_export, "Aus");
    EXPECT_EQ(f.external_editor, "");
    const auto pb = playback_fill(records.main_config);
    EXPECT_EQ(pb.playback_backend_name, "Default");
    EXPECT_EQ(pb.playback_backend_index, 0);
    EXPECT_EQ(pb.backend_names_model, (std::vector<std::string>{"Default", "tovu_verazed"}));
}

TEST_F(SettingsFormTest, ListChoicesStartWithNone) {
    EXPECT_EQ(list_names_model(), (std::vector<std::string>{"(keine)"}));
    test::write_file(home.work_dir() / "lists" / "Interpret.txt", "A\n");
    test::write_file(home.work_dir() / "lists" / "Beitragsart.txt", "B\n");
    EXPECT_EQ(list_names_model(), (std::vector<std::string>{"(keine)", "Beitragsart", "Interpret"}));
}

TEST_F(SettingsFormTest, BackendLabelsAndIndex) {
    settings::MainConfig c;
    c.audio_backend = settings::AudioBackend::Asio;
    EXPECT_EQ(playback_fill(c).playback_backend_name, "ASIO");
    EXPECT_EQ(playback_fill(c).playback_backend_index, 0);
    c.audio_backend = settings::AudioBackend::Verazed;
    EXPECT_EQ(playback_fill(c).playback_backend_name, "tovu_verazed");
    EXPECT_EQ(playback_fill(c).playback_backend_index, 1);
}

// Form text to stored value, the label and number rules of saving.
TEST(SettingsFormLabels, SaveRules) {
    struct WavCase {
        const char* label;
        settings::WavExportFormat want;
    };
    for (auto c :
         {WavCase{"16-bit PCM", settings::WavExportFormat::Pcm16},
          WavCase{"24-bit PCM", settings::WavExportFormat::Pcm24},
          WavCase{"24-bit pcm", settings::WavExportFormat::Float32}, WavCase{"", settings::WavExportFormat::Float32}})
        EXPECT_EQ(settings::wav_export_format_from_label(c.label), c.want) << c.label;
    struct MarkerCase {
        const char* label;
        settings::MarkerExportFormat want;
    };
    for (auto c :
         {MarkerCase{"Audacity (.txt)", settings::MarkerExportFormat::Audacity},
          MarkerCase{"JSON", settings::MarkerExportFormat::Json},
          MarkerCase{"json", settings::MarkerExportFormat::None}, MarkerCase{"XML", settings::MarkerExportFormat::Xml},
          MarkerCase{"WaveLab (.mrk)", settings::MarkerExportFormat::WaveLab},
          MarkerCase{" XML", settings::MarkerExportFormat::None},
          MarkerCase{"Aus", settings::MarkerExportFormat::None}})
        EXPECT_EQ(marker_export_format_from_label(c.label), c.want) << c.label;
    // Every label comes back as its value.
    for (auto v :
         {settings::MarkerExportFormat::None, settings::MarkerExportFormat::Audacity,
          settings::MarkerExportFormat::Json, settings::MarkerExportFormat::Xml, settings::MarkerExportFormat::WaveLab})
        EXPECT_EQ(marker_export_format_from_label(marker_export_format_label(v)), v);
    for (auto v :
         {settings::WavExportFormat::Pcm16, settings::WavExportFormat::Pcm24, settings::WavExportFormat::Float32})
        EXPECT_EQ(settings::wav_export_format_from_label(settings::wav_export_format_label(v)), v);

    for (auto [given, stored] : {std::pair{0, 32u}, {-5, 32u}, {31, 32u}, {32, 32u}, {400, 400u}}) {
        settings::MainToAll rec;
        SettingsForm f;
        f.mp3_bitrate = given;
        apply_to(f, rec);
        EXPECT_EQ(rec.mp3_bitrate, stored) << given;
    }
    struct EditorCase {
        const char* text;
        std::optional<std::string> stored;
    };
    for (const auto& c : {EditorCase{"", std::nullopt}, EditorCase{"  \t", std::nullopt},
                          EditorCase{" /usr/bin/ed ", " /usr/bin/ed "}}) {
        settings::MainConfig rec;
        rec.external_editor = "old";
        SaveRequest req;
        req.form.external_editor = c.text;
        apply_to(req, rec);
        EXPECT_EQ(rec.external_editor, c.stored) << '"' << c.text << '"';
    }
    // The external export's format: the page shows the playlist form the
    // export writes; a stored value of that form stays as it is.
    struct FormatCase {
        const char* stored;
        const char* shown;
        const char* chosen;
        const char* saved;
    };
    for (const auto& c :
         {FormatCase{"", "Textdatei", "Textdatei", ""}, FormatCase{"", "Textdatei", "JSON-Playlist", "JSON-Playlist"},
          FormatCase{"json", "JSON-Playlist", "JSON-Playlist", "json"},
          FormatCase{"JSON-Playlist", "JSON-Playlist", "Textdatei", "Textdatei"},
          FormatCase{"txt", "Textdatei", "Textdatei", "txt"},
          FormatCase{"JSON", "Textdatei", "JSON-Playlist", "JSON-Playlist"}}) {
        SettingsRecords records;
        records.main_config.external_export_format = c.stored;
        EXPECT_EQ(form_from_records(records).external_export_format, c.shown) << '"' << c.stored << '"';
        SaveRequest req;
        req.form.external_export_format = c.chosen;
        apply_to(req, records.main_config);
        EXPECT_EQ(records.main_config.external_export_format, c.saved) << '"' << c.stored << "\" " << c.chosen;
    }
}

TEST_F(SettingsFormTest, RoundTripKeepsWhatThePagesDoNotOwn) {
    const auto stored = stored_records();
    save_all(stored);
    const auto loaded = load_settings_records();
    auto req = request_from(loaded);
    EXPECT_EQ(req.form.target_dir, "~/Aufnahmen");
    // Unchanged values save to the same records, and the status says so.
    const auto unchanged = save_settings(req, direct_writer());
    ASSERT_TRUE(unchanged.ok);
    EXPECT_EQ(unchanged.status_text, kSavedUnchangedText);
    auto again = load_settings_records();
    EXPECT_EQ(again.main_config, stored.main_config);
    EXPECT_EQ(again.main_to_all, stored.main_to_all);
    EXPECT_EQ(again.verazed_config, stored.verazed_config);
    EXPECT_EQ(again.verazed_to_all, stored.verazed_to_all);
    // The daytimes were stored as they were typed: the save names them.
    req.daytimes_changed = true;
    EXPECT_EQ(save_settings(req, direct_writer()).status_text, "Gespeichert: Tageszeit");
    req.daytimes_changed = false;

    // Every page value edited.
    auto& f = req.form;
    f = {"/rec",      "/exp",   "{date}", "{year}",     "Album {date}", "/bin/ed",
         "Textdatei", "{date}", "/full",  "24-bit PCM", "JSON",         "WaveLab (.mrk)",
         320,         true,     -1.5,     false,        -50.0,          30.0,
         6.0,         5.0,      2.0};
    req.playback_backend_name = "tovu_verazed";
    req.output_device_name = "Lautsprecher";
    req.title_schema.parts.pop_back();
    req.title_schema.album_in_filename = true;
    const auto outcome = save_settings(req, direct_writer());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.status_text, "Gespeichert: Wiedergabe, Ordner & Pfade, Export, Marker-Erstellung, Titel-Schema");
    again = load_settings_records();
    EXPECT_EQ(form_from_records(again), f);
    EXPECT_EQ(again.main_config.audio_backend, settings::AudioBackend::Verazed);
    EXPECT_EQ(again.main_config.output_device, "Lautsprecher");
    EXPECT_EQ(again.main_config.title_schema, req.title_schema);

    // The rest is as stored before.
    auto want_mc = stored.main_config;
    apply_to(req, want_mc);
    EXPECT_EQ(again.main_config, want_mc);
    auto want_mta = stored.main_to_all;
    apply_to(f, want_mta);
    EXPECT_EQ(again.main_to_all, want_mta);
    EXPECT_EQ(again.main_to_all.window_positions, stored.main_to_all.window_positions);
    auto want_vc = stored.verazed_config;
    apply_to(f, want_vc);
    EXPECT_EQ(again.verazed_config, want_vc);
    EXPECT_EQ(again.verazed_to_all.shm_audio_size, 1234u);
    EXPECT_EQ(again.verazed_config.block_live_scan, true);
    EXPECT_EQ(again.main_config.username, "Küster");
}

// A file that is there but cannot be read (a link that points at itself)
// is neither replaced by defaults nor does it stop the other saves.
TEST_F(SettingsFormTest, UnreadableFileIsSkippedAndTheOthersSaved) {
    save_all(stored_records());
    for (const std::string name :
         {"main_to_all.json", "verazed_config.json", "main_config.json", "verazed_to_all.json"}) {
        SCOPED_TRACE(name);
        const auto before = load_settings_records();
        fs::remove(file(name.c_str()));
        fs::create_symlink(name, file(name.c_str()));

        test::LogCapture log;
        auto req = request_from(before);
        req.form.block_seconds = 33.0;
        req.form.mp3_bitrate = 128;
        req.form.export_dir = "/anders";
        req.output_device_name = "Neu";
        const auto outcome = save_settings(req, direct_writer());
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status_text, kSaveFailedText);
        EXPECT_TRUE(log.contains(log::Level::Info, std::string(kLogTarget), "gespeichert: false"));
        EXPECT_EQ(fs::read_symlink(file(name.c_str())), name);

        // The other three carry the new values.
        if (name != "main_to_all.json") {
            EXPECT_EQ(settings::load_main_to_all()->mp3_bitrate, 128u);
        }
        if (name != "verazed_config.json") {
            EXPECT_EQ(settings::load_verazed_config()->block_seconds, 33.0f);
        }
        if (name != "verazed_to_all.json") {
            EXPECT_EQ(settings::load_verazed_to_all()->export_dir, "/anders");
        }
        if (name != "main_config.json") {
            EXPECT_EQ(settings::load_main_config()->output_device, "Neu");
        }

        // Once the file is back, the next save succeeds and says so.
        fs::remove(file(name.c_str()));
        const auto good = save_settings(req, direct_writer());
        EXPECT_TRUE(good.ok);
        EXPECT_TRUE(good.status_text.starts_with("Gespeichert: ")) << good.status_text;
    }
}

// A file that does not parse was moved aside by the load: it is saved anew
// from the defaults with the form's values.
TEST_F(SettingsFormTest, BrokenFileIsSavedFromDefaults) {
    test::write_file(file("main_to_all.json"), "{ nicht json");
    SaveRequest req;
    req.form.mp3_bitrate = 96;
    EXPECT_TRUE(save_settings(req, direct_writer()).ok);
    EXPECT_TRUE(fs::exists(file("main_to_all.json.broken")));
    const auto mta = settings::load_main_to_all();
    ASSERT_TRUE(mta);
    EXPECT_EQ(mta->mp3_bitrate, 96u);
    EXPECT_EQ(mta->daytime_segments, settings::default_daytime_segments());
}

// With a session running, main_config.json is changed through its owner.
TEST_F(SettingsFormTest, MainConfigGoesThroughTheSessionModel) {
    save_all(stored_records());
    test::TempDir session;
    auto model = SessionModel::open({session.path() / "marker", session.path() / "tracklist.json", {48000, 2}});
    model->change_settings([](settings::MainConfig& c) { c.playback_volume_db = -9.0f; });
    auto req = request_from(load_settings_records());
    req.form.external_export_full_dir = "/voll";
    EXPECT_TRUE(save_settings(req, session_main_config_writer(model)).ok);
    model->flush();
    EXPECT_EQ(model->settings().external_export_full_dir, "/voll");
    const auto mc = settings::load_main_config();
    ASSERT_TRUE(mc);
    EXPECT_EQ(mc->external_export_full_dir, "/voll");
    EXPECT_EQ(mc->playback_volume_db, -9.0f);  // the model's own edit is kept
    EXPECT_EQ(mc->username, "Küster");
}

// While no file can be written (a file-size limit of a few bytes), the save
// of main_config.json through the session model is reported as failed. The
// model keeps the edit and tries it again with the next save, long after the
// page's request is gone: the edit owns its values, and the next save lands
// with the newest ones.
TEST_F(SettingsFormTest, AFailedMainConfigSaveIsReportedAndNeverBlocksLaterSaves) {
    save_all(stored_records());
    test::TempDir session;
    auto model = SessionModel::open(
        {session.path() / "marker", session.path() / "tracklist.json", {48000, 2}, std::chrono::hours(1)});
    auto req = std::make_unique<SaveRequest>(request_from(load_settings_records()));
    req->output_device_name = std::string(100, 'o');
    req->form.external_editor = std::string(200, 'e');
    {
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        rlimit tiny = old_limit;
        tiny.rlim_cur = 16;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        test::LogCapture log;
        const auto outcome = save_settings(*req, session_main_config_writer(model));
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status_text, kSaveFailedText);
        EXPECT_TRUE(
            log.contains(log::Level::Error, std::string(kLogTarget), "MainConfig konnte nicht gespeichert werden"));
    }
    model->flush();  // the writer's report follows the outcome handed back
    EXPECT_NE(model->save_problem(), "");
    EXPECT_NE(settings::load_main_config()->external_editor, std::string(200, 'e'));
    req.reset();

    SaveRequest next = request_from(load_settings_records());
    next.output_device_name = "Zweiter";
    next.form.external_editor = std::string(300, 'z');
    const auto again = save_settings(next, session_main_config_writer(model));
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.status_text, "Gespeichert: Wiedergabe, Export");
    model->flush();
    EXPECT_EQ(model->save_problem(), "");
    const auto mc = settings::load_main_config();
    ASSERT_TRUE(mc);
    EXPECT_EQ(mc->output_device, "Zweiter");
    EXPECT_EQ(mc->external_editor, std::string(300, 'z'));
}

// While the work folder refuses every write (a file-size limit of a few
// bytes), a save of the pages fails in all four files: the model keeps each
// file's change, names every one of them, and writes them all on its own
// once files can be written again; the names go and the changed values are
// in the files.
TEST_F(SettingsFormTest, EveryFileOfAFailedSaveIsKeptNamedAndWrittenOnceItCanBe) {
    save_all(stored_records());
    test::TempDir session;
    auto model = SessionModel::open(
        {session.path() / "marker", session.path() / "tracklist.json", {48000, 2}, std::chrono::milliseconds(20)});
    auto req = request_from(load_settings_records());
    req.form.external_editor = std::string(200, 'e');  // main_config.json
    req.form.export_dir = "/export/neu";               // verazed_to_all.json
    req.form.mp3_bitrate = 320;                        // main_to_all.json
    req.form.silence_threshold_db = -48.0f;            // verazed_config.json
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit tiny = old_limit;
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const auto outcome = save_settings(req, session_main_config_writer(model), session_shared_file_writer(model));
    model->flush();
    const std::string problem = model->save_problem();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(outcome.ok);
    for (const char* name : {"main_config.json", "verazed_to_all.json", "main_to_all.json", "verazed_config.json"})
        EXPECT_NE(problem.find(name), std::string::npos) << name << " not in: " << problem;

    EXPECT_TRUE(test::poll_until([&] { return model->save_problem().empty(); }, std::chrono::seconds(10)))
        << model->save_problem();
    EXPECT_EQ(settings::load_main_config()->external_editor, std::string(200, 'e'));
    EXPECT_EQ(settings::load_verazed_to_all()->export_dir, "/export/neu");
    EXPECT_EQ(settings::load_main_to_all()->mp3_bitrate, 320u);
    EXPECT_EQ(settings::load_verazed_config()->silence_threshold_db, -48.0f);
    // What the pages do not own stays as stored.
    EXPECT_EQ(settings::load_verazed_config()->source_device_id, "hw:1");
    EXPECT_EQ(settings::load_main_to_all()->daytime_segments, stored_records().main_to_all.daytime_segments);
}

}  // namespace
}  // namespace tovu::rec::settings_form
