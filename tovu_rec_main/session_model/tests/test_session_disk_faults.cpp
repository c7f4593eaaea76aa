// Saving the session while the disk refuses: a full file system and a
// read-only one (a small tmpfs of the test's own, in a private mount
// namespace, since the tests run as root and permission bits do not stop
// root). The failure is reported in German until a save succeeds; when space
// returns every marker and title lands without another change, and what is
// still pending at the end is tried once more.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "session_model/session_model.hpp"
#include "session_model/tests/session_files.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/test_env.hpp"

namespace fs = std::filesystem;

namespace tovu::rec::test {
namespace {

using namespace std::chrono_literals;

class SessionDiskFaults : public ::testing::Test {
protected:
    void SetUp() override {
        // Before any thread exists: a mount namespace of this test alone.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no private mount namespace here: " << std::strerror(errno);
        fs::create_directories(mnt);
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
        mounted = true;
        fs::create_directories(session);
    }
    void TearDown() override {
        model.reset();
        if (mounted) ::umount2(mnt.c_str(), MNT_DETACH);
    }

    void open(std::chrono::milliseconds retry) {
        model = SessionModel::open({session / "marker", session / "tracklist.json", SessionFormat{48000, 2}, retry});
        model->set_events({.titles_changed = {}, .save_problem = [this](const std::string& text) {
                               std::lock_guard lock(mutex);
                               problems.push_back(text);
                           }});
    }
    // Fills the file system up to the last byte.
    void fill() {
        const int fd = ::open((mnt / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }
    std::vector<std::uint64_t> add_title_markers(int pairs) {
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < pairs * 2; ++i) {
            const auto type = i % 2 == 0 ? settings::MarkerType::Start : settings::MarkerType::End;
            ids.push_back(add_marker(*model->markers(), type, std::uint64_t(i + 1) * 48000));
        }
        return ids;
    }
    bool all_on_disk(const std::vector<std::uint64_t>& ids, std::size_t titles) {
        for (std::uint64_t id : ids)
            if (!fs::exists(session / "marker" / settings::marker_file_name(id))) return false;
        auto list = settings::load_track_list(session / "tracklist.json");
        return list && list->tracks.size() == titles;
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return problems;
    }

    tovu::test::TempHome home;
    fs::path mnt = home.path() / "platte";
    fs::path session = mnt / "s";
    bool mounted = false;
    std::shared_ptr<SessionModel> model;
    std::mutex mutex;
    std::vector<std::string> problems;
};

TEST_F(SessionDiskFaults, FullDiskIsShownAndEverythingLandsWhenSpaceReturns) {
    open(20ms);
    fill();
    const auto ids = add_title_markers(3);
    model->flush();
    EXPECT_TRUE(model->save_problem().starts_with("Speichern fehlgeschlagen (")) << model->save_problem();
    EXPECT_EQ(titles_naming_missing_markers(session), std::vector<std::uint64_t>{});
    EXPECT_FALSE(all_on_disk(ids, 3));
    // Still failing: the problem stays and no title lands ahead of its markers.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(model->save_problem().empty());
    EXPECT_EQ(titles_naming_missing_markers(session), std::vector<std::uint64_t>{});

    fs::remove(mnt / "filler");
    // The state clears first, then the window is told: wait for both.
    EXPECT_TRUE(tovu::test::poll_until(
        [&] {
            const auto texts = seen();
            return all_on_disk(ids, 3) && model->save_problem().empty() && !texts.empty() && texts.back().empty();
        },
        10s));
    const auto texts = seen();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_TRUE(texts.front().starts_with("Speichern fehlgeschlagen (")) << texts.front();
    EXPECT_EQ(texts.back(), "");
    EXPECT_EQ(temporary_files(session), std::vector<std::string>{});
}

TEST_F(SessionDiskFaults, WhatIsPendingAtTheEndIsTriedOnceMore) {
    open(1h);  // no retry by the timer
    fill();
    const auto ids = add_title_markers(1);
    model->flush();
    EXPECT_FALSE(model->save_problem().empty());
    fs::remove(mnt / "filler");
    model.reset();  // the program ends
    EXPECT_TRUE(all_on_disk(ids, 1));
}

TEST_F(SessionDiskFaults, ReadOnlyFolderIsShownAndTheMarkersLandWhenWritableAgain) {
    open(20ms);
    ASSERT_EQ(::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    const auto ids = add_title_markers(2);
    model->flush();
    EXPECT_TRUE(model->save_problem().starts_with("Speichern fehlgeschlagen (")) << model->save_problem();
    EXPECT_FALSE(all_on_disk(ids, 2));
    ASSERT_EQ(::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
    EXPECT_TRUE(tovu::test::poll_until([&] { return all_on_disk(ids, 2) && model->save_problem().empty(); }, 10s));
    EXPECT_EQ(titles_naming_missing_markers(session), std::vector<std::uint64_t>{});
}

}  // namespace
}  // namespace tovu::rec::test
