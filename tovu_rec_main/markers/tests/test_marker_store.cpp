#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <regex>
#include <thread>

#include "markers/marker_folder.hpp"
#include "markers/marker_store.hpp"
#include "markers/tests/marker_test_support.hpp"

using namespace tovu::rec;
namespace fs = std::filesystem;
using Level = tovu::log::Level;
using tovu::rec::test::FakeMarkerView;
using tovu::rec::test::folder_files;
using tovu::rec::test::make_marker;
using tovu::settings::Marker;
using tovu::settings::marker_file_name;
using tovu::settings::MarkerType;
using tovu::settings::next_marker_id;
using tovu::settings::save_marker_file;
using tovu::test::LogCapture;
using tovu::test::TempDir;
using tovu::test::write_file;

namespace {

// The folder as a full rewrite leaves it: every "<number>.json" whose number
// is no marker's id deleted, then every marker written.
void full_rewrite(const fs::path& dir, const std::vector<Marker>& markers) {
    fs::create_directories(dir);
    std::set<std::uint64_t> ids;
    for (const Marker& m : markers) ids.insert(m.id);
    static const std::regex kIdName(R"(\+?([0-9]+)\.json)");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, kIdName)) continue;
        const std::string digits = match[1];
        std::uint64_t id = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        if (ec != std::errc() || end != digits.data() + digits.size()) continue;
        if (!ids.contains(id)) fs::remove(entry.path());
    }
    for (const Marker& m : markers) ASSERT_TRUE(save_marker_file(dir, m));
}

// Marker files of ids 3, 12 (under three names) and names that are no
// marker file of any id.
void write_folder_junk(const fs::path& dir) {
    for (const char* name : {"12.json", "+12.json", "00000000000000000012.json", "3.json", "12.JSON", "abc.json",
                             "12.json.bak", "-12.json", "99999999999999999999.json", "notes.txt", ".json"})
        write_file(dir / name, "{}");
}

struct MarkerStoreTest : ::testing::Test {
    TempDir tmp;
    fs::path dir = tmp.path() / "session" / "marker";
    std::shared_ptr<FakeMarkerView> view = std::make_shared<FakeMarkerView>();

    std::shared_ptr<MarkerStore> make_store(std::vector<Marker> initial = {}, std::uint32_t rate = 48000) {
        auto store = std::make_shared<MarkerStore>(dir, std::move(initial), rate);
        store->set_view(view);
        return store;
    }
    void add(MarkerStore& store, MarkerType type, std::uint64_t position) {
        store.change([&](std::vector<Marker>& list) {
            list.push_back(make_marker(next_marker_id.fetch_add(1), type, position));
        });
    }
};

}  // namespace

// The files the writer leaves after every change equal those of a full
// rewrite, although it writes only what changed: a run of adds, moves,
// relabels, deletes and undos on a folder with stale files and strangers.
TEST_F(MarkerStoreTest, FolderMatchesAFullRewriteAfterEveryChange) {
    const fs::path ref = tmp.path() / "reference";
    write_folder_junk(dir);
    write_folder_junk(ref);
    auto store = make_store({make_marker(3, MarkerType::Start, 100), make_marker(40, MarkerType::End, 900)});

    std::mt19937 rng(7);
    for (int step = 0; step < 120; ++step) {
        const int op = static_cast<int>(rng() % 6);
        if (op == 5) {
            store->undo();
        } else {
            store->change([&](std::vector<Marker>& list) {
                const std::size_t i = list.empty() ? 0 : rng() % list.size();
                if (op <= 1 || list.empty()) {
                    list.push_back(make_marker(next_marker_id.fetch_add(1), MarkerType::Custom, rng() % 5000));
                } else if (op == 2) {
                    list[i].position_samples = rng() % 5000;
                } else if (op == 3) {
                    list[i].label = "L" + std::to_string(step);
                } else {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                }
            });
        }
        store->flush();
        full_rewrite(ref, store->snapshot().markers());
        ASSERT_EQ(folder_files(dir), folder_files(ref)) << "step " << step;
    }
}

