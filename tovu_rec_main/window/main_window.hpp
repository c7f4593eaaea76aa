// The main window of tovu_rec_main: a Qt Quick window (module TovuRecMain,
// qml/MainWindow.qml) driven only through this class.
//
// Properties: for every public property of the window's vocabulary there is a
// getter `name()` and a setter `set_name(value)` (out-properties, which the
// window itself computes, have only the getter). A setter whose value equals
// the current one changes nothing; any other value updates everything in the
// window that shows it. Lists are replaced whole.
//
// Callbacks: for every callback `on_name` there is an installer
// `on_name(handler)` (one handler per callback; installing again replaces it;
// an empty function removes it) and an invoker `invoke_on_name(args...)` that
// raises it exactly as the window's own elements do. A callback without a
// handler does nothing. The window raises callbacks on the UI thread, after it
// has stored the operator's choice in the matching property.
//
// In QML each callback is a signal of its region model, named by one rule:
// drop "on_" and write the rest in lowerCamelCase (on_start_recording is the
// signal startRecording of CaptureModel).
//
// Threads: the object, its getters, setters and installers belong to the UI
// thread (the thread of the Qt event loop). Other threads post closures:
//
//     poster.post([frames](MainWindow& w) { w.set_recording_length_frames(frames); });
//
// A posted closure runs later on the UI thread, or never when the window is
// gone by then.
#pragma once

#include "window/region_models.hpp"
#include "window/settings_global.hpp"

#include "tovu/core/error.hpp"
#include "tovu/ui/ui_poster.hpp"

#include <QPointer>
#include <QQuickWindow>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

class QQmlEngine;

namespace tovu::rec::window {

class MainWindow;

// A thread-safe handle that queues closures to the UI thread of one window.
class Poster {
public:
    Poster() = default;
    // Queues `fn`; it runs on the UI thread with the window, or not at all once the
    // window is gone. False when there is no Qt application object.
    bool post(std::function<void(MainWindow&)> fn) const;

private:
    friend class MainWindow;
    Poster(QObject* anchor, MainWindow* window) : poster_(anchor), window_(window) {}
    tovu::ui::UiPoster poster_;
    MainWindow* window_ = nullptr;
};

class MainWindow {
public:
    // Builds the window, hidden. Needs the Qt application object (a QGuiApplication)
    // on the calling thread, which becomes the UI thread. Fails when there is none
    // or the window's markup cannot be loaded.
    static Result<std::unique_ptr<MainWindow>> create();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The Qt window: size, position, maximised state, close events.
    QQuickWindow* window() const { return window_; }
    // Shows the window (maximised when asked for before: the state is set
    // once the window's content has given it its minimum size).
    void show();
    void show_maximized_at_start(bool maximized) { start_maximized_ = maximized; }
    // Gives the window its start size `wanted` (logical pixels), made smaller
    // where the screen's free area is smaller, never below the window's minimum.
    void resize_to_start_size(QSize wanted);

    // Queues a closure to the UI thread (callable from any thread).
    bool post(std::function<void()> fn) const;
    bool post(std::function<void(MainWindow&)> fn) const { return poster().post(std::move(fn)); }
    Poster poster() const { return Poster(anchor_.get(), const_cast<MainWindow*>(this)); }

    // ---- properties and callbacks of the vocabulary --------------------------------------
#define TOVU_MW_P(Type, name, init)                  \
    Type name() const {                              \
        return TOVU_MW_MODEL->name();                \
    }                                                \
    void set_##name(Type value) {                    \
        TOVU_MW_MODEL->set_##name(std::move(value)); \
    }
#define TOVU_MW_S(name)                                        \
    std::int64_t name() const {                                \
        return to_sample_count(TOVU_MW_MODEL->name());         \
    }                                                          \
    void set_##name(std::int64_t value) {                      \
        TOVU_MW_MODEL->set_##name(static_cast<double>(value)); \
    }
#define TOVU_MW_I(name)                              \
    QImage name() const {                            \
        return TOVU_MW_MODEL->name();                \
    }                                                \
    void set_##name(QImage value) {                  \
        TOVU_MW_MODEL->set_##name(std::move(value)); \
    }
#define TOVU_MW_L(name, member, column, Type)        \
    Type name() const {                              \
        return TOVU_MW_MODEL->name();                \
    }                                                \
    void set_##name(Type value) {                    \
        TOVU_MW_MODEL->set_##name(std::move(value)); \
    }
#define TOVU_MW_CB(cpp, qml, Kind)                          \
    void cpp(std::function<void TOVU_API_##Kind> handler) { \
        TOVU_MW_MODEL->cpp(std::move(handler));             \
    }                                                       \
    void invoke_##cpp TOVU_API_##Kind {                     \
        TOVU_MW_MODEL->invoke_##cpp TOVU_ARGS_##Kind;       \
    }
#define TOVU_MW_EXPAND(Class, member, qml_name, PROPS, LISTS, CALLBACKS) \
    PROPS(TOVU_MW_P, TOVU_MW_S, TOVU_MW_I) LISTS(TOVU_MW_L) CALLBACKS(TOVU_MW_CB)

