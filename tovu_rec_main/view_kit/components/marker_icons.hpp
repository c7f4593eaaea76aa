// The marker-type icons and the window's other small pictures, drawn from
// their SVG documents at any size, optionally tinted: every visible pixel
// takes the tint colour, the shape and its transparency stay.
//
// QML reaches them through the image provider "tovuicons": the source
// "image://tovuicons/<name>" draws the icon in its own colours,
// "image://tovuicons/<name>/<aarrggbb>" tinted (hex, no '#'). MarkerIcons
// builds these sources.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QStringView>

namespace tovu::rec::components {

// Icon names: "undetermined", "start", "end", "pause_start", "pause_end",
// "custom", "silence", "block", "delete", "pause_glyph", "speaker".
// The icon of a marker type (0 … 7); unknown types give "undetermined".
QString marker_icon_name(int type);

// The icon `name` drawn into an image of `pixels` (ARGB32 premultiplied),
// tinted when `tint` is valid and not fully transparent. An unknown name
// gives a transparent image.
QImage render_icon(QStringView name, QSize pixels, const QColor& tint = QColor());

// Whether `name` is one of the icons above.
bool has_icon(QStringView name);

// "image://tovuicons/…" source of `name`, tinted unless `tint` is invalid or
// fully transparent.
QString icon_source(const QString& name, const QColor& tint = QColor());

class MarkerIconProvider : public QQuickImageProvider {
public:
    MarkerIconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

class MarkerIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // Source of a marker type's icon; pass an invalid or transparent colour for
    // the icon's own colours.
    Q_INVOKABLE QString typeSource(int type, const QColor& tint) const;
    Q_INVOKABLE QString source(const QString& name, const QColor& tint) const;
};

}  // namespace tovu::rec::components
