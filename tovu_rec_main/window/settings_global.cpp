/*
 * Copies the settings values between the plain struct and the property object by expanding one
 * field list in both directions, so a field added to that list is read and written here without
 * another edit.
 */
#include "window/settings_global.hpp"

namespace tovu::rec::window {

SettingsForm SettingsFormModel::form() const {
    SettingsForm form;
#define TOVU_READ_FIELD(Type, name, init) form.name = name();
    TOVU_SETTINGS_FORM_FIELDS(TOVU_READ_FIELD)
#undef TOVU_READ_FIELD
    return form;
}

void SettingsFormModel::set_form(const SettingsForm& form) {
#define TOVU_WRITE_FIELD(Type, name, init) set_##name(form.name);
    TOVU_SETTINGS_FORM_FIELDS(TOVU_WRITE_FIELD)
#undef TOVU_WRITE_FIELD
}

SettingsGlobal::SettingsGlobal(QObject* parent)
    : QObject(parent),
      form_(new SettingsFormModel(this)),
      daytime_segments_(new DaytimeSegmentListModel(this)),
      title_parts_(new TitlePartListModel(this)) {
    TOVU_SETTINGS_CALLBACKS(TOVU_CONNECT_HANDLER)
}

}  // namespace tovu::rec::window
