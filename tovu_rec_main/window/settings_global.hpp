// The settings global of the main window: the values, texts and lists of the
// settings, update and about pages and the callbacks through which those pages
// ask the program to act. The program fills it after creating the window and
// reads it back when it saves the settings.
#pragma once

#include "window/list_models.hpp"
#include "window/model_plumbing.hpp"
#include "window/window_tables.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tovu::rec::window {

// The 21 editable values of the settings pages, replaced and read whole by the program.
struct SettingsForm {
#define TOVU_FORM_MEMBER(Type, name, init) Type name = init;
    TOVU_SETTINGS_FORM_FIELDS(TOVU_FORM_MEMBER)
#undef TOVU_FORM_MEMBER
    bool operator==(const SettingsForm&) const = default;
};

// The same values as properties, for the page fields (each field two-way with one member).
class SettingsFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    TOVU_SETTINGS_FORM_FIELDS(TOVU_Q_PROPERTY)
    TOVU_SETTINGS_FORM_FIELDS(TOVU_ACCESSORS)

public:
    explicit SettingsFormModel(QObject* parent = nullptr) : QObject(parent) {}
    SettingsForm form() const;
    void set_form(const SettingsForm& form);

signals:
    TOVU_SETTINGS_FORM_FIELDS(TOVU_NOTIFY)
};

class SettingsGlobal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    TOVU_SETTINGS_PROPS(TOVU_Q_PROPERTY, TOVU_Q_PROPERTY_S, TOVU_Q_PROPERTY_I)
    TOVU_SETTINGS_PROPS(TOVU_ACCESSORS, TOVU_ACCESSORS_S, TOVU_ACCESSORS_I)
    TOVU_SETTINGS_LISTS(TOVU_LIST_FORWARD)
    TOVU_SETTINGS_CALLBACKS(TOVU_HANDLERS)
    Q_PROPERTY(tovu::rec::window::SettingsFormModel* settings_form READ settings_form CONSTANT)
    Q_PROPERTY(tovu::rec::window::RowListBase* daytime_segments READ daytime_segments_model_object CONSTANT)
    Q_PROPERTY(tovu::rec::window::RowListBase* title_parts READ title_parts_model_object CONSTANT)

public:
    explicit SettingsGlobal(QObject* parent = nullptr);

    // All settings-page values at once.
    SettingsForm settings_data() const { return form_->form(); }
    void set_settings_data(const SettingsForm& form) { form_->set_form(form); }
    SettingsFormModel* settings_form() const { return form_; }
    DaytimeSegmentListModel* daytime_segments_model_object() const { return daytime_segments_; }
    TitlePartListModel* title_parts_model_object() const { return title_parts_; }

signals:
    TOVU_SETTINGS_PROPS(TOVU_NOTIFY, TOVU_NOTIFY_S, TOVU_NOTIFY_I)
    TOVU_SETTINGS_CALLBACKS(TOVU_SIGNAL)

private:
    SettingsFormModel* form_;
    DaytimeSegmentListModel* daytime_segments_;
    TitlePartListModel* title_parts_;
};

}  // namespace tovu::rec::window
