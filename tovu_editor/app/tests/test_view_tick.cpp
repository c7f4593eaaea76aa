// The tick over real documents: what it shows, what it leaves alone when
// nothing changed, results taken by identity, and the save-as, export and
// play actions with a fake file chooser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/tests/app_fixture.hpp"
#include "fileio/document_files.hpp"
#include "test_support/alsa_test_config.hpp"
#include "test_support/audio_gen.hpp"
#include "test_support/loudness_reference.hpp"
#include "test_support/test_env.hpp"
#include "tovu/core/paths.hpp"

using tovu::test::AlsaTestConfig;

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;

class FakeChooser : public FileChooser {
public:
    ChosenPath choose(const FileChooserRequest& request) override {
        requests.push_back(request);
        if (during) during();
        return {answer, {}};
    }
    std::vector<FileChooserRequest> requests;
    std::optional<fs::path> answer;
    std::function<void()> during;  // what happens while the chooser is open
};

class ViewTick : public test_app::AppFixture {
protected:
    static fs::path recovery_dir() { return work_dir() / "editor_recovery"; }
    ViewTick() {
        window_.waveform_width.set(480.0f);
        window_.waveform_height.set(100.0f);
        window_.overview_width.set(480.0f);
        chooser_ = std::make_shared<FakeChooser>();
        app_->saving().set_file_chooser(chooser_);
    }
    // A mono 48 kHz file of `frames` frames of a 1 kHz sine at `amplitude`.
    fs::path make_sine(const std::string& name, std::size_t frames, float amplitude) {
        std::vector<float> v(frames);
        for (std::size_t i = 0; i < frames; ++i)
            v[i] = amplitude * std::sin(2.0f * 3.14159265f * 1000.0f * float(i) / 48000.0f);
        const fs::path p = home_.path() / name;
        EXPECT_TRUE(audio::write_wav_f32(p, v, 1, 48000));
        return p;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) app_->tick();
    }
    std::shared_ptr<FakeChooser> chooser_;
};

