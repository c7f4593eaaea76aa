// The program's side of the window: every property's starting value, the one
// rule that names the QML signal of each callback, handler semantics, and
// closures posted from other threads.
#include "callback_recorder.hpp"
#include "window_fixture.hpp"

#include <QMetaMethod>

#include <cmath>
#include <limits>
#include <thread>

namespace tovu::rec::window::test {
namespace {

struct Default {
    const char* name;
    QVariant value;
};

QObject* owner_of(MainWindow& w, const char* name) {
    QObject* models[] = {
        &w.capture_model(), &w.meter_model(),    &w.view_model(),    &w.wave_a_model(), &w.wave_b_model(),
        &w.wave_c_model(),  &w.playback_model(), &w.marker_model(),  &w.title_model(),  &w.suggestion_model(),
        &w.confirm_model(), &w.lists_model(),    &w.daytime_model(), &w.settings(),     w.settings().settings_form()};
    for (QObject* m : models) {
        if (m->metaObject()->indexOfProperty(name) >= 0) return m;
    }
    return nullptr;
}

const QStringList kNone{QStringLiteral("(kein)")};

// The vocabulary's starting values (lists of the list models are checked below).
const std::vector<Default> kDefaults = {
    {"verazed_connected", false},
    {"recording", false},
    {"verazed_status_text", QStringLiteral("Bereit")},
    {"health_text", QString()},
    {"save_problem_text", QString()},
    {"notice_text", QString()},
    {"position_text", QStringLiteral("0:00")},
    {"recording_length_frames", 0.0},
    {"total_samples", 0.0},
    {"sample_rate", 48000},
    {"block_scan_busy", false},
    {"silence_scan_busy", false},
    {"silence_scan_status_text", QString()},
    {"live_block_scan_enabled", false},
    {"wave_view_b_shown", true},
    {"wave_scale_db", false},
    {"meter_a_left", 0.0},
    {"meter_b_left", -70.0},
    {"meter_b_right", -70.0},
    {"meter_c_left", -70.0},
    {"meter_c_right", -70.0},
    {"meter_d_left", 0.0},
    {"meter_d_right", 0.0},
    {"meter_e_left", 0.0},
    {"meter_e_right", 0.0},
    {"meter_stereo", false},
    {"wave_a_content_width", 0.0},
    {"wave_b_pixel_width", 0.0},
    {"wave_b_window_x", 0.0},
    {"wave_b_window_width", 0.0},
    {"wave_c_range_start", 0.0},
    {"wave_c_range_end", 0.0},
    {"wave_c_update_value", 0.0},
    {"view_start", 0.0},
    {"wave_channel_count", 1},
    {"cursor_position", 0.0},
    {"right_panel_width_value", 360.0},
    {"playback_running", false},
    {"playback_position", 0.0},
    {"playback_status_text", QStringLiteral("Gestoppt")},
    {"playback_volume", 0.0},
    {"selected_marker_id", -1},
    {"marker_status_text", QString()},
    {"marker_panel_shown", false},
    {"undetermined_marker_id", -1},
    {"undetermined_marker_time_text", QString()},
    {"marker_move_by_click", false},
    {"marker_jump_immediately", false},
    {"context_marker_id", -1},
    {"context_marker_found", false},
    {"title_status_text", QStringLiteral("Bereit")},
    {"external_export_ok", true},
    {"title_editor_index", -1},
    {"album_text", QString()},
    {"album_spelling_errors_model", QStringList()},
    {"editor_number_field", 1},
    {"editor_start_marker_row", 0},
    {"editor_end_choice_index", 0},
    {"editor_start_field", 0.0},
    {"editor_end_field", 0.0},
    {"editor_carried_text", QString()},
    {"start_marker_choices", kNone},
    {"end_marker_choices", kNone},
    {"start_marker_choice_ids", QVariant::fromValue(QList<int>{0})},
    {"end_marker_choice_ids", QVariant::fromValue(QList<int>{0})},
    {"editor_title_spelling_errors_model", QStringList()},
    {"part_suggestions_index", -1},
    {"part_suggestions_model", QStringList()},
    {"suggestion_field_index", -1},
    {"list_suggestions_model", QStringList()},
    {"spelling_field_index", -1},
    {"spelling_word", QString()},
    {"spelling_suggestions_model", QStringList()},
    {"confirm_visible", false},
    {"confirm_title", QString()},
    {"confirm_text", QString()},
    {"confirm_accept_text", QStringLiteral("OK")},
    {"confirm_cancel_text", QStringLiteral("Abbrechen")},
    {"selected_list_index", -1},
    {"list_editor_name", QString()},
    {"list_editor_text", QString()},
    {"list_status_text", QString()},
    {"daytime_names_model", QStringList()},
    {"selected_daytime_index", 0},
    {"current_daytime_text", QString()},
    // settings global
    {"about_version_text", QString()},
    {"about_text", QString()},
    {"asio_device_name", QString()},
    {"playback_backend_name", QStringLiteral("Default")},
    {"playback_backend_index", 0},
    {"list_names_model", QStringList()},
    {"backend_names_model", QStringList()},
    {"output_devices_model", QStringList()},
    {"output_device_name", QString()},
    {"ffmpeg_busy", false},
    {"ffmpeg_status_text", QString()},
    {"update_available", false},
    {"update_busy", false},
    {"update_status_text", QString()},
    {"settings_status_text", QString()},
    {"record_path_preview", QString()},
    {"export_path_preview", QString()},
    {"filename_preview", QString()},
    {"asio_drivers_model", QStringList()},
    {"update_latest_version", QString()},
    {"playback_collapsed", true},
    {"paths_collapsed", true},
    {"export_collapsed", true},
    {"marker_creation_collapsed", true},
    {"title_schema_collapsed", true},
    {"daytime_collapsed", true},
    {"about_bundle_collapsed", false},
    {"about_ffmpeg_collapsed", false},
    {"about_license_collapsed", true},
    // settings form
    {"target_dir", QString()},
    {"export_dir", QString()},
    {"path_template", QString()},
    {"export_path_template", QString()},
    {"default_album_template", QString()},
    {"external_editor", QString()},
    {"external_export_format", QStringLiteral("json")},
    {"external_export_filename", QStringLiteral("{daytime}")},
    {"external_export_full_dir", QString()},
    {"wav_export_format", QStringLiteral("32-bit Float")},
    {"marker_export_format_recording", QStringLiteral("XML")},
    {"marker_export_format_export", QStringLiteral("Aus")},
    {"mp3_bitrate", 192},
    {"normalize_on_export", false},
    {"normalize_peak_db", 0.0},
    {"skip_silence_on_export", true},
    {"silence_threshold_db", -60.0},
    {"block_seconds", 20.0},
    {"block_merge_lu", 4.0},
    {"block_boundary_search_s", 10.0},
    {"title_pad_secs", 1.0},
};

TEST(WindowInterface, EveryPropertyStartsAtItsVocabularyValue) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    MainWindow& w = **created;
    for (const Default& d : kDefaults) {
        QObject* owner = owner_of(w, d.name);
        ASSERT_NE(owner, nullptr) << d.name;
        const QVariant actual = owner->property(d.name);
        EXPECT_TRUE(actual == d.value ||
                    (actual.canConvert<double>() && d.value.canConvert<double>() &&
                     actual.typeId() != QMetaType::QStringList && actual.toDouble() == d.value.toDouble()))
            << d.name << ": " << actual.toString().toStdString();
    }
    // Images start as none; the window's out-values start at their own rules.
    EXPECT_TRUE(w.wave_a_extra().isNull());
    EXPECT_TRUE(w.wave_b_extra().isNull());
    EXPECT_TRUE(w.wave_c_extra().isNull());
    EXPECT_EQ(w.wave_c_lane_height(), 140.0);
    // Every list of a list model starts empty, every count at 0.
    auto empty = [](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, int>)
            return v == 0;
        else
            return v.isEmpty();
    };
#define TOVU_EMPTY_COLUMN(name, member, column, Type) EXPECT_TRUE(empty(w.name())) << #name;
#define TOVU_EMPTY_MODEL(Class, member, qml_name, PROPS, LISTS, CALLBACKS) LISTS(TOVU_EMPTY_COLUMN)
    TOVU_WINDOW_MODELS(TOVU_EMPTY_MODEL)
#undef TOVU_EMPTY_MODEL
#undef TOVU_EMPTY_COLUMN
    EXPECT_TRUE(w.settings().daytime_segments_model().isEmpty());
    EXPECT_TRUE(w.settings().title_parts_model().isEmpty());
    EXPECT_EQ(w.settings_data(), SettingsForm{});
    // Whole sample positions keep 64-bit precision through the API.
    const std::int64_t beyond_32_bits = (std::int64_t{1} << 40) + 1;
    w.set_recording_length_frames(beyond_32_bits);
    EXPECT_EQ(w.recording_length_frames(), beyond_32_bits);
}

