#include <gtest/gtest.h>

#include <thread>

#include "scan_test_support.hpp"
#include "scans/boundary_conversion.hpp"
#include "scans/conversion_gate.hpp"
#include "tovu/settings/verazed.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec::scans;
using namespace tovu::rec::scans::test_support;

namespace {

constexpr std::uint32_t kRate = 8000;
constexpr std::uint64_t kSec = kRate;

settings::Marker marker(settings::MarkerType t, double seconds, std::optional<std::string> label = {}) {
    settings::Marker m;
    m.id = settings::next_marker_id.fetch_add(1);
    m.marker_type = t;
    m.position_samples = static_cast<std::uint64_t>(seconds * kRate);
    m.label = std::move(label);
    return m;
}

struct Titles final : TitleHooks {
    std::vector<std::string> calls;
    void add_title_for_start_marker(std::uint64_t, std::uint64_t position) override {
        calls.push_back("start at " + std::to_string(position));
    }
    void sync_titles_with_markers(std::optional<std::pair<std::uint64_t, std::uint64_t>> end) override {
        calls.push_back(end ? "sync, end at " + std::to_string(end->second) : "sync");
    }
};

// Plans the conversion of a marker at `at` seconds in `audio` with a pad.
std::optional<BoundaryConversion> plan(const std::vector<Stretch>& audio, double at, double pad_s) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "session.raw";
    const auto samples = make_audio(audio, 1, kRate);
    write_raw(raw, samples);
    return plan_boundary_conversion(marker(settings::MarkerType::Block, at), raw, SessionFormat{kRate, 1},
                                    samples.size(), static_cast<std::uint64_t>(pad_s * kRate));
}

}  // namespace

TEST(BoundaryConversion, PlansFollowThePauseAroundTheMarker) {
    const double tol = 0.05 * kRate;  // the 20 ms envelope places edges to a frame or two
    const auto near = [&](std::uint64_t got, double seconds) { return std::abs(double(got) - seconds * kRate) <= tol; };

    // A long pause (10–15 s): End one pad after its start, Start one pad before its end.
    auto p = plan({{true, 10 * kSec}, {false, 5 * kSec}, {true, 15 * kSec}}, 12.0, 1.0);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->add_end && p->add_start);
    EXPECT_TRUE(near(p->end_position, 11.0)) << p->end_position;
    EXPECT_TRUE(near(p->start_position, 14.0)) << p->start_position;

    // Without a pad the markers sit on the pause's edges.
    p = plan({{true, 10 * kSec}, {false, 5 * kSec}, {true, 15 * kSec}}, 12.0, 0.0);
    ASSERT_TRUE(p);
    EXPECT_TRUE(near(p->end_position, 10.0)) << p->end_position;
    EXPECT_TRUE(near(p->start_position, 15.0)) << p->start_position;

    // A pause shorter than two pads: both meet in its middle.
    p = plan({{true, 10 * kSec}, {false, 3 * kSec / 2}, {true, 15 * kSec}}, 10.7, 1.0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->end_position, p->start_position);
    EXPECT_TRUE(near(p->end_position, 10.75)) << p->end_position;

    // A pause running to the end of the file: only an End marker, not past the end.
    p = plan({{true, 20 * kSec}, {false, 3 * kSec}}, 22.0, 5.0);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->add_end);
    EXPECT_FALSE(p->add_start);
    EXPECT_EQ(p->end_position, 23 * kSec);

    // A pause from the start of the file: only a Start marker.
    p = plan({{false, 3 * kSec}, {true, 20 * kSec}}, 1.0, 1.0);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->add_end);
    EXPECT_TRUE(p->add_start);
    EXPECT_TRUE(near(p->start_position, 2.0)) << p->start_position;

    // No pause at the marker: both at its position.
    p = plan({{true, 30 * kSec}}, 12.0, 1.0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->end_position, 12 * kSec);
    EXPECT_EQ(p->start_position, 12 * kSec);
}