TEST_F(ViewTick, ShowsTheDocumentAndAnIdleTickWritesNothing) {
    const auto id = open({make_wav("a.wav", 0.5f)})[0];
    Document& doc = *app_->state().documents().find(id);
    doc.zoom = 2;  // 2 frames per pixel, 960 visible
    doc.view_start = 1000;
    doc.cursor = 1000;
    doc.selection = FrameRange{2500, 1200};
    doc.markers = {500, 1000, 1958, 1960};
    ticks(2);
    EXPECT_EQ(window_.window_title.get(), "tovu_editor – a.wav");
    EXPECT_EQ(window_.file_info_text.get(), "48000 Hz · 1 Kanal · 32 bit float · 0:00.100");
    EXPECT_EQ(window_.zoom_text.get(), "2:1  ×1.0");
    EXPECT_EQ(window_.selection_text.get(), "Auswahl 0:00.025 – 0:00.052  (0:00.027, 1300 Samples)");
    EXPECT_EQ(window_.cursor_position_text.get(), "Pos 0:00.020  (1000 Samples)");
    EXPECT_EQ(window_.cursor_x.get(), 0.0f);
    EXPECT_EQ(window_.selection_x.get(), 100.0f);
    EXPECT_EQ(window_.selection_width.get(), 380.0f);
    EXPECT_EQ(window_.marker_positions.get(), (FloatList{-1.0f, 0.0f, 479.0f, -1.0f}));
    const FloatList over = window_.overview_marker_positions.get();
    ASSERT_EQ(over.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(over[i], (FloatList{50.0f, 100.0f, 195.8f, 196.0f}[i]));
    EXPECT_EQ(window_.overview_view_x.get(), 100.0f);
    EXPECT_EQ(window_.overview_view_width.get(), 96.0f);
    EXPECT_EQ(window_.first_channel_image.get().width, 480u);
    EXPECT_EQ(window_.first_channel_image.get().height, 100u);
    EXPECT_EQ(window_.time_ruler_image.get().height, 24u);
    EXPECT_EQ(window_.overview_image.get().height, 56u);
    EXPECT_TRUE(window_.has_selection.get());
    EXPECT_TRUE(window_.has_document.get());
    EXPECT_EQ(window_.document_tabs.get(), (StringList{"a.wav"}));

    window_.clear_changes();
    ticks(3);
    EXPECT_EQ(window_.changes(), std::vector<std::string>{});

    // A view change redraws the pictures once and moves the marks.
    window_.scrollbar_moved.raise(0.0f);
    ticks(2);
    EXPECT_EQ(std::count(window_.changes().begin(), window_.changes().end(), "first_channel_image"), 1);
    EXPECT_EQ(window_.marker_positions.get(), (FloatList{250.0f, -1.0f, -1.0f, -1.0f}));

    // The spectrum follows the cursor while it is shown.
    window_.show_spectrum.set(true);
    ticks(1);
    EXPECT_EQ(window_.spectrum_image.get().width, 480u);
    EXPECT_EQ(window_.spectrum_image.get().height, 140u);
    window_.clear_changes();
    ticks(2);
    EXPECT_EQ(window_.changes(), std::vector<std::string>{});
}

TEST_F(ViewTick, TheSpectrumFollowsTheDocumentThatTakesTheClosedOnesPlace) {
    const auto ids = open({make_sine("loud.wav", 9600, 0.5f), make_wav("flat.wav", 0.0f)});
    window_.show_spectrum.set(true);
    app_->state().documents().activate(ids[0]);
    ticks(1);
    const auto loud = window_.spectrum_image.get().pixels;
    app_->session().close_document(ids[0]);  // the silent one is now at index 0, cursor 0, unchanged
    ticks(1);
    EXPECT_NE(window_.spectrum_image.get().pixels, loud);
}

// Each picture is handed to the window again only when what it shows
// changed (a new picture is a new texture there), and after every step all
// of them match what drawing everything anew gives.
TEST_F(ViewTick, PicturesFollowEveryChangeOfSizeViewAndDocument) {
    const auto ids = open({make_sine("loud.wav", 48000, 0.9f), make_sine("soft.wav", 48000, 0.2f)});
    app_->state().documents().activate(ids[0]);
    ticks(1);
    using Names = std::vector<std::string>;
    const Names all = {"first_channel_image", "overview_image", "time_ruler_image"};
    struct Step {
        const char* name;
        std::function<void()> change;
        Names written;  // sorted
    };
    const std::vector<Step> steps = {
        {"lanes higher", [&] { window_.waveform_height.set(160.0f); }, {"first_channel_image"}},
        {"lanes wider", [&] { window_.waveform_width.set(600.0f); }, {"first_channel_image", "time_ruler_image"}},
        {"overview narrower", [&] { window_.overview_width.set(300.0f); }, {"overview_image"}},
        {"zoomed in",
         [&] { app_->state().documents().find(ids[0])->zoom = 3; },
         {"first_channel_image", "time_ruler_image"}},
        {"scrolled", [&] { window_.scrollbar_moved.raise(0.5f); }, {"first_channel_image", "time_ruler_image"}},
        // Without the redraw mark: the pictures see the other document by themselves.
        {"other document",
         [&] {
             app_->state().documents().activate(ids[1]);
             app_->state().documents().take_redraw();
         },
         all},
        {"window smaller",
         [&] {
             window_.waveform_width.set(200.0f);
             window_.waveform_height.set(50.0f);
             window_.overview_width.set(200.0f);
         },
         all},
    };
    const auto same = [](const Image& a, const Image& b) {
        return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        window_.clear_changes();
        step.change();
        ticks(1);
        Names written;
        for (const auto& c : window_.changes())
            if (c.ends_with("_image")) written.push_back(c);
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, step.written);
        const Image lane = window_.first_channel_image.get(), ruler = window_.time_ruler_image.get(),
                    overview = window_.overview_image.get();
        EXPECT_EQ(lane.width, std::uint32_t(window_.waveform_width.get()));
        EXPECT_EQ(lane.height, std::uint32_t(window_.waveform_height.get()));
        EXPECT_EQ(overview.width, std::uint32_t(window_.overview_width.get()));
        app_->state().documents().mark_redraw();
        ticks(1);
        EXPECT_TRUE(same(lane, window_.first_channel_image.get()));
        EXPECT_TRUE(same(ruler, window_.time_ruler_image.get()));
        EXPECT_TRUE(same(overview, window_.overview_image.get()));
    }
}

