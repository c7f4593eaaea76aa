// The session model: titles follow markers inside it, only what changed is
// written, files that cannot be read are set aside at the start, settings are
// merged into what the file holds, and no session file is written or synced
// on the thread that sends the requests (the UI thread in the program).
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "session_model/session_model.hpp"
#include "session_model/tests/session_files.hpp"
#include "test_support/test_env.hpp"
#include "titles/titles_from_markers.hpp"
#include "tovu/core/paths.hpp"

namespace fs = std::filesystem;

// ---- which thread touches which file -----------------------------------------------------------
// The test program's own rename, unlink, remove and fsync record the calling
// thread and the path before they do the real work.
namespace {

struct FileCall {
    std::thread::id thread;
    std::string path;
};
std::mutex g_calls_mutex;
std::vector<FileCall> g_calls;
std::atomic<bool> g_recording{false};

void record(std::string path) {
    if (!g_recording.load()) return;
    std::lock_guard lock(g_calls_mutex);
    g_calls.push_back({std::this_thread::get_id(), std::move(path)});
}

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    record(to);
    static const auto fn = real<int (*)(const char*, const char*)>("rename");
    return fn(from, to);
}
extern "C" int unlink(const char* path) {
    record(path);
    static const auto fn = real<int (*)(const char*)>("unlink");
    return fn(path);
}
extern "C" int remove(const char* path) {
    record(path);
    static const auto fn = real<int (*)(const char*)>("remove");
    return fn(path);
}
extern "C" int fsync(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    record(n > 0 ? std::string(target, std::size_t(n)) : std::string("?"));
    static const auto fn = real<int (*)(int)>("fsync");
    return fn(fd);
}

namespace tovu::rec::test {
namespace {

using tovu::test::TempHome;

class SessionModelTest : public ::testing::Test {
protected:
    std::shared_ptr<SessionModel> open() {
        return SessionModel::open({session / "marker", session / "tracklist.json", SessionFormat{48000, 2}});
    }
    // Inode of every file of the marker folder (a rewrite gives a new one).
    std::map<std::string, ino_t> marker_inodes() {
        std::map<std::string, ino_t> out;
        for (const auto& e : fs::directory_iterator(session / "marker")) {
            struct stat st {};
            ::stat(e.path().c_str(), &st);
            out[e.path().filename().string()] = st.st_ino;
        }
        return out;
    }

