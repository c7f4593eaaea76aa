// One picture the program rendered (a waveform lane, an overview, a time
// ruler, a spectrum), put on screen as a texture stretched over the item. A
// new picture replaces the texture; the item's size never follows the picture
// (the programs render at the sizes their windows report). With `stretch`
// off the picture keeps its own pixel size instead: drawn from the top left
// corner and cut at the item's edges; an item larger than the picture shows
// nothing beside it. Drawing a picture unscaled costs a plain copy, while a
// stretched one is resampled pixel by pixel (a window being resized, until
// its pictures are rendered at the new size).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickItem>
#include <QVariant>

#include "tovu/dsp/renderer.hpp"

namespace tovu::ui {

// A rendered picture (the library's RgbaImage) as a QImage in the raster
// painter's own format: RGB32 when every pixel is opaque, premultiplied
// ARGB32 otherwise. The moved form converts the pixels in place and shares
// them (the vector is taken over and freed with the last QImage copy); the
// other copies them first. Empty pictures (no pixels, or a width or height of
// 0) give a null QImage.
QImage picture_image(dsp::RgbaImage&& image);
QImage picture_image(const dsp::RgbaImage& image);

class PictureItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; a null or missing picture draws nothing.
    Q_PROPERTY(QVariant image READ image_variant WRITE set_image_variant NOTIFY imageChanged)
    // The picture's natural size at the item's width: its pixel width, and
    // the height that keeps its aspect ratio; both 0 without a picture.
    // Reported only; no layout should take its own height from it.
    Q_PROPERTY(double naturalWidth READ natural_width NOTIFY naturalSizeChanged)
    Q_PROPERTY(double naturalHeight READ natural_height NOTIFY naturalSizeChanged)
    // Whether the picture is stretched over the item (the default).
    Q_PROPERTY(bool stretch READ stretch WRITE set_stretch NOTIFY stretchChanged)

public:
    explicit PictureItem(QQuickItem* parent = nullptr);

    const QImage& image() const { return image_; }
    void set_image(const QImage& image);
    double natural_width() const;
    double natural_height() const;
    QVariant image_variant() const { return QVariant::fromValue(image_); }
    void set_image_variant(const QVariant& value);
    bool stretch() const { return stretch_; }
    void set_stretch(bool stretch);

signals:
    void imageChanged();
    void naturalSizeChanged();
    void stretchChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QImage image_;
    bool image_dirty_ = true;
    bool stretch_ = true;
};

}  // namespace tovu::ui
