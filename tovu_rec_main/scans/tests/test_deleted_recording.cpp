// The jobs started by hand ("Stille erkennen", "Blöcke erkennen", the
// conversion into title markers) on a recording that is deleted while they
// run: the next recording gets nothing of them. Driven through the session
// model's marker store and title list, as the program does.
#include <gtest/gtest.h>

#include <functional>

#include "scan_test_support.hpp"
#include "scans/block_scan.hpp"
#include "scans/boundary_conversion.hpp"
#include "scans/silence_scan.hpp"
#include "scans/store_marker_port.hpp"
#include "session_model/session_model.hpp"

namespace fs = std::filesystem;

using namespace tovu;
using namespace tovu::rec;
using namespace tovu::rec::scans;
using namespace tovu::rec::scans::test_support;

namespace {

constexpr std::uint32_t kRate = 8000;
constexpr SessionFormat kMono{kRate, 1};

// A loud tone (0–40 s), digital silence (40–45 s), a soft noise (45–120 s).
std::vector<float> recording_audio() {
    std::vector<float> a = make_audio({{true, 40 * kRate}, {false, 5 * kRate}}, 1, kRate);
    std::uint64_t seed = 7;
    while (a.size() < 120 * kRate) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        a.push_back(0.02f * (static_cast<float>(seed >> 40) / 8388608.0f - 1.0f));
    }
    return a;
}

// A session of the main program with its recording: the session model
// owning the markers and titles, the scans' view of its store, the cleanup
// counter.
struct Session {
    explicit Session(bool with_block_marker) {
        settings::VerazedConfig c = settings::default_verazed_config();
        c.active_channels = {0};
        EXPECT_TRUE(settings::save_verazed_config(c));
        fs::create_directories(folder);
        write_raw(raw, recording_audio());
        model = SessionModel::open({folder / "marker", folder / "tracklist.json", kMono});
        port = std::make_shared<StoreMarkerPort>(model->markers());
        if (with_block_marker)
            add_marker(*model->markers(), settings::MarkerType::Block, 42 * kRate + kRate / 2, {.record_undo = false});
    }

    // "Aufräumen" as the capture control does it: the raw file goes, the
    // counter counts on, the markers are emptied (no undo step, no save),
    // the titles go.
    void delete_recording() {
        fs::remove(raw);
        epoch->fetch_add(1);
        model->markers()->change([](std::vector<settings::Marker>& list) { list.clear(); },
                                 {.record_undo = false, .save = false});
        model->change_titles([](settings::TrackList& list) { list.tracks.clear(); });
        undo_after_deletion = model->markers()->undo_depth();
    }

    test::TempHome home;
    const fs::path folder = home.path() / "session";
    const fs::path raw = folder / "session.raw";
    std::shared_ptr<SessionModel> model;
    std::shared_ptr<StoreMarkerPort> port;
    std::shared_ptr<std::atomic<std::uint64_t>> epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::size_t undo_after_deletion = 0;
};

// The store as a job sees it while its recording is deleted: right after
// the job first reads the markers, or, when it reads none, as it first
// changes them.
class DeletedWhileRead final : public MarkerPort {
public:
    explicit DeletedWhileRead(Session& session) : session_(session) {}
    std::shared_ptr<const std::vector<settings::Marker>> snapshot() const override {
        auto read = session_.port->snapshot();
        deleted();
        return read;
    }
    bool change(const std::function<bool(std::vector<settings::Marker>&)>& edit) override {
        deleted();
        return session_.port->change(edit);
    }
    void push_undo() override { session_.port->push_undo(); }

private:
    void deleted() const {
        if (std::exchange(done_, true)) return;
        session_.delete_recording();
    }
    Session& session_;
    mutable bool done_ = false;
};

struct NoTitleSteps final : TitleHooks {
    void add_title_for_start_marker(std::uint64_t, std::uint64_t) override {}
    void sync_titles_with_markers(std::optional<std::pair<std::uint64_t, std::uint64_t>>) override {}
};

struct Job {
    const char* name;
    bool with_block_marker;  // the conversion's input
    std::function<void(Session&, std::shared_ptr<MarkerPort>, std::shared_ptr<ScanStatusSink>, RecordingEpoch)> run;
    std::vector<std::string> end_when_deleted;  // what the window is told
};