    TempHome home;
    fs::path session = home.path() / "Aufnahmen" / "s";
};

TEST_F(SessionModelTest, NoSessionFileIsWrittenOnTheRequestingThread) {
    auto model = open();
    const auto store = model->markers();
    g_recording = true;
    const std::uint64_t start = add_marker(*store, settings::MarkerType::Start, 48000);
    add_marker(*store, settings::MarkerType::End, 96000);
    store->change([&](std::vector<settings::Marker>& l) { l[0].position_samples = 50000; });
    store->change([&](std::vector<settings::Marker>& l) { l.erase(l.begin() + 1); });
    store->undo();
    model->change_titles([](settings::TrackList& l) { l.album = "Gottesdienst"; });
    model->change_settings([](settings::MainConfig& c) { c.playback_volume_db = -3.0f; });
    model->change_session_record([](settings::SessionConfig& c) { c.daytime_override = "Abend"; });
    model->flush();
    g_recording = false;

    std::lock_guard lock(g_calls_mutex);
    std::set<std::string> touched;
    for (const FileCall& c : g_calls) {
        touched.insert(fs::path(c.path).filename().string());
        EXPECT_NE(c.thread, std::this_thread::get_id()) << c.path;
        EXPECT_EQ(c.thread, model->writer_thread()) << c.path;
    }
    EXPECT_TRUE(touched.contains(settings::marker_file_name(start))) << ::testing::PrintToString(touched);
    EXPECT_TRUE(touched.contains("tracklist.json"));
    EXPECT_TRUE(touched.contains("main_config.json"));
    EXPECT_TRUE(touched.contains("session.json"));
}

TEST_F(SessionModelTest, TitlesFollowTheMarkersAndLandAfterThem) {
    auto model = open();
    const auto store = model->markers();
    const std::uint64_t start = add_marker(*store, settings::MarkerType::Start, 48000);
    const std::uint64_t end = add_marker(*store, settings::MarkerType::End, 96000);
    model->flush();
    auto list = settings::load_track_list(session / "tracklist.json");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->tracks.size(), 1u);
    EXPECT_EQ(list->tracks[0].start_marker_id, start);
    EXPECT_EQ(list->tracks[0].end_marker_id, end);
    EXPECT_EQ(list->sample_rate, 48000u);
    // A move: the title follows, on disk too.
    store->change([&](std::vector<settings::Marker>& l) { l[1].position_samples = 120000; });
    model->flush();
    EXPECT_EQ(settings::load_track_list(session / "tracklist.json")->tracks[0].end_sample, 120000u);
    EXPECT_EQ(model->titles()->copy(), *settings::load_track_list(session / "tracklist.json"));
}

// Reopening a session and changing one marker writes that marker's file
// alone; "Alle löschen" and its undo delete and write back every file.
TEST_F(SessionModelTest, OnlyChangedFilesAreWritten) {
    {
        auto model = open();
        for (int i = 0; i < 300; ++i)
            add_marker(*model->markers(), settings::MarkerType::Silence, std::uint64_t(i) * 1000);
    }
    const auto before = marker_inodes();
    ASSERT_EQ(before.size(), 300u);
    auto model = open();
    const auto store = model->markers();
    const std::uint64_t changed = store->snapshot().markers()[7].id;
    store->change([](std::vector<settings::Marker>& l) { l[7].label = "neu"; });
    model->flush();
    const auto after = marker_inodes();
    std::vector<std::string> rewritten;
    for (const auto& [name, inode] : after)
        if (before.at(name) != inode) rewritten.push_back(name);
    EXPECT_EQ(rewritten, std::vector<std::string>{settings::marker_file_name(changed)});

    store->change([](std::vector<settings::Marker>& l) { l.clear(); });
    model->flush();
    EXPECT_TRUE(fs::is_empty(session / "marker"));
    store->undo();
    model->flush();
    EXPECT_EQ(settings::load_marker_dir(session / "marker", 48000).markers, store->snapshot().markers());
}

// Each kind of file that cannot be read, in place of a marker file and of
// the title list: the start goes on, the thing is set aside, the rest is read
// and the first change writes fresh files beside it.
TEST_F(SessionModelTest, UnreadableFilesAreSetAsideAtTheStart) {
    struct Kind {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Kind kinds[] = {
        {"Named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"Link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"100 MB file",
         [](const fs::path& p) {
             tovu::test::write_file(p, "{");
             fs::resize_file(p, 100u << 20);
         }},
        {"Folder", [](const fs::path& p) { fs::create_directories(p / "x"); }},
    };
    for (const Kind& kind : kinds) {
        fs::remove_all(session);
        fs::create_directories(session / "marker");
        {
            auto model = open();
            add_marker(*model->markers(), settings::MarkerType::Start, 100);
        }
        const fs::path bad_marker = session / "marker" / settings::marker_file_name(999999);
        kind.make(bad_marker);
        fs::remove(session / "tracklist.json");
        kind.make(session / "tracklist.json");

        auto model = open();
        EXPECT_EQ(model->markers()->snapshot().markers().size(), 1u) << kind.name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(fs::path(bad_marker.string() + ".broken")))) << kind.name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(session / "tracklist.json.broken"))) << kind.name;
        EXPECT_TRUE(model->titles()->copy().tracks.empty()) << kind.name;
        add_marker(*model->markers(), settings::MarkerType::Start, 200);
        model->flush();
        EXPECT_EQ(settings::load_track_list(session / "tracklist.json")->tracks.size(), 1u) << kind.name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(fs::path(bad_marker.string() + ".broken")))) << kind.name;
        EXPECT_EQ(model->save_problem(), "") << kind.name;
    }
}