TEST_F(ViewTick, NoDocumentResetsOnce) {
    const auto id = open({make_wav("a.wav", 0.5f)})[0];
    ticks(1);
    app_->session().close_document(id);
    ticks(1);
    EXPECT_EQ(window_.window_title.get(), "tovu_editor");
    EXPECT_EQ(window_.file_info_text.get(), "Keine Datei geöffnet");
    EXPECT_EQ(window_.first_channel_image.get().width, 0u);
    EXPECT_EQ(window_.active_document.get(), -1);
    EXPECT_FALSE(window_.has_document.get());
    window_.clear_changes();
    ticks(2);
    EXPECT_EQ(window_.changes(), std::vector<std::string>{});
}

TEST_F(ViewTick, LoadZoomsToAbout120PixelsASecond) {
    // 10 s at 48 kHz: 400 frames per pixel give 120 px/s. In 100 px level 0
    // shows 4800 frames per pixel, 12 times that: log2 12 = 3.6 gives level 4.
    // In 1000 px, 480: log2 1.2 = 0.26 gives level 0.
    const fs::path a = make_sine("a.wav", 480000, 0.1f);
    window_.waveform_width.set(49.0f);  // too narrow: the level the document came with
    auto ids = open({a});
    EXPECT_EQ(app_->state().documents().find(ids[0])->zoom, 0);
    app_->session().close_document(ids[0]);
    window_.waveform_width.set(100.0f);
    ids = open({a});
    EXPECT_EQ(app_->state().documents().find(ids[0])->zoom, 4);
    app_->session().close_document(ids[0]);
    window_.waveform_width.set(1000.0f);
    ids = open({a});
    EXPECT_EQ(app_->state().documents().find(ids[0])->zoom, 0);
}

TEST_F(ViewTick, NoticesOfALoadAreJoinedInTheStatus) {
    // The lock cannot be written (a folder has its name) and the file holds
    // an extra chunk: both notices, in that order.
    const fs::path a = make_wav("n.wav", 0.5f);
    {
        std::ofstream f(a, std::ios::binary | std::ios::app);
        f.write(
            "junk\x04\x00\x00\x00"
            "abcd",
            12);
    }
    {
        std::fstream f(a, std::ios::binary | std::ios::in | std::ios::out);
        const auto size = std::uint32_t(fs::file_size(a) - 8);
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(&size), 4);
    }
    fs::create_directory(home_.path() / "n.wav.lock");
    open({a});
    ticks(1);
    const std::string status = window_.status_text.get();
    EXPECT_TRUE(status.starts_with("Keine Datei-Sperre möglich")) << status;
    EXPECT_NE(status.find(" · WAV enthält 1 Zusatz-Chunk(s)"), std::string::npos) << status;

    // A plain file leaves the status empty.
    open({make_wav("plain.wav", 0.5f)});
    ticks(1);
    EXPECT_EQ(window_.status_text.get(), "");
}

