// The level meters' view model: the values the meter row shows.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tovu::rec::live_view {

// Values come in through the setters and reach the markup by property bindings. Each setter emits
// its signal only when view_kit::assign returns true, and the bindings depend on that signal to
// update. Markup can't create the type but can write its properties, through the same setters.
// Left and right values are independent, and no setter touches another value.
class MeterModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(double meterALeft READ meter_a_left WRITE set_meter_a_left NOTIFY meterALeftChanged FINAL)
    Q_PROPERTY(double meterBLeft READ meter_b_left WRITE set_meter_b_left NOTIFY meterBLeftChanged FINAL)
    Q_PROPERTY(double meterBRight READ meter_b_right WRITE set_meter_b_right NOTIFY meterBRightChanged FINAL)
    Q_PROPERTY(double meterCLeft READ meter_c_left WRITE set_meter_c_left NOTIFY meterCLeftChanged FINAL)
    Q_PROPERTY(double meterCRight READ meter_c_right WRITE set_meter_c_right NOTIFY meterCRightChanged FINAL)
    Q_PROPERTY(double meterDLeft READ meter_d_left WRITE set_meter_d_left NOTIFY meterDLeftChanged FINAL)
    Q_PROPERTY(double meterDRight READ meter_d_right WRITE set_meter_d_right NOTIFY meterDRightChanged FINAL)
    Q_PROPERTY(double meterELeft READ meter_e_left WRITE set_meter_e_left NOTIFY meterELeftChanged FINAL)
    Q_PROPERTY(double meterERight READ meter_e_right WRITE set_meter_e_right NOTIFY meterERightChanged FINAL)
    Q_PROPERTY(bool meterStereo READ meter_stereo WRITE set_meter_stereo NOTIFY meterStereoChanged FINAL)
    // The level marks of the scale below the meters, in dB.
    Q_PROPERTY(QList<double> marksDb READ marks_db CONSTANT)

public:
    explicit MeterModel(QObject* parent = nullptr);
    // The property is CONSTANT and has no change signal, so this must return the same list for the
    // object's whole life; a binding wouldn't notice a different one.
    QList<double> marks_db() const { return {0.0, -10.0, -20.0, -30.0, -40.0, -50.0, -60.0}; }

    double meter_a_left() const { return meter_a_left_; }
    // The member is handed to assign before the signal goes out, so a handler that reads the
    // property back gets the stored value. The other setters keep this order too. The value isn't
    // clamped here: a caller that needs a range must apply it first.
    void set_meter_a_left(double value) {
        if (view_kit::assign(meter_a_left_, value)) emit meterALeftChanged();
    }
    double meter_b_left() const { return meter_b_left_; }
    void set_meter_b_left(double value) {
        if (view_kit::assign(meter_b_left_, value)) emit meterBLeftChanged();
    }
    double meter_b_right() const { return meter_b_right_; }
    void set_meter_b_right(double value) {
        if (view_kit::assign(meter_b_right_, value)) emit meterBRightChanged();
    }
    double meter_c_left() const { return meter_c_left_; }
    void set_meter_c_left(double value) {
        if (view_kit::assign(meter_c_left_, value)) emit meterCLeftChanged();
    }
    double meter_c_right() const { return meter_c_right_; }
    void set_meter_c_right(double value) {
        if (view_kit::assign(meter_c_right_, value)) emit meterCRightChanged();
    }
    double meter_d_left() const { return meter_d_left_; }
    void set_meter_d_left(double value) {
        if (view_kit::assign(meter_d_left_, value)) emit meterDLeftChanged();
    }
    double meter_d_right() const { return meter_d_right_; }
    void set_meter_d_right(double value) {
        if (view_kit::assign(meter_d_right_, value)) emit meterDRightChanged();
    }
    double meter_e_left() const { return meter_e_left_; }
    void set_meter_e_left(double value) {
        if (view_kit::assign(meter_e_left_, value)) emit meterELeftChanged();
    }
    double meter_e_right() const { return meter_e_right_; }
    void set_meter_e_right(double value) {
        if (view_kit::assign(meter_e_right_, value)) emit meterERightChanged();
    }
    bool meter_stereo() const { return meter_stereo_; }
    // Changes the flag alone; the right-hand values keep what they last held and can still be set
    // while it is false.
    void set_meter_stereo(bool value) {
        if (view_kit::assign(meter_stereo_, value)) emit meterStereoChanged();
    }

signals:
    // These names must match the NOTIFY entries above, since moc ties each property to its signal
    // by name.
    void meterALeftChanged();
    void meterBLeftChanged();
    void meterBRightChanged();
    void meterCLeftChanged();
    void meterCRightChanged();
    void meterDLeftChanged();
    void meterDRightChanged();
    void meterELeftChanged();
    void meterERightChanged();
    void meterStereoChanged();

private:
    double meter_a_left_ = 0.0;
    // Starts 10 dB below the lowest mark of marks_db (-60), so before the first update these four
    // values lie off the marked scale rather than at its top, where 0.0 would put them.
    double meter_b_left_ = -70.0;
    double meter_b_right_ = -70.0;
    double meter_c_left_ = -70.0;
    double meter_c_right_ = -70.0;
    // These start at 0.0, unlike the four above, so a shared reset value wouldn't restore the
    // initial state of all the meters.
    double meter_d_left_ = 0.0;
    double meter_d_right_ = 0.0;
    double meter_e_left_ = 0.0;
    double meter_e_right_ = 0.0;
    bool meter_stereo_ = false;
};

}  // namespace tovu::rec::live_view
