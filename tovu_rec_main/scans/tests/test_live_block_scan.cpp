#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "programme_audio.hpp"
#include "scan_test_support.hpp"
#include "scans/block_scan.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::scans;
using namespace tovu::rec::scans::test_support;

namespace {

constexpr std::uint32_t kRate = 8000;

// A loud tone and then a much softer noise, `total_s` seconds in all.
std::vector<float> two_parts(std::uint64_t first_s, std::uint64_t total_s) {
    std::vector<float> a = make_audio({{true, first_s * kRate}}, 1, kRate);
    std::uint64_t seed = 7;
    while (a.size() < total_s * kRate) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        a.push_back(0.02f * (static_cast<float>(seed >> 40) / 8388608.0f - 1.0f));
    }
    return a;
}

// Waits up to 30 s for the status to have reported `n` events.
bool wait_for_events(const RecordingStatus& status, std::size_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (status.events().size() < n && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status.events().size() >= n;
}

settings::VerazedConfig one_channel() {
    settings::VerazedConfig c = settings::default_verazed_config();
    c.active_channels = {0};
    return c;
}

}  // namespace

TEST(LiveBlockScan, HoldsBackBoundariesNearTheEndOfWhatWasRead) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    const auto audio = two_parts(40, 130);
    MemoryMarkers markers;
    LiveBlockScanner scanner(raw, SessionFormat{kRate, 1});

    // 25 s: fewer loudness values than one block and one search window.
    write_raw(raw, std::vector<float>(audio.begin(), audio.begin() + 25 * kRate));
    LivePassResult r = scanner.pass(markers, one_channel());
    EXPECT_TRUE(r.analysed);
    EXPECT_TRUE(r.boundaries.empty());

    // 60 s: the change at 40 s still lies within the last 30 s.
    append_raw(raw, std::vector<float>(audio.begin() + 25 * kRate, audio.begin() + 60 * kRate));
    r = scanner.pass(markers, one_channel());
    EXPECT_TRUE(r.boundaries.empty());
    EXPECT_EQ(scanner.frames_consumed(), 60u * kRate);

    // Nothing new: nothing read.
    r = scanner.pass(markers, one_channel());
    EXPECT_FALSE(r.analysed);

    // 120 s: now it is proposed, with one undo step holding the markers before.
    append_raw(raw, std::vector<float>(audio.begin() + 60 * kRate, audio.begin() + 120 * kRate));
    r = scanner.pass(markers, one_channel());
    ASSERT_EQ(r.added, 1u);
    const auto blocks = of_type(*markers.snapshot(), settings::MarkerType::Block);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NEAR(static_cast<double>(blocks[0].position_samples) / kRate, 40.0, 0.6);
    EXPECT_EQ(markers.undo_steps(), (std::vector<std::vector<settings::Marker>>{{}}));

    // The same boundary again next time: no marker, no undo step.
    append_raw(raw, std::vector<float>(audio.begin() + 120 * kRate, audio.end()));
    r = scanner.pass(markers, one_channel());
    EXPECT_EQ(r.added, 0u);
    EXPECT_EQ(markers.undo_steps().size(), 1u);
}

TEST(LiveBlockScan, ATruncatedFileStartsTheAnalysisAgainAndPartialFramesWait) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    MemoryMarkers markers;
    LiveBlockScanner scanner(raw, SessionFormat{kRate, 2});
    std::vector<float> stereo(2 * 3 * kRate, 0.1f);
    std::string bytes(reinterpret_cast<const char*>(stereo.data()), stereo.size() * 4);
    test::write_file(raw, bytes + "\x01\x02\x03");  // a torn frame at the end
    scanner.pass(markers, settings::default_verazed_config());
    EXPECT_EQ(scanner.frames_consumed(), 3u * kRate);
    EXPECT_EQ(scanner.bytes_consumed(), bytes.size() + 3);
    test::write_file(raw, bytes + std::string(8, '\0'));  // the frame completes
    scanner.pass(markers, settings::default_verazed_config());
    EXPECT_EQ(scanner.frames_consumed(), 3u * kRate + 1);

    test::write_file(raw, bytes.substr(0, 8 * kRate));  // replaced by a shorter file
    scanner.pass(markers, settings::default_verazed_config());
    EXPECT_EQ(scanner.frames_consumed(), static_cast<std::uint64_t>(kRate));
    EXPECT_EQ(scanner.bytes_consumed(), 8u * kRate);
}

