// The window's state, one small model per region. Each model is a QObject that
// the QML regions bind to (typed `required property`); its public properties
// and callbacks are generated from the tables in window_tables.hpp. Values the
// window computes from the state (line positions, lane heights, the volume
// text, the suggestion-popup condition) and the operator actions that need more
// than raising one callback with a property's value live here too, so the QML
// only lays out, shows and forwards input.
#pragma once

#include "window/components/wave_geometry.hpp"
#include "window/lane_model.hpp"
#include "window/list_models.hpp"
#include "window/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

namespace tovu::rec::window {

// Marker type numbers.
enum class MarkerTypeCode { Undetermined = 0, Start, End, PauseStart, PauseEnd, Custom, Silence, Block };

// Field number of the album field in the suggestion machinery.
inline constexpr int kAlbumField = 1000;

// ---- recording, capture and analysis status ---------------------------------------
class CaptureModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(bool verazed_connected READ verazed_connected WRITE set_verazed_connected NOTIFY
                   verazed_connected_changed FINAL)
    Q_PROPERTY(bool recording READ recording WRITE set_recording NOTIFY recording_changed FINAL)
    Q_PROPERTY(QString verazed_status_text READ verazed_status_text WRITE set_verazed_status_text NOTIFY
                   verazed_status_text_changed FINAL)
    Q_PROPERTY(QString health_text READ health_text WRITE set_health_text NOTIFY health_text_changed FINAL)
    Q_PROPERTY(QString save_problem_text READ save_problem_text WRITE set_save_problem_text NOTIFY
                   save_problem_text_changed FINAL)
    Q_PROPERTY(QString notice_text READ notice_text WRITE set_notice_text NOTIFY notice_text_changed FINAL)
    Q_PROPERTY(QString position_text READ position_text WRITE set_position_text NOTIFY position_text_changed FINAL)
    Q_PROPERTY(double recording_length_frames READ recording_length_frames_value WRITE set_recording_length_frames_value
                   NOTIFY recording_length_frames_changed FINAL)
    Q_PROPERTY(int sample_rate READ sample_rate WRITE set_sample_rate NOTIFY sample_rate_changed FINAL)
    Q_PROPERTY(bool block_scan_busy READ block_scan_busy WRITE set_block_scan_busy NOTIFY block_scan_busy_changed FINAL)
    Q_PROPERTY(bool silence_scan_busy READ silence_scan_busy WRITE set_silence_scan_busy NOTIFY
                   silence_scan_busy_changed FINAL)
    Q_PROPERTY(QString silence_scan_status_text READ silence_scan_status_text WRITE set_silence_scan_status_text NOTIFY
                   silence_scan_status_text_changed FINAL)
    Q_PROPERTY(bool live_block_scan_enabled READ live_block_scan_enabled WRITE set_live_block_scan_enabled NOTIFY
                   live_block_scan_enabled_changed FINAL)

public:
    // Holds recording, connection and scan status for QML and passes operator commands to the
    // program. State comes in through the setters, whose notify signals update the bindings;
    // commands go out as camelCase signals that reach the handler installed for them.
    // QML_UNCREATABLE means C++ has to build the object and hand it to QML. Call the setters on
    // the thread of the QML engine, because the notify signals re-evaluate bindings.
    explicit CaptureModel(QObject* parent = nullptr);

    bool verazed_connected() const { return verazed_connected_; }
    void set_verazed_connected(bool value) {
        // assign writes the field, and its result decides whether the signal goes out. The store
        // comes before the signal, so a binding or slot that calls the getter while the signal
        // runs reads the new value. With the order reversed it would still read the old one.
        if (assign(verazed_connected_, value)) emit verazed_connected_changed();
    }
    bool recording() const { return recording_; }
    // Reports whether a recording runs. The commands startRecording, armRecording and
    // stopRecording are requests and leave this flag alone, so a button bound to recording follows
    // the reported state and not the click. A start request that leads to nothing therefore leaves
    // the display as it was.
    void set_recording(bool value) {
        if (assign(recording_, value)) emit recording_changed();
    }
    // Returns a reference to the stored string, not a copy. The next set_verazed_status_text call
    // replaces the content behind that reference, so C++ code that needs the text for longer has
    // to copy it. The other string getters that return a const reference work the same way.
    const QString& verazed_status_text() const { return verazed_status_text_; }
    void set_verazed_status_text(QString value) {
        // The parameter was taken by value, so it can be moved on without another copy of the
        // text. After this line the parameter must not be read any more.
        if (assign(verazed_status_text_, std::move(value))) emit verazed_status_text_changed();
    }
    const QString& health_text() const { return health_text_; }
    void set_health_text(QString value) {
        if (assign(health_text_, std::move(value))) emit health_text_changed();
    }
    const QString& save_problem_text() const { return save_problem_text_; }
    void set_save_problem_text(QString value) {
        if (assign(save_problem_text_, std::move(value))) emit save_problem_text_changed();
    }
    const QString& notice_text() const { return notice_text_; }
    void set_notice_text(QString value) {
        if (assign(notice_text_, std::move(value))) emit notice_text_changed();
    }
    // The position arrives as finished text and is not derived here from recording_length_frames
    // or sample_rate. Code that updates one of them has to update the others itself if the display
    // should stay consistent.
    const QString& position_text() const { return position_text_; }
    void set_position_text(QString value) {
        if (assign(position_text_, std::move(value))) emit position_text_changed();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t recording_length_frames() const { return to_sample_count(recording_length_frames_); }
    // Converts to double and uses the same setter as QML, so both ways share one field and one
    // signal. A double holds whole numbers exactly up to 2^53. At 48000 samples per second that is
    // more than 5900 years, so no real recording length loses a sample in the conversion.
    void set_recording_length_frames(std::int64_t value) {
        set_recording_length_frames_value(static_cast<double>(value));
    }
    // The number as QML sees it. C++ code that counts samples should call recording_length_frames
    // instead, which goes through to_sample_count, because the property is writable as a real
    // number and may hold a fraction.
    double recording_length_frames_value() const { return recording_length_frames_; }
    void set_recording_length_frames_value(double value) {
        if (assign(recording_length_frames_, value)) emit recording_length_frames_changed();
    }
    // Turns frame counts into time: 144000 frames at the initial rate of 48000 last 3 seconds. The
    // setter passes on whatever int it gets, so code that divides by the rate has to rule out 0
    // first.
    int sample_rate() const { return sample_rate_; }
    void set_sample_rate(int value) {
        if (assign(sample_rate_, value)) emit sample_rate_changed();
    }
    // The block scan and the silence scan have separate busy flags, so one can be shown as running
    // without the other. The commands detectBlocks and detectSilence merely ask for a scan; they
    // do not set the flags.
    bool block_scan_busy() const { return block_scan_busy_; }
    void set_block_scan_busy(bool value) {
        if (assign(block_scan_busy_, value)) emit block_scan_busy_changed();
    }
    bool silence_scan_busy() const { return silence_scan_busy_; }
    void set_silence_scan_busy(bool value) {
        if (assign(silence_scan_busy_, value)) emit silence_scan_busy_changed();
    }
    const QString& silence_scan_status_text() const { return silence_scan_status_text_; }
    void set_silence_scan_status_text(QString value) {
        if (assign(silence_scan_status_text_, std::move(value))) emit silence_scan_status_text_changed();
    }
    bool live_block_scan_enabled() const { return live_block_scan_enabled_; }
    void set_live_block_scan_enabled(bool value) {
        if (assign(live_block_scan_enabled_, value)) emit live_block_scan_enabled_changed();
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_start_recording(std::function<void()> handler) { on_start_recording_.install(std::move(handler)); }
    // Emits the signal instead of calling the slot object. A raise from C++ and one from QML thus
    // take the same path to the handler, and other listeners connected to the signal notice both.
    void invoke_on_start_recording() { emit startRecording(); }
    void on_arm_recording(std::function<void()> handler) { on_arm_recording_.install(std::move(handler)); }
    void invoke_on_arm_recording() { emit armRecording(); }
    void on_stop_recording(std::function<void()> handler) { on_stop_recording_.install(std::move(handler)); }
    void invoke_on_stop_recording() { emit stopRecording(); }
    void on_start_verazed_idle(std::function<void()> handler) { on_start_verazed_idle_.install(std::move(handler)); }
    void invoke_on_start_verazed_idle() { emit startVerazedIdle(); }
    // The function object is moved into the slot and kept for later signals. Whatever the handler
    // captures by pointer or reference must therefore live as long as it stays installed.
    void on_stop_background_program(std::function<void()> handler) {
        on_stop_background_program_.install(std::move(handler));
    }
    void invoke_on_stop_background_program() { emit stopBackgroundProgram(); }
    void on_delete_recording(std::function<void()> handler) { on_delete_recording_.install(std::move(handler)); }
    void invoke_on_delete_recording() { emit deleteRecording(); }
    void on_open_past_session(std::function<void()> handler) { on_open_past_session_.install(std::move(handler)); }
    void invoke_on_open_past_session() { emit openPastSession(); }
    void on_request_manual_refresh(std::function<void()> handler) {
        on_request_manual_refresh_.install(std::move(handler));
    }
    void invoke_on_request_manual_refresh() { emit requestManualRefresh(); }
    void on_request_device_change(std::function<void()> handler) {
        on_request_device_change_.install(std::move(handler));
    }
    void invoke_on_request_device_change() { emit requestDeviceChange(); }
    void on_detect_silence(std::function<void()> handler) { on_detect_silence_.install(std::move(handler)); }
    void invoke_on_detect_silence() { emit detectSilence(); }
    void on_detect_blocks(std::function<void()> handler) { on_detect_blocks_.install(std::move(handler)); }
    void invoke_on_detect_blocks() { emit detectBlocks(); }
    void on_set_live_block_scan(std::function<void(bool a0)> handler) {
        on_set_live_block_scan_.install(std::move(handler));
    }
    // Carries the state the operator wants and leaves live_block_scan_enabled as it is. The
    // property changes when set_live_block_scan_enabled is called, so a switch bound to it shows
    // the old state until the program confirms the new one.
    void invoke_on_set_live_block_scan(bool a0) { emit setLiveBlockScan(a0); }

signals:
    // The names keep two kinds of signal apart. Those ending in _changed belong to properties and
    // carry no argument; the camelCase ones further down are operator commands. Program logic
    // should hang on the commands, since a _changed signal also fires for values the program has
    // set itself.
    void verazed_connected_changed();
    void recording_changed();
    void verazed_status_text_changed();
    void health_text_changed();
    void save_problem_text_changed();
    void notice_text_changed();
    void position_text_changed();
    void recording_length_frames_changed();
    void sample_rate_changed();
    void block_scan_busy_changed();
    void silence_scan_busy_changed();
    void silence_scan_status_text_changed();
    void live_block_scan_enabled_changed();
    // QML can emit a command directly, because signals are callable there. A command consists of
    // four matching pieces: this signal, the HandlerSlot field, the installer and the raiser. When
    // an argument is added or its type changes, all four have to change together.
    void startRecording();
    void armRecording();
    void stopRecording();
    void startVerazedIdle();
    void stopBackgroundProgram();
    void deleteRecording();
    void openPastSession();
    void requestManualRefresh();
    void requestDeviceChange();
    void detectSilence();
    void detectBlocks();
    void setLiveBlockScan(bool a0);

private:
    bool verazed_connected_ = false;
    bool recording_ = false;
    // German for "ready". The text stands until the first status arrives, so the region is not
    // blank at startup.
    QString verazed_status_text_ = QStringLiteral("Bereit");
    // This text and the two after it start empty, so there is nothing to show until the program
    // sets one. Setting an empty string later clears the message again; there is no separate flag
    // for "no message".
    QString health_text_ = QString();
    QString save_problem_text_ = QString();
    QString notice_text_ = QString();
    QString position_text_ = QStringLiteral("0:00");
    double recording_length_frames_ = 0.0;
    int sample_rate_ = 48000;
    bool block_scan_busy_ = false;
    bool silence_scan_busy_ = false;
    QString silence_scan_status_text_ = QString();
    bool live_block_scan_enabled_ = false;
    HandlerSlot<void()> on_start_recording_;
    HandlerSlot<void()> on_arm_recording_;
    HandlerSlot<void()> on_stop_recording_;
    HandlerSlot<void()> on_start_verazed_idle_;
    HandlerSlot<void()> on_stop_background_program_;
    HandlerSlot<void()> on_delete_recording_;
    HandlerSlot<void()> on_open_past_session_;
    HandlerSlot<void()> on_request_manual_refresh_;
    HandlerSlot<void()> on_request_device_change_;
    HandlerSlot<void()> on_detect_silence_;
    HandlerSlot<void()> on_detect_blocks_;
    HandlerSlot<void(bool a0)> on_set_live_block_scan_;
};

// ---- level meters -----------------------------------------------------------------------
class MeterModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double meter_a_left READ meter_a_left WRITE set_meter_a_left NOTIFY meter_a_left_changed FINAL)
    Q_PROPERTY(double meter_b_left READ meter_b_left WRITE set_meter_b_left NOTIFY meter_b_left_changed FINAL)
    Q_PROPERTY(double meter_b_right READ meter_b_right WRITE set_meter_b_right NOTIFY meter_b_right_changed FINAL)
    Q_PROPERTY(double meter_c_left READ meter_c_left WRITE set_meter_c_left NOTIFY meter_c_left_changed FINAL)
    Q_PROPERTY(double meter_c_right READ meter_c_right WRITE set_meter_c_right NOTIFY meter_c_right_changed FINAL)
    Q_PROPERTY(double meter_d_left READ meter_d_left WRITE set_meter_d_left NOTIFY meter_d_left_changed FINAL)
    Q_PROPERTY(double meter_d_right READ meter_d_right WRITE set_meter_d_right NOTIFY meter_d_right_changed FINAL)
    Q_PROPERTY(double meter_e_left READ meter_e_left WRITE set_meter_e_left NOTIFY meter_e_left_changed FINAL)
    Q_PROPERTY(double meter_e_right READ meter_e_right WRITE set_meter_e_right NOTIFY meter_e_right_changed FINAL)
    Q_PROPERTY(bool meter_stereo READ meter_stereo WRITE set_meter_stereo NOTIFY meter_stereo_changed FINAL)
    // The level marks of the scale below the meters, in dB.
    Q_PROPERTY(QList<double> marks_db READ marks_db CONSTANT)

public:
    // Carries the meter levels to QML and declares no operator commands. meter_a has a left value
    // alone, while meter_b to meter_e have a left and a right one. The setters apply no limits, so
    // whatever draws a level has to cope with numbers outside the marked scale.
    explicit MeterModel(QObject* parent = nullptr);
    // Builds a new list on each call, from 0 down to -60 in steps of 10. The property is CONSTANT,
    // so QML may read it once and keep the result. Marks that vary at run time would need a notify
    // signal, or the scale would stay as first drawn.
    QList<double> marks_db() const { return {0.0, -10.0, -20.0, -30.0, -40.0, -50.0, -60.0}; }

