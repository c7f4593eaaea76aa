// A title exported from what the real capture program recorded: tovu_verazed
// reads a paced ALSA input whose samples lie on the 16-bit grid (as a 16-bit
// device delivers them), and the 16-bit title WAV of that recording holds
// the same samples, bit for bit.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "capture_process.hpp"
#include "capture_test_support.hpp"
#include "export/tests/export_test_support.hpp"
#include "export/title_wav.hpp"
#include "tovu/settings/verazed.hpp"

namespace tovu::rec::title_export {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 48000;

// Sample k of the interleaved stream: every 16-bit value in turn, scaled as a
// 16-bit device's samples are read (v / 32768).
std::int16_t value16(std::uint64_t k) {
    return static_cast<std::int16_t>(static_cast<std::int64_t>((k * 7919) % 65536) - 32768);
}

TEST(TitleFromCapture, ASixteenBitRecordingIsExportedBitForBit) {
    test::ExportFixture fixture(kRate, 2);
    tovu::test::ScopedShmName shm_name;
    tovu::test::DefaultFifoInput input("capin", "Testeingang", 2,
                                       [](std::uint64_t k) { return static_cast<float>(value16(k)) / 32768.0f; });
    settings::VerazedConfig vc = settings::default_verazed_config();
    vc.active_channels = {0, 1};
    ASSERT_TRUE(settings::save_verazed_config(vc));

    tovu::test::CaptureProcess verazed({}, fixture.home.path(), TOVU_VERAZED_PROGRAM);
    ASSERT_GT(verazed.pid(), 0);
    const fs::path session_file = fixture.home.work_dir() / "session.json";
    fs::path raw;
    const bool recorded = tovu::test::poll_until(
        [&] {
            // The session file names the session folder the capture writes into.
            std::error_code ec;
            if (fs::exists(session_file, ec)) {
                const auto doc = nlohmann::json::parse(tovu::test::read_file(session_file), nullptr, false);
                if (doc.is_object() && doc.contains("base_dir"))
                    raw = fs::path(doc["base_dir"].get<std::string>()) / "session.raw";
            }
            return !raw.empty() && fs::file_size(raw, ec) >= 2u * 4 * kRate * 2 && !ec;
        },
        30s, 20ms);
    ASSERT_TRUE(recorded) << verazed.stderr_text();
    verazed.signal(SIGTERM);
    ASSERT_EQ(verazed.wait_exit(20s), std::optional<int>(0)) << verazed.stderr_text();

    // What the capture wrote: the device's samples, from its first frame on.
    const std::vector<float> captured = tovu::test::raw_values(tovu::test::read_file(raw));
    const std::uint64_t frames = captured.size() / 2;
    ASSERT_GE(frames, std::uint64_t{2} * kRate);
    std::size_t off_grid = 0;
    for (std::size_t i = 0; i < frames * 2; ++i) off_grid += captured[i] != static_cast<float>(value16(i)) / 32768.0f;
    ASSERT_EQ(off_grid, 0u);

    fixture.session.session_dir = raw.parent_path();
    fixture.session.raw_path = raw;
    fixture.session.markers =
        std::make_shared<MarkerStore>(raw.parent_path() / "marker", std::vector<settings::Marker>{}, kRate);
    fixture.set_to_all([](auto& s) {
        s.wav_export_format = settings::WavExportFormat::Pcm16;
        s.normalize_on_export = false;
    });
    settings::TrackEntry title = fixture.title(0, 1);
    title.end_sample = frames;
    auto written = write_title_wav(fixture.session, title, 1);
    ASSERT_TRUE(written) << written.error();

    const std::string pcm = tovu::test::run_tool({"sox", written->string(), "-t", "s16", "-"}).out;
    ASSERT_EQ(pcm.size(), frames * 2 * 2);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < frames * 2; ++i) {
        std::int16_t v;
        std::memcpy(&v, pcm.data() + 2 * i, 2);
        changed += v != value16(i);
    }
    EXPECT_EQ(changed, 0u) << "of " << frames * 2 << " samples";
}

}  // namespace
}  // namespace tovu::rec::title_export