QString lower_camel(const std::string& snake) {
    QString out;
    bool upper = false;
    for (char c : snake.substr(3)) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? QChar(c).toUpper() : QChar(c);
        upper = false;
    }
    return out;
}

struct CallbackName {
    std::string cpp;
    const char* qml;
    QObject* model;
};

TEST(WindowInterface, EveryCallbackIsTheSignalNamedByTheRule) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    MainWindow& w = **created;
    std::vector<CallbackName> names;
#define TOVU_NAME_CB(cpp, qml, Kind) names.push_back({#cpp, #qml, model});
    {
        QObject* model = &w.capture_model();
        TOVU_CAPTURE_CALLBACKS(TOVU_NAME_CB)
        model = &w.view_model();
        TOVU_VIEW_CALLBACKS(TOVU_NAME_CB)
        model = &w.playback_model();
        TOVU_PLAYBACK_CALLBACKS(TOVU_NAME_CB)
        model = &w.marker_model();
        TOVU_MARKER_CALLBACKS(TOVU_NAME_CB)
        model = &w.title_model();
        TOVU_TITLE_CALLBACKS(TOVU_NAME_CB)
        model = &w.suggestion_model();
        TOVU_SUGGESTION_CALLBACKS(TOVU_NAME_CB)
        model = &w.confirm_model();
        TOVU_CONFIRM_CALLBACKS(TOVU_NAME_CB)
        model = &w.lists_model();
        TOVU_LISTS_CALLBACKS(TOVU_NAME_CB)
        model = &w.daytime_model();
        TOVU_DAYTIME_CALLBACKS(TOVU_NAME_CB)
        model = &w.settings();
        TOVU_SETTINGS_CALLBACKS(TOVU_NAME_CB)
    }