TEST_F(ViewTick, LoudnessResultsGoToTheirDocumentOnlyWhenUnchanged) {
    app_->state().config().loudness_presets = settings::default_loudness_presets();
    const auto ids = open({make_sine("a.wav", 96000, 0.05f), make_sine("b.wav", 96000, 0.05f)});
    const float before = app_->state().documents().find(ids[0])->samples.at(12);

    // Applied: one undo step, the report in the message box.
    app_->state().documents().activate(ids[0]);
    app_->processing().start_lufs_normalize(0);
    EXPECT_TRUE(window_.dialogs().progress_visible.get());
    tick_until([&] { return !app_->state().job_running(); });
    Document* a = app_->state().documents().find(ids[0]);
    EXPECT_NE(a->samples.at(12), before);
    EXPECT_EQ(a->history.depth(), 1u);
    EXPECT_TRUE(window_.dialogs().message_box_text.get().starts_with("LUFS-Normalisierung auf -16.0 LUFS:\n\n"))
        << window_.dialogs().message_box_text.get();
    EXPECT_FALSE(window_.dialogs().progress_visible.get());
    undo_document(*a);
    EXPECT_EQ(a->samples.at(12), before);

    // Edited meanwhile: refused, the edit stays.
    app_->processing().start_lufs_normalize(0);
    edit(ids[0], 0.5f);
    const float edited = app_->state().documents().find(ids[0])->samples.at(12);
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_EQ(window_.status_text.get(), "LUFS-Normalisierung verworfen (Datei geändert)");
    EXPECT_EQ(app_->state().documents().find(ids[0])->samples.at(12), edited);

    // Cancelled: "Abgebrochen", the overlay gone, the samples as they were
    // even when the worker ends later.
    app_->processing().start_lufs_normalize(0);
    window_.dialogs().job_cancel_clicked.raise();
    EXPECT_EQ(window_.status_text.get(), "Abgebrochen");
    EXPECT_FALSE(window_.dialogs().progress_visible.get());
    ticks(200);
    EXPECT_EQ(app_->state().documents().find(ids[0])->samples.at(12), edited);

    // Closed meanwhile: dropped, the other document untouched.
    window_.status_text.set("");
    app_->processing().start_lufs_normalize(0);
    app_->session().close_document(ids[0]);
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_EQ(window_.status_text.get(), "");
    EXPECT_EQ(app_->state().documents().find(ids[1])->history.depth(), 0u);
    EXPECT_EQ(app_->state().documents().find(ids[1])->samples.at(12), before);

    // No such preset, or a job running: nothing starts.
    app_->processing().start_lufs_normalize(99);
    EXPECT_FALSE(app_->state().job_running());
}

// Through a preset and a save. German speech with "−14 LUFS" (compressor
// and limiter) measures the target within 0.1 LU in the saved file (the
// makeup used to stop 0.4 LU short after its eight rounds and still say
// nothing). A normalised selection is named in the heading and the result,
// and only the selection is at the target in the saved file.
TEST_F(ViewTick, LoudnessNormalisationReachesTheTargetInTheSavedFileAndNamesASelection) {
    app_->state().config().loudness_presets = settings::default_loudness_presets();
    ASSERT_EQ(app_->state().config().loudness_presets[1].target_lufs, -14.0f);
    constexpr unsigned kRate = 48000;
    const fs::path raw = home_.path() / "speech_raw.wav", speech = home_.path() / "speech.wav";
    ASSERT_TRUE(test::run_quietly("espeak-ng -v de -w " + test::shell_quoted(raw) + " " +
                                  test::shell_quoted(test::kGermanAnnouncement)));
    ASSERT_TRUE(
        test::run_quietly("sox " + test::shell_quoted(raw) + " -r 48000 -e float -b 32 " + test::shell_quoted(speech)));
    const auto saved_samples = [&](const fs::path& p) {
        window_.button_pressed.raise("save", 0);
        tick_until([&] { return !app_->state().job_running() && !(*app_->state().documents().active()).modified(); });
        auto wav = audio::read_wav_file(p);
        EXPECT_TRUE(wav.has_value());
        return wav ? wav->samples : std::vector<float>{};
    };

    open({speech});
    app_->processing().start_lufs_normalize(1);
    tick_until([&] { return !app_->state().job_running(); });
    std::string message = window_.dialogs().message_box_text.get();
    EXPECT_TRUE(message.starts_with("LUFS-Normalisierung auf -14.0 LUFS:\n\n")) << message;
    EXPECT_NE(message.find("\nErgebnis: -14.0 LUFS"), std::string::npos) << message;
    EXPECT_EQ(message.find("Ziel verfehlt"), std::string::npos) << message;
    EXPECT_NEAR(test::reference_integrated(saved_samples(speech), 1, kRate), -14.0, 0.1) << message;

    // A 1 kHz tone, 5 s at −30 dBFS, then 5 s at −20 dBFS; the first half
    // selected and brought to −16 LUFS.
    std::vector<float> tone(10 * kRate);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            (i < 5 * kRate ? 0.0316f : 0.1f) * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / kRate));
    const fs::path halves = home_.path() / "halves.wav";
    ASSERT_TRUE(audio::write_wav_f32(halves, tone, 1, kRate));
    const auto id = open({halves})[0];
    app_->state().documents().find(id)->selection = FrameRange{0, 5 * kRate};
    app_->processing().start_lufs_normalize(0);
    EXPECT_NE(window_.dialogs().progress_text.get().find("(Auswahl)"), std::string::npos);
    tick_until([&] { return !app_->state().job_running(); });
    message = window_.dialogs().message_box_text.get();
    EXPECT_TRUE(message.starts_with("LUFS-Normalisierung der Auswahl auf -16.0 LUFS:\n\n")) << message;
    EXPECT_NE(message.find("\nErgebnis (Auswahl): -16.0 LUFS"), std::string::npos) << message;
    const std::vector<float> saved = saved_samples(halves);
    ASSERT_EQ(saved.size(), tone.size());
    const double whole = test::reference_integrated(saved, 1, kRate);
    EXPECT_LT(whole, -17.0) << "the rest of the file is not at the target";
    EXPECT_NEAR(test::reference_integrated(std::vector<float>(saved.begin(), saved.begin() + 5 * kRate), 1, kRate),
                -16.0, 0.1);
}

