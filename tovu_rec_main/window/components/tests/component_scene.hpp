// Test rig for the window's components: one QML snippet (importing the
// program's modules) shown in its own window, real mouse, key and wheel events
// through QTest, and frames grabbed for pixel checks. The test program's main
// runs every test under the offscreen platform with the software renderer
// unless the environment already names a platform (screenshots under Xvfb).
#pragma once

#include "qt_test_support/ui_test.hpp"
#include "view_kit/components/install.hpp"
#include "window/main_window.hpp"

#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

// Registration of the shared controls' types (generated for the module).
void qml_register_types_TovuRecMain_Controls();

namespace tovu::rec::components::test {

using tovu::test::ui::find_item;

// Body of main(): offscreen software rendering unless QT_QPA_PLATFORM is set
// (a display of the test's own draws through OpenGL), the Fusion style, one
// application for all tests.
inline int run_component_tests(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv, {.offscreen = false, .software_on_display = false}, {}, [] {
        qml_register_types_TovuRecMain_Controls();
        tovu::rec::window::register_qml_types();
    });
}

// One component instance in a window of its own.
class Scene {
public:
    // `qml` is the body of an item; the scene wraps it in the imports of the program's modules
    // and the usual Qt Quick imports. The root must be an Item.
    // An empty `qml` gives an empty window (items are added by the test).
    explicit Scene(const QString& qml, QSize size = QSize(400, 200)) {
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        install(engine_);
        window_.resize(size);
        window_.setColor(QColor(0x20, 0x20, 0x20));
        if (qml.isEmpty()) {
            window_.show();
            settle();
            return;
        }
        const QString source =
            QStringLiteral(
                "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\n"
                "import TovuRecMain\nimport TovuRecMain.Controls\nimport TovuRecMain.Markers\n"
                "import TovuRecMain.Titles\nimport TovuRecMain.LiveView\nimport TovuRecMain.Settings\n"
                "import Tovu.Ui\n") +
            qml;
        QQmlComponent component(&engine_);
        component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        QObject* object = component.beginCreate(engine_.rootContext());
        if (object == nullptr) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root_.reset(qobject_cast<QQuickItem*>(object));
        if (!root_) {
            ADD_FAILURE() << "root is not an item";
            delete object;
            return;
        }
        root_->setParentItem(window_.contentItem());
        component.completeCreate();
        if (!component.errors().isEmpty()) ADD_FAILURE() << component.errorString().toStdString();
        window_.show();
        settle();
    }

    ~Scene() {
        root_.reset();
        window_.close();
        QCoreApplication::processEvents();
    }

    QQuickWindow& window() { return window_; }
    QQuickItem* root() const { return root_.get(); }
    QQmlEngine& engine() { return engine_; }

    // Lets posted work, polish and two frames happen.
    void settle() { tovu::test::ui::settle(&window_); }

    QImage grab() {
        settle();
        return window_.grabWindow().convertToFormat(QImage::Format_ARGB32);
    }

    // The item named `name` below the root (also inside Loaders, layouts and
    // popups), or nullptr.
    QQuickItem* find(const QString& name) const {
        if (root_ && root_->objectName() == name) return root_.get();
        if (QQuickItem* item = find_item(root_.get(), name)) return item;
        // Popups live in the window's overlay, beside the content item.
        QQuickItem* top = window_.contentItem()->parentItem();
        return find_item(top != nullptr ? top : window_.contentItem(), name);
    }

    QPointF scene_point(QQuickItem* item, QPointF local) const { return item->mapToScene(local); }
    QPointF centre_of(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }

    void click(QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        tovu::test::ui::click_at(&window_, at, button, mods);
        QCoreApplication::processEvents();
    }
    void double_click(QPointF at) {
        QTest::mouseDClick(&window_, Qt::LeftButton, {}, at.toPoint());
        QCoreApplication::processEvents();
    }
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(&window_, button, {}, at.toPoint());
        QCoreApplication::processEvents();
    }
    // A pointer move with the buttons that are held (hover when none).
    void move(QPointF to, Qt::MouseButtons held = Qt::NoButton) {
        if (held == Qt::NoButton) {
            QMouseEvent event(QEvent::MouseMove, to, to, window_.mapToGlobal(to), Qt::NoButton, Qt::NoButton, {});
            QCoreApplication::sendEvent(&window_, &event);
        } else {
            QTest::mouseMove(&window_, to.toPoint());
        }
        QCoreApplication::processEvents();
    }
    void release(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(&window_, button, {}, at.toPoint());
        QCoreApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(&window_, static_cast<Qt::Key>(key), mods);
        QCoreApplication::processEvents();
    }
    // Types ASCII text key by key.
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(&window_, static_cast<char>(c.toLatin1()));
        QCoreApplication::processEvents();
    }
    // One wheel event at `at`; returns whether an item accepted it.
    bool wheel(QPointF at, QPoint angle_delta, Qt::KeyboardModifiers mods = {}) {
        const bool accepted = tovu::test::ui::send_wheel(&window_, at, angle_delta, mods);
        QCoreApplication::processEvents();
        return accepted;
    }

private:
    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> root_;
};

// Animation clock driven by the test: time advances only in advance().
class ManualAnimationClock : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    void step(qint64 ms) {
        elapsed_ += ms;
        advance();
        QCoreApplication::processEvents();
    }
    qint64 elapsed() const override { return elapsed_; }

protected:
    // The animation timer measures from the driver's start.
    void start() override {
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 elapsed_ = 0;
};

// Counts how often a signal of `object` fired and keeps its last arguments.
struct SignalLog {
    int count = 0;
    QVariantList last;
};

// A list model with named roles, rows given as lists of values in role order.
inline std::unique_ptr<QStandardItemModel> make_model(const QList<QByteArray>& roles) {
    auto model = std::make_unique<QStandardItemModel>();
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles[i]);
    model->setItemRoleNames(names);
    return model;
}

inline void set_rows(QStandardItemModel& model, const QList<QVariantList>& rows) {
    model.clear();
    for (const QVariantList& values : rows) {
        auto* item = new QStandardItem;
        for (int i = 0; i < values.size(); ++i) item->setData(values[i], Qt::UserRole + 1 + i);
        model.appendRow(item);
    }
}

inline QColor pixel(const QImage& image, int x, int y) {
    return QColor::fromRgba(image.pixel(x, y));
}

// True when two colours differ by at most `tolerance` in every channel.
inline bool near_colour(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace tovu::rec::components::test
