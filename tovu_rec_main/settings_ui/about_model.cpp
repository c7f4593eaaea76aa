/*
 * Passes each page action on to the model's port and does nothing else; without a port the call
 * has no effect. Results do not return here but arrive later through the model's setters.
 */
#include "settings_ui/about_model.hpp"

namespace tovu::rec::settings_ui {

void AboutModel::checkForUpdates() {
    if (port_) port_->check_for_updates();
}
void AboutModel::installUpdate() {
    if (port_) port_->install_update();
}
void AboutModel::installFfmpeg() {
    if (port_) port_->install_ffmpeg();
}
void AboutModel::updateFfmpeg() {
    if (port_) port_->update_ffmpeg();
}
void AboutModel::showLicense() {
    if (port_) port_->show_license();
}
void AboutModel::openLicenseFile() {
    if (port_) port_->open_license_file();
}
void AboutModel::closeLicense() {
    if (port_) port_->close_license();
}
void AboutModel::openSourcePage() {
    if (port_) port_->open_source_page();
}

}  // namespace tovu::rec::settings_ui