#define TOVU_MW_MODEL capture_
    TOVU_MW_EXPAND(CaptureModel, capture, capture, TOVU_CAPTURE_PROPS, TOVU_EMPTY_LISTS, TOVU_CAPTURE_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL meters_
    TOVU_MW_EXPAND(MeterModel, meters, meters, TOVU_METER_PROPS, TOVU_EMPTY_LISTS, TOVU_METER_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL view_
    TOVU_MW_EXPAND(ViewModel, view, view, TOVU_VIEW_PROPS, TOVU_EMPTY_LISTS, TOVU_VIEW_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL wave_a_
    TOVU_MW_EXPAND(WaveAModel, wave_a, waveA, TOVU_WAVE_A_PROPS, TOVU_WAVE_A_LISTS, TOVU_WAVE_A_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL wave_b_
    TOVU_MW_EXPAND(WaveBModel, wave_b, waveB, TOVU_WAVE_B_PROPS, TOVU_WAVE_B_LISTS, TOVU_WAVE_B_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL wave_c_
    TOVU_MW_EXPAND(WaveCModel, wave_c, waveC, TOVU_WAVE_C_PROPS, TOVU_WAVE_C_LISTS, TOVU_WAVE_C_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL playback_
    TOVU_MW_EXPAND(PlaybackModel, playback, playback, TOVU_PLAYBACK_PROPS, TOVU_EMPTY_LISTS, TOVU_PLAYBACK_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL markers_
    TOVU_MW_EXPAND(MarkerModel, markers, markers, TOVU_MARKER_PROPS, TOVU_MARKER_LISTS, TOVU_MARKER_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL titles_
    TOVU_MW_EXPAND(TitleModel, titles, titles, TOVU_TITLE_PROPS, TOVU_TITLE_LISTS, TOVU_TITLE_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL suggestions_
    TOVU_MW_EXPAND(SuggestionModel, suggestions, suggestions, TOVU_SUGGESTION_PROPS, TOVU_EMPTY_LISTS,
                   TOVU_SUGGESTION_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL confirm_
    TOVU_MW_EXPAND(ConfirmModel, confirm, confirm, TOVU_CONFIRM_PROPS, TOVU_EMPTY_LISTS, TOVU_CONFIRM_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL lists_
    TOVU_MW_EXPAND(ListsModel, lists, lists, TOVU_LISTS_PROPS, TOVU_LISTS_LISTS, TOVU_LISTS_CALLBACKS)
#undef TOVU_MW_MODEL
#define TOVU_MW_MODEL daytime_
    TOVU_MW_EXPAND(DaytimeModel, daytime, daytime, TOVU_DAYTIME_PROPS, TOVU_EMPTY_LISTS, TOVU_DAYTIME_CALLBACKS)
#undef TOVU_MW_MODEL

    // Out-properties: the window computes them, the program reads them.
    double wave_a_width() const {
        return view_->wave_a_width();
    }
    double wave_b_width() const {
        return view_->wave_b_width();
    }
    double wave_c_lane_height() const {
        return wave_c_->wave_c_lane_height();
    }

    // Replace a whole list in one step (one model reset instead of one change per column).
    void set_markers(int count, QList<int> ids, QList<int> types, QStringList labels, QStringList times,
                     QStringList type_names);
    void set_wave_c_markers(int count, QList<double> x, QList<int> types, QList<int> ids, QList<QColor> colors);
    // Marker rows [first, first + removed) replaced by the given rows, the
    // others kept with their delegates; false when the rows were not set as
    // whole lists before (then set them with set_markers).
    bool splice_markers(int first, int removed, QList<int> ids, QList<int> types, QStringList labels, QStringList times,
                        QStringList type_names);

    // MP3 exports of titles, kept by title identity (the row's
    // `start_marker_id`, see components::title_key) across every new
    // `title_rows`: begin marks the row's title as exporting and returns false
    // when its export runs already (start no second one); end, given the key
    // of the row taken at the start, shows the result in the title's row
    // wherever it stands by then.
    bool begin_mp3_export(int row);
    void end_mp3_export(std::int64_t title_key, bool exported);

    // The settings global (its members and callbacks have the vocabulary's names too).
    SettingsGlobal& settings() {
        return *settings_;
    }
    SettingsForm settings_data() const {
        return settings_->settings_data();
    }
    void set_settings_data(const SettingsForm& form) {
        settings_->set_settings_data(form);
    }

    // The region models, for the window's own tests and for components.
    CaptureModel& capture_model() {
        return *capture_;
    }
    MeterModel& meter_model() {
        return *meters_;
    }
    ViewModel& view_model() {
        return *view_;
    }
    WaveAModel& wave_a_model() {
        return *wave_a_;
    }
    WaveBModel& wave_b_model() {
        return *wave_b_;
    }
    WaveCModel& wave_c_model() {
        return *wave_c_;
    }
    PlaybackModel& playback_model() {
        return *playback_;
    }
    MarkerModel& marker_model() {
        return *markers_;
    }
    TitleModel& title_model() {
        return *titles_;
    }
    SuggestionModel& suggestion_model() {
        return *suggestions_;
    }
    ConfirmModel& confirm_model() {
        return *confirm_;
    }
    ListsModel& lists_model() {
        return *lists_;
    }
    DaytimeModel& daytime_model() {
        return *daytime_;
    }

private:
    MainWindow();
    class KeyCapture;

    std::unique_ptr<QObject> root_;  // parent of the models
    CaptureModel* capture_;
    MeterModel* meters_;
    ViewModel* view_;
    PlaybackModel* playback_;
    MarkerModel* markers_;
    WaveAModel* wave_a_;
    WaveBModel* wave_b_;
    WaveCModel* wave_c_;
    SuggestionModel* suggestions_;
    TitleModel* titles_;
    ConfirmModel* confirm_;
    ListsModel* lists_;
    DaytimeModel* daytime_;
    SettingsGlobal* settings_;

    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickWindow> window_;
    bool start_maximized_ = false;
    std::unique_ptr<KeyCapture> key_capture_;
    std::unique_ptr<QObject> anchor_;  // closures posted to the window run while it exists
};

}  // namespace tovu::rec::window
