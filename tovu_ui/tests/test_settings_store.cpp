// The settings store for any record: the latest value wins, saves run on the
// store's strand, outcomes are reported, a file that cannot be read is never
// written.
#include "tovu/ui/settings_store.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "test_support/test_env.hpp"

namespace tovu::ui {
namespace {

// The comparison of all fields lets the tests check a whole saved record at once, so a lost change
// in either field shows.
struct Record {
    std::string name;
    int count = 0;
    bool operator==(const Record&) const = default;
};

// A file in memory whose saves can be held up and made to fail.
struct FakeFile {
    // Guards the fields that saves touch on the strand's thread while the test works on its own.
    std::mutex mutex;
    std::vector<Record> saved;
    std::vector<std::thread::id> saving_threads;
    std::shared_future<void> gate;  // the first save waits for it
    bool fail = false;
    enum class Load { Ok, Unreadable, Broken } load_as = Load::Ok;

    // The functions handed out hold a pointer to this object, so it must outlive the store; the
    // tests declare it first for that reason. The first text is the log target, the other two
    // appear in the log messages.
    SettingsFile<Record> file() {
        return {"tovu_ui::test",
                "test.json",
                "TestConfig",
                [this]() -> Result<Record> {
                    if (load_as == Load::Unreadable) return std::unexpected(BaseError::io("nicht lesbar"));
                    if (load_as == Load::Broken) return std::unexpected(BaseError::json("kaputt"));
                    return Record{"geladen", 1};
                },
                [this](const Record& r) -> VoidResult {
                    std::shared_future<void> wait;
                    {
                        // The gate is taken out and cleared in one go, so later saves find none
                        // and run through. The lock is let go before waiting, or a held save would
                        // keep the mutex for as long as it waits.
                        std::lock_guard lock(mutex);
                        wait = gate;
                        gate = {};
                    }
                    if (wait.valid()) wait.wait();
                    std::lock_guard lock(mutex);
                    // Noted before the failure check, so failed saves are recorded here as well,
                    // while the list of saved records holds only those that succeeded.
                    saving_threads.push_back(std::this_thread::get_id());
                    if (fail) return std::unexpected(BaseError::io("Datenträger voll"));
                    saved.push_back(r);
                    return {};
                },
                [] {
                    return Record{"standard", 0};
                }};
    }
};

// 50 updates may lead to two saves at most: the first is held at the gate with what it was given,
// and all that changes meanwhile goes into the second. If the first starts late, fewer are needed,
// so the count has an upper limit only.
TEST(KitSettingsStore, ChangesMadeWhileASaveRunsGoOutTogetherLatestWins) {
    FakeFile fake;
    std::promise<void> open;
    fake.gate = open.get_future().share();
    auto store = SettingsStore<Record>::open(fake.file());
    EXPECT_EQ(store->get(), (Record{"geladen", 1}));
    std::vector<VoidResult> outcomes;
    std::mutex outcomes_mutex;
    store->on_saved([&](const VoidResult& r) {
        std::lock_guard lock(outcomes_mutex);
        outcomes.push_back(r);
    });
    store->update([](Record& r) { r.count = 2; });  // its save waits at the gate
    for (int i = 3; i <= 50; ++i) store->update([i](Record& r) { r.count = i; });
    store->update([](Record& r) { r.name = "neu"; });
    EXPECT_EQ(store->get(), (Record{"neu", 50})) << "a change is in the record at once";
    // Must come before the flush, which waits for the held save and would otherwise never return.
    open.set_value();
    ASSERT_TRUE(store->flush());
    std::lock_guard lock(fake.mutex);
    ASSERT_LE(fake.saved.size(), 2u) << "changes during a save are written together";
    EXPECT_EQ(fake.saved.back(), (Record{"neu", 50}));
    for (auto id : fake.saving_threads) EXPECT_NE(id, std::this_thread::get_id());
    std::lock_guard lock2(outcomes_mutex);
    // One outcome for each save, not one for each update.
    EXPECT_EQ(outcomes.size(), fake.saved.size());
}

// The second update touches only the count, yet the record written is "A" with 7: a failed save
// loses nothing, since the change stays in the store's record and goes out with the next one.
TEST(KitSettingsStore, AFailedSaveIsReportedAndLoggedTheNextSaveWritesEverything) {
    FakeFile fake;
    auto store = SettingsStore<Record>::open(fake.file());
    test::LogCapture logs;
    // Needs no lock, as nothing has been updated yet and so no save is running. Further down the
    // flag is reset under the mutex that saves read it under.
    fake.fail = true;
    std::vector<bool> outcomes;
    store->on_saved([&](const VoidResult& r) { outcomes.push_back(r.has_value()); });
    store->update([](Record& r) { r.name = "A"; });
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_ui::test", "TestConfig speichern fehlgeschlagen"));
    {
        std::lock_guard lock(fake.mutex);
        fake.fail = false;
    }
    store->update([](Record& r) { r.count = 7; });
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(fake.saved.back(), (Record{"A", 7}));
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
}

// The kind of load error decides. After an I/O error the file may still hold good settings, so the
// store works in memory only and leaves it alone; content that does not parse may be replaced.
// Both begin with the defaults.
TEST(KitSettingsStore, AnUnreadableFileIsNeverWrittenABrokenOneGivesTheDefaults) {
    {
        FakeFile fake;
        fake.load_as = FakeFile::Load::Unreadable;
        test::LogCapture logs;
        auto store = SettingsStore<Record>::open(fake.file());
        EXPECT_FALSE(store->may_save());
        EXPECT_EQ(store->get(), (Record{"standard", 0}));
        // The change is accepted and can be read back, but it is never handed to the save
        // function; the log says so.
        store->update([](Record& r) { r.count = 3; });
        (void)store->flush();
        EXPECT_EQ(store->get().count, 3);
        EXPECT_TRUE(fake.saved.empty());
        EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_ui::test", "test.json nicht lesbar"));
        EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_ui::test", "TestConfig nicht gespeichert"));
    }
    {
        FakeFile fake;
        fake.load_as = FakeFile::Load::Broken;
        auto store = SettingsStore<Record>::open(fake.file());
        EXPECT_TRUE(store->may_save());
        EXPECT_EQ(store->get(), (Record{"standard", 0}));
    }
}

// There is no flush here: leaving the block is what has to get the last change out. How many of
// the 20 updates were saved on the way is open, so only the last record is checked.
TEST(KitSettingsStore, PendingChangesAreWrittenWhenTheStoreGoes) {
    FakeFile fake;
    {
        auto store = SettingsStore<Record>::open(fake.file());
        for (int i = 0; i < 20; ++i) store->update([i](Record& r) { r.count = i; });
    }
    ASSERT_FALSE(fake.saved.empty());
    EXPECT_EQ(fake.saved.back().count, 19);
}

}  // namespace
}  // namespace tovu::ui