// The live scan thread's home with its settings, and a recording of two
// parts that change at 40 s.
class LiveBlockScanThread : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings::save_verazed_config(one_channel()));
        write_raw(raw, two_parts(40, 120));
    }
    test::TempHome home;
    const fs::path raw = home.path() / "session.raw";
};

TEST_F(LiveBlockScanThread, WaitsForTheSwitchAndCountsItsProposals) {
    auto markers = std::make_shared<MemoryMarkers>();
    auto status = std::make_shared<RecordingStatus>();
    auto live = std::make_shared<std::atomic<bool>>(false);
    const LiveBlockScanContext context{
        raw, markers, status, live, SessionFormat{kRate, 1}, std::chrono::milliseconds(20), nullptr};
    std::jthread t([&](std::stop_token stop) { run_live_block_scan(context, stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(markers->snapshot()->empty());  // switched off: nothing proposed

    live->store(true);
    wait_for_events(*status, 1);
    t.request_stop();
    t.join();
    EXPECT_EQ(status->events(), (std::vector<std::string>{"status: Live: 1 Marker vorgeschlagen"}));

    // A job whose window no longer takes tasks ends by itself.
    status->accepting = false;
    run_live_block_scan({raw, markers, status, live, SessionFormat{kRate, 1}, std::chrono::milliseconds(1), nullptr},
                        {});
}

namespace {

// "Aufräumen" as the capture control does it: the raw file goes, the epoch
// counts on, the markers are emptied.
void delete_recording(const fs::path& raw, std::atomic<std::uint64_t>& epoch, MarkerPort& markers) {
    fs::remove(raw);
    epoch.fetch_add(1);
    markers.change([](std::vector<settings::Marker>& list) {
        list.clear();
        return true;
    });
}

}  // namespace

TEST_F(LiveBlockScanThread, TheNextRecordingIsScannedFromItsStartAndCountedFromZero) {
    auto markers = std::make_shared<MemoryMarkers>();
    auto status = std::make_shared<RecordingStatus>();
    auto epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    const LiveBlockScanContext context{
        raw,  markers, status, std::make_shared<std::atomic<bool>>(true), {kRate, 1}, std::chrono::milliseconds(20),
        epoch};
    std::jthread t([&](std::stop_token stop) { run_live_block_scan(context, stop); });
    ASSERT_TRUE(wait_for_events(*status, 1));

    // Deleted; the next recording changes at 60 s and is longer than the
    // first one was (its file appears whole).
    delete_recording(raw, *epoch, *markers);
    write_raw(home.path() / "next.raw", two_parts(60, 150));
    fs::rename(home.path() / "next.raw", raw);
    ASSERT_TRUE(wait_for_events(*status, 3)) << status->events().size();
    t.request_stop();
    t.join();
    EXPECT_EQ(status->events(), (std::vector<std::string>{"status: Live: 1 Marker vorgeschlagen",
                                                          "status: ", "status: Live: 1 Marker vorgeschlagen"}));
    const auto blocks = of_type(*markers->snapshot(), settings::MarkerType::Block);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NEAR(static_cast<double>(blocks[0].position_samples) / kRate, 60.0, 0.6);
}

namespace {

// The store of a recording that is deleted while a pass looks at its markers.
class DeletedDuringThePass final : public MarkerPort {
public:
    DeletedDuringThePass(fs::path raw, std::atomic<std::uint64_t>& epoch, std::stop_source& stop)
        : raw_(std::move(raw)), epoch_(epoch), stop_(stop) {}
    std::shared_ptr<const std::vector<settings::Marker>> snapshot() const override {
        if (stop_.request_stop()) delete_recording(raw_, epoch_, markers_);
        return markers_.snapshot();
    }
    bool change(const std::function<bool(std::vector<settings::Marker>&)>& edit) override {
        return markers_.change(edit);
    }
    void push_undo() override { markers_.push_undo(); }
    mutable MemoryMarkers markers_;

private:
    fs::path raw_;
    std::atomic<std::uint64_t>& epoch_;
    std::stop_source& stop_;
};

}  // namespace

TEST_F(LiveBlockScanThread, APassUnderWayWhenTheRecordingIsDeletedAddsNothing) {
    auto epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::stop_source stop;
    auto markers = std::make_shared<DeletedDuringThePass>(raw, *epoch, stop);
    auto status = std::make_shared<RecordingStatus>();
    run_live_block_scan({raw,
                         markers,
                         status,
                         std::make_shared<std::atomic<bool>>(true),
                         {kRate, 1},
                         std::chrono::milliseconds(1),
                         epoch},
                        stop.get_token());
    EXPECT_EQ(epoch->load(), 1u);
    EXPECT_TRUE(markers->markers_.snapshot()->empty());
    EXPECT_TRUE(markers->markers_.undo_steps().empty());
    EXPECT_TRUE(status->events().empty());
}

// Each pass of the live scan computes only what the new audio adds; its
// proposals must be exactly those of recomputing everything every pass.
TEST(LiveBlockScan, IncrementalPassesEqualFullRecomputationOverAnHour) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    const std::uint32_t rate = 16000;
    ProgrammeAudio programme(rate, 42);
    MemoryMarkers inc_markers, full_markers;
    LiveBlockScanner incremental(raw, SessionFormat{rate, 1}, true);
    LiveBlockScanner full(raw, SessionFormat{rate, 1}, false);
    // Little history in memory: most of what later passes read again comes
    // back from the history file.
    incremental.set_keep_seconds(15.0);
    const settings::VerazedConfig config = one_channel();

    const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::vector<float> piece(10 * rate);
    std::chrono::duration<double> inc_time{}, full_time{};
    std::size_t proposals = 0;
    for (int pass = 0; pass < 360; ++pass) {
        programme.fill(piece);
        ASSERT_EQ(::write(fd, piece.data(), piece.size() * 4), static_cast<ssize_t>(piece.size() * 4));
        const auto t0 = std::chrono::steady_clock::now();
        const LivePassResult a = incremental.pass(inc_markers, config);
        const auto t1 = std::chrono::steady_clock::now();
        const LivePassResult b = full.pass(full_markers, config);
        const auto t2 = std::chrono::steady_clock::now();
        inc_time += t1 - t0;
        full_time += t2 - t1;
        ASSERT_EQ(a.boundaries, b.boundaries) << "pass " << pass;
        ASSERT_EQ(a.added, b.added) << "pass " << pass;
        proposals += a.boundaries.size();
        // In memory stays at most twice the time to keep and one pass.
        const BlockAnalysis& an = incremental.analysis();
        ASSERT_LE(an.feature_frames() - an.frames_in_file(), static_cast<std::uint64_t>(40.0 * an.fps()));
    }
    ::close(fd);
    auto strip = [](const std::vector<settings::Marker>& list) {
        std::vector<std::tuple<std::uint64_t, std::string, settings::MarkerType>> out;
        for (const settings::Marker& m : list)
            out.emplace_back(m.position_samples, m.label.value_or(""), m.marker_type);
        return out;
    };
    const auto inc_final = *inc_markers.snapshot();
    EXPECT_EQ(strip(inc_final), strip(*full_markers.snapshot()));
    EXPECT_GE(inc_final.size(), 10u) << "the programme should give many boundaries";
    EXPECT_GT(incremental.cache().vote_hits, 0u);
    EXPECT_GT(incremental.cache().piece_hits, 0u);
    EXPECT_GT(incremental.cache().refine_hits, 0u);
    EXPECT_GT(incremental.analysis().envelope_in_file(), 0u);
    // The kept results are those of the last pass's segments, not of every pass.
    EXPECT_LE(incremental.cache().votes.size(), 2 * inc_final.size() + 10);
    std::cout << "[live blocks] 1 h in 360 passes: " << inc_final.size() << " Block markers, " << proposals
              << " proposals; analysis time incremental " << inc_time.count() << " s, full recomputation "
              << full_time.count() << " s\n";
}