// A mono session while the capture is set to two channels: the conversion
// reads the file in the session's format.
TEST(BoundaryConversion, ReplacesTheChosenMarkersWithOneUndoStep) {
    test::TempHome home;
    settings::VerazedConfig c = settings::default_verazed_config();
    c.active_channels = {0, 1};
    ASSERT_TRUE(settings::save_verazed_config(c));
    const SessionFormat mono{kRate, 1};
    const fs::path raw = home.path() / "session.raw";
    write_raw(raw, make_audio({{true, 10 * kSec}, {false, 5 * kSec}, {true, 15 * kSec}, {false, 20 * kSec}}, 1, kRate));

    const settings::Marker block = marker(settings::MarkerType::Block, 12.0, "Block 2 · -18.0 LUFS · Sprache");
    const settings::Marker custom = marker(settings::MarkerType::Custom, 12.5);
    // In digital silence no pause can be told apart: both markers at its place.
    const settings::Marker quiet = marker(settings::MarkerType::Undetermined, 40.0);
    MemoryMarkers markers({block, custom, quiet});
    Titles titles;
    RecordingStatus status;

    EXPECT_EQ(convert_block_boundaries({custom.id, 999999}, raw, markers, mono, titles, status), 0u);
    EXPECT_EQ(status.events(), (std::vector<std::string>{"status: Keine umbaubare Blockgrenze gewählt"}));
    EXPECT_TRUE(markers.undo_steps().empty());

    EXPECT_EQ(convert_block_boundaries(boundary_marker_ids(*markers.snapshot()), raw, markers, mono, titles, status),
              2u);
    const auto after = *markers.snapshot();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0].marker_type, settings::MarkerType::End);
    // The pause is 10–15 s; the pad of 1 s puts End at 11 s and Start at 14 s.
    EXPECT_NEAR(static_cast<double>(after[0].position_samples), 11.0 * kSec, 0.05 * kSec);
    EXPECT_NEAR(static_cast<double>(after[2].position_samples), 14.0 * kSec, 0.05 * kSec);
    EXPECT_EQ(after[1].id, custom.id);
    EXPECT_EQ(after[2].marker_type, settings::MarkerType::Start);
    EXPECT_EQ(after[2].label, block.label);
    EXPECT_EQ(after[3].marker_type, settings::MarkerType::End);
    EXPECT_EQ(after[3].position_samples, 40 * kSec);
    EXPECT_EQ(after[4].marker_type, settings::MarkerType::Start);
    EXPECT_EQ(after[4].position_samples, 40 * kSec);
    EXPECT_EQ(markers.undo_steps().size(), 1u);
    EXPECT_EQ(titles.calls, (std::vector<std::string>{"start at " + std::to_string(after[2].position_samples),
                                                      "start at " + std::to_string(40 * kSec),
                                                      "sync, end at " + std::to_string(40 * kSec)}));
    EXPECT_EQ(status.events(),
              (std::vector<std::string>{"status: Keine umbaubare Blockgrenze gewählt", "deselect",
                                        "status: 2 Grenze(n) in Titelgrenzen umgewandelt", "refresh titles"}));
}

TEST(BoundaryConversion, ExcerptReadsWholeFrames) {
    test::TempDir dir;
    const fs::path raw = dir.path() / "x.raw";
    write_raw(raw, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // five stereo frames
    EXPECT_EQ(read_excerpt(raw, SessionFormat{kRate, 2}, 1, 3), (std::vector<float>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(read_excerpt(raw, SessionFormat{kRate, 2}, 3, 10), (std::vector<float>{7, 8, 9, 10}));
    EXPECT_EQ(read_excerpt(raw, SessionFormat{kRate, 3}, 0, 10), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(read_excerpt(dir.path() / "none.raw", SessionFormat{kRate, 2}, 0, 10).empty());
}

// "Alle → Titel" twice: the gate lets one conversion run; and a second
// conversion of the same markers (planned before the first changed them)
// converts nothing, so no Start or End marker is doubled.
TEST(BoundaryConversion, ASecondRequestConvertsNothingTwice) {
    ConversionGate gate;
    EXPECT_TRUE(gate.try_begin());
    EXPECT_FALSE(gate.try_begin());
    EXPECT_TRUE(gate.running());
    gate.finish();
    EXPECT_TRUE(gate.try_begin());

    test::TempHome home;
    const fs::path raw = home.path() / "session.raw";
    std::vector<Stretch> audio;
    std::vector<settings::Marker> blocks;
    for (int i = 0; i < 20; ++i) {
        audio.push_back({true, 8 * kSec});
        audio.push_back({false, 2 * kSec});
        blocks.push_back(marker(settings::MarkerType::Block, 10.0 * i + 9.0));
    }
    write_raw(raw, make_audio(audio, 1, kRate));
    MemoryMarkers markers(blocks);
    const auto ids = boundary_marker_ids(*markers.snapshot());
    Titles titles;
    RecordingStatus status;
    std::size_t converted[2] = {};
    {
        std::jthread a([&] { converted[0] = convert_block_boundaries(ids, raw, markers, {kRate, 1}, titles, status); });
        std::jthread b([&] { converted[1] = convert_block_boundaries(ids, raw, markers, {kRate, 1}, titles, status); });
    }
    EXPECT_EQ(converted[0] + converted[1], 20u);
    const auto after = *markers.snapshot();
    // The last pause runs to the end of the file: an End marker only.
    EXPECT_EQ(of_type(after, settings::MarkerType::Start).size(), 19u);
    EXPECT_EQ(of_type(after, settings::MarkerType::End).size(), 20u);
    EXPECT_TRUE(of_type(after, settings::MarkerType::Block).empty());
}

TEST(BoundaryConversion, StoppedBeforeTheChangeLeavesTheMarkers) {
    test::TempHome home;
    const fs::path raw = home.path() / "session.raw";
    write_raw(raw, make_audio({{true, 10 * kSec}, {false, 5 * kSec}, {true, 15 * kSec}}, 1, kRate));
    MemoryMarkers markers({marker(settings::MarkerType::Block, 12.0)});
    Titles titles;
    RecordingStatus status;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(convert_block_boundaries(boundary_marker_ids(*markers.snapshot()), raw, markers, {kRate, 1}, titles,
                                       status, stop.get_token()),
              0u);
    EXPECT_EQ(of_type(*markers.snapshot(), settings::MarkerType::Block).size(), 1u);
    EXPECT_TRUE(markers.undo_steps().empty());
    EXPECT_TRUE(titles.calls.empty());
}
