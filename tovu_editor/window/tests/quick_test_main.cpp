// Qt Quick Test runner for the toolbar's components: the markup imports the
// module Tovu.Editor as the window does.
#include <QLocale>
#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

#include "window/editor_window_host.hpp"

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) { tovu::editor::install_editor_qml_module(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(editor_toolbar, Setup)

#include "quick_test_main.moc"
