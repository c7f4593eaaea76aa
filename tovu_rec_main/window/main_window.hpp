// The main window of tovu_rec_main: a Qt Quick window (module TovuRecMain,
// qml/MainWindow.qml) driven only through this class.
//
// The window's state lives in one view model per region, each in the folder
// of the feature that drives it (e.g. titles/title_view_models.hpp,
// live_view/wave_models.hpp, settings_ui/settings_global.hpp) with its
// properties, actions and ports written out in its header; this class builds
// them, hands them to the markup and gives the program each of them
// (capture_model(), marker_model(), ...). A setter whose value equals the
// current one changes nothing; any other value updates everything in the
// window that shows it.
//
// Actions: each thing QML asks of the program is one Q_INVOKABLE of a view
// model (e.g. MarkerModel::addStartMarker(samplePosition)) that calls the
// feature's port, a small interface declared beside the model
// (MarkerEditPort::add_start_marker) and set with the model's set_port() at
// wiring time (setting again replaces it). An action without a port does
// nothing. The window calls actions on the UI thread, after it has stored the
// operator's choice in the matching property.
//
// Threads: the object, its getters, setters and actions belong to the UI
// thread (the thread of the Qt event loop). Other threads post closures:
//
//     poster.post([frames](MainWindow& w) { w.capture_model().set_recording_length_frames(frames); });
//
// A posted closure runs later on the UI thread, or never when the window is
// gone by then.
#pragma once

#include "close/confirm_model.hpp"
#include "lists/lists_model.hpp"
#include "live_view/capture_model.hpp"
#include "live_view/meter_model.hpp"
#include "live_view/view_model.hpp"
#include "live_view/wave_models.hpp"
#include "markers/marker_view_model.hpp"
#include "playback/playback_model.hpp"
#include "settings_ui/about_model.hpp"
#include "settings_ui/daytime_model.hpp"
#include "settings_ui/settings_global.hpp"
#include "titles/title_view_models.hpp"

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

// Registers the C++ types of the window's module and of the features' modules
// it shows (once per process; create() does it). The shared controls are
// registered by components::install.
void register_qml_types();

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

    // Replace a whole list in one step (one model reset instead of one change per column).
    void set_markers(int count, QList<int> ids, QList<int> types, QStringList labels, QStringList times,
                     QStringList type_names);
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

    // The settings tab: its sections' open state and the pages' models.
    settings_ui::SettingsGlobal& settings() { return *settings_; }
    settings_form::SettingsForm settings_data() const { return settings_->record().values(); }
    void set_settings_data(const settings_form::SettingsForm& form) { settings_->record().set_values(form); }
    // The "Aktualisierung" page.
    settings_ui::AboutModel& about_model() { return *about_; }

    // The region models, for the window's own tests and for components.
    live_view::CaptureModel& capture_model() { return *capture_; }
    live_view::MeterModel& meter_model() { return *meters_; }
    live_view::ViewModel& view_model() { return *view_; }
    live_view::WaveAModel& wave_a_model() { return *wave_a_; }
    live_view::WaveBModel& wave_b_model() { return *wave_b_; }
    live_view::WaveCModel& wave_c_model() { return *wave_c_; }
    playback::PlaybackModel& playback_model() { return *playback_; }
    MarkerModel& marker_model() { return *markers_; }
    TitleModel& title_model() { return *titles_; }
    SuggestionModel& suggestion_model() { return *suggestions_; }
    close::ConfirmModel& confirm_model() { return *confirm_; }
    lists::ListsModel& lists_model() { return *lists_; }
    settings_ui::DaytimeModel& daytime_model() { return *daytime_; }

private:
    MainWindow();
    class KeyCapture;
    class KeepKeys;
    void drop_selection_of_gone_marker();

    std::unique_ptr<QObject> root_;  // parent of the models
    live_view::CaptureModel* capture_;
    live_view::MeterModel* meters_;
    live_view::ViewModel* view_;
    playback::PlaybackModel* playback_;
    MarkerModel* markers_;
    live_view::WaveAModel* wave_a_;
    live_view::WaveBModel* wave_b_;
    live_view::WaveCModel* wave_c_;
    SuggestionModel* suggestions_;
    TitleModel* titles_;
    close::ConfirmModel* confirm_;
    lists::ListsModel* lists_;
    settings_ui::DaytimeModel* daytime_;
    settings_ui::SettingsGlobal* settings_;
    settings_ui::AboutModel* about_;

    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickWindow> window_;
    bool start_maximized_ = false;
    std::unique_ptr<KeyCapture> key_capture_;
    std::unique_ptr<KeepKeys> keep_keys_;
    std::unique_ptr<QObject> anchor_;  // closures posted to the window run while it exists
};

}  // namespace tovu::rec::window
