// The view model of the capture window's recording settings: the channel
// selection with its label, the output format with its hint, and the start
// threshold with its text. Main.qml binds to it as `settings`.
//
// Threading: UI thread only (see VerazedWindow). The program changes it
// through SettingsView (settings_view.hpp) and the window layer
// (window_fill.hpp); setting a value equal to the current one changes
// nothing. Each action stores the operator's choice in its property first,
// then raises the callback; a callback without a handler does nothing,
// registering again replaces the handler.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "common/ui_thread.hpp"

namespace tovu::verazed {

class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window makes its models.")

    // Channel selection: numbers joined with "," (default "0,1") and its label
    // (default "Stereo (2 Kanäle)").
    Q_PROPERTY(QString activeChannelsText READ active_channels_text NOTIFY activeChannelsTextChanged)
    Q_PROPERTY(QString channelLayoutText READ channel_layout_text NOTIFY channelLayoutTextChanged)
    // "RAW" (default) or "Wav64".
    Q_PROPERTY(QString outputFormatText READ output_format_text NOTIFY outputFormatTextChanged)
    // Entries of the format drop-down, the row of outputFormatText (-1 when
    // none) and the hint beside it.
    Q_PROPERTY(QStringList outputFormats READ output_formats CONSTANT)
    Q_PROPERTY(int outputFormatIndex READ output_format_index NOTIFY outputFormatTextChanged)
    Q_PROPERTY(QString outputFormatHint READ output_format_hint NOTIFY outputFormatTextChanged)
    // Start threshold in dBFS (slider -120 to 0). Default -90.
    Q_PROPERTY(float thresholdDb READ threshold_db NOTIFY thresholdDbChanged)
    // The threshold as shown: whole dB, halves away from zero, "-42 dBFS".
    Q_PROPERTY(QString thresholdText READ threshold_text NOTIFY thresholdDbChanged)

public:
    using TextHandler = std::function<void(const std::string&)>;
    using FloatHandler = std::function<void(float)>;

    QString active_channels_text() const { return active_channels_text_; }
    void set_active_channels_text(UiText text);
    QString channel_layout_text() const { return channel_layout_text_; }
    void set_channel_layout_text(UiText text);
    QString output_format_text() const { return output_format_text_; }
    void set_output_format_text(UiText text);
    QStringList output_formats() const;
    int output_format_index() const;
    QString output_format_hint() const;
    float threshold_db() const { return threshold_db_; }
    void set_threshold_db(float db);
    QString threshold_text() const;

    // The operator confirms the channel field ("Anwenden" or Enter), with the
    // field's text. Single keystrokes raise nothing.
    void on_set_channels(TextHandler handler) { set_channels_ = std::move(handler); }
    // A pick in the format drop-down: "RAW" or "Wav64".
    void on_set_output_format(TextHandler handler) { set_output_format_ = std::move(handler); }
    // A move of the threshold slider, with the new value in dBFS.
    void on_set_threshold(FloatHandler handler) { set_threshold_ = std::move(handler); }

    // The operator's actions.
    // An edit in the channel field: stored, not applied.
    Q_INVOKABLE void editChannels(const QString& text);
    // The channel field confirmed: stored and applied.
    Q_INVOKABLE void applyChannels(const QString& text);
    Q_INVOKABLE void chooseOutputFormat(const QString& name);
    Q_INVOKABLE void changeThreshold(double db);

signals:
    void activeChannelsTextChanged();
    void channelLayoutTextChanged();
    void outputFormatTextChanged();
    void thresholdDbChanged();

private:
    QString active_channels_text_ = QStringLiteral("0,1");
    QString channel_layout_text_ = QStringLiteral("Stereo (2 Kanäle)");
    QString output_format_text_ = QStringLiteral("RAW");
    float threshold_db_ = -90.0f;

    TextHandler set_channels_;
    TextHandler set_output_format_;
    FloatHandler set_threshold_;
};

}  // namespace tovu::verazed
