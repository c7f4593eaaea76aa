// The view model of the capture window's input choice: the backend
// drop-down, the device panel (or, for the "ASIO" backend, the driver
// panel), the device that runs and the red notice while the saved device is
// missing or the device is refused. Main.qml binds to it as `devices`.
//
// Threading: UI thread only (see VerazedWindow). The program changes it
// through DeviceView (device_view.hpp) and the window layer
// (window_fill.hpp); setting a value equal to the current one changes
// nothing, every new list (lists are always replaced whole) is announced.
// Each action stores the operator's choice in its property first, then
// raises the callback; a callback without a handler does nothing,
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

class DevicePanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window makes its models.")

    // Entries of the backend drop-down and its current row (default: empty, 0).
    Q_PROPERTY(QStringList backendNames READ backend_names NOTIFY backendNamesChanged)
    Q_PROPERTY(int backendIndex READ backend_index NOTIFY backendIndexChanged)
    // Chosen backend, default "Default". Exactly "ASIO" shows the driver panel
    // instead of the device panel.
    Q_PROPERTY(QString backendName READ backend_name NOTIFY backendNameChanged)
    // Shows the "ASIO" badge beside the status line.
    Q_PROPERTY(bool backendIsAsio READ backend_is_asio NOTIFY backendIsAsioChanged)
    // Audio-system label beside the backend drop-down. Default "Standard".
    Q_PROPERTY(QString backendDescription READ backend_description NOTIFY backendDescriptionChanged)
    // Text beside the backend drop-down.
    Q_PROPERTY(QString backendHint READ backend_hint NOTIFY backendHintChanged)
    // The driver panel instead of the device panel (backend "ASIO").
    Q_PROPERTY(bool asioSelected READ asio_selected NOTIFY backendNameChanged)
    // Input devices of the device drop-down and its current row (-1 = none).
    Q_PROPERTY(QStringList deviceNames READ device_names NOTIFY deviceNamesChanged)
    Q_PROPERTY(int deviceIndex READ device_index NOTIFY deviceIndexChanged)
    // Drivers of the driver drop-down and its current row (-1 = none).
    Q_PROPERTY(QStringList asioDriverNames READ asio_driver_names NOTIFY asioDriverNamesChanged)
    Q_PROPERTY(int asioDriverIndex READ asio_driver_index NOTIFY asioDriverIndexChanged)
    // Name of the open input device (not shown; the program derives the two
    // indices from it). Default "–".
    Q_PROPERTY(QString currentDevice READ current_device NOTIFY currentDeviceChanged)
    // Channel count of the open device, 0 when none (not shown).
    Q_PROPERTY(int deviceChannelCount READ device_channel_count NOTIFY deviceChannelCountChanged)
    // Red notice while the stored input device is missing or the device is
    // refused (it delivers far faster than real time).
    Q_PROPERTY(bool waitingForDevice READ waiting_for_device NOTIFY waitingForDeviceChanged)
    Q_PROPERTY(QString waitingDeviceText READ waiting_device_text NOTIFY waitingDeviceTextChanged)

public:
    using Handler = std::function<void()>;
    using TextHandler = std::function<void(const std::string&)>;

    DevicePanelModel();

    QStringList backend_names() const { return backend_names_; }
    void set_backend_names(UiTextList names);
    int backend_index() const { return backend_index_; }
    void set_backend_index(int index);
    QString backend_name() const { return backend_name_; }
    void set_backend_name(UiText name);
    bool backend_is_asio() const { return backend_is_asio_; }
    void set_backend_is_asio(bool on);
    QString backend_description() const { return backend_description_; }
    void set_backend_description(UiText text);
    QString backend_hint() const;
    bool asio_selected() const;
    QStringList device_names() const { return device_names_; }
    void set_device_names(UiTextList names);
    // The ALSA PCM name of each entry of device_names (not shown; a pick
    // reports it). An entry without one reports its text.
    QStringList device_ids() const { return device_ids_; }
    void set_device_ids(UiTextList ids);
    int device_index() const { return device_index_; }
    void set_device_index(int index);
    QStringList asio_driver_names() const { return asio_driver_names_; }
    void set_asio_driver_names(UiTextList names);
    int asio_driver_index() const { return asio_driver_index_; }
    void set_asio_driver_index(int index);
    QString current_device() const { return current_device_; }
    void set_current_device(UiText name);
    int device_channel_count() const { return device_channel_count_; }
    void set_device_channel_count(int count);
    bool waiting_for_device() const { return waiting_for_device_; }
    void set_waiting_for_device(bool on);
    QString waiting_device_text() const { return waiting_device_text_; }
    void set_waiting_device_text(UiText text);

    // A pick in the device drop-down, with the entry's PCM name (its text
    // when it has none), or in the driver drop-down, with the entry's text.
    void on_switch_device(TextHandler handler) { switch_device_ = std::move(handler); }
    // The refresh button of the device panel / of the driver panel.
    void on_refresh_devices(Handler handler) { refresh_devices_ = std::move(handler); }
    void on_refresh_asio_list(Handler handler) { refresh_asio_list_ = std::move(handler); }
    // A pick in the backend drop-down, with the entry's text.
    void on_set_backend(TextHandler handler) { set_backend_ = std::move(handler); }

    // The operator's actions.
    Q_INVOKABLE void chooseDevice(int index, const QString& name);
    Q_INVOKABLE void chooseDriver(int index, const QString& name);
    Q_INVOKABLE void refreshDevices();
    Q_INVOKABLE void refreshAsioList();
    Q_INVOKABLE void chooseBackend(int index, const QString& name);

signals:
    void backendNamesChanged();
    void backendIndexChanged();
    void backendNameChanged();
    void backendIsAsioChanged();
    void backendDescriptionChanged();
    void backendHintChanged();
    void deviceNamesChanged();
    void deviceIndexChanged();
    void asioDriverNamesChanged();
    void asioDriverIndexChanged();
    void currentDeviceChanged();
    void deviceChannelCountChanged();
    void waitingForDeviceChanged();
    void waitingDeviceTextChanged();

private:
    QStringList backend_names_;
    int backend_index_ = 0;
    QString backend_name_ = QStringLiteral("Default");
    bool backend_is_asio_ = false;
    QString backend_description_ = QStringLiteral("Standard");
    QStringList device_names_;
    QStringList device_ids_;
    int device_index_ = -1;
    QStringList asio_driver_names_;
    int asio_driver_index_ = -1;
    QString current_device_ = QStringLiteral("–");
    int device_channel_count_ = 0;
    bool waiting_for_device_ = false;
    QString waiting_device_text_;

    TextHandler switch_device_;
    Handler refresh_devices_;
    Handler refresh_asio_list_;
    TextHandler set_backend_;
};

}  // namespace tovu::verazed
