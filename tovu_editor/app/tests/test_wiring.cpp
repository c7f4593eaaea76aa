// The waveform's pointer and key handlers raised through the window on
// real documents, and what the handlers refuse once the window is gone or
// when called from another thread.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/tests/app_fixture.hpp"

namespace tovu::editor {
namespace {

namespace fs = std::filesystem;

// 4800 frames at 48 kHz in a 480 px wide area: 10 frames per pixel. The
// samples are +0.5 and −0.5 in turns of 100 frames, so the zero crossings
// lie at the multiples of 100.
class Wiring : public test_app::AppFixture {
protected:
    Wiring() {
        window_.waveform_width.set(480.0f);
        window_.waveform_height.set(100.0f);
        window_.overview_width.set(480.0f);
        std::vector<float> v(4800);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i / 100) % 2 == 0 ? 0.5f : -0.5f;
        path_ = home_.path() / "w.wav";
        EXPECT_TRUE(audio::write_wav_f32(path_, v, 1, 48000));
        id_ = open({path_})[0];
    }
    Document& doc() { return *app_->state().documents().find(id_); }
    void drag(float press, std::vector<float> moves) {
        for (float x : moves) window_.waveform_dragged.raise(press, x);
    }

    fs::path path_;
    std::uint64_t id_ = 0;
};

TEST_F(Wiring, DragTable) {
    app_->state().config().snap_zero_crossing = false;
    // Within 4 px: no drag; the click then places the cursor.
    drag(100.0f, {101.0f, 103.9f, 96.1f});
    EXPECT_FALSE(app_->waveform().dragging());
    EXPECT_FALSE(doc().selection);
    window_.waveform_released.raise();
    window_.waveform_clicked.raise(100.0f);
    EXPECT_EQ(doc().cursor, 1000u);

    // 4 px away: a selection anchored at the press, in either direction.
    drag(100.0f, {104.0f, 150.0f});
    EXPECT_EQ(doc().selection, (FrameRange{1000, 1500}));
    EXPECT_EQ(doc().cursor, 1000u);
    drag(100.0f, {20.0f});
    EXPECT_EQ(doc().selection, (FrameRange{200, 1000}));
    drag(100.0f, {9999.0f});  // past the end: limited to the file
    EXPECT_EQ(doc().selection, (FrameRange{1000, 4800}));
    window_.waveform_released.raise();
    // The click that ends the drag is consumed.
    window_.waveform_clicked.raise(300.0f);
    EXPECT_EQ(doc().cursor, 1000u);
    EXPECT_TRUE(doc().selection);
    EXPECT_FALSE(app_->waveform().dragging());
    window_.waveform_clicked.raise(300.0f);
    EXPECT_EQ(doc().cursor, 3000u);
    EXPECT_FALSE(doc().selection);

    // A drag after a drag that ended outside (no click): selects at once
    // from its own press point, whatever the distance.
    drag(200.0f, {210.0f});
    window_.waveform_released.raise();
    drag(50.0f, {51.0f});
    EXPECT_EQ(doc().selection, (FrameRange{500, 510}));
    window_.waveform_released.raise();
    window_.waveform_clicked.raise(0.0f);

    // A marker within 4 × fpp + 1 = 41 frames of the press moves with the
    // pointer; of two in reach the earlier in the list, not the nearer.
    doc().markers = {1041, 1010, 3000};
    drag(100.0f, {130.0f});
    EXPECT_EQ(doc().markers, (std::vector<Frame>{1300, 1010, 3000}));
    EXPECT_EQ(window_.status_text.get(), "Marker → 0:00.027");
    drag(100.0f, {300.5f});  // onto the third marker
    window_.waveform_released.raise();
    EXPECT_EQ(doc().markers, (std::vector<Frame>{1010, 3000}));  // sorted, one left at 3000
    window_.waveform_clicked.raise(0.0f);
    // 42 frames away: not picked up, a selection instead.
    doc().markers = {1042};
    drag(100.0f, {110.0f});
    EXPECT_EQ(doc().markers, (std::vector<Frame>{1042}));
    EXPECT_EQ(doc().selection, (FrameRange{1000, 1100}));
}

TEST_F(Wiring, ReleaseSnapsToZeroCrossings) {
    app_->state().config().snap_zero_crossing = true;
    doc().markers = {1000, 2000};
    drag(100.0f, {113.0f});  // marker to 1130
    window_.waveform_released.raise();
    EXPECT_EQ(doc().markers, (std::vector<Frame>{1100, 2000}));
    window_.waveform_clicked.raise(0.0f);

    drag(20.0f, {40.0f, 58.0f});  // selection 200 … 580
    window_.waveform_released.raise();
    EXPECT_EQ(doc().selection, (FrameRange{200, 600}));
    window_.waveform_clicked.raise(0.0f);
    // A drag past either end of the file keeps that end (4800 and 0 are no
    // crossings; 4700 and 100 are the nearest).
    for (const auto& [from, to, expected] :
         {std::tuple{453.0f, 9999.0f, FrameRange{4500, 4800}}, std::tuple{47.0f, -50.0f, FrameRange{0, 500}}}) {
        drag(from, {to});
        window_.waveform_released.raise();
        EXPECT_EQ(doc().selection, expected) << from << " → " << to;
        window_.waveform_clicked.raise(0.0f);
    }
    // Both ends snapping to one crossing would empty it: it stays.
    doc().markers.clear();
    drag(103.0f, {107.0f});  // 1030 … 1070 → 1000 … 1100
    window_.waveform_released.raise();
    EXPECT_EQ(doc().selection, (FrameRange{1000, 1100}));
    window_.waveform_clicked.raise(0.0f);
    drag(111.0f, {115.0f});  // 1110 … 1150: both nearest to 1100
    window_.waveform_released.raise();
    EXPECT_EQ(doc().selection, (FrameRange{1110, 1150}));

    app_->state().config().snap_zero_crossing = false;
    window_.waveform_clicked.raise(0.0f);
    doc().markers = {1000, 2000};
    drag(100.0f, {113.0f});
    window_.waveform_released.raise();
    EXPECT_EQ(doc().markers, (std::vector<Frame>{1130, 2000}));
}

TEST_F(Wiring, RightAndMiddleClicks) {
    doc().markers = {1030, 980, 3000};
    // Right click: the nearest marker in reach goes; none near: nothing.
    window_.status_text.set("vorher");
    window_.marker_right_clicked.raise(200.0f);
    EXPECT_EQ(doc().markers.size(), 3u);
    EXPECT_EQ(window_.status_text.get(), "vorher");
    window_.marker_right_clicked.raise(100.0f);
    EXPECT_EQ(doc().markers, (std::vector<Frame>{1030, 3000}));
    EXPECT_EQ(window_.status_text.get(), "Marker 0:00.020 gelöscht");

    struct Case {
        std::vector<Frame> markers;
        float x;
        std::optional<FrameRange> selection;
    };
    const std::vector<Case> cases = {
        {{1000, 3000}, 200.0f, FrameRange{1000, 3000}},
        {{1000, 3000}, 50.0f, FrameRange{0, 1000}},      // left of the first
        {{1000, 3000}, 400.0f, FrameRange{3000, 4800}},  // right of the last
        {{}, 10.0f, FrameRange{0, 4800}},                // no markers: the whole file
        {{1000, 3000}, 100.0f, FrameRange{1000, 3000}},  // on a marker: from it
    };
    for (const auto& c : cases) {
        doc().markers = c.markers;
        doc().selection.reset();
        window_.select_between_markers.raise(c.x);
        EXPECT_EQ(doc().selection, c.selection) << c.x;
        EXPECT_EQ(doc().cursor, c.selection->first);
    }
    EXPECT_EQ(window_.status_text.get(), "Auswahl 0:00.020 – 0:00.062");
}

TEST_F(Wiring, WheelAndScrollbar) {
    doc().zoom = 2;  // fpp 2, 960 visible, last start 3840
    struct Case {
        Frame start;
        float delta;
        bool ctrl;
        Frame view_start;
        std::int32_t zoom;
    };
    const std::vector<Case> cases = {
        {1000, 120.0f, false, 856, 2},                                  // 15 % of 960 = 144 towards the start
        {100, 120.0f, false, 0, 2},                                     // stops at 0
        {1000, -120.0f, false, 1144, 2}, {1000, 0.0f, false, 1144, 2},  // a delta of 0 scrolls towards the end
        {3800, -1.0f, false, 3840, 2},                                  // at most the last start
        {1000, 1.0f, true, 1000, 3},                                    // Ctrl zooms in
        {1000, 0.0f, true, 1000, 1},                                    // and out at 0
    };
    for (const auto& c : cases) {
        doc().view_start = c.start;
        doc().zoom = 2;
        window_.waveform_wheel.raise(c.delta, c.ctrl);
        EXPECT_EQ(doc().zoom, c.zoom) << c.start << " " << c.delta;
        if (!c.ctrl) {
            EXPECT_EQ(doc().view_start, c.view_start) << c.start << " " << c.delta;
        }
    }
    doc().zoom = 2;
    for (const auto& [pos, start] : std::vector<std::pair<float, Frame>>{
             {0.0f, 0}, {1.0f, 3840}, {-3.0f, 0}, {7.0f, 3840}, {0.5f, 1920}, {NAN, 0}}) {
        doc().view_start = 777;
        window_.scrollbar_moved.raise(pos);
        EXPECT_EQ(doc().view_start, start) << pos;
    }
}

TEST_F(Wiring, KeyTable) {
    auto key = [&](std::string_view text, bool ctrl = false, bool shift = false) {
        return window_.key_pressed.raise(std::string(text), ctrl, shift);
    };
    doc().zoom = 2;  // fpp 2, 960 visible, last start 3840
    struct Case {
        std::string_view text;
        bool shift;
        Frame cursor_before, start_before;
        Frame cursor, start;
    };
    const std::vector<Case> cases = {
        {key_text::left, false, 100, 0, 98, 0},
        {key_text::left, true, 100, 0, 99, 0},
        {key_text::left, false, 1, 0, 0, 0},
        {key_text::right, false, 4799, 3840, 4800, 3840},
        {key_text::right, true, 100, 0, 101, 0},
        {key_text::page_down, false, 0, 0, 0, 720},
        {key_text::page_down, false, 0, 3500, 0, 3840},
        {key_text::page_up, false, 0, 1000, 0, 280},
        {key_text::page_up, false, 0, 500, 0, 0},
        {key_text::home, false, 900, 900, 0, 0},
        {key_text::end, false, 0, 0, 4800, 3840},
    };
    for (const auto& c : cases) {
        doc().cursor = c.cursor_before;
        doc().view_start = c.start_before;
        EXPECT_TRUE(key(c.text, false, c.shift));
        EXPECT_EQ(doc().cursor, c.cursor) << c.text << c.cursor_before;
        EXPECT_EQ(doc().view_start, c.start) << c.text << c.start_before;
    }
    // "f" shows the whole file and keeps the cursor; "F" is not used.
    EXPECT_FALSE(key("F"));
    EXPECT_TRUE(key("f"));
    EXPECT_EQ(doc().zoom, 0);
    EXPECT_EQ(doc().view_start, 0u);
    EXPECT_EQ(doc().cursor, 4800u);
    EXPECT_TRUE(key("+"));
    EXPECT_EQ(doc().zoom, 1);
    EXPECT_TRUE(key("-"));
    EXPECT_EQ(doc().zoom, 0);
    EXPECT_TRUE(key("g"));
    EXPECT_TRUE(window_.show_spectrogram.get());
    EXPECT_TRUE(key("l"));
    EXPECT_TRUE(window_.loop_enabled.get());
    EXPECT_FALSE(key("x"));
    EXPECT_FALSE(key(""));
    // Only the whole word names a key: a typed "E" or "L" is not End or Left.
    EXPECT_FALSE(key("E"));
    EXPECT_FALSE(key("L", false, true));
    EXPECT_FALSE(key(key_text::up));
    EXPECT_FALSE(key("\u00e4"));

    // Marker keys.
    doc().cursor = 1000;
    EXPECT_TRUE(key("m"));
    EXPECT_EQ(doc().markers, (std::vector<Frame>{1000}));
    doc().cursor = 0;
    EXPECT_TRUE(key("."));
    EXPECT_EQ(doc().cursor, 1000u);

    // Edits: select, Ctrl+X, Ctrl+Z, Ctrl+Shift+Z, control character 26
    // (Ctrl+Z as some platforms report it), Ctrl+Y, Delete, Ctrl+C/V.
    doc().selection = FrameRange{0, 1000};
    EXPECT_TRUE(key("x", true));
    EXPECT_EQ(doc().frames(), 3800u);
    EXPECT_TRUE(app_->processing().clipboard());
    EXPECT_TRUE(key("Z", true, true));
    EXPECT_EQ(doc().frames(), 4800u);
    EXPECT_TRUE(key("y", true));
    EXPECT_EQ(doc().frames(), 3800u);
    EXPECT_TRUE(key("\x1a", true));
    EXPECT_EQ(doc().frames(), 4800u);
    doc().selection = FrameRange{0, 800};
    EXPECT_TRUE(key(key_text::del));
    EXPECT_EQ(doc().frames(), 4000u);
    doc().selection = FrameRange{0, 100};
    EXPECT_TRUE(key("\x03", true));  // Ctrl+C
    doc().selection.reset();
    EXPECT_TRUE(key("v", true));
    EXPECT_EQ(doc().frames(), 4100u);
    EXPECT_FALSE(key("q", true));

    // While a dialog is shown no key acts.
    for (auto* flag : {&window_.dialogs().message_box_visible, &window_.dialogs().progress_visible,
                       &window_.dialogs().loudness_dialog_visible, &window_.dialogs().settings_dialog_visible,
                       &window_.dialogs().silence_dialog_visible}) {
        flag->set(true);
        doc().cursor = 100;
        EXPECT_FALSE(key(key_text::home));
        EXPECT_FALSE(key("z", true));
        EXPECT_EQ(doc().cursor, 100u);
        flag->set(false);
    }
}

TEST_F(Wiring, KeysWithoutADocumentAnswerTrueAndChangeNothing) {
    app_->session().close_document(id_);
    for (auto text : {key_text::home, key_text::end, key_text::left, key_text::page_down})
        EXPECT_TRUE(window_.key_pressed.raise(std::string(text), false, false));
    EXPECT_TRUE(window_.key_pressed.raise("f", false, false));
    EXPECT_TRUE(window_.key_pressed.raise("z", true, false));
    window_.waveform_clicked.raise(10.0f);
    window_.waveform_wheel.raise(1.0f, false);
}

// The callback's answer (false for one without).
template <class R, class... A>
bool raise_with_defaults(const Callback<R(A...)>& callback) {
    if constexpr (std::is_void_v<R>) {
        callback.raise(A{}...);
        return false;
    } else {
        return bool(callback.raise(A{}...));
    }
}

// Every callback of the window and its dialogs with default arguments;
// true when any of them answered true.
bool raise_all(EditorWindow& w) {
    bool any = false;
    w.visit_callbacks([&](auto& callback) { any = raise_with_defaults(callback) || any; });
    return any;
}

TEST_F(Wiring, NothingFromAnotherThreadOrAfterTheWindowIsGone) {
    doc().cursor = 0;
    bool answer = true;
    std::thread([&] { answer = window_.key_pressed.raise(std::string(key_text::end), false, false); }).join();
    EXPECT_FALSE(answer);
    EXPECT_EQ(doc().cursor, 0u);
    EXPECT_TRUE(window_.key_pressed.raise(std::string(key_text::end), false, false));
    EXPECT_EQ(doc().cursor, 4800u);

    // Every callback, from another thread and then after the window is
    // gone: nothing changes, nothing is shown.
    doc().markers = {10, 20};
    doc().selection = FrameRange{100, 200};
    window_.clear_changes();
    auto unchanged = [&] {
        EXPECT_EQ(window_.changes(), std::vector<std::string>{});
        ASSERT_EQ(app_->state().documents().size(), 1u);
        EXPECT_EQ(doc().cursor, 4800u);
        EXPECT_EQ(doc().markers, (std::vector<Frame>{10, 20}));
        EXPECT_EQ(doc().selection, (FrameRange{100, 200}));
        EXPECT_EQ(doc().history.depth(), 0u);
        EXPECT_FALSE(app_->state().job_running());
        EXPECT_FALSE(app_->state().prompt_open());
    };
    std::thread([&] { answer = raise_all(window_); }).join();
    EXPECT_FALSE(answer);
    unchanged();
    app_->state().window_closed();
    EXPECT_FALSE(raise_all(window_));
    unchanged();
}

TEST_F(Wiring, EveryCallbackHasItsHandler) {
    std::vector<std::string> missing;
    window_.visit_callbacks([&](const auto& callback) {
        if (!callback.installed()) missing.push_back(callback.name());
    });
    EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace
}  // namespace tovu::editor
