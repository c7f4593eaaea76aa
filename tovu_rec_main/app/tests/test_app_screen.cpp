// The main window as the X server shows it: the real program started as a
// process on a display of its own with a window manager, under both Qt Quick
// backends, again and again (fresh, continuing a running recording, review).
// What counts is the server's pixels: each wave picture in its own place and
// nothing of a wave picture anywhere else (over the buttons, the daytime row
// or the meters).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "live_view/view_math.hpp"
#include "qt_test_support/screenshots.hpp"
#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_process.hpp"

namespace tovu::rec::app::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovu::test::ui::XScreen;

const fs::path kProgram = TOVU_REC_MAIN_PROGRAM;
const fs::path kCapture = fs::path(TOVU_REC_MAIN_PROGRAM).parent_path() / "tovu_verazed";

QRgb rgb(const waveform::Rgba& c) { return qRgb(c[0], c[1], c[2]); }

// The lanes' and the overview's backgrounds and waveforms.
tovu::test::ui::PictureColours wave_colours() {
    return {{rgb(live_view::lane_style(false).background), rgb(live_view::overview_style(false).background)},
            {rgb(live_view::lane_style(false).wave), rgb(live_view::overview_style(false).wave)}};
}

// The settings of a machine where the setup is done: recordings and
// exports below the home, no update server in reach.
void prepare_home(const fs::path& home) {
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    config::VerazedToAll to_all = config::default_verazed_to_all();
    to_all.target_dir = (home / "Aufnahmen").string();
    to_all.export_dir = (home / "Export").string();
    ASSERT_TRUE(config::save_verazed_to_all(to_all));
    config::VerazedConfig capture = config::default_verazed_config();
    capture.active_channels = {0, 1};
    ASSERT_TRUE(config::save_verazed_config(capture));
    config::MainConfig main = config::default_main_config();
    main.setup_done = true;
    ASSERT_TRUE(config::save_main_config(main));
    ASSERT_TRUE(config::save_update_server({"https://127.0.0.1:9", "tovu"}));
}

struct Case {
    const char* backend;  // QT_QUICK_BACKEND
    const char* name;
};

class MainWindowScreen : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
        prepare_home(home.path());
    }
    void TearDown() override {
        for (pid_t pid : pids) tovu::test::end_process(pid, 10s);
    }

    // Starts the main program with its scene dump in a folder of its own.
    pid_t start_main(const std::vector<std::string>& args, const std::string& tag) {
        dump_folder = dumps.path() / tag;
        fs::create_directories(dump_folder);
        ::setenv("TOVU_SCENE_DUMP", dump_folder.c_str(), 1);
        return spawn(kProgram, args);
    }

    pid_t spawn(const fs::path& program, const std::vector<std::string>& args) {
        auto spawned = spawn_program(program, args);
        EXPECT_TRUE(spawned) << spawned.error().to_string();
        if (!spawned) return -1;
        pids.push_back(*spawned);
        return *spawned;
    }

    // Ends the main program as the operator does (its window closed by the
    // window manager) and waits for it.
    void close(pid_t pid, const tovu::test::ui::ScreenWindow& window) {
        screen.close(window);
        const bool ended = tovu::test::poll_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 30s, 20ms);
        if (ended) std::erase(pids, pid);
        EXPECT_TRUE(ended) << "the program did not end after its window was closed";
    }

    void look(pid_t pid, const std::string& shot_name) {
        tovu::test::ui::look_until_filled(screen, pid, dump_folder, "Hauptfenster", wave_colours(), 2000,
                                          "screen_main", QString::fromStdString(shot_name));
    }

    tovu::test::TempHome home;
    tovu::test::TempDir dumps;
    XScreen screen;
    tovu::test::EnvOverride dump_env{"TOVU_SCENE_DUMP", std::nullopt};
    fs::path dump_folder;
    std::optional<tovu::test::EnvOverride> backend;
    std::vector<pid_t> pids;
};