    double meter_a_left() const { return meter_a_left_; }
    void set_meter_a_left(double value) {
        // Each channel has its own signal, so a new level re-evaluates the bindings of that one
        // bar and not those of the other meters. Levels tend to change often, which makes one
        // common signal for the whole model costly.
        if (assign(meter_a_left_, value)) emit meter_a_left_changed();
    }
    double meter_b_left() const { return meter_b_left_; }
    void set_meter_b_left(double value) {
        if (assign(meter_b_left_, value)) emit meter_b_left_changed();
    }
    double meter_b_right() const { return meter_b_right_; }
    void set_meter_b_right(double value) {
        if (assign(meter_b_right_, value)) emit meter_b_right_changed();
    }
    double meter_c_left() const { return meter_c_left_; }
    void set_meter_c_left(double value) {
        if (assign(meter_c_left_, value)) emit meter_c_left_changed();
    }
    double meter_c_right() const { return meter_c_right_; }
    void set_meter_c_right(double value) {
        if (assign(meter_c_right_, value)) emit meter_c_right_changed();
    }
    double meter_d_left() const { return meter_d_left_; }
    void set_meter_d_left(double value) {
        if (assign(meter_d_left_, value)) emit meter_d_left_changed();
    }
    double meter_d_right() const { return meter_d_right_; }
    void set_meter_d_right(double value) {
        if (assign(meter_d_right_, value)) emit meter_d_right_changed();
    }
    double meter_e_left() const { return meter_e_left_; }
    void set_meter_e_left(double value) {
        if (assign(meter_e_left_, value)) emit meter_e_left_changed();
    }
    double meter_e_right() const { return meter_e_right_; }
    void set_meter_e_right(double value) {
        if (assign(meter_e_right_, value)) emit meter_e_right_changed();
    }
    bool meter_stereo() const { return meter_stereo_; }
    // The flag and the right-hand levels are independent. Clearing it leaves the last right levels
    // in their fields, so a display that honours the flag has to hide them itself, and code that
    // sets it again should send fresh right levels too.
    void set_meter_stereo(bool value) {
        if (assign(meter_stereo_, value)) emit meter_stereo_changed();
    }

signals:
    void meter_a_left_changed();
    void meter_b_left_changed();
    void meter_b_right_changed();
    void meter_c_left_changed();
    void meter_c_right_changed();
    void meter_d_left_changed();
    void meter_d_right_changed();
    void meter_e_left_changed();
    void meter_e_right_changed();
    void meter_stereo_changed();

private:
    // The starting levels differ: meter_a, meter_d and meter_e begin at 0.0, meter_b and meter_c
    // at -70.0. On the scale of marks_db, -70 lies below the lowest mark of -60, so those two
    // would start empty, whereas 0.0 is the top mark. Keep this difference in mind before giving
    // the fields one common default.
    double meter_a_left_ = 0.0;
    double meter_b_left_ = -70.0;
    double meter_b_right_ = -70.0;
    double meter_c_left_ = -70.0;
    double meter_c_right_ = -70.0;
    double meter_d_left_ = 0.0;
    double meter_d_right_ = 0.0;
    double meter_e_left_ = 0.0;
    double meter_e_right_ = 0.0;
    bool meter_stereo_ = false;
};

// Declared ahead because WaveCModel keeps pointers to both classes, which are defined after it.
// Pointers and parameters need no complete type, but an inline body in WaveCModel that called one
// of their methods would not compile here.
class PlaybackModel;
class MarkerModel;

// ---- view state shared by the wave views, window geometry, splitter ------------------------
class ViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double total_samples READ total_samples WRITE set_total_samples NOTIFY total_samples_changed FINAL)
    Q_PROPERTY(double view_start READ view_start WRITE set_view_start NOTIFY view_start_changed FINAL)
    Q_PROPERTY(int wave_channel_count READ wave_channel_count WRITE set_wave_channel_count NOTIFY
                   wave_channel_count_changed FINAL)
    Q_PROPERTY(
        double cursor_position READ cursor_position WRITE set_cursor_position NOTIFY cursor_position_changed FINAL)
    Q_PROPERTY(double right_panel_width_value READ right_panel_width_value WRITE set_right_panel_width_value NOTIFY
                   right_panel_width_value_changed FINAL)
    Q_PROPERTY(bool wave_view_b_shown READ wave_view_b_shown WRITE set_wave_view_b_shown NOTIFY
                   wave_view_b_shown_changed FINAL)
    Q_PROPERTY(bool wave_scale_db READ wave_scale_db WRITE set_wave_scale_db NOTIFY wave_scale_db_changed FINAL)

    // Window width, written by the window (it drives the widths handed to the renderer).
    Q_PROPERTY(double window_width READ window_width WRITE set_window_width NOTIFY window_width_changed)
    // Width the left column and the splitter need at least, written by the window:
    // the splitter never gives the right panel more than the window leaves beside it.
    Q_PROPERTY(double left_side_min_width READ left_side_min_width WRITE set_left_side_min_width NOTIFY
                   left_side_min_width_changed)
    // Width handed to the renderer of views A and B: window width − right panel width − 30.
    Q_PROPERTY(double wave_a_width READ wave_a_width NOTIFY wave_width_changed)
    Q_PROPERTY(double wave_b_width READ wave_b_width NOTIFY wave_width_changed)
    // The right panel's width as the layout uses it: not a number counts as 0.
    Q_PROPERTY(double right_panel_width READ right_panel_width NOTIFY right_panel_width_value_changed)
    // Height of each lane of wave view A: 100 / max(channels, 1) − 1.
    Q_PROPERTY(double lane_height_a READ lane_height_a NOTIFY wave_channel_count_changed)
    // The second lanes of views A and C are shown (two or more channels).
    Q_PROPERTY(bool second_lane_shown READ second_lane_shown NOTIFY wave_channel_count_changed)

public:
    // State that the wave views share. WaveCModel gets a pointer to this object and works with its
    // cursor, start and sample span, so a scroll or zoom is recorded in one place. Layout data
    // runs the other way: the window writes its width and the minimum for the left side, and the
    // renderer widths are computed from what is stored.
    explicit ViewModel(QObject* parent = nullptr);

    double window_width() const { return window_width_; }
    // A new window width also changes wave_a_width and wave_b_width, which have no fields of their
    // own. wave_width_changed has to go out along with window_width_changed, or bindings on those
    // two would keep the old width.
    void set_window_width(double width);
    double left_side_min_width() const { return left_side_min_width_; }
    // Limits how far the splitter can widen the right panel. With a window 1000 wide and 600
    // needed on the left, dragging can give the panel at most 400.
    void set_left_side_min_width(double width);
    // A window 1200 wide with the initial panel width of 360 gives 1200 − 360 − 30 = 810. The
    // result is computed on request and not stored, so window width and panel width must both be
    // current before a picture is rendered with it.
    double wave_a_width() const;
    // Views A and B are rendered equally wide, so B takes over A's result and shares its notify
    // signal. If B ever gets a width with other inputs, changes to those inputs must raise a
    // signal for it as well.
    double wave_b_width() const { return wave_a_width(); }
    // Layout sums should use this and not right_panel_width_value. A value that is not a number
    // makes the result of each addition or subtraction not a number either, so one bad width would
    // spread through the whole layout. Counting it as 0 stops that at the source.
    double right_panel_width() const;
    // One channel gives 100 − 1 = 99, two give 49 and three about 32.3. The max keeps a channel
    // count of 0 from dividing by zero, and it then yields 99 as for one channel. The channel
    // count is the single input, which is why wave_channel_count_changed is enough as the notify
    // signal.
    double lane_height_a() const;
    // Asks for two or more and not for exactly two, so a source with four channels shows the
    // second lane as well. A count of 0, 1 or less gives false.
    bool second_lane_shown() const { return wave_channel_count() >= 2; }

    // The panel splitter was dragged: `press_x` and `pointer_x` relative to the splitter.
    Q_INVOKABLE void drag_splitter(double press_x, double pointer_x);
    // The scale button: flips wave_scale_db, then raises on_view_toggle.
    Q_INVOKABLE void toggle_scale();
    // Tab after a wheel turn over the tab bar, or -1 when the wheel is not taken.
    Q_INVOKABLE int tab_after_wheel(int current_tab, double delta) const;

    // This is used as the number of samples across the view: sample_at adds x / lane width ×
    // total_samples to view_start. With view_start 48000, a lane 1000 px wide and a span of
    // 480000, the pointer at x = 250 is over sample 48000 + 0.25 × 480000 = 168000.
    double total_samples() const { return total_samples_; }
    void set_total_samples(double value) {
        if (assign(total_samples_, value)) emit total_samples_changed();
    }
    double view_start() const { return view_start_; }
    // Start and span are set by separate calls with separate signals. Between the two, bindings
    // can see the new start together with the old span, so a zoom that changes both should make
    // the calls directly one after the other.
    void set_view_start(double value) {
        if (assign(view_start_, value)) emit view_start_changed();
    }
    int wave_channel_count() const { return wave_channel_count_; }
    void set_wave_channel_count(int value) {
        // Serves three properties. lane_height_a and second_lane_shown have no fields and name
        // this signal as their notify, so they are read again whenever the channel count changes.
        if (assign(wave_channel_count_, value)) emit wave_channel_count_changed();
    }
    // A real number because it can stem from a pointer position, which seldom hits a whole sample.
    // On a lane 1000 px wide with 1234567 samples across it, x = 1 lies 1234.567 samples after the
    // start. Code that needs a whole sample has to convert it.
    double cursor_position() const { return cursor_position_; }
    void set_cursor_position(double value) {
        if (assign(cursor_position_, value)) emit cursor_position_changed();
    }
    double right_panel_width_value() const { return right_panel_width_value_; }
    // Stores the width as passed, without a limit. Keeping room for the left side is a matter of
    // drag_splitter, and a value that is not a number is dealt with when right_panel_width is
    // read. A caller that restores a saved width should therefore bring it into range first.
    void set_right_panel_width_value(double value) {
        if (assign(right_panel_width_value_, value)) emit right_panel_width_value_changed();
    }
    bool wave_view_b_shown() const { return wave_view_b_shown_; }
    void set_wave_view_b_shown(bool value) {
        if (assign(wave_view_b_shown_, value)) emit wave_view_b_shown_changed();
    }
    // toggle_scale flips this flag before it raises viewToggle, so a handler that reads it gets
    // the new scale. Calling the setter directly changes the scale without raising viewToggle;
    // code that relies on the handler's work then has to start that work itself.
    bool wave_scale_db() const { return wave_scale_db_; }
    void set_wave_scale_db(bool value) {
        if (assign(wave_scale_db_, value)) emit wave_scale_db_changed();
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_misc_toggle(std::function<void()> handler) { on_misc_toggle_.install(std::move(handler)); }
    void invoke_on_misc_toggle() { emit miscToggle(); }
    void on_wave_scroll(std::function<void(double a0)> handler) { on_wave_scroll_.install(std::move(handler)); }
    // Passes the number on and does not move view_start. The view scrolls when the handler
    // computes a new start and sets it, which keeps any limit at the ends of the recording in the
    // program and out of this model.
    void invoke_on_wave_scroll(double a0) { emit waveScroll(a0); }
    void on_zoom(std::function<void(double a0)> handler) { on_zoom_.install(std::move(handler)); }
    // Changes neither view_start nor total_samples; both are for the handler to set. In view C the
    // wheel leads here while Ctrl is held and to waveScroll otherwise.
    void invoke_on_zoom(double a0) { emit zoom(a0); }
    void on_overview_scroll(std::function<void(double a0)> handler) { on_overview_scroll_.install(std::move(handler)); }
    void invoke_on_overview_scroll(double a0) { emit overviewScroll(a0); }
    void on_overview_clicked(std::function<void(double a0)> handler) {
        on_overview_clicked_.install(std::move(handler));
    }
    void invoke_on_overview_clicked(double a0) { emit overviewClicked(a0); }
    void on_view_toggle(std::function<void()> handler) { on_view_toggle_.install(std::move(handler)); }
    // Has no argument, so the handler has to read what changed from the properties. That works for
    // toggle_scale because the flag is stored before this is raised.
    void invoke_on_view_toggle() { emit viewToggle(); }

signals:
    void total_samples_changed();
    void view_start_changed();
    void wave_channel_count_changed();
    void cursor_position_changed();
    void right_panel_width_value_changed();
    void wave_view_b_shown_changed();
    void wave_scale_db_changed();
    void miscToggle();
    void waveScroll(double a0);
    void zoom(double a0);
    void overviewScroll(double a0);
    void overviewClicked(double a0);
    void viewToggle();
    void window_width_changed();
    void left_side_min_width_changed();
    // Announces both computed renderer widths at once. Their inputs are the window width and the
    // right panel width, so it has to follow a change of either, and it must come after the new
    // value is stored because the getters calculate from the fields.
    void wave_width_changed();

private:
    double window_width_ = 0.0;
    double left_side_min_width_ = 0.0;
    double total_samples_ = 0.0;
    double view_start_ = 0.0;
    int wave_channel_count_ = 1;
    double cursor_position_ = 0.0;
    // The panel is this wide until a width is set or the splitter is dragged. Together with the
    // initial window width of 0 it gives no usable renderer width, so rendering makes sense after
    // the window has written its size.
    double right_panel_width_value_ = 360.0;
    bool wave_view_b_shown_ = true;
    bool wave_scale_db_ = false;
    HandlerSlot<void()> on_misc_toggle_;
    HandlerSlot<void(double a0)> on_wave_scroll_;
    HandlerSlot<void(double a0)> on_zoom_;
    HandlerSlot<void(double a0)> on_overview_scroll_;
    HandlerSlot<void(double a0)> on_overview_clicked_;
    HandlerSlot<void()> on_view_toggle_;
};

