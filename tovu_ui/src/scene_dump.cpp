/*
 * Writes a JSON description of what a window shows, provided TOVU_SCENE_DUMP names a folder when
 * the window is handed over. Each swapped frame is counted and, unless one is already running,
 * starts a short timer; when that fires, the item tree is walked from the content item, the
 * ancestors' clip and opacity handed down, and the window's file is replaced. Counting and writing
 * both happen on the timer's thread, so the shared counter needs no lock.
 */
#include "tovu/ui/scene_dump.hpp"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace tovu::ui {

namespace {

// Rounds outwards to whole pixels: x 10.4 with width 5.2 ends at 15.6 and becomes x 10, width 6.
QJsonArray rect_json(const QRectF& r) {
    const QRect i = r.toAlignedRect();
    return {i.x(), i.y(), i.width(), i.height()};
}

// Goes depth first, a parent before its children. An item with neither name nor contents gets no
// entry, yet its children are still visited; a hidden or fully transparent one ends its whole
// branch.
void collect(QQuickItem* item, const QRectF& clip, double opacity, QJsonArray& out) {
    if (!item->isVisible()) return;
    opacity *= item->opacity();
    if (opacity <= 0.0) return;
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF shown = scene.intersected(clip);
    const bool named = !item->objectName().isEmpty();
    if ((named || item->flags().testFlag(QQuickItem::ItemHasContents)) && !shown.isEmpty()) {
        QJsonObject entry{{QStringLiteral("class"), QString::fromLatin1(item->metaObject()->className())},
                          {QStringLiteral("rect"), rect_json(shown)}};
        if (named) entry.insert(QStringLiteral("name"), item->objectName());
        const QVariant text = item->property("text");
        if (text.metaType() == QMetaType::fromType<QString>() && !text.toString().isEmpty())
            entry.insert(QStringLiteral("text"), text.toString());
        out.append(entry);
    }
    // Only an item that clips narrows the area for its children; any other lets them show outside
    // its own rectangle.
    const QRectF inner = item->clip() ? clip.intersected(scene) : clip;
    for (QQuickItem* child : item->childItems()) collect(child, inner, opacity, out);
}

void write_dump(QQuickWindow* window, const QString& path, int frames) {
    QJsonArray items;
    collect(window->contentItem(), QRectF(0, 0, window->width(), window->height()), 1.0, items);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // The item that takes the keys: its name, else its class.
    const QQuickItem* focus = window->activeFocusItem();
    const QString focus_name = focus == nullptr                 ? QString()
                               : !focus->objectName().isEmpty() ? focus->objectName()
                                                                : QString::fromLatin1(focus->metaObject()->className());
    // The window's rectangle is in screen coordinates, those of the items are in window
    // coordinates.
    QJsonObject root{{QStringLiteral("window"), rect_json(QRectF(origin, window->size()))},
                     {QStringLiteral("title"), window->title()},
                     {QStringLiteral("frames"), frames},
                     {QStringLiteral("focus"), focus_name},
                     {QStringLiteral("items"), items}};
    // Whether a control with the keys shows its focus frame (controls draw
    // it only after a focus change by keyboard).
    const QVariant visual = focus == nullptr ? QVariant() : focus->property("visualFocus");
    if (visual.metaType() == QMetaType::fromType<bool>()) root.insert(QStringLiteral("focus_visual"), visual.toBool());
    // The data reaches the final name only on commit, so a reader does not meet a half-written
    // dump.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    (void)file.commit();
}

}  // namespace

void dump_scene_on_request(QQuickWindow* window, const QString& name) {
    const char* folder = std::getenv("TOVU_SCENE_DUMP");
    if (folder == nullptr || *folder == '\0' || window == nullptr) return;
    const QString path = QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".json"));
    auto* timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(150);
    auto frames = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, window, [window, path, frames] { write_dump(window, path, *frames); });
    // frameSwapped may come from the render thread.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, timer,
        [timer, frames] {
            ++*frames;
            // A running timer is not restarted: first frames at 0, 50 and 100 ms give one dump at
            // about 150 ms with a count of 3, and an endless animation cannot hold the dumps back.
            if (!timer->isActive()) timer->start();
        },
        Qt::QueuedConnection);
}

}  // namespace tovu::ui