// Starts while a capture records the test tone (the main program continues
// its session and shows it live), then into the recorded session for review,
// each several times; every frame looked at is free of foreign pixels and
// the pictures fill with the recording.
TEST_P(MainWindowScreen, WavePicturesStayInTheirPlaceAtEveryStart) {
    backend.emplace("QT_QUICK_BACKEND", std::string(GetParam().backend));
    const std::string tag = GetParam().name;
    const pid_t capture = spawn(kCapture, {"--test", "600"});
    ASSERT_GT(capture, 0);
    constexpr int kLiveStarts = 8;
    for (int run = 0; run < kLiveStarts; ++run) {
        SCOPED_TRACE("live start " + std::to_string(run));
        const pid_t pid = start_main({}, "live_" + std::to_string(run));
        ASSERT_GT(pid, 0);
        look(pid, tag + "_live_" + std::to_string(run));
        if (HasFatalFailure()) return;
        auto window = screen.wait_window(pid, "");
        ASSERT_TRUE(window);
        close(pid, *window);
    }
    const fs::path session = config::load_session_config().value().base_dir;
    tovu::test::end_process(capture, 20s);
    std::erase(pids, capture);
    constexpr int kReviewStarts = 7;
    for (int run = 0; run < kReviewStarts; ++run) {
        SCOPED_TRACE("review start " + std::to_string(run));
        const pid_t pid = start_main({session.string()}, "review_" + std::to_string(run));
        ASSERT_GT(pid, 0);
        look(pid, tag + "_review_" + std::to_string(run));
        if (HasFatalFailure()) return;
        auto window = screen.wait_window(pid, "");
        ASSERT_TRUE(window);
        close(pid, *window);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MainWindowScreen,
                         ::testing::Values(Case{"software", "software"}, Case{"opengl", "opengl"}),
                         [](const auto& info) { return std::string(info.param.name); });

class ChooserScreen : public ::testing::Test {
protected:
    void TearDown() override {
        for (pid_t pid : pids) tovu::test::end_process(pid, 20s);
    }
    tovu::test::TempHome home;
    tovu::test::TempDir dumps;
    XScreen screen;
    tovu::test::EnvOverride dump_env{"TOVU_SCENE_DUMP", dumps.path().string()};
    std::vector<pid_t> pids;
};

// "Session öffnen…" opens its dialog wholly on the screen; its "Durchsuchen…"
// and "Audio-Datei…" open Qt's dialogs inside it (the folder chooser in
// German, the audio chooser with its one filter), and "Abbrechen" closes
// them again.
TEST_F(ChooserScreen, SessionDialogChoosersOpenInsideTheDialog) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    ASSERT_TRUE(screen.wait_window(*spawned));
    using tovu::test::ui::wait_scene_item;
    const fs::path main = dumps.path() / "Hauptfenster.json";
    const fs::path dialog = dumps.path() / "OpenSessionDialog.json";

    const auto open = wait_scene_item(main, "open_session_button");
    ASSERT_TRUE(open) << "no \"Session öffnen…\" button";
    screen.click(open->centre());
    const auto window = screen.wait_window(*spawned, "Session öffnen");
    ASSERT_TRUE(window) << "the dialog did not open";
    EXPECT_TRUE(screen.work_area().contains(window->frame))
        << "dialog frame at " << window->frame.x() << "," << window->frame.y() << " " << window->frame.width()
        << "x" << window->frame.height();

    const struct {
        const char* button;
        const char* list;  // the dialog's list of folders or files
        const char* shot;
        QString title;
        QString filter;  // the file chooser's one filter
    } choosers[] = {
        {"open_session_browse", "folderDialogListView", "session_browse_chooser", "Session-Ordner wählen", {}},
        {"open_session_audio", "fileDialogListView", "session_audio_chooser", "Audio-Datei als Session öffnen",
         "Audio-Dateien (*.wav *.wave *.mp3 *.flac *.ogg *.oga *.opus *.m4a *.aac *.wma *.aiff *.aif)"},
    };
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.button);
        const auto button = wait_scene_item(dialog, c.button);
        ASSERT_TRUE(button);
        const int before = tovu::test::ui::scene_frames(dialog);
        screen.click(button->centre());
        const bool opened = wait_scene_item(dialog, c.list, {}, before).has_value();
        if (!opened) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", QString(c.shot) + "_fault");
        ASSERT_TRUE(opened) << "the chooser did not open in the dialog";
        EXPECT_TRUE(wait_scene_item(dialog, {}, c.title)) << "no title " << c.title.toStdString();
        if (!c.filter.isEmpty()) {
            EXPECT_TRUE(wait_scene_item(dialog, {}, c.filter)) << "no filter " << c.filter.toStdString();
        }
        tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", c.shot);
        const auto cancel = wait_scene_item(dialog, {}, "Abbrechen");
        ASSERT_TRUE(cancel);
        screen.click(cancel->centre());
        EXPECT_TRUE(tovu::test::ui::wait_scene_item_gone(dialog, c.list)) << "the chooser stayed open";
    }
}