// ---- wave view A ---------------------------------------------------------------------------
class WaveAModel : public tovu::rec::window::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double wave_a_content_width READ wave_a_content_width WRITE set_wave_a_content_width NOTIFY
                   wave_a_content_width_changed FINAL)
    Q_PROPERTY(QVariant wave_a_extra READ wave_a_extra_variant NOTIFY wave_a_extra_changed FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* marks READ marks_model CONSTANT FINAL)

public:
    // Adds to LaneModel a content width, an extra image and a list of marker lines for view A. The
    // lines live in a list model of their own, so replacing them is announced by that model and
    // not by a signal of this class.
    explicit WaveAModel(QObject* parent = nullptr);
    // Returns the concrete type, which gives C++ access to replace, while the property is declared
    // with CountedListModel. MarkLineListModel has to stay derived from that class, or the
    // property would no longer compile.
    MarkLineListModel* marks_model() const { return marks_; }
    // The marker lines: x and colour, one line per x.
    void set_marks(QList<double> x, QList<QColor> colors) { marks_->replace(std::move(x), std::move(colors)); }

    double wave_a_content_width() const { return wave_a_content_width_; }
    void set_wave_a_content_width(double value) {
        if (assign(wave_a_content_width_, value)) emit wave_a_content_width_changed();
    }
    const QImage& wave_a_extra() const { return wave_a_extra_; }
    // The property has no WRITE part, so the picture is replaced from C++ alone and QML can just
    // show it. The image is moved on, so the caller's temporary is not copied pixel by pixel.
    void set_wave_a_extra(QImage value) {
        if (assign(wave_a_extra_, std::move(value))) emit wave_a_extra_changed();
    }
    // Wraps the image for the property, since QML has no value type of its own for QImage. QImage
    // shares its pixels implicitly, so the wrapping copies no pixel data while neither side writes
    // to the image.
    QVariant wave_a_extra_variant() const { return QVariant::fromValue(wave_a_extra_); }

signals:
    void wave_a_content_width_changed();
    void wave_a_extra_changed();

private:
    // QML reads this through a CONSTANT property and may keep the first pointer it gets. The model
    // object must therefore stay the same for the life of this class; new lines go into it through
    // set_marks and not by swapping the pointer.
    MarkLineListModel* marks_;
    double wave_a_content_width_ = 0.0;
    // A default-built QImage is null. Code that draws or measures the extra picture has to expect
    // that until the first set_wave_a_extra call.
    QImage wave_a_extra_;
};

// ---- wave view B ---------------------------------------------------------------------------
class WaveBModel : public tovu::rec::window::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QVariant wave_b_extra READ wave_b_extra_variant NOTIFY wave_b_extra_changed FINAL)
    Q_PROPERTY(double wave_b_pixel_width READ wave_b_pixel_width WRITE set_wave_b_pixel_width NOTIFY
                   wave_b_pixel_width_changed FINAL)
    Q_PROPERTY(
        double wave_b_window_x READ wave_b_window_x WRITE set_wave_b_window_x NOTIFY wave_b_window_x_changed FINAL)
    Q_PROPERTY(double wave_b_window_width READ wave_b_window_width WRITE set_wave_b_window_width NOTIFY
                   wave_b_window_width_changed FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* marks READ marks_model CONSTANT FINAL)

public:
    // Holds view B's marker lines and extra image along with a pixel width and the position and
    // width of a window span. These are plain stored numbers: nothing here relates them to each
    // other or to the sample values in ViewModel, so whoever sets them has to convert from samples
    // first.
    explicit WaveBModel(QObject* parent = nullptr);
    MarkLineListModel* marks_model() const { return marks_; }
    // The marker lines: x and colour, one line per x.
    void set_marks(QList<double> x, QList<QColor> colors) { marks_->replace(std::move(x), std::move(colors)); }

    const QImage& wave_b_extra() const { return wave_b_extra_; }
    void set_wave_b_extra(QImage value) {
        if (assign(wave_b_extra_, std::move(value))) emit wave_b_extra_changed();
    }
    QVariant wave_b_extra_variant() const { return QVariant::fromValue(wave_b_extra_); }
    // Not the same as ViewModel::wave_b_width. That one is computed from the window and panel
    // widths, while this one holds what was last set, so the two can differ for a while after a
    // resize.
    double wave_b_pixel_width() const { return wave_b_pixel_width_; }
    void set_wave_b_pixel_width(double value) {
        if (assign(wave_b_pixel_width_, value)) emit wave_b_pixel_width_changed();
    }
    double wave_b_window_x() const { return wave_b_window_x_; }
    // Position and width of the span are announced separately. If both change, QML can briefly
    // combine the new x with the old width, so set them directly one after the other and do not
    // return to the event loop in between.
    void set_wave_b_window_x(double value) {
        if (assign(wave_b_window_x_, value)) emit wave_b_window_x_changed();
    }
    double wave_b_window_width() const { return wave_b_window_width_; }
    void set_wave_b_window_width(double value) {
        if (assign(wave_b_window_width_, value)) emit wave_b_window_width_changed();
    }

signals:
    void wave_b_extra_changed();
    void wave_b_pixel_width_changed();
    void wave_b_window_x_changed();
    void wave_b_window_width_changed();

private:
    MarkLineListModel* marks_;
    QImage wave_b_extra_;
    double wave_b_pixel_width_ = 0.0;
    double wave_b_window_x_ = 0.0;
    // Starts at 0.0 like the position, so the span covers nothing until both have been set.
    double wave_b_window_width_ = 0.0;
};

// ---- wave view C: its lists, its lines and its pointer handling ------------------------------
class WaveCModel : public tovu::rec::window::LaneModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double wave_c_range_start READ wave_c_range_start_value WRITE set_wave_c_range_start_value NOTIFY
                   wave_c_range_start_changed FINAL)
    Q_PROPERTY(double wave_c_range_end READ wave_c_range_end_value WRITE set_wave_c_range_end_value NOTIFY
                   wave_c_range_end_changed FINAL)
    Q_PROPERTY(double wave_c_update_value READ wave_c_update_value WRITE set_wave_c_update_value NOTIFY
                   wave_c_update_value_changed FINAL)
    Q_PROPERTY(QVariant wave_c_extra READ wave_c_extra_variant NOTIFY wave_c_extra_changed FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* markers READ markers_model CONSTANT FINAL)

    // Width of the lane box (the left column's inner width), written by the window.
    Q_PROPERTY(double lane_width READ lane_width WRITE set_lane_width NOTIFY lane_width_changed)
    // Height the layout gives the first lane; the program renders view C at it (out).
    Q_PROPERTY(double wave_c_lane_height READ wave_c_lane_height WRITE set_wave_c_lane_height NOTIFY
                   wave_c_lane_height_changed)
    // max(range end − range start, 1), saturated to the int range.
    Q_PROPERTY(int wave_c_range_span READ wave_c_range_span NOTIFY range_changed)
    Q_PROPERTY(bool cursor_line_shown READ cursor_line_shown NOTIFY lines_changed)
    Q_PROPERTY(double cursor_line_x READ cursor_line_x NOTIFY lines_changed)
    Q_PROPERTY(bool playhead_line_shown READ playhead_line_shown NOTIFY lines_changed)
    Q_PROPERTY(double playhead_line_x READ playhead_line_x NOTIFY lines_changed)

public:
    // The three models have to exist before this one, since their pointers are handed over here
    // and there is no setter for them. They are kept as raw pointers, so they also have to live at
    // least as long as this object. The class combines them: the view for the sample scale,
    // playback for double clicks, markers for moves and the context menu.
    WaveCModel(ViewModel* view, PlaybackModel* playback, MarkerModel* markers, QObject* parent = nullptr);
    WaveMarkerListModel* markers_model() const { return markers_; }

    double lane_width() const { return lane_width_; }
    // The lane width enters each conversion between pointer x and sample. When it changes, the
    // cursor and playhead lines belong at other x positions though their samples are the same, so
    // lines_changed has to follow as well as lane_width_changed.
    void set_lane_width(double width);
    double wave_c_lane_height() const { return lane_height_; }
    // Goes from the layout to the program: QML writes the height it has given the lane, and the
    // program renders the picture to fit it. It is not a request to make the lane that high.
    void set_wave_c_lane_height(double height);
    // With start 48000 and end 144000 the span is 96000. An empty range such as 1000 to 1000, or a
    // reversed one, gives 1, so the result can serve as a divisor. Saturation applies above
    // 2147483647, which at 48000 samples per second is about 12.4 hours; beyond that the span
    // reads shorter than the range.
    int wave_c_range_span() const;
    // The flag goes with cursor_line_x: QML should use the x while the flag is true. Both are
    // announced by lines_changed, so they are read again together when the cursor leaves the view.
    bool cursor_line_shown() const;
    double cursor_line_x() const;
    // The playhead is separate from the cursor and has its own flag and x, so the two lines can
    // stand at different places, or one can be visible while the other is out of view.
    bool playhead_line_shown() const;
    double playhead_line_x() const;

    // Sample under a pointer x in the view: view_start + x / lane width × total_samples.
    Q_INVOKABLE double sample_at(double x) const;
    // Left click: moves the undetermined marker while a move is armed, else sets the cursor.
    Q_INVOKABLE void click(double x);
    // Double click: stops playback while it runs, else plays from the cursor.
    Q_INVOKABLE void double_click();
    // Right press: probes for a marker, stores the menu position and sample.
    Q_INVOKABLE void right_press(double x, double y);
    // Wheel: zooms with Ctrl held, else scrolls.
    Q_INVOKABLE void wheel(double delta, bool ctrl);
    // Pointer moved over the view: the cursor follows it while a marker move is armed.
    Q_INVOKABLE void hover(double x);

    // Whole samples in C++; a real number in QML.
    std::int64_t wave_c_range_start() const { return to_sample_count(wave_c_range_start_); }
    // Start and end are set by separate calls and nothing here checks their order. If a range
    // moves to the right and the start is set first, the start can briefly lie behind the end;
    // wave_c_range_span then reads 1 and not a negative number.
    void set_wave_c_range_start(std::int64_t value) { set_wave_c_range_start_value(static_cast<double>(value)); }
    double wave_c_range_start_value() const { return wave_c_range_start_; }
    void set_wave_c_range_start_value(double value) {
        if (assign(wave_c_range_start_, value)) emit wave_c_range_start_changed();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t wave_c_range_end() const { return to_sample_count(wave_c_range_end_); }
    // Takes whole samples and shares the field and signal of the real-number setter, like the
    // range start. The conversion is exact up to 2^53 samples.
    void set_wave_c_range_end(std::int64_t value) { set_wave_c_range_end_value(static_cast<double>(value)); }
    double wave_c_range_end_value() const { return wave_c_range_end_; }
    void set_wave_c_range_end_value(double value) {
        if (assign(wave_c_range_end_, value)) emit wave_c_range_end_changed();
    }
    double wave_c_update_value() const { return wave_c_update_value_; }
    void set_wave_c_update_value(double value) {
        if (assign(wave_c_update_value_, value)) emit wave_c_update_value_changed();
    }
    const QImage& wave_c_extra() const { return wave_c_extra_; }
    void set_wave_c_extra(QImage value) {
        if (assign(wave_c_extra_, std::move(value))) emit wave_c_extra_changed();
    }
    QVariant wave_c_extra_variant() const { return QVariant::fromValue(wave_c_extra_); }

signals:
    void wave_c_range_start_changed();
    void wave_c_range_end_changed();
    void wave_c_update_value_changed();
    void wave_c_extra_changed();
    void lane_width_changed();
    // Tells the program that the lane has a new height and that view C should be rendered again to
    // match. The old picture would otherwise be stretched or leave a gap, depending on how the
    // view scales it.
    void wave_c_lane_height_changed();
    // Notifies for wave_c_range_span, which is computed and has no setter. The setters above raise
    // the signals of the start and the end, so this one has to be raised for a change of either.
    void range_changed();
    // One signal for the flags and x positions of both lines. It has to go out when any input
    // moves: the lane width here, the start, span and cursor in ViewModel, and the playback
    // position in PlaybackModel. The inputs in other objects change without a call to this class,
    // so their signals must be connected to it.
    void lines_changed();

private:
    // Goes the opposite way to sample_at, from a position in samples to a line in the lane. With
    // view start 48000, a span of 480000 and a lane 1000 px wide, sample 168000 belongs at (168000
    // − 48000) / 480000 × 1000 = 250.
    components::PositionLine line_at(double position) const;
    double ratio_at(double x) const;

    ViewModel* view_;
    PlaybackModel* playback_;
    // Easily confused with markers_ below. This is the shared model with the marker state and
    // commands, passed in from outside, while markers_ is the list that QML gets from this class
    // for view C.
    MarkerModel* marker_model_;
    WaveMarkerListModel* markers_;
    // Is 0.0 until the window writes it. Pointer positions are divided by the lane width, so code
    // that converts them has to treat 0 as a case of its own.
    double lane_width_ = 0.0;
    // Height assumed until the layout reports the real one, so a picture rendered before that
    // still gets a usable size.
    double lane_height_ = 140.0;
    double wave_c_range_start_ = 0.0;
    double wave_c_range_end_ = 0.0;
    double wave_c_update_value_ = 0.0;
    QImage wave_c_extra_;
};