const Job kJobs[] = {
    {"Stille erkennen",
     false,
     [](Session& s, auto markers, auto status, RecordingEpoch r) {
         run_silence_scan({s.raw, markers, status, kMono, r});
     },
     {"silence: "}},
    {"Blöcke erkennen",
     false,
     [](Session& s, auto markers, auto status, RecordingEpoch r) {
         run_block_scan({s.raw, markers, status, kMono, r});
     },
     {"blocks: "}},
    {"Alle → Titel",
     true,
     [](Session& s, auto markers, auto status, RecordingEpoch r) {
         // The ids are those the window had when the button was pressed.
         run_boundary_conversion({boundary_marker_ids(*s.port->snapshot()), s.raw, markers,
                                  std::make_shared<NoTitleSteps>(), status, kMono, r});
     },
     {"converted"}},
};

}  // namespace

TEST(JobsOfADeletedRecording, AddNothingToTheNextRecording) {
    for (const Job& job : kJobs) {
        SCOPED_TRACE(job.name);
        {
            // Left alone, the job changes this recording's markers.
            Session s(job.with_block_marker);
            const auto before = *s.port->snapshot();
            job.run(s, s.port, std::make_shared<RecordingStatus>(), RecordingEpoch::now(s.epoch));
            EXPECT_NE(*s.port->snapshot(), before);
        }
        Session s(job.with_block_marker);
        auto status = std::make_shared<RecordingStatus>();
        job.run(s, std::make_shared<DeletedWhileRead>(s), status, RecordingEpoch::now(s.epoch));
        s.model->flush();
        ASSERT_EQ(s.epoch->load(), 1u);
        EXPECT_TRUE(s.model->markers()->snapshot().markers().empty());
        EXPECT_EQ(s.model->markers()->undo_depth(), s.undo_after_deletion);
        EXPECT_TRUE(s.model->titles()->copy().tracks.empty());
        EXPECT_EQ(status->events(), job.end_when_deleted);
    }
}

namespace {

// The window's status lines as the recording is deleted just when a line
// reaches them (it may have been posted after the deletion emptied them).
class DeletedAsShown final : public ScanStatusSink {
public:
    explicit DeletedAsShown(std::atomic<std::uint64_t>& epoch) : epoch_(epoch) {}
    void silence_scan_busy() override {}
    void silence_scan_result(std::string t) override { shown("silence: " + t); }
    void block_scan_busy() override {}
    void block_scan_result(std::string t) override { shown("blocks: " + t); }
    void conversion_busy(bool) override {}
    void marker_status(std::string t) override { shown("status: " + t); }
    void deselect_marker() override {}
    void refresh_titles() override {}
    bool accepts_tasks() const override { return true; }
    std::vector<std::string> lines;

private:
    void shown(std::string line) {
        lines.push_back(std::move(line));
        if (lines.size() == 1) epoch_.fetch_add(1);
    }
    std::atomic<std::uint64_t>& epoch_;
};

}  // namespace

TEST(JobsOfADeletedRecording, ALineShownAsTheRecordingIsDeletedIsEmptiedAgain) {
    const struct {
        std::function<void(ScanStatusSink&)> say;
        std::vector<std::string> lines;
    } cases[] = {
        {[](ScanStatusSink& s) { s.silence_scan_result("1 Region gefunden"); },
         {"silence: 1 Region gefunden", "silence: "}},
        {[](ScanStatusSink& s) { s.block_scan_result("2 Blöcke, 1 Marker neu"); },
         {"blocks: 2 Blöcke, 1 Marker neu", "blocks: "}},
        {[](ScanStatusSink& s) { s.marker_status("1 Grenze(n) in Titelgrenzen umgewandelt"); },
         {"status: 1 Grenze(n) in Titelgrenzen umgewandelt", "status: "}},
    };
    for (const auto& c : cases) {
        auto epoch = std::make_shared<std::atomic<std::uint64_t>>(3);
        DeletedAsShown window(*epoch);
        RecordingScanStatus status(window, RecordingEpoch::now(epoch));
        c.say(status);
        EXPECT_EQ(window.lines, c.lines);
        // Once deleted, a result only ends the job's busy state.
        window.lines.clear();
        c.say(status);
        EXPECT_LE(window.lines.size(), 1u);
        for (const std::string& line : window.lines) EXPECT_TRUE(line.ends_with(": ")) << line;
    }
}
