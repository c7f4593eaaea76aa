// Qt Quick Test runner for the toolbar's components: the markup imports the
// module Tovu.Editor as the window does.
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

#include "window/editor_window_host.hpp"
#include "window/qml_editor_window.hpp"

class Setup : public QObject {
    Q_OBJECT

public slots:
    // The window's look: Fusion, as the program pins it.
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Fusion")); }
    // Each test file gets its own window object as `windowObject`.
    void qmlEngineAvailable(QQmlEngine* engine) {
        tovu::editor::install_editor_qml_module(*engine);
        auto* port = new tovu::editor::QmlEditorWindow();
        port->setParent(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("windowObject"), port);
        // Pictures for a look by eye go here when it is set.
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  qEnvironmentVariable("TOVU_SCREENSHOT_DIR"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(editor_toolbar, Setup)

#include "quick_test_main.moc"