// ---- playback ---------------------------------------------------------------------------------
class PlaybackModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(
        bool playback_running READ playback_running WRITE set_playback_running NOTIFY playback_running_changed FINAL)
    Q_PROPERTY(double playback_position READ playback_position WRITE set_playback_position NOTIFY
                   playback_position_changed FINAL)
    Q_PROPERTY(QString playback_status_text READ playback_status_text WRITE set_playback_status_text NOTIFY
                   playback_status_text_changed FINAL)
    Q_PROPERTY(
        double playback_volume READ playback_volume WRITE set_playback_volume NOTIFY playback_volume_changed FINAL)
    // The volume rounded half away from zero, with " dB".
    Q_PROPERTY(QString volume_text READ volume_text NOTIFY playback_volume_changed)

public:
    // Holds the playback state the program reports and turns the operator's actions into signals.
    // The volume has two separate paths: move_volume for the sound while the slider moves, and
    // release_volume for storing the setting at the end, so a drag does not cause a save at each
    // step.
    explicit PlaybackModel(QObject* parent = nullptr);
    // Half values move away from zero: 2.5 becomes "3 dB" and -2.5 becomes "-3 dB", while -2.4
    // becomes "-2 dB". The rounding affects the text alone; playback_volume keeps the exact value,
    // so the slider and the saved setting lose nothing.
    QString volume_text() const;

    // The operator moved the slider: stores the value and raises the linear gain.
    Q_INVOKABLE void move_volume(double db);
    // The operator released the slider: raises the value in dB for storing.
    Q_INVOKABLE void release_volume();

    // WaveCModel's double click depends on this flag: it stops playback while the flag is true and
    // plays from the cursor otherwise. The program has to clear it when playback ends by itself,
    // or the next double click would ask for a stop.
    bool playback_running() const { return playback_running_; }
    void set_playback_running(bool value) {
        if (assign(playback_running_, value)) emit playback_running_changed();
    }
    double playback_position() const { return playback_position_; }
    void set_playback_position(double value) {
        if (assign(playback_position_, value)) emit playback_position_changed();
    }
    const QString& playback_status_text() const { return playback_status_text_; }
    void set_playback_status_text(QString value) {
        if (assign(playback_status_text_, std::move(value))) emit playback_status_text_changed();
    }
    double playback_volume() const { return playback_volume_; }
    // Stores the value in dB and announces the property, but raises neither playbackVolumeChanged
    // nor savePlaybackVolume. The program can therefore restore a saved volume without triggering
    // another save; it has to apply the gain itself in that case.
    void set_playback_volume(double value) {
        if (assign(playback_volume_, value)) emit playback_volume_changed();
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_play_from_cursor(std::function<void()> handler) { on_play_from_cursor_.install(std::move(handler)); }
    // Carries no position, so the handler has to read the cursor from the ViewModel.
    // playback_running stays as it is until the program sets it.
    void invoke_on_play_from_cursor() { emit playFromCursor(); }
    void on_stop_playback(std::function<void()> handler) { on_stop_playback_.install(std::move(handler)); }
    void invoke_on_stop_playback() { emit stopPlayback(); }
    void on_playback_volume_changed(std::function<void(double a0)> handler) {
        on_playback_volume_changed_.install(std::move(handler));
    }
    // The number is the linear gain and not the dB value of playback_volume. On the usual
    // amplitude scale 0 dB is a gain of 1 and -20 dB a gain of 0.1. A handler that took it for dB
    // would set a quite different loudness.
    void invoke_on_playback_volume_changed(double a0) { emit playbackVolumeChanged(a0); }
    void on_save_playback_volume(std::function<void(double a0)> handler) {
        on_save_playback_volume_.install(std::move(handler));
    }
    // Here the number is in dB, unlike in invoke_on_playback_volume_changed, so a saved value can
    // go straight back into set_playback_volume.
    void invoke_on_save_playback_volume(double a0) { emit savePlaybackVolume(a0); }

signals:
    void playback_running_changed();
    void playback_position_changed();
    void playback_status_text_changed();
    // Differs from playbackVolumeChanged below in more than spelling. This one fires for any
    // change of the property, has no argument and also refreshes volume_text; the other is the
    // operator's command and carries the linear gain.
    void playback_volume_changed();
    void playFromCursor();
    void stopPlayback();
    void playbackVolumeChanged(double a0);
    void savePlaybackVolume(double a0);

private:
    bool playback_running_ = false;
    double playback_position_ = 0.0;
    // German for "stopped", in line with playback_running_ starting as false. Text and flag are
    // set separately afterwards, so the program has to change both.
    QString playback_status_text_ = QStringLiteral("Gestoppt");
    // In dB, so 0.0 means unchanged loudness and not silence.
    double playback_volume_ = 0.0;
    HandlerSlot<void()> on_play_from_cursor_;
    HandlerSlot<void()> on_stop_playback_;
    HandlerSlot<void(double a0)> on_playback_volume_changed_;
    HandlerSlot<void(double a0)> on_save_playback_volume_;
};

// ---- markers --------------------------------------------------------------------------------------
class MarkerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int selected_marker_id READ selected_marker_id WRITE set_selected_marker_id NOTIFY
                   selected_marker_id_changed FINAL)
    Q_PROPERTY(QString marker_status_text READ marker_status_text WRITE set_marker_status_text NOTIFY
                   marker_status_text_changed FINAL)
    Q_PROPERTY(bool marker_panel_shown READ marker_panel_shown WRITE set_marker_panel_shown NOTIFY
                   marker_panel_shown_changed FINAL)
    Q_PROPERTY(int undetermined_marker_id READ undetermined_marker_id WRITE set_undetermined_marker_id NOTIFY
                   undetermined_marker_id_changed FINAL)
    Q_PROPERTY(QString undetermined_marker_time_text READ undetermined_marker_time_text WRITE
                   set_undetermined_marker_time_text NOTIFY undetermined_marker_time_text_changed FINAL)
    Q_PROPERTY(bool marker_move_by_click READ marker_move_by_click WRITE set_marker_move_by_click NOTIFY
                   marker_move_by_click_changed FINAL)
    Q_PROPERTY(bool marker_jump_immediately READ marker_jump_immediately WRITE set_marker_jump_immediately NOTIFY
                   marker_jump_immediately_changed FINAL)
    Q_PROPERTY(
        int context_marker_id READ context_marker_id WRITE set_context_marker_id NOTIFY context_marker_id_changed FINAL)
    Q_PROPERTY(bool context_marker_found READ context_marker_found WRITE set_context_marker_found NOTIFY
                   context_marker_found_changed FINAL)
    Q_PROPERTY(tovu::rec::window::CountedListModel* rows READ rows_model CONSTANT FINAL)
    // A marker is selected (the three buttons that act on it are enabled).
    Q_PROPERTY(bool marker_selected READ marker_selected NOTIFY selected_marker_id_changed)
    // Window-internal state of the marker context menu.
    Q_PROPERTY(double context_sample_position READ context_sample_position NOTIFY context_changed)
    Q_PROPERTY(double context_menu_x READ context_menu_x NOTIFY context_changed)
    Q_PROPERTY(double context_menu_y READ context_menu_y NOTIFY context_changed)

