/*
 * Keeps the values shown by the input choice and passes the operator's actions on to the
 * registered handlers. Setters store a value and emit its signal, while the choose methods store
 * the pick first and then call the handler, which thus finds the model up to date. Device names
 * and device ids are parallel lists matched by position, so both have to be replaced together.
 */
#include "device/device_panel_model.hpp"

#include "common/view_model.hpp"

namespace tovu::verazed {

// The hint is computed from the backend name and the description, so a change of either announces
// it; without these connections its binding would go stale.
DevicePanelModel::DevicePanelModel() {
    connect(this, &DevicePanelModel::backendNameChanged, this, &DevicePanelModel::backendHintChanged);
    connect(this, &DevicePanelModel::backendDescriptionChanged, this, &DevicePanelModel::backendHintChanged);
}

void DevicePanelModel::set_backend_names(UiTextList names) {
    backend_names_ = names.q();
    emit backendNamesChanged();
}
void DevicePanelModel::set_backend_index(int index) {
    assign_property(this, backend_index_, index, &DevicePanelModel::backendIndexChanged);
}
// The signal also serves asioSelected, so a new name switches between device panel and driver
// panel as well.
void DevicePanelModel::set_backend_name(UiText name) {
    assign_property(this, backend_name_, name.q(), &DevicePanelModel::backendNameChanged);
}
void DevicePanelModel::set_backend_is_asio(bool on) {
    assign_property(this, backend_is_asio_, on, &DevicePanelModel::backendIsAsioChanged);
}
void DevicePanelModel::set_backend_description(UiText text) {
    assign_property(this, backend_description_, text.q(), &DevicePanelModel::backendDescriptionChanged);
}
QString DevicePanelModel::backend_hint() const {
    return asio_selected() ? QStringLiteral("ASIO (Low-Latency, Duplex)") : backend_description_;
}
// The comparison is exact and case-sensitive: "Asio" keeps the device panel.
bool DevicePanelModel::asio_selected() const {
    return backend_name_ == QStringLiteral("ASIO");
}
void DevicePanelModel::set_device_names(UiTextList names) {
    device_names_ = names.q();
    emit deviceNamesChanged();
}
// Emits no signal, since the ids are not a property; they are read when a device is picked.
void DevicePanelModel::set_device_ids(UiTextList ids) {
    device_ids_ = ids.q();
}
void DevicePanelModel::set_device_index(int index) {
    assign_property(this, device_index_, index, &DevicePanelModel::deviceIndexChanged);
}
void DevicePanelModel::set_asio_driver_names(UiTextList names) {
    asio_driver_names_ = names.q();
    emit asioDriverNamesChanged();
}
void DevicePanelModel::set_asio_driver_index(int index) {
    assign_property(this, asio_driver_index_, index, &DevicePanelModel::asioDriverIndexChanged);
}
void DevicePanelModel::set_current_device(UiText name) {
    assign_property(this, current_device_, name.q(), &DevicePanelModel::currentDeviceChanged);
}
void DevicePanelModel::set_device_channel_count(int count) {
    assign_property(this, device_channel_count_, count, &DevicePanelModel::deviceChannelCountChanged);
}
void DevicePanelModel::set_waiting_for_device(bool on) {
    assign_property(this, waiting_for_device_, on, &DevicePanelModel::waitingForDeviceChanged);
}
void DevicePanelModel::set_waiting_device_text(UiText text) {
    assign_property(this, waiting_device_text_, text.q(), &DevicePanelModel::waitingDeviceTextChanged);
}

// The index counts only while its entry still has the picked text, which also keeps entries with
// equal names apart. If "Mic" was picked at 1 and now stands at 2, the search yields 2 and the id
// at 2 is reported.
void DevicePanelModel::chooseDevice(int index, const QString& name) {
    set_device_index(index);
    // The entry picked, found by its text when the list changed meanwhile.
    qsizetype at = index >= 0 && index < device_names_.size() && device_names_[index] == name
                       ? qsizetype(index)
                       : device_names_.indexOf(name);
    // A vanished entry gives -1, and the id list may be shorter than the names; in both cases the
    // text is reported instead.
    const bool has_id = at >= 0 && at < device_ids_.size() && !device_ids_[at].isEmpty();
    call_handler(switch_device_, (has_id ? device_ids_[at] : name).toStdString());
}

void DevicePanelModel::chooseDriver(int index, const QString& name) {
    set_asio_driver_index(index);
    call_handler(switch_device_, name.toStdString());
}

void DevicePanelModel::refreshDevices() {
    call_handler(refresh_devices_);
}

void DevicePanelModel::refreshAsioList() {
    call_handler(refresh_asio_list_);
}

void DevicePanelModel::chooseBackend(int index, const QString& name) {
    set_backend_index(index);
    set_backend_name(name);
    call_handler(set_backend_, name.toStdString());
}

}  // namespace tovu::verazed
