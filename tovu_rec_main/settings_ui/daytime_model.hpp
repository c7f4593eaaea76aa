// The daytime choice's view model: the daytime names offered, the one
// chosen, the current daytime's text and the override action with its port.
//
// UI thread only; the window builds it (window/main_window.cpp) and hands it
// to the markup as a required property.
#pragma once

#include "view_kit/model_support.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <memory>

namespace tovu::rec::settings_ui {

// What the settings do when the operator picks the session's daytime.
class DaytimePort {
public:
    virtual ~DaytimePort() = default;
    virtual void set_daytime_override(const QString& daytime_name) = 0;
};

class DaytimeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainWindow")
    Q_PROPERTY(QStringList daytimeNamesModel READ daytime_names_model WRITE set_daytime_names_model NOTIFY
                   daytimeNamesModelChanged FINAL)
    Q_PROPERTY(int selectedDaytimeIndex READ selected_daytime_index WRITE set_selected_daytime_index NOTIFY
                   selectedDaytimeIndexChanged FINAL)
    Q_PROPERTY(QString currentDaytimeText READ current_daytime_text WRITE set_current_daytime_text NOTIFY
                   currentDaytimeTextChanged FINAL)

public:
    explicit DaytimeModel(QObject* parent = nullptr);

    const QStringList& daytime_names_model() const { return daytime_names_model_; }
    void set_daytime_names_model(QStringList value) {
        if (view_kit::assign(daytime_names_model_, std::move(value))) emit daytimeNamesModelChanged();
    }
    int selected_daytime_index() const { return selected_daytime_index_; }
    void set_selected_daytime_index(int value) {
        if (view_kit::assign(selected_daytime_index_, value)) emit selectedDaytimeIndexChanged();
    }
    const QString& current_daytime_text() const { return current_daytime_text_; }
    void set_current_daytime_text(QString value) {
        if (view_kit::assign(current_daytime_text_, std::move(value))) emit currentDaytimeTextChanged();
    }
    // The features behind the actions below (none set: an action does nothing).
    void set_port(std::shared_ptr<DaytimePort> port) { port_ = std::move(port); }

    Q_INVOKABLE void setDaytimeOverride(const QString& daytimeName);

signals:
    void daytimeNamesModelChanged();
    void selectedDaytimeIndexChanged();
    void currentDaytimeTextChanged();

private:
    QStringList daytime_names_model_ = QStringList();
    int selected_daytime_index_ = 0;
    QString current_daytime_text_ = QString();
    std::shared_ptr<DaytimePort> port_;
};

}  // namespace tovu::rec::settings_ui