public:
    // Holds the marker rows, the selection, the marker move and the context menu, and passes
    // marker commands to the program. The commands do not edit the rows themselves: the program
    // carries them out and then writes the new lists and ids back. WaveCModel uses this object for
    // clicks and right presses in view C.
    explicit MarkerModel(QObject* parent = nullptr);
    MarkerListModel* rows_model() const { return rows_; }
    // Compares with -1 alone, so id 0 counts as selected and so does any other negative number.
    // Code that clears the selection has to use exactly -1.
    bool marker_selected() const { return selected_marker_id() != -1; }
    // The menu keeps the sample of the right press, so an entry chosen later refers to that place
    // even if the view has scrolled since. There is no setter; the value and the two menu
    // coordinates are written inside this class.
    double context_sample_position() const { return context_sample_position_; }
    double context_menu_x() const { return context_menu_x_; }
    double context_menu_y() const { return context_menu_y_; }

    // The marker menu opens at (x, y) for the sample `sample` (right press on view C or on a hit area).
    Q_INVOKABLE void open_context_at(double x, double y, double sample);
    // A key that no focused element took: "m"/"M", Delete, "1"–"4". True when it acted.
    Q_INVOKABLE bool handle_key(int key, const QString& text);
    // Click on a lane of view A at `x` of a lane `width` px wide.
    Q_INVOKABLE void click_wave_a(double x, double width);
    // The path of the icon of a marker type (any unknown type gives the Undetermined pin).
    Q_INVOKABLE QString marker_type_icon(int type) const;

    int selected_marker_id() const { return selected_marker_id_; }
    // Sets the selection without raising selectMarker, so the program can answer that command by
    // calling this setter and not start it again. marker_selected has no field and is refreshed by
    // the same signal.
    void set_selected_marker_id(int value) {
        if (assign(selected_marker_id_, value)) emit selected_marker_id_changed();
    }
    const QString& marker_status_text() const { return marker_status_text_; }
    void set_marker_status_text(QString value) {
        if (assign(marker_status_text_, std::move(value))) emit marker_status_text_changed();
    }
    bool marker_panel_shown() const { return marker_panel_shown_; }
    void set_marker_panel_shown(bool value) {
        if (assign(marker_panel_shown_, value)) emit marker_panel_shown_changed();
    }
    int undetermined_marker_id() const { return undetermined_marker_id_; }
    // A value of -1 goes with there being no such marker. A click on view C while a move is armed
    // acts on this id, so it should be reset when the marker is deleted or gets another type.
    void set_undetermined_marker_id(int value) {
        if (assign(undetermined_marker_id_, value)) emit undetermined_marker_id_changed();
    }
    const QString& undetermined_marker_time_text() const { return undetermined_marker_time_text_; }
    void set_undetermined_marker_time_text(QString value) {
        if (assign(undetermined_marker_time_text_, std::move(value))) emit undetermined_marker_time_text_changed();
    }
    // While this is set, a click in view C moves the undetermined marker instead of setting the
    // cursor, and hovering makes the cursor follow the pointer. It has to be cleared once the move
    // is over, or the next ordinary click would move the marker again.
    bool marker_move_by_click() const { return marker_move_by_click_; }
    void set_marker_move_by_click(bool value) {
        if (assign(marker_move_by_click_, value)) emit marker_move_by_click_changed();
    }
    bool marker_jump_immediately() const { return marker_jump_immediately_; }
    void set_marker_jump_immediately(bool value) {
        if (assign(marker_jump_immediately_, value)) emit marker_jump_immediately_changed();
    }
    int context_marker_id() const { return context_marker_id_; }
    void set_context_marker_id(int value) {
        if (assign(context_marker_id_, value)) emit context_marker_id_changed();
    }
    // The result of the probe made on a right press. It stands beside context_marker_id as a value
    // of its own, so a probe that finds nothing has to set this to false; resetting the id alone
    // leaves the flag true.
    bool context_marker_found() const { return context_marker_found_; }
    void set_context_marker_found(bool value) {
        if (assign(context_marker_found_, value)) emit context_marker_found_changed();
    }
    // The count is kept in the row model as a value of its own and is set separately from the
    // lists below. It is not derived here from the length of marker_ids or of any other list.
    int marker_count() const { return rows_->count(); }
    void set_marker_count(int value) { rows_->set_count(std::move(value)); }
    QList<int> marker_ids() const { return rows_->ids(); }
    // Ids, types, labels, times and type names are parallel lists: entry i of each belongs to row
    // i. They are replaced one at a time, so between two calls the rows can mix old and new data.
    // An update should therefore set all lists in one go, in the same order of rows.
    void set_marker_ids(QList<int> value) { rows_->set_ids(std::move(value)); }
    QList<int> marker_types() const { return rows_->types(); }
    void set_marker_types(QList<int> value) { rows_->set_types(std::move(value)); }
    QStringList marker_labels() const { return rows_->labels(); }
    void set_marker_labels(QStringList value) { rows_->set_labels(std::move(value)); }
    // Returns a list by value, so the caller's copy is not affected by a later set_marker_times.
    // To change one time, the whole list has to be set again.
    QStringList marker_times() const { return rows_->times(); }
    void set_marker_times(QStringList value) { rows_->set_times(std::move(value)); }
    QStringList marker_type_names() const { return rows_->type_names(); }
    void set_marker_type_names(QStringList value) { rows_->set_type_names(std::move(value)); }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_add_start_marker(std::function<void(std::int64_t a0)> handler) {
        on_add_start_marker_.install(std::move(handler));
    }
    // The signal carries a double because QML numbers are doubles, while the installed handler
    // takes whole samples. The cast is exact up to 2^53, so a sample position arrives unchanged.
    void invoke_on_add_start_marker(std::int64_t a0) { emit addStartMarker(static_cast<double>(a0)); }
    void on_add_end_marker(std::function<void(std::int64_t a0)> handler) {
        on_add_end_marker_.install(std::move(handler));
    }
    void invoke_on_add_end_marker(std::int64_t a0) { emit addEndMarker(static_cast<double>(a0)); }
    void on_add_pause_start_marker(std::function<void(std::int64_t a0)> handler) {
        on_add_pause_start_marker_.install(std::move(handler));
    }
    void invoke_on_add_pause_start_marker(std::int64_t a0) { emit addPauseStartMarker(static_cast<double>(a0)); }
    void on_add_pause_end_marker(std::function<void(std::int64_t a0)> handler) {
        on_add_pause_end_marker_.install(std::move(handler));
    }
    void invoke_on_add_pause_end_marker(std::int64_t a0) { emit addPauseEndMarker(static_cast<double>(a0)); }
    void on_add_custom_marker(std::function<void(std::int64_t a0, const QString& a1)> handler) {
        on_add_custom_marker_.install(std::move(handler));
    }
    // The label goes along with the position in one signal, so the marker can be created complete
    // and need not be renamed in a second step.
    void invoke_on_add_custom_marker(std::int64_t a0, const QString& a1) {
        emit addCustomMarker(static_cast<double>(a0), a1);
    }
    void on_add_marker_at_cursor(std::function<void(double a0)> handler) {
        on_add_marker_at_cursor_.install(std::move(handler));
    }
    // Takes a double, unlike the start, end and pause commands with their whole samples, because a
    // cursor position can lie between two samples. Any rounding is up to the handler.
    void invoke_on_add_marker_at_cursor(double a0) { emit addMarkerAtCursor(a0); }
    void on_add_marker_at_click(std::function<void(double a0)> handler) {
        on_add_marker_at_click_.install(std::move(handler));
    }
    void invoke_on_add_marker_at_click(double a0) { emit addMarkerAtClick(a0); }
    void on_marker_menu_probe(std::function<void(double a0)> handler) {
        on_marker_menu_probe_.install(std::move(handler));
    }
    // Used on a right press to ask which marker lies at a position. The answer does not come back
    // as a return value: the handler has to set context_marker_id and context_marker_found. A
    // directly connected handler has done so by the time this call returns, so the menu can then
    // read both.
    void invoke_on_marker_menu_probe(double a0) { emit markerMenuProbe(a0); }
    void on_add_typed_marker(std::function<void(double a0, int a1)> handler) {
        on_add_typed_marker_.install(std::move(handler));
    }
    void invoke_on_add_typed_marker(double a0, int a1) { emit addTypedMarker(a0, a1); }
    void on_place_marker_at(std::function<void(int a0, double a1)> handler) {
        on_place_marker_at_.install(std::move(handler));
    }
    void invoke_on_place_marker_at(int a0, double a1) { emit placeMarkerAt(a0, a1); }
    void on_marker_drag_begin(std::function<void(int a0)> handler) {
        on_marker_drag_begin_.install(std::move(handler));
    }
    // Begin and end of a drag are separate signals, so the program can treat the moves in between
    // as one action. QML has to raise the end for each begin, also when the drag is cancelled.
    void invoke_on_marker_drag_begin(int a0) { emit markerDragBegin(a0); }
    void on_marker_drag_end(std::function<void(int a0)> handler) { on_marker_drag_end_.install(std::move(handler)); }
    void invoke_on_marker_drag_end(int a0) { emit markerDragEnd(a0); }
    void on_delete_marker(std::function<void(int a0)> handler) { on_delete_marker_.install(std::move(handler)); }
    void invoke_on_delete_marker(int a0) { emit deleteMarker(a0); }
    void on_change_marker_type(std::function<void(int a0, int a1)> handler) {
        on_change_marker_type_.install(std::move(handler));
    }
    void invoke_on_change_marker_type(int a0, int a1) { emit changeMarkerType(a0, a1); }
    void on_select_marker(std::function<void(int a0)> handler) { on_select_marker_.install(std::move(handler)); }
    // Asks for a selection but does not make it. selected_marker_id changes when the program
    // answers through its setter, and the buttons bound to marker_selected follow then.
    void invoke_on_select_marker(int a0) { emit selectMarker(a0); }
    void on_set_marker_label(std::function<void(int a0, const QString& a1)> handler) {
        on_set_marker_label_.install(std::move(handler));
    }
    void invoke_on_set_marker_label(int a0, const QString& a1) { emit setMarkerLabel(a0, a1); }
    void on_next_marker(std::function<void()> handler) { on_next_marker_.install(std::move(handler)); }
    void invoke_on_next_marker() { emit nextMarker(); }
    void on_prev_marker(std::function<void()> handler) { on_prev_marker_.install(std::move(handler)); }
    void invoke_on_prev_marker() { emit prevMarker(); }
    void on_jump_to_selected_marker(std::function<void()> handler) {
        on_jump_to_selected_marker_.install(std::move(handler));
    }
    void invoke_on_jump_to_selected_marker() { emit jumpToSelectedMarker(); }
    void on_snap_marker_to_pause(std::function<void(int a0)> handler) {
        on_snap_marker_to_pause_.install(std::move(handler));
    }
    void invoke_on_snap_marker_to_pause(int a0) { emit snapMarkerToPause(a0); }
    void on_convert_block_boundary(std::function<void(int a0)> handler) {
        on_convert_block_boundary_.install(std::move(handler));
    }
    void invoke_on_convert_block_boundary(int a0) { emit convertBlockBoundary(a0); }
    void on_convert_block_boundaries(std::function<void()> handler) {
        on_convert_block_boundaries_.install(std::move(handler));
    }
    void invoke_on_convert_block_boundaries() { emit convertBlockBoundaries(); }
    void on_step_block_boundary(std::function<void(bool a0)> handler) {
        on_step_block_boundary_.install(std::move(handler));
    }
    void invoke_on_step_block_boundary(bool a0) { emit stepBlockBoundary(a0); }
    void on_delete_all_markers(std::function<void()> handler) { on_delete_all_markers_.install(std::move(handler)); }
    // Raises the command at once, with no question to the operator. Where a confirmation is
    // wanted, it has to come before this call or be started by the handler.
    void invoke_on_delete_all_markers() { emit deleteAllMarkers(); }
    void on_undo_marker_action(std::function<void()> handler) { on_undo_marker_action_.install(std::move(handler)); }
    void invoke_on_undo_marker_action() { emit undoMarkerAction(); }
    void on_remove_marker_at_row(std::function<void(int a0)> handler) {
        on_remove_marker_at_row_.install(std::move(handler));
    }
    // Takes a row number, unlike the commands that take a marker id. A row number goes out of date
    // as soon as a row above is removed: after removing row 2, the former row 3 is row 2. Use
    // marker_ids to get from a row to the lasting id.
    void invoke_on_remove_marker_at_row(int a0) { emit removeMarkerAtRow(a0); }

signals:
    void selected_marker_id_changed();
    void marker_status_text_changed();
    void marker_panel_shown_changed();
    void undetermined_marker_id_changed();
    void undetermined_marker_time_text_changed();
    void marker_move_by_click_changed();
    void marker_jump_immediately_changed();
    void context_marker_id_changed();
    void context_marker_found_changed();
    // The position is declared as double here although the matching HandlerSlot has std::int64_t.
    // QML can then emit the signal with a plain number, and C++ handlers still work with whole
    // samples.
    void addStartMarker(double a0);
    void addEndMarker(double a0);
    void addPauseStartMarker(double a0);
    void addPauseEndMarker(double a0);
    void addCustomMarker(double a0, const QString& a1);
    void addMarkerAtCursor(double a0);
    void addMarkerAtClick(double a0);
    void markerMenuProbe(double a0);
    void addTypedMarker(double a0, int a1);
    void placeMarkerAt(int a0, double a1);
    void markerDragBegin(int a0);
    void markerDragEnd(int a0);
    void deleteMarker(int a0);
    void changeMarkerType(int a0, int a1);
    void selectMarker(int a0);
    void setMarkerLabel(int a0, const QString& a1);
    void nextMarker();
    void prevMarker();
    void jumpToSelectedMarker();
    void snapMarkerToPause(int a0);
    void convertBlockBoundary(int a0);
    void convertBlockBoundaries();
    void stepBlockBoundary(bool a0);
    void deleteAllMarkers();
    void undoMarkerAction();
    void removeMarkerAtRow(int a0);
    // Covers the sample position and both menu coordinates, so they are read again together. It
    // should be raised after all three are stored; otherwise a binding could combine the new x
    // with the old y.
    void context_changed();
    // Asks the window to (re)open the marker context menu.
    void contextMenuRequested();

private:
    // Handed out through the CONSTANT property rows, so the pointer must not change after
    // construction. Rows are exchanged inside the model by way of the setters above.
    MarkerListModel* rows_;
    double context_sample_position_ = 0.0;
    double context_menu_x_ = 0.0;
    double context_menu_y_ = 0.0;
    // The value -1 stands for "no marker" here, and marker_selected tests for it. Starting with 0
    // would count as a selected marker and enable the buttons that act on one.
    int selected_marker_id_ = -1;
    QString marker_status_text_ = QString();
    bool marker_panel_shown_ = false;
    int undetermined_marker_id_ = -1;
    QString undetermined_marker_time_text_ = QString();
    bool marker_move_by_click_ = false;
    bool marker_jump_immediately_ = false;
    // Starts at -1 with context_marker_found_ false, the state that a probe without a hit should
    // leave behind too.
    int context_marker_id_ = -1;
    bool context_marker_found_ = false;
    HandlerSlot<void(std::int64_t a0)> on_add_start_marker_;
    HandlerSlot<void(std::int64_t a0)> on_add_end_marker_;
    HandlerSlot<void(std::int64_t a0)> on_add_pause_start_marker_;
    HandlerSlot<void(std::int64_t a0)> on_add_pause_end_marker_;
    HandlerSlot<void(std::int64_t a0, const QString& a1)> on_add_custom_marker_;
    HandlerSlot<void(double a0)> on_add_marker_at_cursor_;
    HandlerSlot<void(double a0)> on_add_marker_at_click_;
    HandlerSlot<void(double a0)> on_marker_menu_probe_;
    HandlerSlot<void(double a0, int a1)> on_add_typed_marker_;
    HandlerSlot<void(int a0, double a1)> on_place_marker_at_;
    HandlerSlot<void(int a0)> on_marker_drag_begin_;
    HandlerSlot<void(int a0)> on_marker_drag_end_;
    HandlerSlot<void(int a0)> on_delete_marker_;
    HandlerSlot<void(int a0, int a1)> on_change_marker_type_;
    HandlerSlot<void(int a0)> on_select_marker_;
    HandlerSlot<void(int a0, const QString& a1)> on_set_marker_label_;
    HandlerSlot<void()> on_next_marker_;
    HandlerSlot<void()> on_prev_marker_;
    HandlerSlot<void()> on_jump_to_selected_marker_;
    HandlerSlot<void(int a0)> on_snap_marker_to_pause_;
    HandlerSlot<void(int a0)> on_convert_block_boundary_;
    HandlerSlot<void()> on_convert_block_boundaries_;
    HandlerSlot<void(bool a0)> on_step_block_boundary_;
    HandlerSlot<void()> on_delete_all_markers_;
    HandlerSlot<void()> on_undo_marker_action_;
    HandlerSlot<void(int a0)> on_remove_marker_at_row_;
};

// TitleModel and SuggestionModel refer to each other, so one of them has to be declared ahead. A
// pointer is all that TitleModel needs up to the full definition below.
class SuggestionModel;

// ---- titles and the title editor ---------------------------------------------------------------
class TitleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QString title_status_text READ title_status_text WRITE set_title_status_text NOTIFY
                   title_status_text_changed FINAL)
    Q_PROPERTY(bool external_export_ok READ external_export_ok WRITE set_external_export_ok NOTIFY
                   external_export_ok_changed FINAL)
    Q_PROPERTY(bool title_status_ok READ title_status_ok WRITE set_title_status_ok NOTIFY title_status_ok_changed FINAL)
    Q_PROPERTY(int title_editor_index READ title_editor_index WRITE set_title_editor_index NOTIFY
                   title_editor_index_changed FINAL)
    Q_PROPERTY(QString album_text READ album_text WRITE set_album_text NOTIFY album_text_changed FINAL)
    Q_PROPERTY(QStringList album_spelling_errors_model READ album_spelling_errors_model WRITE
                   set_album_spelling_errors_model NOTIFY album_spelling_errors_model_changed FINAL)
    Q_PROPERTY(int editor_number_field READ editor_number_field WRITE set_editor_number_field NOTIFY
                   editor_number_field_changed FINAL)
    Q_PROPERTY(int editor_start_marker_row READ editor_start_marker_row WRITE set_editor_start_marker_row NOTIFY
                   editor_start_marker_row_changed FINAL)
    Q_PROPERTY(int editor_end_choice_index READ editor_end_choice_index WRITE set_editor_end_choice_index NOTIFY
                   editor_end_choice_index_changed FINAL)
    Q_PROPERTY(double editor_start_field READ editor_start_field_value WRITE set_editor_start_field_value NOTIFY
                   editor_start_field_changed FINAL)
    Q_PROPERTY(double editor_end_field READ editor_end_field_value WRITE set_editor_end_field_value NOTIFY
                   editor_end_field_changed FINAL)
    Q_PROPERTY(QString editor_carried_text READ editor_carried_text WRITE set_editor_carried_text NOTIFY
                   editor_carried_text_changed FINAL)
    Q_PROPERTY(QStringList start_marker_choices READ start_marker_choices WRITE set_start_marker_choices NOTIFY
                   start_marker_choices_changed FINAL)
    Q_PROPERTY(QStringList end_marker_choices READ end_marker_choices WRITE set_end_marker_choices NOTIFY
                   end_marker_choices_changed FINAL)
    Q_PROPERTY(QList<int> start_marker_choice_ids READ start_marker_choice_ids WRITE set_start_marker_choice_ids NOTIFY
                   start_marker_choice_ids_changed FINAL)
    Q_PROPERTY(QList<int> end_marker_choice_ids READ end_marker_choice_ids WRITE set_end_marker_choice_ids NOTIFY
                   end_marker_choice_ids_changed FINAL)
    Q_PROPERTY(QStringList editor_title_spelling_errors_model READ editor_title_spelling_errors_model WRITE
                   set_editor_title_spelling_errors_model NOTIFY editor_title_spelling_errors_model_changed FINAL)
    Q_PROPERTY(tovu::rec::window::RowListBase* rows READ rows_model CONSTANT FINAL)
    Q_PROPERTY(tovu::rec::window::RowListBase* editor_parts READ editor_parts_model_object CONSTANT FINAL)

