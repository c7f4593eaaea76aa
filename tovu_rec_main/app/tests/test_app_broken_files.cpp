// The start with a session file that cannot be read: a named pipe, a link to
// /dev/zero, a 100 MB file or a folder in place of each of the session's
// files. The start completes, the thing is set aside (or, for the capture's
// own format file, skipped), and markers set afterwards are saved. The
// session's own files are met by opening the session for review, the work
// folder's by a fresh start.
#include <sys/stat.h>

#include "app/tests/app_fixture.hpp"
#include "tovu/core/paths.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::app::test {
namespace {

enum class Kind { Fifo, DevZeroLink, HugeFile, Folder };
struct BrokenCase {
    const char* file;  // "marker", "tracklist.json", "session_format.json", "session.json", "main_config.json"
    Kind kind;
};

void make_broken(const fs::path& path, Kind kind) {
    fs::remove_all(path);
    switch (kind) {
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case Kind::DevZeroLink:
            fs::create_symlink("/dev/zero", path);
            break;
        case Kind::HugeFile:
            tovu::test::write_file(path, "{");
            fs::resize_file(path, std::uintmax_t{100} << 20);
            break;
        case Kind::Folder:
            fs::create_directories(path / "x");
            break;
    }
}

class BrokenFilesAtStart : public AppFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFilesAtStart, StartCompletesAndTheFileIsSetAside) {
    const BrokenCase c = GetParam();
    const std::string name = c.file;
    const bool in_session = name != "session.json" && name != "main_config.json";
    const fs::path session = home.path() / "Aufnahmen" / "alt";
    fs::create_directories(session / "marker");
    tovu::test::write_file(session / "session.raw", std::string(48000 * 8, '\0'));
    tovu::test::write_file(session / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
    ASSERT_TRUE(settings::save_marker_file(session / "marker",
                                           settings::Marker{7, settings::MarkerType::Start, 4800, {}, {}, {}}));

    fs::path broken;
    if (name == "marker")
        broken = session / "marker" / settings::marker_file_name(99);
    else if (in_session)
        broken = session / name;
    else
        broken = work_dir() / name;
    make_broken(broken, c.kind);

    start(in_session ? std::vector<std::string>{session.string()} : std::vector<std::string>{});
    const auto exists = [](const fs::path& p) { return fs::exists(fs::symlink_status(p)); };
    const bool reviewed = in_session && name != "session_format.json";
    if (name == "session_format.json") {
        // The capture program's file: skipped, left where it is.
        EXPECT_TRUE(exists(broken));
    } else if (name == "session.json") {
        // A fresh start replaces the record (a folder in its place is set aside).
        EXPECT_TRUE(fs::is_regular_file(broken) || exists(fs::path(broken.string() + ".broken"))) << broken;
    } else {
        fs::path aside = broken;
        aside += ".broken";
        EXPECT_TRUE(exists(aside)) << aside;
        EXPECT_FALSE(exists(broken) && !fs::is_regular_file(broken)) << broken;
    }
    if (reviewed) {
        EXPECT_EQ(app->info().paths.session_dir, session);
        EXPECT_EQ(app->markers().snapshot().markers().size(), 1u);
    }

    const std::size_t before = app->markers().snapshot().markers().size();
    w().marker_model().addStartMarker(9600);
    app->shutdown();
    EXPECT_EQ(settings::load_marker_dir(app->info().paths.marker_dir, 48000).markers.size(), before + 1);
    EXPECT_TRUE(settings::load_track_list(app->info().paths.track_list));
}

// Files cut short or damaged by a byte: what could not be read is set
// aside and said, and a change followed by a normal exit writes over or
// deletes none of it.
TEST_F(AppFixture, DamagedTitleListAndMarkerFilesAreSetAsideAndKept) {
    const fs::path session = home.path() / "Aufnahmen" / "alt";
    const fs::path markers = session / "marker";
    fs::create_directories(markers);
    tovu::test::write_file(session / "session.raw", std::string(48000 * 8, '\0'));
    tovu::test::write_file(session / "session_format.json", R"({"channels": 2, "sample_rate": 48000})");
    ASSERT_TRUE(
        settings::save_marker_file(markers, settings::Marker{7, settings::MarkerType::Start, 4800, {}, {}, {}}));
    const std::string list_text = R"({"sample_rate": 48000, "album": "A", "tracks": [)";
    tovu::test::write_file(session / "tracklist.json", list_text);  // cut short
    const std::pair<const char*, std::string> damaged[] = {
        {"00000000000000000011.json", R"({"id": 11, "marker_type": "Start", "posi)"},
        {"00000000000000000012.json", ""},
        {"00000000000000000013.json",
         "{\"id\": 13, \"marker_type\": \"Custom\", \"position_samples\": 1, \"label\": \"\xfc\"}"},
        {"00000000000000000014.json", R"({"id": 14, "marker_type": "Start", "position_samples": 1.5e3})"},
    };
    for (const auto& [name, text] : damaged) tovu::test::write_file(markers / name, text);

    start({session.string()});
    EXPECT_EQ(app->markers().snapshot().markers().size(), 1u);
    EXPECT_EQ(w().capture_model().notice_text().toStdString(),
              "4 Marker-Datei(en) nicht lesbar – beiseitegelegt in " + markers.string() + " (Endung .broken)");
    // The rows (and with them the notice) are built on the disk thread.
    const QString notice = QStringLiteral("Titelliste nicht lesbar – beiseitegelegt als tracklist.json.broken");
    EXPECT_TRUE(process_until([&] { return w().title_model().title_status_text() == notice; }))
        << w().title_model().title_status_text().toStdString();
    w().marker_model().addStartMarker(9600);
    w().marker_model().deleteMarker(7);
    ASSERT_TRUE(process_until([&] { return w().marker_model().marker_count() == 1; }));
    close_window();
    app->shutdown();

    EXPECT_EQ(tovu::test::read_file(session / "tracklist.json.broken"), list_text);
    for (const auto& [name, text] : damaged)
        EXPECT_EQ(tovu::test::read_file(markers / (std::string(name) + ".broken")), text) << name;
    EXPECT_EQ(settings::load_marker_dir(markers, 48000).markers.size(), 1u);
}

// A main_config.json that cannot be read (not JSON, then text that is not
// UTF-8) is no first start: the window says where it was set aside, each
// copy is kept, and saving the settings works again.
TEST_F(AppFixture, UnreadableMainConfigIsSetAsideKeptAndSaid) {
    const fs::path file = work_dir() / "main_config.json";
    bool assistant = false;
    wizard_shown = [&](QQuickWindow& w) {
        assistant = true;
        w.close();
    };
    const std::string texts[] = {"{ kaputt", "{\"username\": \"J\xFCrgen\"}"};
    const char* asides[] = {"main_config.json.broken", "main_config.json.broken.2"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        tovu::test::write_file(file, texts[i]);
        start();
        EXPECT_FALSE(assistant);
        EXPECT_EQ(w().capture_model().notice_text().toStdString(),
                  "main_config.json nicht lesbar – beiseitegelegt als " + (work_dir() / asides[i]).string());
        // Saved once the pages show what the files hold.
        ASSERT_TRUE(process_until([&] { return !w().settings_data().target_dir.empty(); }));
        w().settings().saving()->saveSettings();
        EXPECT_TRUE(process_until([&] {
            return w().settings().saving()->settings_status_text() ==
                   QStringLiteral("Einstellungen gespeichert – nichts geändert");
        })) << w().settings().saving()->settings_status_text().toStdString();
        app->shutdown();
        app.reset();
        EXPECT_TRUE(settings::load_main_config()->setup_done);
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(tovu::test::read_file(work_dir() / asides[i]), texts[i]);
}

// A settings file that breaks while the program runs is set aside by the
// next load that meets it and said in the window like one found at the
// start: main_config.json by the session model's writer (a changed
// setting), main_to_all.json by the title rows' build on the disk thread.
TEST_F(AppFixture, SettingsFilesSetAsideDuringTheRunAreSaid) {
    struct Case {
        const char* file;
        std::function<void(window::MainWindow&)> load;
    };
    const Case cases[] = {
        {"main_config.json", [](window::MainWindow& w) { w.capture_model().setLiveBlockScan(true); }},
        {"main_to_all.json", [](window::MainWindow& w) { w.title_model().refreshTitles(); }},
    };
    start();
    ASSERT_EQ(w().capture_model().notice_text(), QString());
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = work_dir() / c.file;
        tovu::test::write_file(file, "{ kaputt");
        c.load(w());
        if (!expected.empty()) expected += '\n';
        expected += std::string(c.file) + " nicht lesbar – beiseitegelegt als " + file.string() + ".broken";
        EXPECT_TRUE(process_until([&] { return w().capture_model().notice_text().toStdString() == expected; }))
            << w().capture_model().notice_text().toStdString();
        EXPECT_EQ(tovu::test::read_file(file.string() + ".broken"), "{ kaputt");
    }
    app->shutdown();
}

std::vector<BrokenCase> all_cases() {
    std::vector<BrokenCase> out;
    for (const char* file : {"marker", "tracklist.json", "session_format.json", "session.json", "main_config.json"})
        for (Kind kind : {Kind::Fifo, Kind::DevZeroLink, Kind::HugeFile, Kind::Folder}) out.push_back({file, kind});
    return out;
}

std::string case_name(const ::testing::TestParamInfo<BrokenCase>& info) {
    std::string file = info.param.file;
    for (char& ch : file)
        if (ch == '.' || ch == '_') ch = 'X';
    static const char* kinds[] = {"Fifo", "DevZeroLink", "HugeFile", "Folder"};
    return file + "_" + kinds[static_cast<int>(info.param.kind)];
}

INSTANTIATE_TEST_SUITE_P(EachFileAndKind, BrokenFilesAtStart, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace tovu::rec::app::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