// The record of the session's own exports: written by the model's writer,
// read back at the next opening; a damaged one is set aside and said.
TEST_F(SessionModelTest, TheRecordOfOwnExportsIsSavedByTheWriterAndSetAsideWhenDamaged) {
    const fs::path record = session / kExportRecordFile;
    fs::create_directories(session);
    auto open_with_record = [&] {
        return SessionModel::open({.marker_dir = session / "marker",
                                   .track_list = session / "tracklist.json",
                                   .format = SessionFormat{48000, 2},
                                   .export_record = record});
    };
    settings::TrackEntry title;
    title.start_marker_id = 42;
    const fs::path mp3 = home.path() / "Export" / "01 Lied.mp3";
    tovu::test::write_file(mp3, "mp3");
    {
        auto model = open_with_record();
        g_recording = true;
        model->exports()->note(ExportKind::Mp3, title, mp3);
        model->flush();
        g_recording = false;
        std::lock_guard lock(g_calls_mutex);
        bool written = false;
        for (const FileCall& c : g_calls) {
            if (!c.path.contains(kExportRecordFile)) continue;
            written = true;
            EXPECT_EQ(c.thread, model->writer_thread()) << c.path;
        }
        EXPECT_TRUE(written);
        g_calls.clear();
    }
    auto files = parse_export_record(tovu::test::read_file(record));
    ASSERT_TRUE(files) << files.error().message();
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ((*files)[0].path, mp3);
    EXPECT_EQ(open_with_record()->exports()->own_file(ExportKind::Mp3, title), mp3);

    for (const char* damaged : {"{kaputt", R"({"files": [{"kind": "ogg"}]})"}) {
        fs::remove(fs::path(record.string() + ".broken"));
        tovu::test::write_file(record, damaged);
        auto model = open_with_record();
        EXPECT_EQ(model->open_notice(), "Exportliste nicht lesbar – beiseitegelegt als title_exports.json.broken");
        EXPECT_EQ(tovu::test::read_file(fs::path(record.string() + ".broken")), damaged);
        EXPECT_FALSE(model->exports()->own_file(ExportKind::Mp3, title));
        model->exports()->note(ExportKind::Mp3, title, mp3);
        model->flush();
        EXPECT_TRUE(parse_export_record(tovu::test::read_file(record)));
    }
}

TEST_F(SessionModelTest, LeftoversOfInterruptedWritesGoAtTheStart) {
    fs::create_directories(session / "marker");
    fs::create_directories(work_dir());
    const std::string tail = ".0123456789abcdef.tmp";
    for (const fs::path& p :
         {session / "marker" / (settings::marker_file_name(4) + tail), session / ("tracklist.json" + tail),
          work_dir() / ("session.json" + tail), work_dir() / ("main_config.json" + tail),
          work_dir() / ("verazed_config.json" + tail), session / ("session_format.json" + tail)})
        tovu::test::write_file(p, "{");
    auto model = open();
    // The capture program's files are its own business.
    std::vector<std::string> left = temporary_files(session);
    for (const std::string& name : temporary_files(work_dir())) left.push_back(name);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"session_format.json" + tail, "verazed_config.json" + tail}));
}

// Settings edits are merged into what the file holds when they are saved,
// so a field another writer changed meanwhile stays.
TEST_F(SessionModelTest, SettingsEditsKeepTheOtherFieldsOfTheFile) {
    auto model = open();
    ASSERT_TRUE(settings::update_main_config([](settings::MainConfig& c) { c.output_device = "hw:9"; }));
    model->change_settings([](settings::MainConfig& c) { c.playback_volume_db = -6.0f; });
    model->flush();
    const auto saved = settings::load_main_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->output_device, "hw:9");
    EXPECT_EQ(saved->playback_volume_db, -6.0f);
    EXPECT_EQ(model->settings().playback_volume_db, -6.0f);
}

// An edit that fails when the writer applies it (as one reading what its
// sender has freed meanwhile would) is dropped and its sender hears the
// error; the edits after it land and no save problem stays.
TEST_F(SessionModelTest, AFailingSettingsEditNeverHoldsUpLaterOnes) {
    auto model = open();
    auto calls = std::make_shared<std::atomic<int>>(0);
    std::promise<VoidResult> heard;
    model->change_settings(
        [calls](settings::MainConfig& c) {
            if (calls->fetch_add(1) > 0) throw std::bad_alloc();
            c.username = "nie";
        },
        [&heard](const VoidResult& tried) { heard.set_value(tried); });
    for (float db : {-7.0f, -8.0f}) {
        std::promise<VoidResult> landed;
        model->change_settings([db](settings::MainConfig& c) { c.playback_volume_db = db; },
                               [&landed](const VoidResult& tried) { landed.set_value(tried); });
        model->flush();
        EXPECT_TRUE(landed.get_future().get());
        const auto saved = settings::load_main_config();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->playback_volume_db, db);
        EXPECT_NE(saved->username, "nie");
        EXPECT_EQ(model->save_problem(), "");
    }
    EXPECT_FALSE(heard.get_future().get());
}

}  // namespace
}  // namespace tovu::rec::test