// Both "Durchsuchen…" of the first-start assistant open Qt's folder dialog
// inside the assistant; the folder accepted there fills the field.
TEST_F(ChooserScreen, AssistantFolderChoosersOpenInsideItAndFillTheirFields) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    config::MainConfig first = config::default_main_config();
    first.setup_done = false;
    ASSERT_TRUE(config::save_main_config(first));
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto window = screen.wait_window(*spawned, "Erststart-Assistent");
    ASSERT_TRUE(window) << "no assistant";
    using tovu::test::ui::wait_scene_item;
    const fs::path dump = dumps.path() / "SetupWizard.json";
    const struct {
        const char* button;
        const char* field;
        const char* shot;
    } choosers[] = {
        {"wizard_browse_target_dir", "wizard_target_dir_field", "assistant_target_chooser"},
        {"wizard_browse_export_dir", "wizard_export_dir_field", "assistant_export_chooser"},
    };
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.button);
        const auto field = wait_scene_item(dump, c.field);
        ASSERT_TRUE(field);
        const auto button = wait_scene_item(dump, c.button);
        ASSERT_TRUE(button);
        const int before = tovu::test::ui::scene_frames(dump);
        screen.click(button->centre());
        ASSERT_TRUE(wait_scene_item(dump, "folderDialogListView", {}, before))
            << "the chooser did not open in the assistant";
        tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", c.shot);
        const auto accept = wait_scene_item(dump, {}, "Öffnen");
        ASSERT_TRUE(accept);
        screen.click(accept->centre());
        ASSERT_TRUE(tovu::test::ui::wait_scene_item_gone(dump, "folderDialogListView"));
        // The field shows the folder the dialog stood in, as an absolute path.
        std::optional<tovu::test::ui::FoundItem> shown;
        tovu::test::poll_until(
            [&] {
                shown = wait_scene_item(dump, c.field, {}, 0, 1s);
                return shown && shown->text != field->text;
            },
            30s, 100ms);
        ASSERT_TRUE(shown);
        const fs::path chosen = shown->text.toStdString();
        EXPECT_TRUE(chosen.is_absolute() && fs::is_directory(chosen)) << chosen << " after " << field->text.toStdString();
    }
}

