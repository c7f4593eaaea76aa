// The main program's memory around a large list import, as an operator runs
// it: the real program with its window on a 1366 × 768 X display of its own
// (software renderer), the "Listenverwaltung" tab clicked, "Importieren…"
// pressed and a generated list of many lines (default 300,000) typed into
// the chooser's path line, then a small list clicked. The resident set and
// its anonymous part are read from /proc before the import, once the
// imported list is shown and once the small one is shown.
//
//   bench_rec_main_list_memory <tovu_rec_main> [lines, default 300000]
#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QUrl>

#include "process_memory.hpp"
#include "qt_test_support/x_screen.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/process.hpp"
#include "tovu/settings/rec_main.hpp"
#include "tovu/settings/shared.hpp"
#include "tovu/settings/update_server.hpp"
#include "tovu/settings/verazed.hpp"
#include "tovu_verazed/testing/capture_process.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tovu;

using tovu::bench::resident_kib;

namespace {

// The resident set once it changed by less than 1 MiB over two seconds (at
// most a minute), in KiB.
std::pair<long, long> settled_kib(pid_t pid) {
    auto last = resident_kib(pid);
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(2s);
        const auto now = resident_kib(pid);
        if (now.first == 0 || std::abs(now.first - last.first) < 1024) return now;
        last = now;
    }
    return last;
}

int fail(const char* what) {
    std::fprintf(stderr, "bench_rec_main_list_memory: %s\n", what);
    return 1;
}

// The settings of a machine where the setup is done, and two lists: the
// one the import fills (empty) and a small one.
bool prepare_home(const test::TempHome& home) {
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    settings::VerazedToAll to_all = settings::default_verazed_to_all();
    to_all.target_dir = (home.path() / "Aufnahmen").string();
    to_all.export_dir = (home.path() / "Export").string();
    settings::VerazedConfig capture = settings::default_verazed_config();
    capture.active_channels = {0, 1};
    settings::MainConfig main = settings::default_main_config();
    main.setup_done = true;
    test::write_file(home.work_dir() / "lists" / "Klein.txt", "Taufe\nTrauung\n");
    return settings::save_verazed_to_all(to_all) && settings::save_verazed_config(capture) &&
           settings::save_main_config(main) && settings::save_update_server({"https://127.0.0.1:9", "tovu"});
}

struct Places {
    QPoint tab, import, small_list;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: bench_rec_main_list_memory <tovu_rec_main> [lines]");
    const fs::path program = argv[1];
    const long lines = argc > 2 ? std::atol(argv[2]) : 300000;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    test::ui::XScreen screen{1366, 768};
    if (!screen.ok()) return fail("Xvfb or openbox did not start");

    // Where the tab, the import button and the small list's row are: from a
    // first start with the scene dump in a home with the same lists, which
    // the measured run goes without (it writes after every frame).
    Places at;
    {
        test::TempHome home;
        test::TempDir dumps;
        test::EnvOverride runtime{"XDG_RUNTIME_DIR", (home.path() / "run").string()};
        test::EnvOverride no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()};
        if (!prepare_home(home)) return fail("the settings could not be written");
        test::write_file(home.work_dir() / "lists" / "Import.txt", "");
        test::EnvOverride dump{"TOVU_SCENE_DUMP", dumps.path().string()};
        auto probe = spawn_program(program, {});
        if (!probe) return fail("the program could not be started");
        (void)screen.wait_window(*probe);
        const fs::path file = dumps.path() / "Hauptfenster.json";
        const auto tab = test::ui::wait_scene_item(file, "tab_4");
        if (tab) screen.click(tab->centre());
        const auto import = tab ? test::ui::wait_scene_item(file, "import_list_button") : std::nullopt;
        const auto small = import ? test::ui::wait_scene_item(file, {}, "Klein") : std::nullopt;
        test::end_process(*probe, 20s);
        if (!small) return fail("the window shows no lists page with the lists");
        at = {tab->centre(), import->centre(), small->centre()};
    }

    test::TempHome home;
    test::EnvOverride runtime{"XDG_RUNTIME_DIR", (home.path() / "run").string()};
    test::EnvOverride no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()};
    if (!prepare_home(home)) return fail("the settings could not be written");
    const fs::path source = home.path() / "Import.txt";
    {
        std::ofstream out(source, std::ios::binary);
        for (long i = 0; i < lines; ++i) out << "Eintrag " << i << " Lied vom Abend\n";
    }
    const auto text_bytes = fs::file_size(source);

    auto spawned = spawn_program(program, {});
    if (!spawned) return fail("the program could not be started");
    const pid_t main_pid = *spawned;
    if (!screen.wait_window(main_pid)) return fail("no main window");
    std::this_thread::sleep_for(3s);
    screen.click(at.tab);
    const auto before = settled_kib(main_pid);

    screen.click(at.import);
    std::this_thread::sleep_for(2s);
    screen.key("l", true);
    screen.key("a", true);
    screen.type(QUrl::fromLocalFile(QString::fromStdString(source.string())).toString(QUrl::FullyEncoded));
    screen.key("Return");
    const fs::path list = home.work_dir() / "lists" / "Import.txt";
    std::error_code ec;
    if (!test::poll_until([&] { return fs::file_size(list, ec) + 1 >= text_bytes; }, 120s, 100ms))
        return fail("the import wrote no list");
    const auto imported = settled_kib(main_pid);

    screen.click(at.small_list);
    const auto switched = settled_kib(main_pid);
    test::end_process(main_pid, 20s);
    if (before.first == 0 || imported.first == 0 || switched.first == 0) return fail("the program ended");

    std::printf("list: %ld lines, %.1f MB of text\n", lines, double(text_bytes) / 1e6);
    std::printf("%-26s %8s %8s\n", "", "RSS MB", "anon MB");
    const auto row = [](const char* what, std::pair<long, long> kib) {
        std::printf("%-26s %8.1f %8.1f\n", what, kib.first / 1024.0, kib.second / 1024.0);
    };
    row("before the import", before);
    row("the imported list shown", imported);
    row("the small list shown", switched);
    std::printf("import costs %.1f MB (%.1f× its text), %.1f MB stay after the switch\n",
                (imported.first - before.first) / 1024.0, (imported.first - before.first) * 1024.0 / text_bytes,
                (switched.first - before.first) / 1024.0);
    return 0;
}