public:
    // Holds the title rows and the fields of the title editor. It needs the SuggestionModel from
    // the start, because Return in the album field applies a suggestion and focus changes concern
    // the popup. Build the SuggestionModel first, then this object, then call
    // SuggestionModel::attach_titles to close the circle.
    explicit TitleModel(SuggestionModel* suggestions, QObject* parent = nullptr);
    // The property is declared as RowListBase, which TitleListModel therefore has to derive from.
    // C++ gets the concrete type with typed rows and set_rows.
    TitleListModel* rows_model() const { return rows_; }
    EditorPartListModel* editor_parts_model_object() const { return editor_parts_; }

    // Every edit of the album field by the operator.
    Q_INVOKABLE void album_edited(const QString& text);
    // Return in the album field: applies the highlighted spelling suggestion of the album.
    Q_INVOKABLE void album_accepted();
    // The album field gained or lost the keyboard focus; its place in window coordinates.
    Q_INVOKABLE void album_focus_changed(bool focused, double x, double bottom, double width);

    const QString& title_status_text() const { return title_status_text_; }
    void set_title_status_text(QString value) {
        if (assign(title_status_text_, std::move(value))) emit title_status_text_changed();
    }
    bool external_export_ok() const { return external_export_ok_; }
    void set_external_export_ok(bool value) {
        if (assign(external_export_ok_, value)) emit external_export_ok_changed();
    }
    // The flag is separate from title_status_text. The text says what happened and the flag says
    // whether it counts as a success, so set both for each new status, or an error may keep the
    // look of the success before it.
    bool title_status_ok() const { return title_status_ok_; }
    void set_title_status_ok(bool value) {
        if (assign(title_status_ok_, value)) emit title_status_ok_changed();
    }
    int title_editor_index() const { return title_editor_index_; }
    // Moves the editor to another title but leaves the number, marker, start, end and part fields
    // alone. The program has to fill those as well, or the editor shows the data of the title
    // before; openTitleEditor is the command that asks for it.
    void set_title_editor_index(int value) {
        if (assign(title_editor_index_, value)) emit title_editor_index_changed();
    }
    const QString& album_text() const { return album_text_; }
    // Changes the text from the program's side and raises album_text_changed but not
    // albumTextChanged. The program can correct the album without being told of its own change as
    // if the operator had typed it.
    void set_album_text(QString value) {
        if (assign(album_text_, std::move(value))) emit album_text_changed();
    }
    const QStringList& album_spelling_errors_model() const { return album_spelling_errors_model_; }
    void set_album_spelling_errors_model(QStringList value) {
        if (assign(album_spelling_errors_model_, std::move(value))) emit album_spelling_errors_model_changed();
    }
    int editor_number_field() const { return editor_number_field_; }
    void set_editor_number_field(int value) {
        if (assign(editor_number_field_, value)) emit editor_number_field_changed();
    }
    int editor_start_marker_row() const { return editor_start_marker_row_; }
    // An index into start_marker_choices and not a marker id. The id is found at the same index in
    // start_marker_choice_ids. When the choices are replaced, the same index can mean another
    // marker, so the index has to be set again with them.
    void set_editor_start_marker_row(int value) {
        if (assign(editor_start_marker_row_, value)) emit editor_start_marker_row_changed();
    }
    int editor_end_choice_index() const { return editor_end_choice_index_; }
    // The same scheme for the end, but with lists of its own: index 1 here and index 1 in the
    // start choices need not be the same marker.
    void set_editor_end_choice_index(int value) {
        if (assign(editor_end_choice_index_, value)) emit editor_end_choice_index_changed();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t editor_start_field() const { return to_sample_count(editor_start_field_); }
    // Goes through the real-number setter, so C++ and QML write one field and raise one signal.
    // Start and end are not compared here; an editor that must not have its end before its start
    // has to check that when the values are applied.
    void set_editor_start_field(std::int64_t value) { set_editor_start_field_value(static_cast<double>(value)); }
    double editor_start_field_value() const { return editor_start_field_; }
    void set_editor_start_field_value(double value) {
        if (assign(editor_start_field_, value)) emit editor_start_field_changed();
    }
    // Whole samples in C++; a real number in QML.
    std::int64_t editor_end_field() const { return to_sample_count(editor_end_field_); }
    void set_editor_end_field(std::int64_t value) { set_editor_end_field_value(static_cast<double>(value)); }
    // The value as QML wrote it, possibly with a fraction. Use editor_end_field in C++ to get
    // whole samples through to_sample_count.
    double editor_end_field_value() const { return editor_end_field_; }
    void set_editor_end_field_value(double value) {
        if (assign(editor_end_field_, value)) emit editor_end_field_changed();
    }
    const QString& editor_carried_text() const { return editor_carried_text_; }
    void set_editor_carried_text(QString value) {
        if (assign(editor_carried_text_, std::move(value))) emit editor_carried_text_changed();
    }
    const QStringList& start_marker_choices() const { return start_marker_choices_; }
    void set_start_marker_choices(QStringList value) {
        // Replaces the texts but not the ids. Until set_start_marker_choice_ids has run too, an
        // index can point to the text of one marker and the id of another, so both calls belong
        // together and the lists need equal lengths.
        if (assign(start_marker_choices_, std::move(value))) emit start_marker_choices_changed();
    }
    const QStringList& end_marker_choices() const { return end_marker_choices_; }
    void set_end_marker_choices(QStringList value) {
        if (assign(end_marker_choices_, std::move(value))) emit end_marker_choices_changed();
    }
    const QList<int>& start_marker_choice_ids() const { return start_marker_choice_ids_; }
    void set_start_marker_choice_ids(QList<int> value) {
        if (assign(start_marker_choice_ids_, std::move(value))) emit start_marker_choice_ids_changed();
    }
    const QList<int>& end_marker_choice_ids() const { return end_marker_choice_ids_; }
    void set_end_marker_choice_ids(QList<int> value) {
        if (assign(end_marker_choice_ids_, std::move(value))) emit end_marker_choice_ids_changed();
    }
    const QStringList& editor_title_spelling_errors_model() const { return editor_title_spelling_errors_model_; }
    void set_editor_title_spelling_errors_model(QStringList value) {
        if (assign(editor_title_spelling_errors_model_, std::move(value)))
            emit editor_title_spelling_errors_model_changed();
    }
    // Returns the rows by value. Changes to the returned list have no effect on the window until
    // it is passed back through set_title_rows.
    QList<::tovu::rec::window::TitleRowData> title_rows() const { return rows_->rows(); }
    void set_title_rows(QList<::tovu::rec::window::TitleRowData> value) { rows_->set_rows(std::move(value)); }
    QList<::tovu::rec::window::TitleEditorPartData> editor_parts_model() const { return editor_parts_->rows(); }
    void set_editor_parts_model(QList<::tovu::rec::window::TitleEditorPartData> value) {
        // Hands over the complete set of parts, so adding or removing one means sending the whole
        // list again. The editor_parts pointer that QML holds stays valid, as the model object
        // itself is kept.
        editor_parts_->set_rows(std::move(value));
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_add_title(std::function<void()> handler) { on_add_title_.install(std::move(handler)); }
    void invoke_on_add_title() { emit addTitle(); }
    void on_titles_from_markers(std::function<void()> handler) { on_titles_from_markers_.install(std::move(handler)); }
    void invoke_on_titles_from_markers() { emit titlesFromMarkers(); }
    void on_delete_title(std::function<void(int a0)> handler) { on_delete_title_.install(std::move(handler)); }
    void invoke_on_delete_title(int a0) { emit deleteTitle(a0); }
    void on_open_folder(std::function<void()> handler) { on_open_folder_.install(std::move(handler)); }
    void invoke_on_open_folder() { emit openFolder(); }
    void on_open_title_folder(std::function<void()> handler) { on_open_title_folder_.install(std::move(handler)); }
    void invoke_on_open_title_folder() { emit openTitleFolder(); }
    void on_external_export(std::function<void()> handler) { on_external_export_.install(std::move(handler)); }
    void invoke_on_external_export() { emit externalExport(); }
    void on_open_title_editor(std::function<void(int a0)> handler) {
        on_open_title_editor_.install(std::move(handler));
    }
    // Asks the program to open the editor for a title; title_editor_index does not change here.
    // The handler can thus fill the editor fields first and set the index last, so QML does not
    // show a half-filled editor.
    void invoke_on_open_title_editor(int a0) { emit openTitleEditor(a0); }
    void on_save_title_wav(std::function<void(int a0)> handler) { on_save_title_wav_.install(std::move(handler)); }
    void invoke_on_save_title_wav(int a0) { emit saveTitleWav(a0); }
    void on_export_title_mp3(std::function<void(int a0)> handler) { on_export_title_mp3_.install(std::move(handler)); }
    void invoke_on_export_title_mp3(int a0) { emit exportTitleMp3(a0); }
    void on_open_title_in_editor(std::function<void(int a0)> handler) {
        on_open_title_in_editor_.install(std::move(handler));
    }
    void invoke_on_open_title_in_editor(int a0) { emit openTitleInEditor(a0); }
    void on_retag_title(std::function<void(int a0)> handler) { on_retag_title_.install(std::move(handler)); }
    void invoke_on_retag_title(int a0) { emit retagTitle(a0); }
    void on_apply_title_editor(std::function<void(int a0)> handler) {
        on_apply_title_editor_.install(std::move(handler));
    }
    // Carries a single int and none of the editor's contents. The handler has to read the fields
    // from this model, so it must do so before anything loads another title into them.
    void invoke_on_apply_title_editor(int a0) { emit applyTitleEditor(a0); }
    void on_refresh_titles(std::function<void()> handler) { on_refresh_titles_.install(std::move(handler)); }
    void invoke_on_refresh_titles() { emit refreshTitles(); }
    void on_title_editor_start_marker(std::function<void(int a0, int a1)> handler) {
        on_title_editor_start_marker_.install(std::move(handler));
    }
    // Tells the program that the operator picked another start marker. The sample field does not
    // follow by itself: the handler has to set editor_start_field if the position should match the
    // choice.
    void invoke_on_title_editor_start_marker(int a0, int a1) { emit titleEditorStartMarker(a0, a1); }
    void on_title_editor_end_marker(std::function<void(int a0, int a1)> handler) {
        on_title_editor_end_marker_.install(std::move(handler));
    }
    void invoke_on_title_editor_end_marker(int a0, int a1) { emit titleEditorEndMarker(a0, a1); }
    void on_album_text_changed(std::function<void(const QString& a0)> handler) {
        on_album_text_changed_.install(std::move(handler));
    }
    // Raises the operator's edit with the new text as its argument. It does not store the text in
    // album_text; that needs a separate set_album_text call.
    void invoke_on_album_text_changed(const QString& a0) { emit albumTextChanged(a0); }
    void on_apply_spelling_suggestion(std::function<void(const QString& a0, int a1, const QString& a2)> handler) {
        on_apply_spelling_suggestion_.install(std::move(handler));
    }
    void invoke_on_apply_spelling_suggestion(const QString& a0, int a1, const QString& a2) {
        emit applySpellingSuggestion(a0, a1, a2);
    }

signals:
    void title_status_text_changed();
    void external_export_ok_changed();
    void title_status_ok_changed();
    void title_editor_index_changed();
    // The property's own notify signal, easily mixed up with albumTextChanged below. This one also
    // fires when the program sets the album; the other stands for an edit by the operator. Spell
    // checking or storing tied to this one would react to the program's own changes too.
    void album_text_changed();
    void album_spelling_errors_model_changed();
    void editor_number_field_changed();
    void editor_start_marker_row_changed();
    void editor_end_choice_index_changed();
    void editor_start_field_changed();
    void editor_end_field_changed();
    void editor_carried_text_changed();
    void start_marker_choices_changed();
    void end_marker_choices_changed();
    void start_marker_choice_ids_changed();
    void end_marker_choice_ids_changed();
    void editor_title_spelling_errors_model_changed();
    void addTitle();
    void titlesFromMarkers();
    void deleteTitle(int a0);
    void openFolder();
    void openTitleFolder();
    void externalExport();
    void openTitleEditor(int a0);
    void saveTitleWav(int a0);
    void exportTitleMp3(int a0);
    void openTitleInEditor(int a0);
    void retagTitle(int a0);
    void applyTitleEditor(int a0);
    void refreshTitles();
    void titleEditorStartMarker(int a0, int a1);
    void titleEditorEndMarker(int a0, int a1);
    void albumTextChanged(const QString& a0);
    void applySpellingSuggestion(const QString& a0, int a1, const QString& a2);

private:
    // Passed in by the constructor and kept as a raw pointer with no setter, so the
    // SuggestionModel has to outlive this object.
    SuggestionModel* suggestions_;
    TitleListModel* rows_;
    EditorPartListModel* editor_parts_;
    QString title_status_text_ = QStringLiteral("Bereit");
    // Starts as true like title_status_ok_ below, unlike most flags in these models. Nothing is
    // thus marked as a problem before the first check has reported.
    bool external_export_ok_ = true;
    bool title_status_ok_ = true;
    // Starts at -1, which is no valid row, so no title is being edited at startup. The value 0
    // would already mean the first row.
    int title_editor_index_ = -1;
    QString album_text_ = QString();
    QStringList album_spelling_errors_model_ = QStringList();
    int editor_number_field_ = 1;
    int editor_start_marker_row_ = 0;
    int editor_end_choice_index_ = 0;
    double editor_start_field_ = 0.0;
    double editor_end_field_ = 0.0;
    QString editor_carried_text_ = QString();
    // German for "(none)". The list starts with this entry so that the initial index 0 is valid
    // and means no marker. A new list should keep it in first place, or index 0 would silently
    // pick a real marker.
    QStringList start_marker_choices_ = QStringList{QStringLiteral("(kein)")};
    QStringList end_marker_choices_ = QStringList{QStringLiteral("(kein)")};
    // Belongs to the "(kein)" entry at the same index: index 0 gives the text "(kein)" and the id
    // 0. Note that "no marker" is 0 in these lists but -1 in MarkerModel::selected_marker_id, so
    // an id taken from here must not be compared with -1.
    QList<int> start_marker_choice_ids_ = QList<int>{0};
    QList<int> end_marker_choice_ids_ = QList<int>{0};
    QStringList editor_title_spelling_errors_model_ = QStringList();
    HandlerSlot<void()> on_add_title_;
    HandlerSlot<void()> on_titles_from_markers_;
    HandlerSlot<void(int a0)> on_delete_title_;
    HandlerSlot<void()> on_open_folder_;
    HandlerSlot<void()> on_open_title_folder_;
    HandlerSlot<void()> on_external_export_;
    HandlerSlot<void(int a0)> on_open_title_editor_;
    HandlerSlot<void(int a0)> on_save_title_wav_;
    HandlerSlot<void(int a0)> on_export_title_mp3_;
    HandlerSlot<void(int a0)> on_open_title_in_editor_;
    HandlerSlot<void(int a0)> on_retag_title_;
    HandlerSlot<void(int a0)> on_apply_title_editor_;
    HandlerSlot<void()> on_refresh_titles_;
    HandlerSlot<void(int a0, int a1)> on_title_editor_start_marker_;
    HandlerSlot<void(int a0, int a1)> on_title_editor_end_marker_;
    HandlerSlot<void(const QString& a0)> on_album_text_changed_;
    HandlerSlot<void(const QString& a0, int a1, const QString& a2)> on_apply_spelling_suggestion_;
};

// ---- suggestions and spelling ----------------------------------------------------------------------
class SuggestionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int part_suggestions_index READ part_suggestions_index WRITE set_part_suggestions_index NOTIFY
                   part_suggestions_index_changed FINAL)
    Q_PROPERTY(QStringList part_suggestions_model READ part_suggestions_model WRITE set_part_suggestions_model NOTIFY
                   part_suggestions_model_changed FINAL)
    Q_PROPERTY(int suggestion_field_index READ suggestion_field_index WRITE set_suggestion_field_index NOTIFY
                   suggestion_field_index_changed FINAL)
    Q_PROPERTY(QStringList list_suggestions_model READ list_suggestions_model WRITE set_list_suggestions_model NOTIFY
                   list_suggestions_model_changed FINAL)
    Q_PROPERTY(int spelling_field_index READ spelling_field_index WRITE set_spelling_field_index NOTIFY
                   spelling_field_index_changed FINAL)
    Q_PROPERTY(QString spelling_word READ spelling_word WRITE set_spelling_word NOTIFY spelling_word_changed FINAL)
    Q_PROPERTY(QStringList spelling_suggestions_model READ spelling_suggestions_model WRITE
                   set_spelling_suggestions_model NOTIFY spelling_suggestions_model_changed FINAL)
    // Window-internal state of the suggestion popup.
    Q_PROPERTY(int suggestion_highlight_index READ suggestion_highlight_index WRITE set_suggestion_highlight_index
                   NOTIFY popup_state_changed)
    Q_PROPERTY(int suggestion_popup_field READ suggestion_popup_field WRITE set_suggestion_popup_field NOTIFY
                   popup_state_changed)
    Q_PROPERTY(bool suggestion_popup_open READ suggestion_popup_open WRITE set_suggestion_popup_open NOTIFY
                   popup_state_changed)
    Q_PROPERTY(double suggestion_popup_x READ suggestion_popup_x NOTIFY popup_state_changed)
    Q_PROPERTY(double suggestion_popup_y READ suggestion_popup_y NOTIFY popup_state_changed)
    Q_PROPERTY(double suggestion_popup_width READ suggestion_popup_width NOTIFY popup_state_changed)
    // The suggestion popup exists.
    Q_PROPERTY(bool popup_shown READ popup_shown NOTIFY popup_shown_changed)