#undef TOVU_NAME_CB
    // 81 callbacks of the window, the two of the marker drag, 30 of the settings global.
    EXPECT_EQ(names.size(), 81u + 2u + 30u);
    for (const CallbackName& n : names) {
        EXPECT_EQ(lower_camel(n.cpp), QString::fromLatin1(n.qml)) << n.cpp;
        bool found = false;
        for (int i = 0; i < n.model->metaObject()->methodCount(); ++i) {
            const QMetaMethod m = n.model->metaObject()->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.name() == n.qml) found = true;
        }
        EXPECT_TRUE(found) << n.qml;
    }
}

TEST(WindowInterface, HandlersAreReplacedRemovedAndNotReentered) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    MainWindow& w = **created;
    // Without a handler a raise does nothing.
    w.invoke_on_delete_marker(3);
    std::vector<int> seen;
    w.on_delete_marker([&](int id) {
        seen.push_back(id);
        w.invoke_on_delete_marker(id + 100);  // a raise from inside the handler does nothing
    });
    w.invoke_on_delete_marker(3);
    EXPECT_EQ(seen, std::vector<int>({3}));
    // A handler that installs its successor keeps the successor.
    w.on_delete_marker([&](int id) {
        seen.push_back(-id);
        w.on_delete_marker([&](int id2) { seen.push_back(id2 * 10); });
    });
    w.invoke_on_delete_marker(4);
    w.invoke_on_delete_marker(5);
    EXPECT_EQ(seen, std::vector<int>({3, -4, 50}));
    w.on_delete_marker(nullptr);
    w.invoke_on_delete_marker(6);
    EXPECT_EQ(seen.size(), 3u);
    // Whole sample positions reach the handler as 64-bit values, from the QML side too.
    std::int64_t position = 0;
    w.on_add_start_marker([&](std::int64_t p) { position = p; });
    const double ten_hours_at_96k = 10.0 * 3600 * 96000 + 1;
    emit w.marker_model().addStartMarker(ten_hours_at_96k);
    EXPECT_EQ(position, static_cast<std::int64_t>(ten_hours_at_96k));
    emit w.marker_model().addStartMarker(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(position, 0);
}

TEST(WindowInterface, ClosuresPostedFromOtherThreadsRunOnTheUiThread) {
    auto created = MainWindow::create();
    ASSERT_TRUE(created.has_value());
    std::unique_ptr<MainWindow> w = std::move(*created);
    const Poster poster = w->poster();
    std::thread worker([poster] {
        for (int i = 1; i <= 100; ++i) {
            poster.post([i](MainWindow& window) { window.set_recording_length_frames(i); });
        }
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->recording_length_frames(), 100);
    bool ran = false;
    EXPECT_TRUE(w->post([&ran] { ran = true; }));
    // A window gone before its closures ran drops them.
    poster.post([&ran](MainWindow&) { ran = true; });
    w.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tovu::rec::window::test

int main(int argc, char** argv) {
    return tovu::rec::window::test::run_window_tests(argc, argv);
}