TEST_F(MarkerStoreTest, StaleFileNamesAreDeletedAndStrangersKept) {
    write_folder_junk(dir);
    auto store = make_store({make_marker(3, MarkerType::Start, 100)});
    store->change([](std::vector<Marker>& list) { list.clear(); });
    store->flush();
    std::set<std::string> left;
    for (const auto& [name, content] : folder_files(dir)) left.insert(name);
    EXPECT_EQ(left, (std::set<std::string>{"12.JSON", "abc.json", "12.json.bak", "-12.json",
                                           "99999999999999999999.json", "notes.txt", ".json"}));
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(MarkerStoreTest, FiftyOneChangesThenFiftyOneUndos) {
    LogCapture logs;
    auto store = make_store();
    for (int i = 0; i < 51; ++i) add(*store, MarkerType::Custom, 1000 * i);
    EXPECT_EQ(store->undo_depth(), MarkerUndoStack::kLimit);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(store->undo());
        EXPECT_EQ(store->snapshot().markers().size(), static_cast<std::size_t>(50 - i));
    }
    // The state before the first change is lost: one marker stays.
    EXPECT_FALSE(store->undo());
    EXPECT_TRUE(logs.contains(Level::Info, "tovu_rec_main::callbacks::marker", "Undo: nichts rückgängig zu machen"));
    EXPECT_TRUE(
        logs.contains(Level::Info, "tovu_rec_main::callbacks::marker", "Marker-Aktion rückgängig gemacht (1 Marker)"));
    store->flush();
    EXPECT_EQ(folder_files(dir).size(), 1u);
}

TEST_F(MarkerStoreTest, ChangeThatFindsNothingStillRecordsAStepAndSaves) {
    auto store = make_store({make_marker(5, MarkerType::Start, 10)});
    const auto before = store->snapshot();
    store->change([](std::vector<Marker>& list) { std::erase_if(list, [](const Marker& m) { return m.id == 99; }); });
    EXPECT_EQ(store->undo_depth(), 1u);
    store->flush();
    fs::remove(dir / marker_file_name(5));
    ASSERT_TRUE(store->undo());
    EXPECT_EQ(store->snapshot().markers(), before.markers());
    store->flush();
    // The first save of the run wrote the folder from its listing; a file
    // removed behind the writer's back is not written again by a change that
    // leaves the marker as it was, but a vanished folder is.
    fs::remove_all(dir);
    add(*store, MarkerType::End, 20);
    store->flush();
    EXPECT_EQ(folder_files(dir).size(), 2u);
}

// A marker folder that cannot be created: the change is shown and can be
// undone, a warning is logged, nothing is written.
TEST_F(MarkerStoreTest, FolderThatCannotBeCreated) {
    LogCapture logs;
    write_file(tmp.path() / "session", "a file where the session folder should be");
    auto store = make_store({make_marker(1, MarkerType::Start, 10)});
    add(*store, MarkerType::End, 500);
    store->flush();
    view->run_posted();
    EXPECT_EQ(view->models.ids.size(), 2u);
    EXPECT_TRUE(logs.contains(Level::Warn, "tovu_rec_main::markers", "[markers] Verzeichnis anlegen fehlgeschlagen: "));
    ASSERT_TRUE(store->undo());
    store->flush();
    view->run_posted();
    EXPECT_EQ(view->models.ids, std::vector<std::int32_t>{1});
    EXPECT_FALSE(fs::exists(dir));
}