// The four choosers of the settings ("Ordner & Pfade": both folders;
// "Export": the full-export folder and the external editor) open Qt's dialog
// inside the main window, the editor's without an empty filter; what is
// accepted there fills the field.
TEST_F(ChooserScreen, SettingsChoosersOpenInsideTheMainWindowAndFillTheirFields) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto window = screen.wait_window(*spawned);
    ASSERT_TRUE(window);
    using tovu::test::ui::wait_scene_item;
    const fs::path dump = dumps.path() / "Hauptfenster.json";
    const auto tab = wait_scene_item(dump, "tab_2");
    ASSERT_TRUE(tab) << "no \"Einstellungen\" tab";
    screen.click(tab->centre());

    const struct {
        const char* section;
        const char* button;
        const char* field;
        const char* list;  // the dialog's list of folders or files
        const char* shot;
    } choosers[] = {
        {"paths_section", "pick_target_dir", "target_dir_field", "folderDialogListView", "settings_target_chooser"},
        {"paths_section", "pick_export_dir", "export_dir_field", "folderDialogListView", "settings_export_chooser"},
        {"export_section", "pick_full_export_dir", "full_export_dir_edit", "folderDialogListView",
         "settings_full_export_chooser"},
        {"export_section", "pick_external_editor", "external_editor_edit", "fileDialogListView",
         "settings_editor_chooser"},
    };
    std::set<std::string> opened_sections;
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.button);
        auto button = wait_scene_item(dump, c.button, {}, 0, 3s);
        if (!button && opened_sections.insert(c.section).second) {
            const auto section = wait_scene_item(dump, c.section);
            ASSERT_TRUE(section);
            screen.click(section->centre());
            button = wait_scene_item(dump, c.button, {}, 0, 3s);
        }
        // Below the panel's end: the wheel scrolls the settings down to it.
        const auto scroll = wait_scene_item(dump, "settings_scroll");
        ASSERT_TRUE(scroll);
        for (int turn = 0; turn < 40 && !(button && scroll->rect.contains(button->rect)); ++turn) {
            // At the left margin, where no control takes the wheel.
            screen.click(QPoint(scroll->rect.left() + 4, scroll->rect.center().y()), 5);
            button = wait_scene_item(dump, c.button, {}, tovu::test::ui::scene_frames(dump), 2s);
        }
        if (!button) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", QString(c.shot) + "_fault");
        ASSERT_TRUE(button);
        // The wheel's scrolling glides on: the button is clicked where it
        // comes to rest (no new frame, or one showing it in the same place).
        for (int frame = 0; frame < 200; ++frame) {
            const auto again = wait_scene_item(dump, c.button, {}, tovu::test::ui::scene_frames(dump), 1s);
            if (!again || again->rect == button->rect) break;
            button = again;
        }
        const auto field = wait_scene_item(dump, c.field);
        ASSERT_TRUE(field);
        const int before = tovu::test::ui::scene_frames(dump);
        screen.click(button->centre());
        const auto list = wait_scene_item(dump, c.list, {}, before);
        if (!list) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", QString(c.shot) + "_fault");
        ASSERT_TRUE(list) << "the chooser did not open in the main window";
        EXPECT_TRUE(window->rect.contains(list->rect)) << "the chooser lies outside the main window";
        const auto shown = tovu::test::ui::read_scene_dump(dump);
        ASSERT_TRUE(shown);
        for (const auto& item : shown->items)
            EXPECT_FALSE(item.text.endsWith(" ()")) << "an empty filter: " << item.text.toStdString();
        tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", c.shot);
        // A file is chosen by a click on it (again while the dialog still
        // fills and sorts its list); a folder is the one the dialog stands in.
        bool closed = false;
        for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
            if (std::string(c.list) == "fileDialogListView") {
                std::optional<tovu::test::ui::FoundItem> entry;
                tovu::test::poll_until(
                    [&] {
                        const auto d = tovu::test::ui::read_scene_dump(dump);
                        if (!d) return false;
                        // A file of the folder it starts in (the program's, which
                        // is this test's), wholly shown.
                        for (const auto& item : d->items) {
                            const QRect on_screen = item.rect.translated(d->window.topLeft());
                            if (!item.name.startsWith("fileDialogDelegate") || !list->rect.contains(on_screen)) continue;
                            for (const auto& label : d->items)
                                if (!label.text.isEmpty() && item.rect.contains(label.rect) &&
                                    fs::is_regular_file(fs::current_path() / label.text.toStdString()))
                                    entry = tovu::test::ui::FoundItem{on_screen, label.text};
                        }
                        return entry.has_value();
                    },
                    30s, 100ms);
                ASSERT_TRUE(entry) << "the file dialog lists nothing";
                screen.click(entry->centre());
            }
            const auto accept = wait_scene_item(dump, {}, "Öffnen");
            ASSERT_TRUE(accept);
            screen.click(accept->centre());
            closed = tovu::test::ui::wait_scene_item_gone(dump, c.list, 10s);
        }
        ASSERT_TRUE(closed) << "the chooser stayed open";
        std::optional<tovu::test::ui::FoundItem> filled;
        tovu::test::poll_until(
            [&] {
                filled = wait_scene_item(dump, c.field, {}, 0, 1s);
                return filled && filled->text != field->text;
            },
            30s, 100ms);
        ASSERT_TRUE(filled);
        const fs::path chosen = filled->text.toStdString();
        EXPECT_TRUE(chosen.is_absolute() && fs::exists(chosen)) << chosen << " after " << field->text.toStdString();
    }
}