TEST_F(ViewTick, SaveAsActsOnTheDocumentItWasAskedForEvenWhenALoadEndsMeanwhile) {
    const fs::path a = make_wav("a.wav", 0.5f), b = make_wav("b.wav", 0.25f);
    const auto id = open({a})[0];
    chooser_->answer = home_.path() / "c.wav";
    chooser_->during = [&] {
        app_->session().open_path(b);
        tick_until([&] { return app_->state().documents().size() == 2 && !app_->state().job_running(); });
    };
    app_->saving().save_as_dialog();
    ASSERT_EQ(chooser_->requests.size(), 1u);
    const auto& r = chooser_->requests[0];
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, "Speichern unter");
    EXPECT_EQ(r.folder, home_.path());
    EXPECT_EQ(r.proposed_name, "a.wav");
    ASSERT_EQ(r.filters.size(), 6u);
    EXPECT_EQ(r.filters[0].name, "WAV-Dateien");
    EXPECT_EQ(r.filters[0].extensions, (std::vector<std::string>{"wav", "wave"}));
    tick_until([&] { return !app_->state().job_running(); });
    EXPECT_EQ(first_sample_on_disk(home_.path() / "c.wav"), 0.5f);
    EXPECT_EQ(app_->state().documents().find(id)->path, home_.path() / "c.wav");

    // A load still running when the chooser answers: no save starts.
    chooser_->answer = home_.path() / "d.wav";
    chooser_->during = [&] {
        app_->session().open_path(make_wav("e.wav", 0.1f));
        tick_until([&] { return app_->state().job_running(); });
    };
    app_->state().documents().activate(id);
    app_->saving().save_as_dialog();
    tick_until([&] { return app_->state().documents().size() == 3 && !app_->state().job_running(); });
    EXPECT_FALSE(fs::exists(home_.path() / "d.wav"));

    // Cancelled: nothing. Without a path: no folder and no name.
    chooser_->during = {};
    chooser_->answer.reset();
    app_->saving().save_as_dialog();
    EXPECT_FALSE(app_->state().job_running());
    app_->state().documents().activate(id);  // the first tab
    app_->state().documents().find(id)->path.reset();
    app_->saving().save_as_dialog();
    EXPECT_FALSE(chooser_->requests.back().folder);
    EXPECT_EQ(chooser_->requests.back().proposed_name, "");
}

