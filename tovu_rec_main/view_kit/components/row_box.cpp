/*
 * Paints a list row's box into one image and shows that image through a scene graph node. Property
 * setters and size changes mark the look dirty and request an update; updatePaintNode then calls
 * picture(), which makes a key from the box's properties, size and pixel ratio and hands draw() to
 * shared_picture as the way to produce it. Layout stays in logical pixels, and the pixel ratio
 * only decides how many device pixels the image and the icon get.
 */
#include "view_kit/components/row_box.hpp"
#include "view_kit/components/scene_nodes.hpp"

#include "view_kit/components/row_icon.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace tovu::rec::components {

namespace {

constexpr double kRadius = 3.0;
constexpr int kLabelPixels = 10;

QFont label_font() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(kLabelPixels);
    return font;
}

}  // namespace

RowBox::RowBox(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

// Measured with the same font that draw() uses, so the centring matches the painted text; rounded
// up to whole pixels.
double RowBox::label_width() const {
    if (label_.isEmpty()) return 0.0;
    return std::ceil(QFontMetricsF(label_font()).horizontalAdvance(label_));
}

// For a width of 60, a lead of 14 and a label 26 wide this gives (60 - 14 - 26) / 2 = 10, and the
// label then starts at 24. It turns negative when the group is wider than the box.
double RowBox::lead_x() const {
    return (width() - lead_ - label_width()) / 2.0;
}

void RowBox::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // A pure move keeps the picture. A resize also has to emit lookChanged, because leadX depends
    // on the width.
    if (now.size() != before.size()) {
        look_dirty_ = true;
        update();
        emit lookChanged();
    }
}

QImage RowBox::picture(double ratio) const {
    const QSize pixels(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
    if (pixels.isEmpty()) return {};
    // Whatever property draw() reads must be part of this key, otherwise boxes that look different
    // would get the same picture.
    const QString key = QStringList{QStringLiteral("box"),
                                    color_.name(QColor::HexArgb),
                                    border_color_.name(QColor::HexArgb),
                                    label_,
                                    label_color_.name(QColor::HexArgb),
                                    icon_,
                                    QString::number(icon_size_),
                                    QString::number(icon_top_),
                                    QString::number(lead_),
                                    QString::number(width()),
                                    QString::number(height()),
                                    QString::number(ratio)}
                            .join(QLatin1Char('|'));
    return shared_picture(key, [&] { return draw(pixels, ratio); });
}

QImage RowBox::draw(QSize pixels, double ratio) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // From here on the painter works in logical pixels, so the box's own sizes are used unscaled
    // below.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame: the border lies inside the box, as a Rectangle's does.
    const QRectF box(0, 0, width(), height());
    // Two fills instead of a stroke: the inner one is inset by 1 with radius 2, which leaves a
    // ring 1 px wide.
    painter.setPen(Qt::NoPen);
    painter.setBrush(border_color_);
    painter.drawRoundedRect(box, kRadius, kRadius);
    painter.setBrush(color_);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    const double x = lead_x();
    if (!icon_.isEmpty() && icon_size_ > 0) {
        const int side = static_cast<int>(std::lround(icon_size_ * ratio));
        QImage icon = row_icon_picture(icon_, QSize(side, side));
        if (!icon.isNull()) {
            // An icon of size 12 at ratio 2 is 24 device pixels wide; without the ratio it would
            // be painted 24 logical pixels wide.
            icon.setDevicePixelRatio(ratio);
            painter.drawImage(QPointF(x, icon_top_), icon);
        }
    }
    if (!label_.isEmpty()) {
        painter.setFont(label_font());
        painter.setPen(label_color_);
        painter.drawText(QRectF(x + lead_, 0, label_width() + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }
    painter.end();
    return image;
}

QSGNode* RowBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (!look_dirty_ && old != nullptr) return picture_node(window(), old, nullptr, boundingRect());
    look_dirty_ = false;
    const QImage image = picture(window()->effectiveDevicePixelRatio());
    return picture_node(window(), old, &image, boundingRect());
}

}  // namespace tovu::rec::components