// The list manager's import and export through Qt's own dialog in the main
// window, as the operator uses it: the file to import is typed as a path
// into the dialog's folder line, the export's name into its file-name field
// (over the proposed one); the imported list and the exported file hold the
// entries, the status line says so, and a cancelled dialog changes nothing.
TEST_F(ChooserScreen, ListsAreImportedAndExportedThroughQtsDialog) {
    ASSERT_TRUE(screen.ok()) << "Xvfb or openbox did not start";
    prepare_home(home.path());
    const fs::path source = home.path() / "Lieder 2024.csv";
    tovu::test::write_file(source, "Name;Ort\n");
    auto spawned = spawn_program(kProgram, {});
    ASSERT_TRUE(spawned);
    pids.push_back(*spawned);
    const auto window = screen.wait_window(*spawned);
    ASSERT_TRUE(window);
    using tovu::test::ui::scene_frames;
    using tovu::test::ui::wait_scene_item;
    using tovu::test::ui::wait_scene_item_gone;
    const fs::path dump = dumps.path() / "Hauptfenster.json";
    const auto tab = wait_scene_item(dump, "tab_4");
    ASSERT_TRUE(tab) << "no \"Listenverwaltung\" tab";
    screen.click(tab->centre());

    // Opens the dialog behind `button`; it shows `title` and `filter`.
    auto open_dialog = [&](const char* button, const QString& title, const QString& filter) {
        ASSERT_TRUE(wait_scene_item_gone(dump, "fileDialogListView")) << "a dialog is still open";
        const auto found = wait_scene_item(dump, button);
        ASSERT_TRUE(found) << "no " << button;
        const int before = scene_frames(dump);
        screen.click(found->centre());
        const auto list = wait_scene_item(dump, "fileDialogListView", {}, before);
        if (!list) tovu::test::ui::save_screenshot(screen.grab_screen(), "screen_main", QString(button) + "_fault");
        ASSERT_TRUE(list) << "the chooser did not open in the main window";
        EXPECT_TRUE(wait_scene_item(dump, {}, title)) << "no title " << title.toStdString();
        EXPECT_TRUE(wait_scene_item(dump, {}, filter)) << "no filter " << filter.toStdString();
    };
    auto status_shows = [&](const QString& text) { return wait_scene_item(dump, {}, text).has_value(); };

    // Import: the path typed into the folder line (Ctrl+L), then "Öffnen".
    open_dialog("import_list_button", "Liste importieren", "Liste (*.txt *.csv)");
    if (HasFatalFailure()) return;
    screen.key("l", true);
    screen.key("a", true);
    screen.type(QString::fromStdString(source.string()));
    screen.key("Return");
    if (!wait_scene_item_gone(dump, "fileDialogListView", 5s)) {
        const auto accept = wait_scene_item(dump, {}, "Öffnen");
        ASSERT_TRUE(accept);
        screen.click(accept->centre());
    }
    ASSERT_TRUE(wait_scene_item_gone(dump, "fileDialogListView")) << "the chooser stayed open";
    EXPECT_TRUE(status_shows("2 neue Einträge in 'Lieder 2024' importiert"));
    EXPECT_TRUE(tovu::test::poll_until(
        [&] { return fs::exists(home.work_dir() / "lists" / "Lieder 2024.txt"); }, 30s, 50ms));
    EXPECT_EQ(tovu::test::read_file(home.work_dir() / "lists" / "Lieder 2024.txt"), "Name\nOrt");
    // The new list is open in the editor.
    EXPECT_TRUE(tovu::test::poll_until(
        [&] {
            const auto editor = wait_scene_item(dump, "list_entries_editor", {}, 0, 1s);
            return editor && editor->text.startsWith("Name\nOrt");
        },
        30s, 100ms));

    // Export of the imported (selected) list: the proposed name typed over.
    const fs::path out = home.path() / "ausgabe.txt";
    open_dialog("export_list_button", "Liste exportieren", "Text (*.txt)");
    if (HasFatalFailure()) return;
    const auto field = wait_scene_item(dump, "fileNameTextField", "Lieder 2024.txt");
    ASSERT_TRUE(field) << "no proposed name";
    screen.drag(QPoint(field->rect.right() - 2, field->rect.center().y()),
                QPoint(field->rect.left() + 1, field->rect.center().y()));
    const int typed_at = scene_frames(dump);
    screen.type(QString::fromStdString(out.string()));
    const auto save = wait_scene_item(dump, {}, "Speichern", typed_at);
    ASSERT_TRUE(save) << "the dialog has no \"Speichern\" button";
    screen.click(save->centre());
    ASSERT_TRUE(wait_scene_item_gone(dump, "fileDialogListView")) << "the chooser stayed open";
    const QString exported = QString::fromStdString("'Lieder 2024' exportiert nach " + out.string());
    EXPECT_TRUE(status_shows(exported));
    EXPECT_EQ(tovu::test::read_file(out), "Name\nOrt");

    // Cancelled: no file, the status line as it was.
    fs::remove(out);
    open_dialog("export_list_button", "Liste exportieren", "Text (*.txt)");
    if (HasFatalFailure()) return;
    const auto cancel = wait_scene_item(dump, {}, "Abbrechen");
    ASSERT_TRUE(cancel);
    screen.click(cancel->centre());
    ASSERT_TRUE(wait_scene_item_gone(dump, "fileDialogListView")) << "the chooser stayed open";
    EXPECT_TRUE(status_shows(exported));
    EXPECT_FALSE(fs::exists(out));
    tovu::test::ui::save_screenshot(screen.grab(window->rect), "screen_main", "lists_import_export_done");
}

}  // namespace
}  // namespace tovu::rec::app::test
