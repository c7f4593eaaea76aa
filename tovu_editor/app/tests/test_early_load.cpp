// The first file of the command line is weighed and read from the program's
// start on: opening it takes that check and that load over instead of
// reading the file a second time, and a file the check would not load
// without asking is not read early.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "app/tests/app_fixture.hpp"
#include "jobs/jobs.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;

using EarlyLoads = test_app::AppFixture;

TEST_F(EarlyLoads, OpeningTheFileTakesItsLoadOverAndOtherFilesLoadAsBefore) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const fs::path b = make_wav("b.wav", 0.25f);
    std::vector<fs::path> started;
    app_->session().set_load_job_starter([&](ui::WorkerPool& pool, fs::path path) {
        started.push_back(path);
        return start_load(pool, std::move(path));
    });
    // Another spelling of the same file is the same file.
    app_->session().take_over_early_load(EarlyLoad::start(pool_, home_.path() / "." / "a.wav"));
    app_->session().open_paths({a, b});
    tick_until([&] { return app_->state().documents().size() == 2 && !app_->state().job_running(); });
    EXPECT_EQ(started, std::vector<fs::path>{b});
    ASSERT_EQ(app_->state().documents().at(0).path, a);
    EXPECT_EQ(app_->state().documents().at(0).samples.to_vector(), std::vector<float>(4800, 0.5f));
    EXPECT_EQ(app_->state().documents().at(1).path, b);
}

TEST_F(EarlyLoads, AFileTooLargeToLoadWithoutAskingIsNotReadEarly) {
    // Far more than any memory: the check refuses it.
    const fs::path huge = make_wav("huge.wav", 0.5f);
    fs::resize_file(huge, std::uintmax_t{1} << 40);
    const auto early = EarlyLoad::start(pool_, huge);
    auto checks = std::make_shared<MemoryChecks>();
    auto slot = std::make_shared<std::optional<MemoryCheck>>();
    ASSERT_TRUE(early->hand_check_to(checks, slot, 7));
    EXPECT_FALSE(early->hand_check_to(checks, slot, 8));
    std::optional<MemoryCheck> check;
    tick_until([&] {
        std::lock_guard lock(checks->mutex);
        check = *slot;
        return check.has_value();
    });
    EXPECT_EQ(check->path, huge);
    EXPECT_EQ(check->batch, 7u);
    ASSERT_TRUE(check->need && check->available);
    EXPECT_GT(*check->need, *check->available);
    const auto load = early->take_load();
    if (load) load->cancel();
    EXPECT_TRUE(load == nullptr);
}

}  // namespace
}  // namespace tovu::editor