// Saves from several threads: whatever order the writes come in, the folder
// ends as the newest state, and an older state never lands after it.
TEST_F(MarkerStoreTest, ConcurrentChangesEndWithTheNewestState) {
    auto store = make_store();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                store->change([&](std::vector<Marker>& list) {
                    if (i % 3 == 2 && !list.empty())
                        list.erase(list.begin());
                    else
                        list.push_back(make_marker(next_marker_id.fetch_add(1), MarkerType::Silence, t * 1000 + i));
                });
            }
        });
    }
    for (auto& th : threads) th.join();
    store->flush();
    const fs::path ref = tmp.path() / "reference";
    full_rewrite(ref, store->snapshot().markers());
    EXPECT_EQ(folder_files(dir), folder_files(ref));

    // Straight at the writer: a state older than the one saved is ignored.
    MarkerFolderWriter writer(tmp.path() / "w");
    MarkerSnapshot newer{std::make_shared<const std::vector<Marker>>(std::vector{make_marker(2, MarkerType::End, 5)}),
                         48000, 9};
    MarkerSnapshot older{std::make_shared<const std::vector<Marker>>(std::vector{make_marker(1, MarkerType::End, 5)}),
                         48000, 4};
    writer.markers_changed({}, newer, true);
    writer.markers_changed({}, older, true);
    writer.flush();
    EXPECT_EQ(folder_files(tmp.path() / "w").size(), 1u);
    EXPECT_TRUE(fs::exists(tmp.path() / "w" / marker_file_name(2)));
}

// The window shows the newest state even when closures run in another order
// than their changes were made, and each closure's follow-up runs after it.
TEST_F(MarkerStoreTest, PublishingShowsTheNewestStateThenTheFollowUp) {
    auto store = make_store();
    add(*store, MarkerType::Start, 300);
    std::vector<std::size_t> seen_by_follow_up;
    store->change(
        [](std::vector<Marker>& list) {
            list.push_back(make_marker(next_marker_id.fetch_add(1), MarkerType::End, 100));
        },
        {.then = [&](MarkerView&) { seen_by_follow_up.push_back(0); }});
    // Run the second closure first.
    ASSERT_EQ(view->queue.size(), 2u);
    std::swap(view->queue[0], view->queue[1]);
    view->run_posted();
    EXPECT_EQ(view->shows, 1);
    EXPECT_EQ(view->models.types, (std::vector<std::int32_t>{2, 1}));  // sorted by position
    EXPECT_EQ(seen_by_follow_up.size(), 1u);

    // Changes without publishing reach the window with the next publish.
    store->change([](std::vector<Marker>& list) { list.clear(); }, {.publish = false});
    EXPECT_TRUE(view->queue.empty());
    store->publish();
    view->run_posted();
    EXPECT_TRUE(view->models.ids.empty());

    // A window that is gone gets nothing; the store goes on.
    view->exists = false;
    add(*store, MarkerType::Start, 1);
    view->run_posted();
    EXPECT_TRUE(view->models.ids.empty());
}

TEST(MarkerStoreOrder, StableByPositionAlone) {
    std::vector<Marker> list{make_marker(1, MarkerType::Start, 50), make_marker(2, MarkerType::End, 10),
                             make_marker(3, MarkerType::Custom, 50), make_marker(4, MarkerType::Block, 10)};
    sort_markers_by_position(list);
    std::vector<std::uint64_t> ids;
    for (const Marker& m : list) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 4, 1, 3}));
}

TEST_F(MarkerStoreTest, ChangeIfKeepsOnlyRealChanges) {
    auto store = make_store();
    const auto before = store->snapshot();
    EXPECT_FALSE(store->change_if([](std::vector<Marker>&) { return false; }, {.record_undo = false}));
    EXPECT_EQ(store->snapshot().generation, before.generation);
    EXPECT_TRUE(view->queue.empty());
    EXPECT_EQ(store->undo_depth(), 0u);

    auto changed = store->change_if([](std::vector<Marker>& list) {
        list.push_back(make_marker(next_marker_id.fetch_add(1), MarkerType::Silence, 7));
        return true;
    });
    ASSERT_TRUE(changed);
    const std::uint64_t id = add_marker(*store, MarkerType::Undetermined, 3);
    store->flush();
    EXPECT_TRUE(fs::exists(dir / marker_file_name(id)));
    EXPECT_EQ(store->snapshot().markers().front().id, id);
    EXPECT_EQ(store->undo_depth(), 2u);
}