public:
    // Collects what the suggestion popup needs: the lists for parts, managed lists and spelling,
    // the field each belongs to, and the popup's place, highlight and open state. The program
    // fills the lists; QML reports field, anchor and open state. Whether the popup exists is
    // worked out from these and announced through popup_shown_changed.
    explicit SuggestionModel(QObject* parent = nullptr);
    // Second half of the mutual link with TitleModel, whose constructor already needs this object.
    // Until it is called titles_ is null, so it should be called before QML is loaded and can open
    // the popup.
    void attach_titles(TitleModel* titles);

    int suggestion_highlight_index() const { return highlight_; }
    // The index counts within the suggestions of the current field. When another list takes their
    // place the old index can lie past its end, so it has to be reset or checked before an entry
    // is taken.
    void set_suggestion_highlight_index(int index);
    int suggestion_popup_field() const { return popup_field_; }
    // Says which field the popup belongs to; the album has kAlbumField, 1000, to set it apart from
    // the other field numbers. The list models carry field numbers of their own, so late
    // suggestions for another field can be told from those for this one.
    void set_suggestion_popup_field(int field);
    bool suggestion_popup_open() const { return popup_open_; }
    // Open state and popup_shown are two things. This one is written from outside, while
    // popup_shown is the computed condition and has no setter; QML should create the popup by
    // popup_shown.
    void set_suggestion_popup_open(bool open);
    double suggestion_popup_x() const { return popup_x_; }
    double suggestion_popup_y() const { return popup_y_; }
    double suggestion_popup_width() const { return popup_width_; }
    // Takes x, y and width in one call, so the popup does not pass through a mix of old and new
    // coordinates as it could with three setters. The matching properties are read-only for that
    // reason.
    Q_INVOKABLE void set_popup_anchor(double x, double y, double width);
    // Computed and not settable. Each input that can change the answer has to lead to a new check,
    // or popup_shown_changed is missed and the popup stays in its old state.
    bool popup_shown() const;

    // Up / Down before the focused element sees them. True when taken.
    bool key_up();
    // Neither this nor key_up is invokable from QML; C++ has to call them before the key reaches
    // the focused element. If the result is true, the key must not be passed on, or the cursor in
    // the text field would move along with the highlight. If it is false, the key has to go its
    // normal way.
    bool key_down();

    int part_suggestions_index() const { return part_suggestions_index_; }
    // Says which field part_suggestions_model belongs to. Index and list are set by separate
    // calls, so in between the new index stands beside the old list; set both before returning to
    // the event loop.
    void set_part_suggestions_index(int value) {
        if (assign(part_suggestions_index_, value)) emit part_suggestions_index_changed();
    }
    const QStringList& part_suggestions_model() const { return part_suggestions_model_; }
    void set_part_suggestions_model(QStringList value) {
        if (assign(part_suggestions_model_, std::move(value))) emit part_suggestions_model_changed();
    }
    int suggestion_field_index() const { return suggestion_field_index_; }
    // The counterpart for list_suggestions_model. It is separate from part_suggestions_index, so
    // both kinds of suggestion can be present at once and for different fields.
    void set_suggestion_field_index(int value) {
        if (assign(suggestion_field_index_, value)) emit suggestion_field_index_changed();
    }
    const QStringList& list_suggestions_model() const { return list_suggestions_model_; }
    void set_list_suggestions_model(QStringList value) {
        if (assign(list_suggestions_model_, std::move(value))) emit list_suggestions_model_changed();
    }
    int spelling_field_index() const { return spelling_field_index_; }
    void set_spelling_field_index(int value) {
        if (assign(spelling_field_index_, value)) emit spelling_field_index_changed();
    }
    const QString& spelling_word() const { return spelling_word_; }
    // Keeps the word that the spelling suggestions refer to. Suggestions alone would not say which
    // word of the field to replace, so word, field index and list have to come from the same
    // request.
    void set_spelling_word(QString value) {
        if (assign(spelling_word_, std::move(value))) emit spelling_word_changed();
    }
    const QStringList& spelling_suggestions_model() const { return spelling_suggestions_model_; }
    // An empty list is a valid answer and means that there is nothing to offer. Setting it also
    // removes suggestions left over from the word before.
    void set_spelling_suggestions_model(QStringList value) {
        if (assign(spelling_suggestions_model_, std::move(value))) emit spelling_suggestions_model_changed();
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_take_bible_completion(std::function<void(int a0, const QString& a1)> handler) {
        on_take_bible_completion_.install(std::move(handler));
    }
    void invoke_on_take_bible_completion(int a0, const QString& a1) { emit takeBibleCompletion(a0, a1); }
    void on_take_list_entry(std::function<void(int a0, const QString& a1)> handler) {
        on_take_list_entry_.install(std::move(handler));
    }
    void invoke_on_take_list_entry(int a0, const QString& a1) { emit takeListEntry(a0, a1); }
    void on_suggest_part_entries(std::function<void(int a0, const QString& a1)> handler) {
        on_suggest_part_entries_.install(std::move(handler));
    }
    // Asks for suggestions and returns none. The answer comes through the setters above, so it may
    // arrive after the operator has gone on to another field; the field index set along with the
    // list tells which one it is for.
    void invoke_on_suggest_part_entries(int a0, const QString& a1) { emit suggestPartEntries(a0, a1); }
    void on_spellcheck_request(std::function<void(const QString& a0)> handler) {
        on_spellcheck_request_.install(std::move(handler));
    }
    void invoke_on_spellcheck_request(const QString& a0) { emit spellcheckRequest(a0); }
    void on_spellcheck_request_plain(std::function<void(const QString& a0)> handler) {
        on_spellcheck_request_plain_.install(std::move(handler));
    }
    // Separate from invoke_on_spellcheck_request and with its own slot. The two take the same
    // argument, so installing a handler for one does not serve the other.
    void invoke_on_spellcheck_request_plain(const QString& a0) { emit spellcheckRequestPlain(a0); }
    void on_request_spelling_suggestions(std::function<void(int a0, const QString& a1)> handler) {
        on_request_spelling_suggestions_.install(std::move(handler));
    }
    // Passes a number and a text on to the handler. The result returns as spelling_field_index,
    // spelling_word and spelling_suggestions_model, three properties that are each set and
    // announced on their own.
    void invoke_on_request_spelling_suggestions(int a0, const QString& a1) { emit requestSpellingSuggestions(a0, a1); }

signals:
    void part_suggestions_index_changed();
    void part_suggestions_model_changed();
    void suggestion_field_index_changed();
    void list_suggestions_model_changed();
    void spelling_field_index_changed();
    void spelling_word_changed();
    void spelling_suggestions_model_changed();
    void takeBibleCompletion(int a0, const QString& a1);
    void takeListEntry(int a0, const QString& a1);
    void suggestPartEntries(int a0, const QString& a1);
    void spellcheckRequest(const QString& a0);
    void spellcheckRequestPlain(const QString& a0);
    void requestSpellingSuggestions(int a0, const QString& a1);
    // Shared by highlight, field, open state and the three anchor values. A change to one
    // re-evaluates the bindings on all of them, which is simple and cheap for a single popup. A
    // slot connected here cannot tell which of the six has changed.
    void popup_state_changed();
    // Kept apart from popup_state_changed because creating or removing the popup is more work than
    // moving it. Moving the highlight should not rebuild it, so this goes out when the condition
    // itself flips.
    void popup_shown_changed();

private:
    // Brings popup_shown_changed into line with the current condition. It belongs after each
    // change to one of the condition's inputs, once the new value is stored.
    void recheck_popup();

    // Null until attach_titles has been called. Code that uses it has to allow for that, as the
    // object exists before the TitleModel does.
    TitleModel* titles_ = nullptr;
    int highlight_ = 0;
    // With -1 the popup belongs to no field. 0 cannot serve for that, since a count of fields from
    // 0 would make it the first one.
    int popup_field_ = -1;
    bool popup_open_ = false;
    double popup_x_ = 0.0;
    double popup_y_ = 0.0;
    double popup_width_ = 0.0;
    bool popup_shown_ = false;
    // This and the two other field indices below start at -1, the same as popup_field_. An index
    // of -1 therefore must not be taken as a match by itself: with no field active, both sides
    // hold -1 although there is nothing to suggest.
    int part_suggestions_index_ = -1;
    QStringList part_suggestions_model_ = QStringList();
    int suggestion_field_index_ = -1;
    QStringList list_suggestions_model_ = QStringList();
    int spelling_field_index_ = -1;
    QString spelling_word_ = QString();
    QStringList spelling_suggestions_model_ = QStringList();
    HandlerSlot<void(int a0, const QString& a1)> on_take_bible_completion_;
    HandlerSlot<void(int a0, const QString& a1)> on_take_list_entry_;
    HandlerSlot<void(int a0, const QString& a1)> on_suggest_part_entries_;
    HandlerSlot<void(const QString& a0)> on_spellcheck_request_;
    HandlerSlot<void(const QString& a0)> on_spellcheck_request_plain_;
    HandlerSlot<void(int a0, const QString& a1)> on_request_spelling_suggestions_;
};

