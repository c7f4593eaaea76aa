// The desktop's colour scheme, for every window of the suite (QML: the
// singleton ColorScheme of Tovu.Ui, read through Theme.dark).
//
// Where the desktop offers its appearance setting (the settings portal's
// "color-scheme" on the session bus) that decides; it is asked without
// waiting (again when the portal comes up later) and followed when it
// changes. Otherwise the application palette's
// lightness decides. The application palette is made to match the scheme,
// so the toolkit's own controls follow it too.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPalette>

#include <optional>

class QQmlEngine;
class QJSEngine;
class QWindow;

namespace tovu::ui {

class ColorScheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    // The one instance of the process (created on first use, on the UI thread).
    static ColorScheme& instance();
    static ColorScheme* create(QQmlEngine*, QJSEngine*);

    bool dark() const { return dark_; }

    // Gives a window made after a scheme change the application palette of
    // the scheme (a window takes up palette changes only while it exists).
    static void adopt(QWindow& window);

    // Test hook: forces the scheme (std::nullopt: back to the desktop's).
    void force(std::optional<bool> dark);

    // What the portal's value means: 1 prefers dark, 2 prefers light, anything
    // else states no preference.
    static std::optional<bool> from_portal_value(unsigned value);
    // The portal answered or reported a change: its raw "color-scheme" value.
    void portal_value(unsigned value);

signals:
    void darkChanged();

private:
    ColorScheme();
    void ask_portal();
    void read_portal();
    void update();
    void apply_palette();

    QPalette start_palette_;
    bool palette_dark_ = false;
    std::optional<bool> portal_;
    std::optional<bool> forced_;
    bool dark_ = false;
};

}  // namespace tovu::ui
