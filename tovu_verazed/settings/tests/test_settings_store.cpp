// The capture program's one settings store: changes from several threads
// all reach the file, in order, and nobody waits for the disk to change a
// setting.
#include "settings/settings_store.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "test_support/test_env.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::verazed {
namespace {

// The window's thread changes the channels while a device thread stores
// the device it switched to, again and again: no change undoes another
// (before, each loaded, changed and saved the file on its own, so one save
// could write back what the other had just replaced).
TEST(SettingsStore, ChangesFromSeveralThreadsAllReachTheFile) {
    test::TempHome home;
    auto store = SettingsStore::load();
    constexpr int kRounds = 300;
    std::thread ui([&] {
        for (int i = 0; i < kRounds; ++i)
            store->update([i](settings::VerazedConfig& c) { c.active_channels = {std::uint16_t(i % 64)}; });
    });
    std::thread device([&] {
        for (int i = 0; i < kRounds; ++i)
            store->update([i](settings::VerazedConfig& c) { c.source_device_id = "Gerät " + std::to_string(i); });
    });
    ui.join();
    device.join();
    ASSERT_TRUE(store->flush());
    auto saved = settings::load_verazed_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->active_channels, std::vector<std::uint16_t>{std::uint16_t((kRounds - 1) % 64)});
    EXPECT_EQ(saved->source_device_id, "Gerät " + std::to_string(kRounds - 1));
    EXPECT_EQ(*saved, store->get());
}

// The main program's settings form writes this file too, while the capture
// runs: the capture's next change keeps what the form stored (before, it
// saved its whole record and put the old values back), and the capture's
// record takes them up.
TEST(SettingsStore, AChangeAnotherProgramMadeToTheFileStays) {
    test::TempHome home;
    auto store = SettingsStore::load();
    store->update([](settings::VerazedConfig& c) { c.source_device_id = "Mikro"; });
    ASSERT_TRUE(store->flush());
    ASSERT_TRUE(settings::update_verazed_config([](settings::VerazedConfig& c) {
        c.silence_threshold_db = -55.0f;
        c.source_device_id = "Pult";
    }));
    store->update([](settings::VerazedConfig& c) { c.active_channels = {2, 3}; });
    ASSERT_TRUE(store->flush());
    auto saved = settings::load_verazed_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->silence_threshold_db, -55.0f);
    EXPECT_EQ(saved->source_device_id, "Pult");
    EXPECT_EQ(saved->active_channels, (std::vector<std::uint16_t>{2, 3}));
    EXPECT_EQ(*saved, store->get());
}

TEST(SettingsStore, ABrokenFileGivesWayToTheDefaultsAnUnreadableOneIsNeverOverwritten) {
    {
        test::TempHome home;
        test::write_file(home.work_dir() / "verazed_config.json", "{ kaputt");
        auto store = SettingsStore::load();
        EXPECT_TRUE(store->may_save());
        EXPECT_EQ(store->get(), settings::default_verazed_config());
        store->update([](settings::VerazedConfig& c) { c.source_device_id = "Mikro"; });
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(settings::load_verazed_config()->source_device_id, "Mikro");
    }
    {
        // A file that cannot be read (a link that points at itself): it is never replaced.
        test::TempHome home;
        std::filesystem::create_directories(home.work_dir());
        std::filesystem::create_symlink("verazed_config.json", home.work_dir() / "verazed_config.json");
        test::LogCapture logs;
        auto store = SettingsStore::load();
        EXPECT_FALSE(store->may_save());
        store->update([](settings::VerazedConfig& c) { c.active_channels = {3}; });
        (void)store->flush();
        EXPECT_EQ(store->get().active_channels, std::vector<std::uint16_t>{3}) << "the change holds in memory";
        EXPECT_EQ(std::filesystem::read_symlink(home.work_dir() / "verazed_config.json"), "verazed_config.json");
        EXPECT_TRUE(logs.contains(log::Level::Warn, "tovu_verazed::settings", "nicht gespeichert"));
    }
}

TEST(SettingsStore, AFailedSaveIsLoggedAndTheNextOneWritesEverything) {
    test::TempHome home;
    auto store = SettingsStore::load();
    test::LogCapture logs;
    {
        test::ImmutableFolder frozen(home.work_dir());
        if (!frozen.ok()) GTEST_SKIP() << "file system does not support the immutable flag here";
        store->update([](settings::VerazedConfig& c) { c.source_device_id = "A"; });
        EXPECT_FALSE(store->flush());
    }
    EXPECT_TRUE(logs.contains(log::Level::Error, "tovu_verazed::settings", "VerazedConfig speichern fehlgeschlagen"));
    store->update([](settings::VerazedConfig& c) { c.active_channels = {5}; });
    ASSERT_TRUE(store->flush());
    auto saved = settings::load_verazed_config();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->source_device_id, "A");
    EXPECT_EQ(saved->active_channels, std::vector<std::uint16_t>{5});
}

}  // namespace
}  // namespace tovu::verazed