TEST_F(ViewTick, ExportProposesMp3AndExportsTheWholeFile) {
    const fs::path a = make_wav("a.wav", 0.5f);
    const auto id = open({a})[0];
    app_->state().documents().find(id)->selection = FrameRange{0, 100};
    struct Case {
        const char* chosen;
        const char* written;
    };
    for (const Case c : {Case{"x.xyz", "x.mp3"}, Case{"y", "y.mp3"}, Case{"z.flac", "z.flac"}}) {
        chooser_->answer = home_.path() / c.chosen;
        app_->saving().export_dialog();
        EXPECT_EQ(chooser_->requests.back().proposed_name, "a.mp3");
        EXPECT_EQ(chooser_->requests.back().title, "Exportieren");
        EXPECT_EQ(chooser_->requests.back().filters.size(), 5u);
        tick_until([&] { return !app_->state().job_running(); });
        EXPECT_TRUE(window_.status_text.get().starts_with("Exportiert (")) << window_.status_text.get();
        auto back = read_audio_for_document(home_.path() / c.written);
        ASSERT_TRUE(back) << c.written;
        EXPECT_GE(back->samples.size(), 4800u) << c.written;  // the whole file, not the selection
    }
}

TEST_F(ViewTick, PlaybackFollowsThePlayerAndLoops) {
    AlsaTestConfig cfg;
    cfg.add_file_output("out", std::nullopt, cfg.dir() / "out-%r-%c.raw").set_default("out").apply();
    const auto id = open({make_wav("a.wav", 0.5f)})[0];
    Document& doc = *app_->state().documents().find(id);
    doc.cursor = doc.frames();
    window_.key_pressed.raise(" ", false, false);
    EXPECT_EQ(window_.status_text.get(), "Nichts abzuspielen (Segment leer)");
    EXPECT_FALSE(app_->processing().playback().playing);

    doc.cursor = 0;
    window_.loop_enabled.set(true);
    window_.key_pressed.raise(" ", false, false);
    EXPECT_TRUE(app_->processing().playback().playing);
    // The file PCM plays faster than real time: the loop restarts from the
    // segment's start again and again.
    // Bounded by time, not by a count of ticks: a loaded machine may leave
    // the player's thread waiting while the ticks run.
    int restarts = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (restarts < 2 && std::chrono::steady_clock::now() < give_up) {
        const bool ended = !app_->processing().playback().player.playing->load();
        app_->tick();
        if (ended && window_.is_playing.get() && window_.playhead_x.get() == 0.0f) ++restarts;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_TRUE(app_->processing().playback().playing);
    // Without the loop the playback ends.
    window_.loop_enabled.set(false);
    tick_until([&] { return !app_->processing().playback().playing; });
    EXPECT_FALSE(window_.is_playing.get());
    EXPECT_EQ(window_.playhead_x.get(), -1.0f);
}

TEST_F(ViewTick, AutoSaveTakesModifiedDocumentsOneAfterTheOtherEachInterval) {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{} + 1000s;
    app_->recovery().set_clock([&] { return now; });
    app_->state().config().autosave_secs = 60;
    const auto ids = open({make_wav("a.wav", 0.5f), make_wav("b.wav", 0.5f)});
    edit(ids[0], 0.5f);
    edit(ids[1], 0.5f);
    auto saved = [&](std::size_t i) {
        const Document* d = app_->state().documents().find(ids[i]);
        return d->autosaved_revision == d->revision;
    };
    ticks(60);
    EXPECT_FALSE(saved(0) || saved(1));

    // After the interval the first, then in the next pass the second.
    now += 60s;
    tick_until([&] { return saved(0); });
    EXPECT_FALSE(saved(1));
    tick_until([&] { return saved(1); });
    EXPECT_TRUE(fs::exists(recovery_dir() / fmt::format("{}_{}.wav", ::getpid(), ids[1])));

    // Edited again: saved only a whole interval after that pass ended.
    ticks(40);
    edit(ids[0], 0.5f);
    now += 59s;
    ticks(60);
    EXPECT_FALSE(saved(0));
    now += 1s;
    tick_until([&] { return saved(0); });

    // A failed save is shown and waits a whole interval too.
    edit(ids[0], 0.5f);
    fs::remove_all(recovery_dir());
    { std::ofstream(recovery_dir()) << "kein Ordner"; }
    now += 60s;
    tick_until([&] { return window_.status_text.get().starts_with("Auto-Sicherung fehlgeschlagen: "); });
    fs::remove(recovery_dir());
    now += 59s;
    ticks(60);
    EXPECT_FALSE(saved(0));
    now += 1s;
    tick_until([&] { return saved(0); });
}

TEST_F(ViewTick, AChangeOnDiskIsAskedAboutOnce) {
    const fs::path a = make_wav("a.wav", 0.5f);
    open({a});
    ticks(40);
    EXPECT_FALSE(window_.dialogs().message_box_visible.get());
    std::vector<float> other(4800, 0.25f);
    other.push_back(0.0f);  // another size, whatever the clock says
    ASSERT_TRUE(audio::write_wav_f32(a, other, 1, 48000));
    tick_until([&] { return window_.dialogs().message_box_visible.get(); });
    EXPECT_EQ(window_.dialogs().message_box_text.get(), "„a.wav“ wurde außerhalb des Editors geändert. Neu laden?");
    window_.clear_changes();
    ticks(60);
    EXPECT_EQ(std::count(window_.changes().begin(), window_.changes().end(), "message_box_text"), 0);
    // "Ignorieren": the file as it is now counts as known.
    window_.dialogs().message_box_answered.raise(1);
    ticks(60);
    EXPECT_FALSE(window_.dialogs().message_box_visible.get());
}

// The readout is the momentary loudness (BS.1770) of the 400 ms before the
// play position: stereo sines at −23 dBFS read the pair's loudness on both
// channels, a mono file the programme's, each as libebur128 measures the
// file up to that point. A plain mean square read −26.0 for all of them.
TEST_F(ViewTick, TheReadoutIsTheLoudnessOfTheLast400Ms) {
    struct Case {
        double freq;
        std::uint16_t channels;
        const char* readout;
    };
    const Case cases[] = {
        {100.0, 2, "L -24.8 · R -24.8 LUFS"},
        {1000.0, 2, "L -23.0 · R -23.0 LUFS"},
        {5000.0, 2, "L -19.7 · R -19.7 LUFS"},
        {1000.0, 1, "-26.0 LUFS"},
    };
    constexpr unsigned kRate = 48000;
    constexpr Frame kAt = kRate * 3 / 2;
    const float a = std::pow(10.0f, -23.0f / 20.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readout);
        std::vector<float> v;
        for (Frame f = 0; f < 2 * kRate; ++f)
            for (std::size_t ch = 0; ch < c.channels; ++ch)
                v.push_back(a * float(std::sin(2.0 * std::numbers::pi * c.freq * double(f) / kRate)));
        const fs::path p = home_.path() / fmt::format("tone{}_{}.wav", c.freq, c.channels);
        ASSERT_TRUE(audio::write_wav_f32(p, v, c.channels, kRate));
        const auto id = open({p})[0];
        app_->state().documents().activate(id);
        app_->processing().playback().playing = true;
        app_->processing().playback().segment = PlayingSegment{{}, 0, 2 * kRate, kRate, kRate, c.channels};
        app_->processing().playback().player.playing->store(true);
        app_->processing().playback().player.state->position.store(kAt * c.channels);
        app_->tick();
        const std::string readout = window_.loudness_readout_text.get();
        EXPECT_EQ(readout, c.readout);

        v.resize(kAt * c.channels);
        const double ref = test::reference_windows(v, unsigned(c.channels), kRate).momentary;
        const std::size_t number = c.channels == 2 ? 2 : 0;
        EXPECT_NEAR(std::stod(readout.substr(number)), ref, 0.1);
    }
}