// ---- confirmation dialog ---------------------------------------------------------------------------
class ConfirmModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(bool confirm_visible READ confirm_visible WRITE set_confirm_visible NOTIFY confirm_visible_changed FINAL)
    Q_PROPERTY(QString confirm_title READ confirm_title WRITE set_confirm_title NOTIFY confirm_title_changed FINAL)
    Q_PROPERTY(QString confirm_text READ confirm_text WRITE set_confirm_text NOTIFY confirm_text_changed FINAL)
    Q_PROPERTY(QString confirm_accept_text READ confirm_accept_text WRITE set_confirm_accept_text NOTIFY
                   confirm_accept_text_changed FINAL)
    Q_PROPERTY(QString confirm_cancel_text READ confirm_cancel_text WRITE set_confirm_cancel_text NOTIFY
                   confirm_cancel_text_changed FINAL)

public:
    // One dialog used for any question: the program sets the texts and shows it, and the answer
    // comes back as confirmAccept or confirmCancel. Neither signal says which question was
    // answered, so the program has to remember it, or install fresh handlers for each question,
    // which replace the earlier ones.
    explicit ConfirmModel(QObject* parent = nullptr);

    bool confirm_visible() const { return confirm_visible_; }
    // Set this last when asking a question. The change is announced at once, so a dialog made
    // visible before its title and texts are set would first show those of the question before.
    void set_confirm_visible(bool value) {
        if (assign(confirm_visible_, value)) emit confirm_visible_changed();
    }
    const QString& confirm_title() const { return confirm_title_; }
    void set_confirm_title(QString value) {
        if (assign(confirm_title_, std::move(value))) emit confirm_title_changed();
    }
    const QString& confirm_text() const { return confirm_text_; }
    void set_confirm_text(QString value) {
        if (assign(confirm_text_, std::move(value))) emit confirm_text_changed();
    }
    const QString& confirm_accept_text() const { return confirm_accept_text_; }
    // The button text stays until it is set again; hiding the dialog does not bring back "OK". A
    // question that needs the usual label after one with its own has to set it explicitly.
    void set_confirm_accept_text(QString value) {
        if (assign(confirm_accept_text_, std::move(value))) emit confirm_accept_text_changed();
    }
    const QString& confirm_cancel_text() const { return confirm_cancel_text_; }
    void set_confirm_cancel_text(QString value) {
        if (assign(confirm_cancel_text_, std::move(value))) emit confirm_cancel_text_changed();
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_confirm_accept(std::function<void()> handler) { on_confirm_accept_.install(std::move(handler)); }
    // Raises the answer and does not hide the dialog. confirm_visible stays true until it is set
    // to false, so the handler, or QML, has to close it.
    void invoke_on_confirm_accept() { emit confirmAccept(); }
    void on_confirm_cancel(std::function<void()> handler) { on_confirm_cancel_.install(std::move(handler)); }
    // Refusing has its own signal and is not just the absence of an accept, so the program can
    // drop a pending action. Closing the dialog by other means, such as Escape, should lead here
    // too.
    void invoke_on_confirm_cancel() { emit confirmCancel(); }

signals:
    void confirm_visible_changed();
    void confirm_title_changed();
    void confirm_text_changed();
    void confirm_accept_text_changed();
    void confirm_cancel_text_changed();
    void confirmAccept();
    void confirmCancel();

private:
    bool confirm_visible_ = false;
    QString confirm_title_ = QString();
    QString confirm_text_ = QString();
    QString confirm_accept_text_ = QStringLiteral("OK");
    // German for "cancel". Both button texts have defaults, so a simple question needs to set no
    // more than title and text.
    QString confirm_cancel_text_ = QStringLiteral("Abbrechen");
    HandlerSlot<void()> on_confirm_accept_;
    HandlerSlot<void()> on_confirm_cancel_;
};

// ---- managed lists -----------------------------------------------------------------------------------
class ListsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(int selected_list_index READ selected_list_index WRITE set_selected_list_index NOTIFY
                   selected_list_index_changed FINAL)
    Q_PROPERTY(
        QString list_editor_name READ list_editor_name WRITE set_list_editor_name NOTIFY list_editor_name_changed FINAL)
    Q_PROPERTY(
        QString list_editor_text READ list_editor_text WRITE set_list_editor_text NOTIFY list_editor_text_changed FINAL)
    Q_PROPERTY(
        QString list_status_text READ list_status_text WRITE set_list_status_text NOTIFY list_status_text_changed FINAL)
    Q_PROPERTY(tovu::rec::window::RowListBase* names READ names_model CONSTANT FINAL)
    // A list is selected (the actions on it are enabled).
    Q_PROPERTY(bool list_selected READ list_selected NOTIFY selected_list_index_changed)

public:
    // Holds the names of the managed lists, the selected one and the editor's name and text, and
    // passes the list commands on. Lists are addressed by row, so after a create, delete or import
    // that changes the rows, the program has to bring both the names and the selection up to date.
    explicit ListsModel(QObject* parent = nullptr);
    StringListModel* names_model() const { return names_; }
    // Any index from 0 up counts as selected; it is not compared with the number of names. If the
    // last list is deleted while it is selected, the index has to be lowered or set to -1, or the
    // actions stay enabled for a row that no longer exists.
    bool list_selected() const { return selected_list_index() >= 0; }

    // A click on a row: selects it, then raises on_select_list.
    Q_INVOKABLE void select_row(int row);

    int selected_list_index() const { return selected_list_index_; }
    // Selects without raising selectList. select_row does both, in this order: first the index,
    // then the command, so the handler already finds the new selection. Code that uses this setter
    // has to load the editor's contents itself.
    void set_selected_list_index(int value) {
        if (assign(selected_list_index_, value)) emit selected_list_index_changed();
    }
    const QString& list_editor_name() const { return list_editor_name_; }
    void set_list_editor_name(QString value) {
        if (assign(list_editor_name_, std::move(value))) emit list_editor_name_changed();
    }
    // The text in the editor, separate from what is stored. It reaches the program through
    // saveList, so setting another list's text here discards edits that have not been saved.
    const QString& list_editor_text() const { return list_editor_text_; }
    void set_list_editor_text(QString value) {
        if (assign(list_editor_text_, std::move(value))) emit list_editor_text_changed();
    }
    const QString& list_status_text() const { return list_status_text_; }
    void set_list_status_text(QString value) {
        if (assign(list_status_text_, std::move(value))) emit list_status_text_changed();
    }
    QStringList managed_lists_model() const { return names_->strings(); }
    // Replaces all names at once and does not touch selected_list_index. The index is a position,
    // so if the order changes, the same index stands for another list. For example, with index 1
    // selected, a new name inserted at the front moves the selected list to index 2.
    void set_managed_lists_model(QStringList value) { names_->set_strings(std::move(value)); }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_select_list(std::function<void(int a0)> handler) { on_select_list_.install(std::move(handler)); }
    // Passes the row on without storing it. QML should call select_row for a click, which sets the
    // index before it comes here.
    void invoke_on_select_list(int a0) { emit selectList(a0); }
    void on_create_list(std::function<void(const QString& a0)> handler) { on_create_list_.install(std::move(handler)); }
    void invoke_on_create_list(const QString& a0) { emit createList(a0); }
    void on_rename_list(std::function<void(int a0, const QString& a1)> handler) {
        on_rename_list_.install(std::move(handler));
    }
    // Takes the row and the new name together, so the handler does not depend on list_editor_name
    // being up to date. names changes when the program sets the new list of names.
    void invoke_on_rename_list(int a0, const QString& a1) { emit renameList(a0, a1); }
    void on_delete_list(std::function<void(int a0)> handler) { on_delete_list_.install(std::move(handler)); }
    void invoke_on_delete_list(int a0) { emit deleteList(a0); }
    void on_save_list(std::function<void(int a0, const QString& a1)> handler) {
        on_save_list_.install(std::move(handler));
    }
    // The text comes as an argument and is not taken from list_editor_text. The caller has to pass
    // what the operator sees, as the property may still hold the text last set by the program.
    void invoke_on_save_list(int a0, const QString& a1) { emit saveList(a0, a1); }
    void on_sort_list(std::function<void(int a0)> handler) { on_sort_list_.install(std::move(handler)); }
    void invoke_on_sort_list(int a0) { emit sortList(a0); }
    void on_import_list(std::function<void()> handler) { on_import_list_.install(std::move(handler)); }
    // Has no argument, since an import does not act on the selected list. invoke_on_export_list
    // does need a row and is of use while list_selected is true.
    void invoke_on_import_list() { emit importList(); }
    void on_export_list(std::function<void(int a0)> handler) { on_export_list_.install(std::move(handler)); }
    void invoke_on_export_list(int a0) { emit exportList(a0); }
    void on_backup_lists(std::function<void()> handler) { on_backup_lists_.install(std::move(handler)); }
    void invoke_on_backup_lists() { emit backupLists(); }

signals:
    void selected_list_index_changed();
    void list_editor_name_changed();
    void list_editor_text_changed();
    void list_status_text_changed();
    void selectList(int a0);
    void createList(const QString& a0);
    void renameList(int a0, const QString& a1);
    void deleteList(int a0);
    void saveList(int a0, const QString& a1);
    void sortList(int a0);
    void importList();
    void exportList(int a0);
    void backupLists();

private:
    // Reached by QML through the CONSTANT property names, so it has to remain the same object.
    // set_managed_lists_model exchanges its contents.
    StringListModel* names_;
    // With -1, list_selected is false and the actions on a list are disabled at startup. A default
    // of 0 would enable them although there may be no list at all.
    int selected_list_index_ = -1;
    QString list_editor_name_ = QString();
    QString list_editor_text_ = QString();
    QString list_status_text_ = QString();
    HandlerSlot<void(int a0)> on_select_list_;
    HandlerSlot<void(const QString& a0)> on_create_list_;
    HandlerSlot<void(int a0, const QString& a1)> on_rename_list_;
    HandlerSlot<void(int a0)> on_delete_list_;
    HandlerSlot<void(int a0, const QString& a1)> on_save_list_;
    HandlerSlot<void(int a0)> on_sort_list_;
    HandlerSlot<void()> on_import_list_;
    HandlerSlot<void(int a0)> on_export_list_;
    HandlerSlot<void()> on_backup_lists_;
};

// ---- daytime -------------------------------------------------------------------------------------------
class DaytimeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QStringList daytime_names_model READ daytime_names_model WRITE set_daytime_names_model NOTIFY
                   daytime_names_model_changed FINAL)
    Q_PROPERTY(int selected_daytime_index READ selected_daytime_index WRITE set_selected_daytime_index NOTIFY
                   selected_daytime_index_changed FINAL)
    Q_PROPERTY(QString current_daytime_text READ current_daytime_text WRITE set_current_daytime_text NOTIFY
                   current_daytime_text_changed FINAL)

public:
    // Offers the daytime names to choose from, shows the current one and reports a choice by the
    // operator. The choice goes out as text and not as an index, so the handler does not depend on
    // the order of the names.
    explicit DaytimeModel(QObject* parent = nullptr);

    const QStringList& daytime_names_model() const { return daytime_names_model_; }
    // Replaces the names but leaves selected_daytime_index as it is. If the new list is shorter or
    // in another order, set the index as well, or the selection shows another name or none.
    void set_daytime_names_model(QStringList value) {
        if (assign(daytime_names_model_, std::move(value))) emit daytime_names_model_changed();
    }
    int selected_daytime_index() const { return selected_daytime_index_; }
    // Moves the selection without raising setDaytimeOverride, so the program can show the daytime
    // it has determined and not have it taken for a choice by the operator.
    void set_selected_daytime_index(int value) {
        if (assign(selected_daytime_index_, value)) emit selected_daytime_index_changed();
    }
    // The text for the current daytime is set separately and not looked up from the names by
    // index. The two can differ, so the program has to update both where they should agree.
    const QString& current_daytime_text() const { return current_daytime_text_; }
    void set_current_daytime_text(QString value) {
        if (assign(current_daytime_text_, std::move(value))) emit current_daytime_text_changed();
    }
    // Handlers of the signals below (one each; installing again replaces it) and raisers.
    void on_set_daytime_override(std::function<void(const QString& a0)> handler) {
        on_set_daytime_override_.install(std::move(handler));
    }
    // Passes the chosen name to the handler and changes neither the index nor the text here. The
    // display follows when the program sets them.
    void invoke_on_set_daytime_override(const QString& a0) { emit setDaytimeOverride(a0); }

signals:
    void daytime_names_model_changed();
    void selected_daytime_index_changed();
    void current_daytime_text_changed();
    void setDaytimeOverride(const QString& a0);

private:
    QStringList daytime_names_model_ = QStringList();
    // Starts at 0 and not at -1 like the other selections, while the list of names is still empty.
    // Index 0 is therefore valid only after names have been set; code that looks up the name has
    // to check the length of the list first.
    int selected_daytime_index_ = 0;
    QString current_daytime_text_ = QString();
    HandlerSlot<void(const QString& a0)> on_set_daytime_override_;
};

}  // namespace tovu::rec::window
