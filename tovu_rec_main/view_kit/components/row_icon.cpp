/*
 * Turns an icon name and a pixel size into a picture, and shows it in an item. row_icon_picture is
 * the entry for both RowIcon and other painters; it goes through shared_picture, so draw_picture
 * supplies the image for a given name and size. RowIcon only tracks whether its name or size
 * changed and fetches a picture when it did.
 */
#include "view_kit/components/row_icon.hpp"
#include "view_kit/components/scene_nodes.hpp"

#include "view_kit/components/marker_icons.hpp"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSvgRenderer>

#include <cmath>

namespace tovu::rec::components {

namespace {

QImage draw_picture(const QString& name, QSize pixels) {
    // The marker set first, then the window's icon folder.
    if (has_icon(name)) return render_icon(name, pixels);
    // A name found in neither place fails to open here and ends as a null image.
    QFile file(QStringLiteral(":/qt/qml/TovuRecMain/Controls/qml/icons/") + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QSvgRenderer renderer(file.readAll());
    if (!renderer.isValid()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is scaled to the whole image, so the caller's size decides its proportions.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

}  // namespace

QImage row_icon_picture(const QString& name, QSize pixels) {
    if (pixels.isEmpty() || name.isEmpty()) return {};
    // The size belongs to the key, as in "icon|disk@24x24": the same icon at another size or pixel
    // ratio is a separate picture.
    const QString key = QStringLiteral("icon|") + name + QLatin1Char('@') + QString::number(pixels.width()) +
                        QLatin1Char('x') + QString::number(pixels.height());
    return shared_picture(key, [&] { return draw_picture(name, pixels); });
}

RowIcon::RowIcon(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void RowIcon::set_name(const QString& name) {
    if (name == name_) return;
    name_ = name;
    picture_dirty_ = true;
    update();
    emit nameChanged();
}

void RowIcon::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // Moving the item leaves the picture valid; only a new size needs another one.
    if (now.size() != before.size()) {
        picture_dirty_ = true;
        update();
    }
}

QSGNode* RowIcon::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (!picture_dirty_ && old != nullptr) return picture_node(window(), old, nullptr, boundingRect());
    picture_dirty_ = false;
    // The item's size is logical; 16 px at ratio 1.5 asks for a picture of 24 device pixels.
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
    const QImage picture = row_icon_picture(name_, pixels);
    return picture_node(window(), old, &picture, boundingRect());
}

}  // namespace tovu::rec::components