// The player stands in: its shared flag and position say how far it got.
TEST_F(ViewTick, MetersAndPagingFollowThePlayPosition) {
    // Stereo, 2 s: left 0.5, right 0.25.
    std::vector<float> v(2 * 96000);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i % 2 == 0 ? 0.5f : 0.25f;
    const fs::path p = home_.path() / "st.wav";
    ASSERT_TRUE(audio::write_wav_f32(p, v, 2, 48000));
    const auto mono = open({make_wav("m.wav", 0.5f)})[0];
    const auto stereo = open({p})[0];
    Document& doc = *app_->state().documents().find(stereo);
    doc.zoom = 3;  // 25 frames per pixel: 12,000 frames in view, a quarter 3,000
    app_->state().config().follow_cursor = true;
    app_->processing().playback().playing = true;
    app_->processing().playback().segment = PlayingSegment{{}, 0, 96000, 48000, 48000, 2};
    app_->processing().playback().player.playing->store(true);
    auto at = [&](Frame frame) {
        app_->processing().playback().player.state->position.store(frame * 2);
        app_->tick();
    };
    struct Case {
        Frame position;
        Frame view_start;
        float playhead_x;
    };
    for (const Case c :
         {Case{5000, 0, 200.0f}, Case{9000, 6000, 120.0f}, Case{95000, 84000, 440.0f}, Case{1000, 0, 40.0f}}) {
        at(c.position);
        EXPECT_EQ(doc.view_start, c.view_start) << c.position;
        EXPECT_EQ(window_.playhead_x.get(), c.playhead_x) << c.position;
        EXPECT_TRUE(window_.is_playing.get());
    }
    at(48000);
    EXPECT_EQ(window_.playback_level_left.get(), 0.5f);
    EXPECT_EQ(window_.playback_level_right.get(), 0.25f);
    // Constant values carry no sound: the K-weighting reads them as silence.
    EXPECT_EQ(window_.loudness_readout_text.get(), "L -70.0 · R -70.0 LUFS");
    EXPECT_FLOAT_EQ(window_.overview_playhead_x.get(), 240.0f);

    // Without following the view stays.
    app_->state().config().follow_cursor = false;
    doc.view_start = 0;
    at(11000);
    EXPECT_EQ(doc.view_start, 0u);

    // Mono: both meters alike, one readout.
    app_->state().documents().activate(mono);
    app_->processing().playback().segment = PlayingSegment{{}, 0, 4800, 48000, 48000, 1};
    app_->processing().playback().player.state->position.store(4000);
    app_->tick();
    EXPECT_EQ(window_.playback_level_left.get(), 0.5f);
    EXPECT_EQ(window_.playback_level_right.get(), 0.5f);
    // Only the step at the file's start is heard, 4000 frames before.
    const std::string mono_readout = window_.loudness_readout_text.get();
    ASSERT_TRUE(mono_readout.ends_with(" LUFS")) << mono_readout;
    EXPECT_NEAR(std::stod(mono_readout), test::reference_windows(std::vector<float>(4000, 0.5f), 1, 48000).momentary,
                0.1);

    // The player ran out with the loop on but nothing to play again: not
    // audible, still playing (tried again), nothing shown.
    window_.status_text.set("");
    window_.loop_enabled.set(true);
    app_->processing().playback().player.playing->store(false);
    app_->tick();
    EXPECT_TRUE(app_->processing().playback().playing);
    EXPECT_FALSE(window_.is_playing.get());
    EXPECT_EQ(window_.status_text.get(), "");

    // No loop: the playback is over.
    window_.loop_enabled.set(false);
    app_->tick();
    EXPECT_FALSE(app_->processing().playback().playing);
    EXPECT_FALSE(window_.is_playing.get());
    EXPECT_EQ(window_.playhead_x.get(), -1.0f);
    EXPECT_EQ(window_.overview_playhead_x.get(), -1.0f);
}

}  // namespace
}  // namespace tovu::editor
